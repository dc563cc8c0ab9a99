// libFuzzer target for the configuration reader: every input is read as a
// configuration (or as positional data), written and read again
// (ExerciseReader). A fault found here is kept under tests/data/cnfg/fuzz/,
// where a normal test reads every such input.
#include "cnfgexercise.h"
#include "logfile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        LogFileName = "/dev/null";
        LogOpen();
        return true;
    }();
    (void)ready;
    ExerciseReader(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
