#include "logfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

TEST(LogFile, WritesGoToTheOpenLogAndSurviveReopening)
{
    ScratchDir dir;
    LogPrintf("first %d\n", 1);
    LogClose();
    LogOpen();
    LogWrite("second\n");
    EXPECT_EQ(dir.LogText(), "first 1\nsecond\n");
}
