// The keywords of the applications and variables: a configuration with
// every keyword written back identically, and the keywords whose reading
// depends on the owning application.
#include "cnfg.h"
#include "dmmyappl.h"
#include "dvr.h"
#include "engineharness.h"
#include "globals.h"
#include "parm.h"
#include "svr.h"
#include "testsupport.h"
#include "tvr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A keyword dump of the applications and everything in them.
std::string DumpAppls(Appl* root, int mode)
{
    std::ostringstream out;
    {
        // The inner block ends the output scope before the text is taken from the stream.
        CnfgOutputScope scope(&out, mode);
        root->appls->KeywordsTree();
    }
    return out.str();
}

// A variable of another class gives null here, because dynamic_cast refuses it. Tests that
// dereference the result at once therefore depend on the configuration declaring that name with
// that class.
template <class T>
T* Find(Appl* root, const char* name)
{
    return dynamic_cast<T*>(root->FindXvr(name));
}

} // namespace

// Checks a fixed point in two passes: the configuration must dump as the golden text, and the
// golden text, read as a configuration itself, must dump as the same text again. A keyword lost or
// reformatted in either direction breaks one of the comparisons.
TEST(VariableKeywords, EveryKeywordReadsAndWritesBackIdentically)
{
    const std::string golden = ReadTextFile(TestDataPath("variables/every_keyword.golden"));
    // An empty golden text would equal an empty dump, so the test stops here instead of passing on
    // nothing.
    ASSERT_FALSE(golden.empty());
    {
        // The block destroys the first engine before the second one is made, so the two never
        // exist together.
        EngineHarness h;
        h.SetConfiguration(0, TestDataPath("variables/every_keyword.cfg"));
        Appl* root = h.Init();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(h.Log(), "");
        EXPECT_EQ(DumpAppls(root, Cnfg::ChangeLogDump), golden);
    }
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("variables/every_keyword.golden"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    // A dump of the applications has no "System:" line: it runs as "none".
    EXPECT_EQ(h.Log(), "** Configuration " + TestDataPath("variables/every_keyword.golden") +
                           " has no \"System:\" line: it runs as the system none **\n");
    EXPECT_EQ(DumpAppls(root, Cnfg::ChangeLogDump), golden);

    // A few values straight from the objects.
    auto* dmmy = dynamic_cast<DmmyAppl*>(root->FindAppl("dmmy"));
    ASSERT_NE(dmmy, nullptr);
    // The mask keeps the low 27 bits of kind; the bits above them are left out of this and the
    // later comparisons.
    EXPECT_EQ(dmmy->kind & 0x7ffffff, 0x300003u);
    EXPECT_EQ(dmmy->Nstep, 2);
    EXPECT_EQ(dmmy->MasterOn, 0);
    EXPECT_EQ(dmmy->DesMode, ApplMode::TRACKING);
    auto* feed = Find<Dvr>(root, "feed");
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->kind & 0x7ffffff, 0x701000u);
    // Bit sets: 0x3 has bits 0 and 1 set, and 0x5 below has bits 0 and 2.
    EXPECT_EQ(feed->GrpMask, 0x3u);
    EXPECT_EQ(feed->PlotGrp, 0x5u);
    EXPECT_EQ(feed->GetXvrMnu(), 2);
    EXPECT_EQ(feed->Mode, XvrMode::TRACKING);
    EXPECT_EQ(Find<Tvr>(root, "temp")->GetColor(), TvrColor::RED);
    EXPECT_EQ(Find<Tvr>(root, "plain")->GetColor(), TvrColor::BLUE);
    auto* level = Find<Svr>(root, "level");
    EXPECT_EQ(level->kind & 0x7ffffff, 0x704000u);
    EXPECT_EQ(level->ModelValue(0).value, 3.25);
    auto* quality = Find<Evr>(root, "quality");
    EXPECT_EQ(quality->kind & 0x7ffffff, 0x700200u);
    EXPECT_TRUE(quality->IsUserInput());
    EXPECT_EQ(quality->GetMaxInput(), 0.95);
    EXPECT_EQ(Find<Tvr>(root, "temp")->kind & 0x7ffffff, 0x700100u);
}

