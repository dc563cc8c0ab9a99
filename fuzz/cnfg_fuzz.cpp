// libFuzzer target for the configuration reader: every input is read as a
// configuration (or as positional data), written and read again
// (ExerciseReader), in a folder of its own (its log). A fault found here is kept under tests/data/cnfg/fuzz/,
// where a normal test reads every such input.
#include "cnfgexercise.h"
#include "fuzzfolder.h"
#include "logfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EnterFuzzFolder(argc, argv);
    LogInFuzzFolder();
    LogOpen();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EmptyFuzzLog();
    ExerciseReader(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
