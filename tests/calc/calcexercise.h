// The work of the expression fuzz target, shared with the test that replays
// the inputs it once failed on (tests/data/calc/fuzz/): the input is parsed
// as an expression in a small system of its own (variables of every kind
// named a, b, d, e, m, c and s in an application of the MPC kind) and
// evaluated over a few steps with the settings traced; then it is the
// expression of calculated variables that write a measurement, a Cvr's
// model series and members of every type over a window.
#pragma once

#include <string>

void ExerciseExpression(const std::string& input);
