// Whole configurations: read, written, read again.
#include "cnfg.h"
#include "cnfg_testclasses.h"
#include "globals.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Gives null when the child found is not a TestAll. The list "Procs" itself must exist, since
// Child is called on it without a check.
TestAll* All(TestSystem& sys, const char* name)
{
    return dynamic_cast<TestAll*>(sys.List("Procs")->Child(name));
}

TEST(CnfgRoundTrip, KeywordDumpMatchesTheGoldenFileAndReadsBackTheSame)
{
    const std::string golden = ReadTextFile(TestDataPath("cnfg/all_types.golden"));
    ASSERT_FALSE(golden.empty());
    {
        // Declared before the system, so it is destroyed after it. The braces end the first system
        // before the second one sets the same globals.
        ScratchDir dir;
        TestSystem sys;
        ReadCnfg(TestDataPath("cnfg/all_types.cfg").c_str(), Cnfg::ReadFile);
        EXPECT_EQ(dir.LogText(), "");
        EXPECT_EQ(DumpSystem(Cnfg::ChangeLogDump), golden);
    }
    {
        ScratchDir dir;
        TestSystem sys;
        // The golden text is now the input. It must dump to itself, so anything the writer puts
        // out that the reader takes differently shows up here.
        ReadCnfg(TestDataPath("cnfg/all_types.golden").c_str(), Cnfg::ReadFile);
        EXPECT_EQ(dir.LogText(), "");
        EXPECT_EQ(DumpSystem(Cnfg::ChangeLogDump), golden);
        // A few values straight from the objects read back.
        TestAll* a = All(sys, "all");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Int, -42);
        EXPECT_STREQ(a->Cstr.Get(), "say \"hi\" (twice)");
        // Eight characters and the closing zero fill the nine bytes of Chars exactly.
        EXPECT_STREQ(a->Chars, "pump 1 l");
        EXPECT_EQ(a->Bits, 0xa5u);
        EXPECT_EQ(a->Mode, 1);
        EXPECT_EQ(a->Meas(0).value, 7.5);
        EXPECT_EQ(a->High(0).status & 1, 0);
        ASSERT_EQ(a->Ids.Size(), 3);
        EXPECT_EQ(a->Ids[1], 20000);
        TestAll* second = All(sys, "second");
        ASSERT_NE(second, nullptr);
        // Compares addresses: the reference must lead to the very v1 inside "all" of this system,
        // not to an equal object.
        EXPECT_EQ(second->Ref, a->Child("v1"));
        EXPECT_EQ(second->Refs.size(), 3u);
    }
}

TEST(CnfgRoundTrip, PositionalDataRestoresTheStateValues)
{
    std::string data;
    {
        ScratchDir dir;
        TestSystem sys;
        ReadCnfg(TestDataPath("cnfg/all_types.cfg").c_str(), Cnfg::ReadFile);
        TestAll* a = All(sys, "all");
        ASSERT_NE(a, nullptr);
        // Changed after the text was read, so 1.25 and 12 can reach the second system only through
        // the positional data.
        a->Float = 1.25f;
        sys.root->N = 12;
        data = DumpSystem(Cnfg::PositionalDump);
    }
    ScratchDir dir;
    TestSystem sys;
    std::istringstream in(data);
    {
        // While this scope lives the reader takes its input from the stream; it closes before the
        // checks and the second dump.
        CnfgInputScope input(&in, CnfgInputScope::KeepOutcome);
        ReadCnfg("", Cnfg::ReadPositional);
    }
    EXPECT_EQ(dir.LogText(), "");
    EXPECT_STREQ(sys.root->Name(), "plant");
    EXPECT_EQ(sys.root->N, 12);
    TestAll* a = All(sys, "all");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind & 0xf0000000u, 0x50000000u); // made from text, in data mode
    EXPECT_EQ(a->Int, -42);
    EXPECT_EQ(a->Float, 1.25f);
    // Far below the range of float, so the value would come back as 0 if a step passed it through
    // one.
    EXPECT_EQ(a->Double, 1e-300);
    EXPECT_EQ(a->Bits, 0xa5u);
    EXPECT_STREQ(a->Cstr.Get(), "say \"hi\" (twice)");
    EXPECT_EQ(a->Mode, 1);
    EXPECT_EQ(a->Meas(0).value, 7.5);
    EXPECT_EQ(a->Meas(0).status, 1);
    EXPECT_EQ(a->High(0).value, 80.0);
    EXPECT_EQ(a->High(0).status, 0);
    ASSERT_EQ(a->Coef.Size(), 7);
    EXPECT_FLOAT_EQ(a->Coef[6], 0.7f);
    EXPECT_EQ(a->Names, (std::vector<std::string>{"one", "two words", "three", "four"}));
    EXPECT_EQ(a->List, (std::vector<int>{10, 20, 30}));
    ASSERT_NE(a->Child("v2"), nullptr);
    EXPECT_EQ(static_cast<TestVar*>(a->Child("v2"))->Value, -2.25);
    // Writing again gives the same data.
    EXPECT_EQ(DumpSystem(Cnfg::PositionalDump), data);
}

