// The work of the whole-system fuzz target, shared with the test that
// replays the inputs it once failed on (tests/data/mpc/fuzz/): the input is
// the configuration of one system (seeded with MPC, excitation, dummy and
// calculation applications on simulated plants), run the way the program
// runs it: written to a file in the current directory, created,
// initialised and stepped by the scheduler, saved, then deleted. Model
// files are read from "models" in the current directory (PutModelFiles).
#pragma once

#include <string>

// Copies the model files of a folder (the example's "models") into
// "models" of the current directory.
void PutModelFiles(const std::string& from);

void ExerciseSystem(const std::string& input);
