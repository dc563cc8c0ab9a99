// Replays the inputs kept under tests/data/mpc/fuzz/: each once made a whole
// system fail while it was read, initialised, stepped or saved, or is a
// hostile input of its kind. The run must simply finish (the sanitizers
// watch the rest).
#include "systemexercise.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(SystemFuzzFindings, EveryKeptInputRunsWithoutFault)
{
    ReplayKeptInputs("mpc/fuzz", [](const std::string& input) {
        PutModelFiles(TestDataPath("../../examples/models"));
        ExerciseSystem(input);
    });
}
