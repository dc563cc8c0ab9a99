// The work of the expression fuzz target, shared with the test that replays
// the inputs it once failed on (tests/data/calc/fuzz/): the input is parsed
// as an expression in a small system of its own (variables of every kind
// named a, b, d, e, m, c and s, the lab-sample variable lab with its reject
// counters, lpopt's companions cRES, mRES, dRES and mLPHI in an application "main" of the MPC
// kind whose transfer-function model "lin" has the gains c/m 2 and c/d -1;
// a second application "sub" of that kind with a subroutine-coded model and
// the sensitivities of its Cvr c2 to its Mvr m2) and evaluated over a few
// steps with the settings traced; then it is the expression of calculated
// variables that write a measurement, a Cvr's model series and members of
// every type over a window. It writes files (model files, the lab log) in
// the current directory.
#pragma once

#include <string>

void ExerciseExpression(const std::string& input);
