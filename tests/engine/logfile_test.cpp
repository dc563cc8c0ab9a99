/*
 * Checks how the program log is written, named and started. Text goes to whichever log is open,
 * and starting a log first moves an existing file of that name aside under a name dated to the
 * minute. The tests of LogStart() close the current log before each start, and close again before
 * reading the files back.
 */
#include "logfile.h"
#include "testsupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>

TEST(LogFile, WritesGoToTheOpenLogAndSurviveReopening)
{
    ScratchDir dir;
    LogPrintf("first %d\n", 1);
    // Reopening must append, or "first 1" would be lost.
    LogClose();
    LogOpen();
    LogWrite("second\n");
    EXPECT_EQ(dir.LogText(), "first 1\nsecond\n");
}

// Dots in folder names do not count, and a name starting with a dot gives an empty base.
TEST(LogFile, BaseNameIsTheFilesOwnNameCutBeforeItsFirstDot)
{
    const struct {
        const char* arg;
        const char* base;
    } cases[] = {
        {"C:\\cfg\\plant.rev.cnfg", "plant"},
        {"./plant.cfg", "plant"},
        {"../cfg.d/plant.cfg", "plant"},
        {"/home/op/plant.cfg", "plant"},
        {"plant.cfg", "plant"},
        {"plant", "plant"},
        {".hidden.cfg", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogBaseName(c.arg), c.base) << (c.arg ? c.arg : "(none)");
}

TEST(LogFile, AnOldLogIsKeptUnderTheDatedNameAndANewOneStarted)
{
    ScratchDir dir;
    LogClose();
    // 2006-12-15 09:30:42 UTC (the tests run with TZ=UTC).
    const long long when = 1166175042000LL;
    WriteTextFile(dir.Path("plant.out"), "first run\n");
    // The time is in milliseconds, so the later start at when + 5000 is 09:30:47. It falls in the
    // same minute, and its kept log needs the suffix _2.
    ASSERT_TRUE(LogStart("plant", when));
    LogWrite("second run\n");
    LogClose();
    EXPECT_EQ(ReadTextFile(dir.Path("plant_20061215_0930.out")), "first run\n");
    EXPECT_EQ(ReadTextFile(dir.Path("plant.out")), "second run\n");

    // A third start in the same minute keeps both earlier logs.
    ASSERT_TRUE(LogStart("plant", when + 5000));
    LogWrite("third run\n");
    LogClose();
    EXPECT_EQ(ReadTextFile(dir.Path("plant_20061215_0930.out")), "first run\n");
    EXPECT_EQ(ReadTextFile(dir.Path("plant_20061215_0930_2.out")), "second run\n");
    EXPECT_EQ(ReadTextFile(dir.Path("plant.out")), "third run\n");
    EXPECT_EQ(LogFileName, dir.Path("plant.out"));
}

TEST(LogFile, WithoutAnOldLogTheNewOneIsSimplyStarted)
{
    ScratchDir dir;
    LogClose();
    ASSERT_TRUE(LogStart("", 1166175042000LL));
    LogWrite("x");
    LogClose();
    EXPECT_EQ(ReadTextFile(dir.Path(".out")), "x");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.Path("_20061215_0930.out"))));
}
