#include "testguard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KORVAN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVAN_TEST_SANITIZED 1
#endif
#endif
#ifndef KORVAN_TEST_SANITIZED
#define KORVAN_TEST_SANITIZED 0
#endif

#if KORVAN_TEST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The running test, "Suite.Name" (empty between tests); written by the
// listener, read by the signal handlers.
char running[512];
unsigned timeoutSeconds = 60;

// The running test's output: while it runs, stdout and stderr (file
// descriptors 1 and 2, which started programs inherit) point at the file
// kept; the program's own are kept as realOut and realErr. keeper is the
// process that keeps it: a death test's child shares the file and leaves
// it alone.
int kept = -1;
int realOut = STDOUT_FILENO;
int realErr = STDERR_FILENO;
pid_t keeper = 0;
volatile sig_atomic_t keeping = 0;

bool Keeper()
{
    return keeper == getpid();
}

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

// Copies what the running test wrote to fd; async-signal-safe.
void ShowKept(int fd)
{
    if (!keeping || !Keeper())
        return;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = pread(kept, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(fd, buffer, size_t(n));
        at += n;
    }
}

void BeginKeeping()
{
    if (kept < 0)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    if (ftruncate(kept, 0) != 0)
        return;
    dup2(kept, STDOUT_FILENO);
    dup2(kept, STDERR_FILENO);
    keeping = 1;
}

// Puts stdout and stderr back; the output goes to stdout when shown.
void EndKeeping(bool show)
{
    if (!keeping)
        return;
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    if (show)
        ShowKept(realOut);
    keeping = 0;
    dup2(realOut, STDOUT_FILENO);
    dup2(realErr, STDERR_FILENO);
}

// A test that ends the process (exit) shows what it wrote.
void AtExit()
{
    if (!keeping || !Keeper())
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    ShowKept(realErr);
    keeping = 0;
    dup2(realOut, STDOUT_FILENO);
    dup2(realErr, STDERR_FILENO);
}

// Writes the running test's output and "<tag> <running test>\n" with
// async-signal-safe calls only.
void Report(const char* tag)
{
    if (!running[0])
        return;
    ShowKept(realErr);
    // A death test's child reports into what its parent reads.
    const int fd = Keeper() ? realErr : STDERR_FILENO;
    const char* parts[] = {"\n", tag, " ", running, "\n"};
    for (const char* p : parts)
        WriteAll(fd, p, std::strlen(p));
}

void OnFatalSignal(int sig)
{
    Report("[  CRASHED ]");
    running[0] = 0;
    // The default action ends the process as the signal would have.
    std::signal(sig, SIG_DFL);
    raise(sig);
}

void OnAlarm(int)
{
    Report("[  TIMEOUT ]");
    _exit(124);
}

#if KORVAN_TEST_SANITIZED
void OnSanitizerDeath()
{
    Report("[  CRASHED ]");
}
#endif

class RunningTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::snprintf(running, sizeof running, "%s.%s", info.test_suite_name(), info.name());
        BeginKeeping();
        alarm(timeoutSeconds);
    }
    // Listeners end in the reverse order of their start: this one ends after
    // those installed later (the GUI main's deferred deletes) and before
    // GoogleTest's printer writes the test's result line.
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        alarm(0);
        EndKeeping(info.result()->Failed());
        running[0] = 0;
    }
};

// Keeps each test's output in an unnamed file, unless asked to show it all
// or in a death test's child (whose output its parent reads).
void KeepTestOutput()
{
    const char* mode = std::getenv("KORVAN_TEST_OUTPUT");
    if ((mode && std::strcmp(mode, "all") == 0) || !GTEST_FLAG_GET(internal_run_death_test).empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvan-test-output-XXXXXX";
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
        return;
    unlink(path.c_str());
    const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (out < 0 || err < 0 || fcntl(fd, F_SETFL, O_APPEND) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        for (int f : {fd, out, err})
            if (f >= 0)
                close(f);
        return;
    }
    kept = fd;
    realOut = out;
    realErr = err;
    keeper = getpid();
    std::atexit(AtExit);
}

} // namespace

void AllowTestSeconds(unsigned seconds)
{
    if (timeoutSeconds > 0 && running[0])
        alarm(seconds > timeoutSeconds ? seconds : timeoutSeconds);
}

void InstallTestGuard()
{
    if (const char* t = std::getenv("KORVAN_TEST_TIMEOUT")) {
        char* end = nullptr;
        const long v = std::strtol(t, &end, 10);
        if (end != t && *end == 0 && v >= 0 && v < 100000)
            timeoutSeconds = unsigned(v);
    }
    KeepTestOutput();
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTest);
    std::signal(SIGALRM, OnAlarm);
    std::signal(SIGABRT, OnFatalSignal);
#if KORVAN_TEST_SANITIZED
    // The sanitizers handle the memory faults themselves; their report
    // ends with this callback.
    __sanitizer_set_death_callback(&OnSanitizerDeath);
#else
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(sig, OnFatalSignal);
#endif
}
