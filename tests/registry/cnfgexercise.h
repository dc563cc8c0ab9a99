// The work of the configuration reader's fuzz target, shared with the test
// that replays the inputs it once failed on (tests/data/cnfg/fuzz/).
#pragma once

#include <string>

// Reads input as a configuration (positional data when the first byte is
// odd; the rest is the text) with every registered class of the program and
// the test classes, writes the result in every dump mode, lists every
// object, and reads the keyword dump into a fresh system. Used by the fuzz
// target and by the test that replays its findings.
void ExerciseReader(const std::string& input);
