// libFuzzer target for whole systems: every input is the configuration of a
// system that is initialised, stepped by the scheduler and saved
// (ExerciseSystem), in a folder of its own holding the example's model
// files, so that MPC applications find their models. A fault found here is
// kept under tests/data/mpc/fuzz/, where a normal test replays every such
// input.
#include "fuzzfolder.h"
#include "logfile.h"
#include "systemexercise.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EnterFuzzFolder(argc, argv);
    PutModelFiles(KORVAN_EXAMPLE_MODELS);
    LogInFuzzFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EmptyFuzzLog();
    ExerciseSystem(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