TEST(CnfgDump, HeaderFlagsAndSaveDumpsChooseWhatIsWritten)
{
    ScratchDir dir;
    TestSystem sys;
    // TestGroup becomes the current application when its header is read, so member lands inside g.
    ReadCnfgText("TestGroup: g\n  Size= 3\nTestVar: member\n  Value= 1\n", Cnfg::ReadFile);
    // Objects made by code, with one member made from text.
    auto* coded = new TestAll;
    coded->SetName("coded");
    sys.List("Procs")->Append(coded);
    auto* fromText = new TestVar;
    fromText->SetName("kept");
    // Only this object gets the flag. Its parent stays without it, so the save dump must judge
    // each object by itself and still go down into a parent it leaves out.
    fromText->kind |= Kind::FromText;
    coded->Append(fromText);

    const std::string keywords = DumpSystem(Cnfg::ChangeLogDump);
    EXPECT_EQ(keywords.find("TestGroup:"), std::string::npos); // header flags lack 2
    EXPECT_EQ(keywords.find("Size="), std::string::npos);
    EXPECT_NE(keywords.find("\n  TestVar:       member\n"), std::string::npos);
    EXPECT_NE(keywords.find("\n  TestAll:       coded\n"), std::string::npos);

    const std::string saved = DumpSystem(Cnfg::SaveStateDump);
    EXPECT_EQ(saved.find("coded"), std::string::npos); // not made from text
    EXPECT_EQ(saved.find("Int="), std::string::npos);
    EXPECT_NE(saved.find("\n  TestVar:       kept\n"), std::string::npos);
    EXPECT_NE(saved.find("\n  TestVar:       member\n"), std::string::npos);
}

TEST(CnfgRoundTrip, TextsWithQuotesReadBackTheSameAndNeverChangeTheLinesAfterThem)
{
    ScratchDir dir;
    std::string written;
    {
        TestSystem sys;
        ReadCnfgText("TestAll: a\nInt= 1\n", Cnfg::ReadFile);
        TestAll* a = All(sys, "a");
        // Between them the texts hold both kinds of quote, unbalanced parentheses and a line
        // break, each of which could end a token early or let it run on into the next lines.
        a->Text1.Set("a \"quoted\" word");
        a->Text2.Set("it's the master's (odd");
        a->Cstr.Set("unbalanced \"(\"");
        a->Names = {"x\"y", "plain", "say \"it's\"", "two\nlines"};
        written = DumpSystem(Cnfg::ChangeLogDump);
        EXPECT_EQ(dir.LogText(), "");
    }
    TestSystem sys;
    ScratchDir dir2;
    ReadCnfgText(written, Cnfg::ReadFile);
    EXPECT_EQ(dir2.LogText(), "");
    TestAll* a = All(sys, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetText1(), "a \"quoted\" word");
    EXPECT_STREQ(a->GetText2(), "it's the master's (odd");
    EXPECT_STREQ(a->Cstr.Get(), "unbalanced \"(\"");
    EXPECT_EQ(a->Names, (std::vector<std::string>{"x\"y", "plain", "say \"it's\"", "two\nlines"}));
    // A new TestAll starts with Int 0, so 1 shows that its line was not swallowed by a text.
    EXPECT_EQ(a->Int, 1);
    EXPECT_EQ(DumpSystem(Cnfg::ChangeLogDump).find("Int=  1\n") != std::string::npos, true);
}

} // namespace
