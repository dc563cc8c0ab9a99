// Replays the inputs kept under tests/data/cnfg/fuzz/: each once made the
// reader fail or is a hostile input of its kind. Reading, writing and
// reading again must simply finish (the sanitizers watch the rest).
#include "cnfgexercise.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(CnfgFuzzFindings, EveryKeptInputIsReadWithoutFault)
{
    ReplayKeptInputs("cnfg/fuzz", ExerciseReader);
}
