// libFuzzer target for the calculation language: every input is parsed as
// an expression and evaluated over a few steps (ExerciseExpression), in a
// folder of its own (the model functions and the lab validation write
// files). A fault found here is kept under tests/data/calc/fuzz/, where a
// normal test replays every such input.
#include "calcexercise.h"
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
    ExerciseExpression(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
