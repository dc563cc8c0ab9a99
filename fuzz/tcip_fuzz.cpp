// libFuzzer target for the TCP/IP link: every input is read as message
// payloads and delivered as raw bytes to each role of the link
// (ExerciseLink). A fault found here is kept under tests/data/tcip/fuzz/,
// where a normal test reads every such input.
#include "cnfg.h"
#include "connregister.h"
#include "logfile.h"
#include "register.h"
#include "tcipexercise.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Whatever a message makes the system write goes to a folder of its own.
    static QTemporaryDir dir;
    static const bool ready = [] {
        QDir::setCurrent(dir.path());
        LogFileName = "/dev/null";
        LogOpen();
        RegisterEngineClasses();
        RegisterVariableClasses();
        RegisterConnectionClasses();
        return true;
    }();
    (void)ready;
    ExerciseLink(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
