// Tests that write to every output and then pass, fail, crash, overrun or
// end the process: the test guard's own test (guard_test.cmake) runs them
// and reads what the program shows.
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace {

// One line on stdout, stderr, through Qt's messages and from a started
// program, each naming the test.
void WriteEverywhere(const char* name)
{
    std::printf("%s: stdout\n", name);
    std::cout << name << ": std::cout" << std::endl;
    std::fprintf(stderr, "%s: stderr\n", name);
    qWarning("%s: a Qt notice", name);
    const std::string started = std::string("echo '") + name + ": a started program' >&2";
    EXPECT_EQ(std::system(started.c_str()), 0);
}

} // namespace

TEST(Probe, Passes)
{
    WriteEverywhere("passes");
}

TEST(Probe, Fails)
{
    WriteEverywhere("fails");
    ADD_FAILURE() << "fails: the failure";
}

TEST(Probe, Crashes)
{
    WriteEverywhere("crashes");
    std::abort();
}

TEST(Probe, Overruns)
{
    WriteEverywhere("overruns");
    for (;;)
        pause();
}

TEST(Probe, Exits)
{
    WriteEverywhere("exits");
    std::exit(3);
}