TEST(VariableKeywords, KeywordsThatAreReadButNeverWritten)
{
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("variables/every_keyword.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    // "BoolInput=" is read; states, peer values and manual moves are not.
    EXPECT_EQ(Find<Evr>(root, "quality")->GetBoolInput(), 1);
    auto* feed = Find<Dvr>(root, "feed");
    EXPECT_EQ(feed->Status, XvrStatus::STOPPED);
    EXPECT_EQ(feed->GetDeas(), 0.0);
    EXPECT_EQ(Find<Svr>(root, "level")->BadCount, 0);
    auto* dmmy = dynamic_cast<BaseAppl*>(root->FindAppl("dmmy"));
    EXPECT_EQ(dmmy->Noptm, 0);
    EXPECT_EQ(dmmy->GroupUsed, 0);
    EXPECT_EQ(dmmy->Status, ApplMode::TRACKING);
}

// Works in two stages on the same objects: the fields are first checked as configuration reading
// left them, then changed through the setters, which reach the same fields the reading skipped.
TEST(VariableKeywords, KeywordsOfOtherApplicationsArePlaceholders)
{
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("variables/every_keyword.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    auto* start = Find<Dvr>(root, "start");
    auto* other = Find<Evr>(root, "other");
    ASSERT_TRUE(start && other);
    // Skipped in configuration text, without a message.
    EXPECT_EQ(start->GrpMask, 1u);
    EXPECT_EQ(start->GrpType, 0u);
    EXPECT_EQ(start->Span, 10.0f);
    EXPECT_EQ(other->UserInput, 0);
    EXPECT_EQ(other->UserMeas, 0.0f);
    EXPECT_EQ(other->GetMaxInput(), 0.0);
    EXPECT_EQ(other->GetColor(), TvrColor::MAGENTA);
    EXPECT_EQ(h.Log(), "");

    // Member updates still apply them (bit sets of 8 characters).
    other->SetUserInput(true);
    EXPECT_TRUE(other->IsUserInput());
    other->SetUserMeas(2.5);
    EXPECT_EQ(other->UserMeas, 2.5f);
    // 0x40000101 has bits 0, 8 and 30 set. The low eight bits are 00000001, so bits 8 and 30 drop
    // out and 0x1 remains.
    start->SetGrpMask(0x40000101u);
    EXPECT_EQ(start->GrpMask, 0x1u); // only the last 8 characters count
    start->SetSpan(7.5);
    EXPECT_EQ(start->GetSpan(), 7.5f);
}

TEST(VariableKeywords, DirectStoresOfTheInputRange)
{
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("variables/every_keyword.cfg"));
    Appl* root = h.Init();
    auto* quality = Find<Evr>(root, "quality");
    ASSERT_NE(quality, nullptr);
    // Both bounds must come back unaltered, even 1.25, which lies above the 0.95 the configuration
    // gives as maximum. No step runs between storing and reading.
    quality->SetMinInput(0.25);
    quality->SetMaxInput(1.25);
    EXPECT_EQ(quality->GetMinInput(), 0.25);
    EXPECT_EQ(quality->GetMaxInput(), 1.25);
}

// The first engine writes its state as positional text, which outlives it in data; a second engine
// then rebuilds the application and its variables from that text alone.
TEST(VariableKeywords, PositionalDataRestoresTheStateValues)
{
    std::string data;
    {
        EngineHarness h;
        h.SetConfiguration(0, TestDataPath("variables/every_keyword.cfg"));
        Appl* root = h.Init();
        ASSERT_NE(root, nullptr);
        // Changed after reading, since the configuration gives RED: finding YELLOW in the second
        // engine shows that the state was carried over, not the configured color.
        Find<Tvr>(root, "temp")->Color = TvrColor::YELLOW;
        Find<Evr>(root, "quality")->UserMeas = 0.5f;
        std::ostringstream out;
        WriteCnfg(&out, Cnfg::PositionalDump, root);
        data = out.str();
    }
    EngineHarness h;
    // Only the system is configured here, so dmmy and the variables looked up below have to come
    // from the positional data.
    Appl* root = h.Start("System: plant\n");
    std::istringstream in(data);
    {
        CnfgInputScope input(&in, CnfgInputScope::KeepOutcome);
        ReadCnfg("", Cnfg::ReadPositional);
    }
    EXPECT_EQ(h.Log(), "");
    // The root obtained before the read is still used, so the positional data must fill the
    // existing root and not replace it.
    auto* dmmy = dynamic_cast<BaseAppl*>(root->FindAppl("dmmy"));
    ASSERT_NE(dmmy, nullptr);
    EXPECT_EQ(dmmy->Nhist, 40);
    EXPECT_EQ(dmmy->PlotMax, 50.0f);
    EXPECT_EQ(Find<Tvr>(root, "temp")->GetColor(), TvrColor::YELLOW);
    EXPECT_EQ(Find<Tvr>(root, "temp")->Meas(root->N).value, 180.25);
    EXPECT_EQ(Find<Tvr>(root, "temp")->Meas(root->N).status, 0);
    EXPECT_EQ(Find<Evr>(root, "quality")->UserMeas, 0.5f);
    // The same 1 that the first engine took from its "BoolInput=" line.
    EXPECT_EQ(Find<Evr>(root, "quality")->GetBoolInput(), 1);
    EXPECT_STREQ(Find<Dvr>(root, "feed")->Unit, "m3/h");
    EXPECT_EQ(Find<Svr>(root, "level")->ModelValue(root->N).value, 3.25);
}
