/*
 * Gives tests their surroundings: ports, data files, a time zone and a scratch folder. The time
 * zone and scratch folder change state of the whole process and put it back in their destructors,
 * so nested ones must end in reverse order. The engine's log is reached only through hooks, which
 * lets programs without the engine use the same scratch folder.
 */
#include "testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

int TakePortBelowOutgoingRange(const std::function<bool(int)>& take)
{
    constexpr int First = 20000, Count = 12000;
    const int start = int(::getpid() % Count);
    for (int k = 0; k < Count; ++k) {
        // The modulo wraps the search, so each port from 20000 to 31999 is tried once: from start
        // 11999 the first is 31999, the next 20000.
        const int port = First + (start + k) % Count;
        if (take(port))
            return port;
    }
    return 0;
}

namespace {

// Empty until SetLogHooks is called; each hook is tested before use.
ScratchDir::LogHooks scratchLog;

} // namespace

std::string TestDataPath(const std::string& relative)
{
    return std::string(KORVAN_TEST_DATA_DIR) + "/" + relative;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

ScopedTimeZone::ScopedTimeZone(const char* tz)
{
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied because setenv may invalidate the pointer getenv returned.
    if (old)
        old_ = old;
    setenv("TZ", tz, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

void ScratchDir::SetLogHooks(const LogHooks& hooks)
{
    scratchLog = hooks;
}

ScratchDir::ScratchDir()
    : oldCwd_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
    if (scratchLog.enter)
        oldLog_ = scratchLog.enter(Path("test.out"));
}

ScratchDir::~ScratchDir()
{
    // The log and the current directory leave the folder first; dir_ removes it after this body,
    // when the members are destroyed.
    if (scratchLog.leave)
        scratchLog.leave(oldLog_);
    QDir::setCurrent(oldCwd_);
}

std::string ScratchDir::Path(const std::string& name) const
{
    std::string p = dir_.path().toStdString();
    return name.empty() ? p : p + "/" + name;
}

std::string ScratchDir::LogText() const
{
    if (scratchLog.flush)
        scratchLog.flush();
    return ReadTextFile(Path("test.out"));
}

void ReplayKeptInputs(const std::string& folder, const std::function<void(const std::string&)>& replay)
{
    QDir dir(QString::fromStdString(TestDataPath(folder)));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // A fatal assertion returns from this function only; the calling test goes on.
    ASSERT_FALSE(files.isEmpty()) << folder;
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        // Read before the scratch folder becomes the current directory; the scratch folder is new
        // for each input, so no replay sees files left by another.
        const std::string input = ReadTextFile(dir.filePath(name).toStdString());
        ScratchDir scratch;
        replay(input);
    }
}

const std::vector<NotAFile>& NotAFileCases()
{
    // The lambdas capture nothing, so they convert to plain function pointers. Each fails when the
    // path already exists. The device is a symbolic link because creating a device node needs
    // privileges.
    static const std::vector<NotAFile> cases = {
        {"/dev/zero", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; },
         "is a device, not a regular file"},
        {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
         "is a FIFO, not a regular file"},
        {"folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; },
         "is a folder, not a regular file"},
    };
    return cases;
}
