// Helpers shared by the test programs.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

// Absolute path of a file under tests/data.
std::string TestDataPath(const std::string& relative);

// Whole contents of a file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

// Writes text to a file, creating or truncating it.
bool WriteTextFile(const std::string& path, const std::string& text);

// The outside files no reader may take for a file of text: each is made
// at a path by make, and a reader's refusal names it with what (as in "it
// is a FIFO, not a regular file"). A FIFO would block an open, a device
// such as /dev/zero never ends, a folder holds no text.
struct NotAFile {
    const char* name;
    bool (*make)(const std::string& path);
    const char* what;
};
const std::vector<NotAFile>& NotAFileCases();

// The inputs a fuzz target once failed on, kept under tests/data/<folder>:
// runs replay on the text of each, in name order, each in a ScratchDir of
// its own (a failure names the file). Fails the test when there is none.
void ReplayKeptInputs(const std::string& folder, const std::function<void(const std::string&)>& replay);

// The first port p below the system's range for outgoing connections
// (32768 up) for which take(p) is true, or 0. Once such a port is given up,
// no other program's connection takes it before a test binds it again, as
// one from the outgoing range may be. The ports are tried from a start that
// depends on the process, so that test programs running side by side start
// apart.
int TakePortBelowOutgoingRange(const std::function<bool(int)>& take);

// Sets the time zone (TZ) for its lifetime; time texts depend on it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();

private:
    bool had_;
    std::string old_;
};

// A temporary folder that is also the current directory while it lives.
// In a program that links the engine, the engine's log file is "test.out"
// inside it while it lives (the engine harness installs that: see
// engineharness.h).
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    std::string Path(const std::string& name = std::string()) const;
    // Text written to the log so far (the log is flushed first).
    std::string LogText() const;

    // How a scratch folder takes the log, set once by a program's set-up:
    // enter points the log at a file and returns what leave needs to point
    // it back; flush writes out what the log holds.
    struct LogHooks {
        std::string (*enter)(const std::string& path) = nullptr;
        void (*leave)(const std::string& previous) = nullptr;
        void (*flush)() = nullptr;
    };
    static void SetLogHooks(const LogHooks& hooks);

private:
    QTemporaryDir dir_;
    QString oldCwd_;
    std::string oldLog_;
};
