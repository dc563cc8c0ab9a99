// The header of a playback file is bounded: each line is read up to its
// cap, and a header of more column lines than a row may hold is refused.
#include "connregister.h"
#include "engineharness.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlaybackHeader, LongLinesAreReadUpToTheirCapAndTooManyColumnsRefused)
{
    EngineHarness h;
    RegisterConnectionClasses();
    const char* const variables = "DmmyAppl: a1\nNhist= 10\nNpred= 0\nTvr: TI101\n";
    // A comment of 200,000 characters and a column line whose text runs on
    // for 100,000: the column still plays.
    h.WriteFile("long.dta", "// " + std::string(200000, 'x') + "\n   Col_1= TI101 // Tag = 1; % " +
                                std::string(100000, 'y') + "\n\n4\n5\n6\n");
    Appl* root = h.Start(std::string("System: play\nFdtaProc: long.dta Mode= Playback\n") + variables);
    ASSERT_NE(root, nullptr);
    h.Step(2);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("TI101"))->Meas(root->N).value, 4.0);
    EXPECT_NE(h.Log().find("** FdtaProc long.dta: 2 header lines longer than 65536 characters (the first line 1), "
                           "each read up to there **\n"),
              std::string::npos)
        << h.Log().substr(0, 2000);

    // Each of 100,001 column lines would be a number of every row.
    std::string many;
    for (int i = 1; i <= 100001; ++i)
        many += "Col_" + std::to_string(i) + "= v\n";
    h.WriteFile("many.dta", many + "1\n");
    root = h.Start(std::string("System: many\nFdtaProc: many.dta Mode= Playback\n") + variables, 1);
    ASSERT_NE(root, nullptr);
    h.Step(2, 1);
    EXPECT_NE(h.Log().find("** FdtaProc many.dta: more than 100000 column lines in the header, nothing is played **\n"),
              std::string::npos);
    EXPECT_EQ(EngineHarness::Texts(h.Box("many", 1)).back(), "Too many columns in FdtaProc file many.dta");
}

// The other side of both caps: a header line of exactly the cap is read
// whole, and a header of exactly as many column lines as allowed plays.
TEST(PlaybackHeader, ALineAtItsCapAndAHeaderAtItsColumnBoundPlay)
{
    EngineHarness h;
    RegisterConnectionClasses();
    const char* const variables = "DmmyAppl: a1\nNhist= 10\nNpred= 0\nTvr: TI101\n";
    const std::string start = "   Col_1= TI101 // ";
    h.WriteFile("edge.dta", start + std::string(65536 - start.size(), 'y') + "\n\n4\n5\n6\n");
    Appl* root = h.Start(std::string("System: play\nFdtaProc: edge.dta Mode= Playback\n") + variables);
    ASSERT_NE(root, nullptr);
    h.Step(2);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("TI101"))->Meas(root->N).value, 4.0);
    EXPECT_EQ(h.Log().find("header line"), std::string::npos) << h.Log().substr(0, 2000);

    std::string many, row;
    for (int i = 1; i <= 100000; ++i) {
        many += "Col_" + std::to_string(i) + (i == 1 ? "= TI101\n" : "= v\n");
        row += i == 1 ? "7" : " 0";
    }
    h.WriteFile("many.dta", many + "\n" + row + "\n");
    root = h.Start(std::string("System: many\nFdtaProc: many.dta Mode= Playback\n") + variables, 1);
    ASSERT_NE(root, nullptr);
    h.Step(2, 1);
    EXPECT_EQ(h.Log().find("column lines in the header"), std::string::npos);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("TI101"))->Meas(root->N).value, 7.0);
}
