#include "testguard.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Writes "<tag> <running test>\n" with async-signal-safe calls only.
void Report(const char* tag)
{
    if (!running[0])
        return;
    const char* parts[] = {"\n", tag, " ", running, "\n"};
    for (const char* p : parts) {
        const ssize_t n = write(STDERR_FILENO, p, std::strlen(p));
        (void)n;
    }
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
        alarm(timeoutSeconds);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        alarm(0);
        running[0] = 0;
    }
};

} // namespace

void InstallTestGuard()
{
    if (const char* t = std::getenv("KORVAN_TEST_TIMEOUT")) {
        char* end = nullptr;
        const long v = std::strtol(t, &end, 10);
        if (end != t && *end == 0 && v >= 0 && v < 100000)
            timeoutSeconds = unsigned(v);
    }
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
