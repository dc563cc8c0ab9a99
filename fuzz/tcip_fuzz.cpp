// libFuzzer target for the TCP/IP link: every input is read as message
// payloads, delivered as raw bytes to each role of the link and handed to
// each side's handlers (ExerciseLink). A fault found here is kept under
// tests/data/tcip/fuzz/, where a normal test reads every such input. The
// files the messages make the system write go to a folder of its own,
// removed when the fuzzer ends whatever their names.
#include "cnfg.h"
#include "connregister.h"
#include "fuzzfolder.h"
#include "logfile.h"
#include "register.h"
#include "tcipexercise.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    EnterFuzzFolder(argc, argv);
    LogInFuzzFolder();
    LogOpen();
    RegisterEngineClasses();
    RegisterVariableClasses();
    RegisterConnectionClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EmptyFuzzLog();
    ExerciseLink(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
