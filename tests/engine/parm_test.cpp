// Parameter declarations and exchangers: value formats in every mode.
#include "cnfg.h"
#include "cnfg_testclasses.h"
#include "globals.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// Runs the parameter declarations of test objects on text held in memory and compares the texts,
// fields and table entries that come out. One Keywords() call writes, updates, reads or lists
// depending on CnfgMode, so the helpers differ mainly in the stream scope they open and the mode
// they set before calling it. An update reports through the mode word it leaves, with details in
// CnfgScratch or the log. The step, the parameter table and the link hold are global: a TestSystem
// has to exist before CurSystem is used, and cases that change the step or the hold set them to 0
// again.
smpl Sample(double v, int status)
{
    smpl s;
    s.Set(v, status);
    return s;
}

// One object's parameters in a mode, without a header.
std::string Write(node* obj, int mode)
{
    std::ostringstream out;
    CnfgOutputScope scope(&out, mode);
    // Entries are counted from zero for this call, so those of an earlier write or listing do not
    // add to them.
    ParmTable.count = 0;
    obj->Keywords();
    return out.str();
}

// Applies one member update line to obj the way the member update does;
// returns the mode word left (0: applied).
int Update(node* obj, const std::string& line)
{
    std::istringstream in(line);
    // The outcome has to outlive this scope: a caller looks at CnfgScratch after Update has
    // returned.
    CnfgInputScope scope(&in, CnfgInputScope::KeepOutcome);
    // Takes the keyword off the line before the mode is set, so that Keywords() finds it in
    // CnfgTokenBuf and the stream stands at the values. Of "Ids= 2 123456 -2147483648" the word is
    // "Ids=" and the count 2 is read next.
    CnfgReadWord(CnfgTokenBuf, sizeof CnfgTokenBuf);
    CnfgMode = Cnfg::ApplyUpdate;
    obj->Keywords();
    // A result still equal to ApplyUpdate means that no declaration took the keyword. Other
    // nonzero results are refusals, such as UnknownWord or ChangeTooLarge.
    return CnfgMode;
}

// Reads values of one object from text in mode (no headers).
void ReadValues(node* obj, const std::string& text, int mode)
{
    std::istringstream in(text);
    CnfgInputScope scope(&in, CnfgInputScope::KeepOutcome);
    // No keyword is read first, so values are matched by position alone, in the order in which
    // Keywords() declares them.
    CnfgMode = mode;
    obj->Keywords();
}

// A TestAll made by code, with a value in every parameter, in "Procs".
TestAll* Filled(TestSystem& sys)
{
    auto* a = new TestAll;
    a->SetName("a");
    // The tests do not delete the returned object; it stays in the tree of sys, which must outlive
    // every use of it.
    sys.List("Procs")->Append(a);
    a->Int = -42;
    a->Float = 3.14159f;
    a->Double = 1e-300;
    a->Bits = 0x800000a5u; // bit 31 is never written
    std::strcpy(a->Chars, "pump");
    a->Cstr.Set("say \"hi\"");
    a->Mode = 3;
    a->Auto = 1;
    a->Meas.putt(Sample(7.5, 1));
    // Status 0 makes this sample come out under "HighOff=" instead of "HighOn=".
    a->High.putt(Sample(50, 0));
    a->Ref = sys.root;
    a->Ids.Resize(3);
    for (int i = 0; i < 3; ++i)
        a->Ids[i] = i + 1;
    a->Coef.Resize(10);
    for (int i = 0; i < 10; ++i)
        a->Coef[i] = float(i + 1);
    a->Refs = {nullptr, sys.List("Procs")};
    // One row of 9 characters: up to 8 of text and the closing NUL.
    a->Tags.Resize(1, 9, "Tags");
    std::strcpy(a->Tags.Data(), "FIC101");
    a->Names = {"a", "b c", "d", "e"};
    a->List = {5, 6};
    return a;
}

// Pins the exact layout. Keywords end in column 15, integers are 5 wide, reals 14 wide with five
// to a line, and growing texts stand three to a line. A text holding double quotes is put in
// single ones, a null reference is written as 0 and the root as "/". Gains, left empty here, has
// no line at all.
TEST(ParmWrite, KeywordLinesOfEveryType)
{
    ScratchDir dir;
    TestSystem sys;
    TestAll* a = Filled(sys);
    EXPECT_EQ(Write(a, Cnfg::WriteObject),
              "           Int=  -42\n"
              "         Float=  3.14159\n" // as many digits as give the float back
              "        Double=  1e-300\n"
              "          Bits=  10100101\n"
              "         Chars=  \"pump\"\n"
              "          Cstr=  'say \"hi\"'\n"
              "        String=  \"\"\n"
              "          Mode=  ACTIVE\n"
              "          Auto=  ON\n"
              "        MaxChg=  -1\n"
              "          Meas=  7.5\n"
              "       HighOff=  50\n"
              "           Ref=  /\n"
              "           Ids=  3    1    2    3\n"
              "          Coef=  10\n"
              "             1             2             3             4             5\n"
              "             6             7             8             9            10\n"
              "\n"
              "          Refs=  2\n"
              "                 0\n"
              "                 /Procs\n"
              "          Tags=  1\n"
              "                 \"FIC101\"  \n"
              "         Names=  4\n"
              "                 \"a\"  \"b c\"  \"d\"  \n"
              "                 \"e\"  \n"
              "          List=  2\n"
              "                 5    6\n");
    EXPECT_EQ(dir.LogText(), "");
}

// Values wider than their column still need a blank between them: 7 and 99999 in columns of 5
// would otherwise run together as 799999. NaN and infinity have no readable number, so the lowest
// float stands in for both.
TEST(ParmWrite, WideIntegersStayApartAndRealsStayReadable)
{
    ScratchDir dir;
    TestSystem sys;
    TestAll a;
    a.Ids.Resize(2);
    a.Ids[0] = 123456;
    // The smallest int is built by subtraction because the literal 2147483648 does not fit an int.
    a.Ids[1] = -2147483647 - 1;
    a.List = {7, 99999};
    a.Double = std::nan("");
    a.Gains.Resize(1);
    a.Gains[0] = -HUGE_VAL;
    const std::string text = Write(&a, Cnfg::WriteObject);
    EXPECT_NE(text.find("           Ids=  2 123456 -2147483648\n"), std::string::npos) << text;
    EXPECT_NE(text.find("                 7 99999\n"), std::string::npos) << text;
    EXPECT_NE(text.find("        Double=  -3.4028234663852886e+38\n"), std::string::npos) << text;
    EXPECT_NE(text.find("   -3.4028e+38\n"), std::string::npos) << text;

    TestAll b;
    // Reads back the line written above, so the widest values are shown to survive the round trip.
    EXPECT_EQ(Update(&b, "Ids= 2 123456 -2147483648"), 0);
    ASSERT_EQ(b.Ids.Size(), 2);
    EXPECT_EQ(b.Ids[0], 123456);
    EXPECT_EQ(b.Ids[1], -2147483647 - 1);
}

// An update replaces the written bits as a whole but leaves bit 31 alone: 0x800000ff with "101"
// gives 0x80000005, so bits 3 to 7 are cleared. In "1x1111110000" the last eight digits are
// 11110000, or 0xf0, and the x before them does no harm.
TEST(ParmRead, BitSetsTakeDigitsFromTheRightAndKeepBit31)
{
    TestSystem sys;
    TestAll a;
    a.Bits = 0x800000ffu;
    EXPECT_EQ(Update(&a, "Bits= 101"), 0);
    EXPECT_EQ(a.Bits, 0x80000005u);
    EXPECT_EQ(Update(&a, "Bits= 1x1111110000"), 0); // only the last 8 digits count
    EXPECT_EQ(a.Bits, 0x800000f0u);
}

// A text too long for its field is shortened and still counts as applied, so the result is 0 and
// not a refusal.
TEST(ParmRead, TextsAreCutToTheirField)
{
    TestSystem sys;
    TestAll a;
    EXPECT_EQ(Update(&a, "Chars= \"0123456789\""), 0);
    EXPECT_STREQ(a.Chars, "01234567");
    EXPECT_EQ(Update(&a, "Cstr= \"\""), 0);
    // An empty quoted text leaves the string unset.
    EXPECT_FALSE(a.Cstr.IsSet());
    EXPECT_EQ(Update(&a, "Tags= 3 \"a\" \"longer than eight\" \"\""), 0);
    ASSERT_EQ(a.Tags.Rows(), 3);
    // Rows lie 9 characters apart, so offset 9 is the second row; its text keeps the first 8
    // characters.
    EXPECT_STREQ(a.Tags.Data() + 9, "longer t");
    EXPECT_EQ(Update(&a, "Tags= 1 \"z\""), 0); // shrinks
    EXPECT_EQ(a.Tags.Rows(), 1);
    EXPECT_STREQ(a.Tags.Data(), "z");
}

// A vector changes only when its whole line can be read. The x in the third place, a negative
// count and a count far beyond the values given are each refused, and the three old elements stay.
TEST(ParmRead, VectorsAreReplacedOnlyByCompleteValues)
{
    ScratchDir dir;
    TestSystem sys;
    TestAll a;
    EXPECT_EQ(Update(&a, "Coef= 3 1 2 3"), 0);
    ASSERT_EQ(a.Coef.Size(), 3);
    EXPECT_EQ(a.Coef[2], 3.0f);
    EXPECT_NE(Update(&a, "Coef= 4 1 2 x 4"), 0);
    EXPECT_EQ(a.Coef.Size(), 3);
    EXPECT_NE(Update(&a, "Coef= -1"), 0);
    EXPECT_NE(Update(&a, "Coef= 2000000000 1"), 0);
    EXPECT_EQ(a.Coef.Size(), 3);
    EXPECT_EQ(Update(&a, "Names= 2 \"x y\" z"), 0);
    EXPECT_EQ(a.Names, (std::vector<std::string>{"x y", "z"}));
    // A count of 0 is valid and empties the vector, unlike -1 above.
    EXPECT_EQ(Update(&a, "List= 0"), 0);
    EXPECT_TRUE(a.List.empty());
}

TEST(ParmRead, ObjectPathsResolveFromTheRoot)
{
    TestSystem sys;
    TestAll a;
    EXPECT_EQ(Update(&a, "Ref= /Procs"), 0);
    EXPECT_EQ(a.Ref, sys.List("Procs"));
    EXPECT_EQ(Update(&a, "Ref= /"), 0);
    EXPECT_EQ(a.Ref, sys.root);
    // A single reference that cannot be found is reported with its path in CnfgScratch, and the
    // old target is dropped: Ref ends as null, not as the root it held before.
    EXPECT_EQ(Update(&a, "Ref= /nowhere"), Cnfg::UnknownWord);
    EXPECT_STREQ(CnfgScratch, "/nowhere");
    EXPECT_EQ(a.Ref, nullptr);
    EXPECT_EQ(Update(&a, "Refs= 3 /Procs 0 /nowhere"), 0); // unknown becomes none
    EXPECT_EQ(a.Refs, (std::vector<node*>{sys.List("Procs"), nullptr, nullptr}));
}

// Parameters that stay out of the written text or the listing can still be set by an update.
// Results also differ by cause: an unknown keyword leaves ApplyUpdate, an unknown value word gives
// UnknownWord.
TEST(ParmUpdate, NotReadableDeclarationsAreStillUpdated)
{
    TestSystem sys;
    TestAll a;
    EXPECT_EQ(Update(&a, "Spare= 6"), 0);
    EXPECT_EQ(a.Spare, 6);
    EXPECT_EQ(Update(&a, "Hidden= 2"), 0);
    EXPECT_EQ(a.Hidden, 2);
    EXPECT_EQ(Update(&a, "Nope= 1"), Cnfg::ApplyUpdate);
    EXPECT_EQ(Update(&a, "Auto= MAYBE"), Cnfg::UnknownWord);
    EXPECT_EQ(Update(&a, "Mode= ACTIVE"), 0);
    EXPECT_EQ(a.Mode, 3);
}

TEST(ParmHistory, KeywordChosenByTheSampleStatus)
{
    TestSystem sys;
    CurSystem->N = 5;
    TestAll a;
    a.High.Init(20, Sample(50, 1));
    EXPECT_EQ(Write(&a, Cnfg::WriteObject).find("HighOn=  50\n") != std::string::npos, true);
    // Only the status at the current step 5 changes, the value stays 50, and that alone switches
    // the keyword.
    a.High.put(5, Sample(50, 0));
    EXPECT_NE(Write(&a, Cnfg::WriteObject).find("       HighOff=  50\n"), std::string::npos);

    // Read from text: "HighOff=" stores the value as bad, "HighOn=" as good.
    ReadCnfgText("TestAll: b\nHighOff= 60\nMeas= 3\n", Cnfg::ReadFile);
    auto* b = dynamic_cast<TestAll*>(sys.List("Procs")->Child("b"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->High(5).value, 60.0);
    // Only the lowest status bit tells good from bad, so the others are masked out.
    EXPECT_EQ(b->High(5).status & 1, 0);
    EXPECT_EQ(b->Meas(5).value, 3.0);
    EXPECT_EQ(b->Meas(5).status, 1);
    CurSystem->N = 0;
}

TEST(ParmHistory, MemberUpdateSchedulesAChange)
{
    TestSystem sys;
    CurSystem->N = 10;
    TestAll a;
    a.High.Init(20, Sample(3, 1));
    // The numbers after the value are steps counted from N: with N at 10, "7 2 5" puts 7 at steps
    // 12 to 15, and 15 becomes the newest step n2.
    ASSERT_EQ(Update(&a, "HighOn= 7 2 5"), 0);
    EXPECT_EQ(a.High(10).value, 3.0);
    EXPECT_EQ(a.High(11).value, 3.0); // the current value held before the change
    EXPECT_EQ(a.High(11).status, 1);
    for (int i = 12; i <= 15; ++i)
        EXPECT_EQ(a.High(i).value, 7.0) << i;
    EXPECT_EQ(a.High.n2, 15);

    // A schedule the ring cannot hold is refused.
    EXPECT_EQ(Update(&a, "HighOn= 7 2 25") & Cnfg::Unreadable, Cnfg::Unreadable);
    EXPECT_EQ(a.High.n2, 15);

    // The newest step ahead of N is replaced when no transition runs.
    ASSERT_EQ(Update(&a, "HighOff= 8"), 0);
    EXPECT_EQ(a.High(15).value, 8.0);
    EXPECT_EQ(a.High(15).status & 1, 0);
    EXPECT_EQ(a.High(10).value, 3.0);
    CurSystem->N = 0;
}

TEST(ParmHistory, ChangeLimitRefusesLargeUpdates)
{
    ScratchDir scratch;
    TestSystem sys;
    TestAll a;
    a.High.Init(20, Sample(10, 1));
    a.MaxChg = 1.0f;
    EXPECT_EQ(Update(&a, "HighOn= 12"), Cnfg::ChangeTooLarge);
    EXPECT_EQ(a.High(0).value, 10.0);
    // The message shows "?" for the object, which was given no name here.
    EXPECT_EQ(scratch.LogText(), "** HighOn= 12 of ? differs from 10 by more than MaxChg= 1, not changed **\n");
    EXPECT_EQ(Update(&a, "HighOn= 11"), 0); // a difference equal to the limit is accepted
    EXPECT_EQ(a.High(0).value, 11.0);
    EXPECT_EQ(scratch.LogText(), "** HighOn= 12 of ? differs from 10 by more than MaxChg= 1, not changed **\n");
}

// A plain comparison of the stored floats would refuse 96.2 from 96.3, as their distance is just
// above the stored limit. The edge as typed must pass, and the next float beyond it must not.
TEST(ParmHistory, ChangeLimitTakesBothEdgesAsTypedAndNothingBeyond)
{
    // The history and the limit keep single precision: 96.3 and 96.2 are
    // stored 0.1000061 apart, MaxChg= 0.1 as 0.1000000015.
    const struct {
        double from;
        float limit;
        const char* line;
        bool taken;
    } cases[] = {
        {96.3, 0.1f, "HighOn= 96.2", true},   // the lower edge
        {96.3, 0.1f, "HighOn= 96.4", true},   // the upper edge
        {96.3, 0.1f, "HighOn= 96.19", false}, // beyond
        {96.3, 0.1f, "HighOn= 96.41", false},
        {96.3, 0.1f, "HighOn= 96.19999", false}, // a float's reach beyond the edge
        {1.1, 0.1f, "HighOn= 1.0", true},
        {1.1, 0.1f, "HighOn= 0.99999", false},
        {96.0, 0.1f, "HighOn= 96.1", true},
        {2.1, 2.0f, "HighOn= 0.1", true},
        {-5.3, 0.2f, "HighOn= -5.1", true},
        {-5.3, 0.2f, "HighOn= -5.5", true},
        {97.0, 0.0f, "HighOn= 97", true}, // 0: no change, the same value taken
        {97.0, 0.0f, "HighOn= 97.00001", false},
        {97.0, -1.0f, "HighOn= 1e30", true}, // no limit
    };
    ScratchDir scratch;
    TestSystem sys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TestAll a;
        a.High.Init(20, Sample(c.from, 1));
        a.MaxChg = c.limit;
        const float before = float(a.High(0).value);
        // All cases share one log, so its length beforehand marks where the text of this case
        // begins.
        const size_t logged = scratch.LogText().size();
        EXPECT_EQ(Update(&a, c.line), c.taken ? 0 : Cnfg::ChangeTooLarge);
        // A refusal says why in the log; a value taken logs nothing.
        const std::string said = scratch.LogText().substr(logged);
        if (!c.taken) {
            EXPECT_EQ(float(a.High(0).value), before);
            // Searching backwards from position 0 can only match at the start, so this tests for a
            // prefix.
            EXPECT_EQ(said.rfind(std::string("** ") + c.line + " of ? differs from ", 0), 0u) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

TEST(ParmList, EntriesFollowTheListedLines)
{
    TestSystem sys;
    TestAll* a = Filled(sys);
    a->Mode = 2; // matches no name: no line, no entry
    const std::string listing = ListParams(a, Cnfg::ListCounts);
    int lines = 0;
    for (char c : listing)
        lines += c == '\n';
    EXPECT_EQ(lines, ParmTable.count);
    EXPECT_EQ(listing.find("Mode="), std::string::npos);
    // Listing counts leaves the elements out: the line of Coef is followed directly by that of
    // Refs.
    EXPECT_NE(listing.find("          Coef=  10\n          Refs=  2\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Names="), std::string::npos); // growing texts are never listed
    EXPECT_EQ(listing.find("Hidden="), std::string::npos); // access 0

    EXPECT_STREQ(a->ParamLine("Int="), "Int= -42");
    EXPECT_STREQ(a->ParamValue("Float="), "3.14159");
    EXPECT_EQ(a->ParamPtr("Int="), &a->Int);
    EXPECT_EQ(a->ParamPtr("Coef="), &a->Coef);
    EXPECT_EQ(a->ParamType("Int="), ParmType::Int);
    EXPECT_EQ(a->ParamType("Float="), ParmType::Float);
    EXPECT_EQ(a->ParamType("Double="), 0);
    EXPECT_EQ(a->ParamType("Meas="), ParmType::Buffer);
    // The history is found under "HighOff=" because its current sample has status 0.
    EXPECT_EQ(a->ParamPtr("HighOff="), &a->High);
    EXPECT_EQ(a->ParamLine("Nope="), nullptr);
    EXPECT_EQ(a->ParamValue("Nope="), nullptr);
    EXPECT_EQ(a->ParamPtr("Nope="), nullptr);
}

TEST(ParmList, AccessWordsFollowTheLoggedOnLevel)
{
    TestSystem sys;
    TestAll a;
    ListParams(&a, Cnfg::ListCounts);
    ASSERT_EQ(ParmTable.entry[2].keyword, "Int=");
    EXPECT_EQ(ParmTable.entry[2].access, 0xcf | ParmType::Int | ParmType::Visible | ParmType::Changeable);
    CurSystem->LogOn = 0x11; // USER: may see the MaxChg value but not change it
    ListParams(&a, Cnfg::ListCounts);
    // Stays -1 when "MaxChg=" is not listed, so a missing entry fails the comparison below.
    int maxChg = -1;
    for (int i = 0; i < ParmTable.count; ++i)
        if (ParmTable.entry[i].keyword == "MaxChg=")
            maxChg = ParmTable.entry[i].access;
    EXPECT_EQ(maxChg, 0xce | ParmType::Float | ParmType::Sent);
    CurSystem->LogOn = 0x88;
}

// 502 listed parameters.
class Crowded : public node {
public:
    // Three more than the 499 entries the table takes, which gives the three overflow messages
    // expected below.
    int v[502] = {};
    int Keywords() override
    {
        for (int i = 0; i < 502; ++i)
            ParmInt(ParmUse::ReadWrite, 0, 0x0f, "P=", &v[i]);
        return 0;
    }
};

TEST(ParmList, MoreThan499ListedParametersOverflowOncePerParameter)
{
    ScratchDir dir;
    TestSystem sys;
    CurSystem->N = 7;
    Crowded c;
    const std::string listing = ListParams(&c, Cnfg::ListValues);
    EXPECT_EQ(ParmTable.count, 499);
    // The listing text keeps all 502 lines; only the table stops at 499.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 502);
    const std::string log = dir.LogText();
    size_t n = 0;
    for (size_t at = log.find("\n7: ** MAX_PARM OVERFLOW **"); at != std::string::npos;
         at = log.find("\n7: ** MAX_PARM OVERFLOW **", at + 1))
        ++n;
    EXPECT_EQ(n, 3u);
    CurSystem->N = 0;
}

// The link form has no keywords: Auto, MaxChg, then value and status of Meas and of High. While
// held, a skipped value must still be taken off the stream, or 8.5 would not reach Meas. So 5 and
// 60 are passed over, and MaxChg keeps -1 and High 0.
TEST(ParmLink, SentValuesAreSkippedWhileHeld)
{
    TestSystem sys;
    TestAll* a = Filled(sys);
    EXPECT_EQ(Write(a, Cnfg::LinkWrite), " 1 -1 7.5 1 50 0");

    TestAll b;
    ParmLinkHold = 1;
    ReadValues(&b, " 0 5 8.5 1 60 1 ", Cnfg::LinkRead);
    EXPECT_EQ(b.Auto, 0);
    EXPECT_EQ(b.MaxChg, -1.0f);
    EXPECT_EQ(b.Meas(0).value, 8.5); // received from the peer: read
    EXPECT_EQ(b.High(0).value, 0.0);
    ParmLinkHold = 0;
    ReadValues(&b, " 1 5 8.5 1 60 1 ", Cnfg::LinkRead);
    EXPECT_EQ(b.Auto, 1);
    EXPECT_EQ(b.MaxChg, 5.0f);
    EXPECT_EQ(b.High(0).value, 60.0);
}

TEST(ParmCount, MarksAroundTheFreeTexts)
{
    TestSystem sys;
    TestVar v;
    // Without this flag the free texts are left out, as the second variable shows.
    v.kind |= Kind::FromText;
    v.Text1.Set("t");
    EXPECT_EQ(Write(&v, Cnfg::Counts | Cnfg::Write),
              " C_N= 0\n"
              "         Text1=  \"t\"\n"
              "         Text2=  \"\"\n"
              " C_N= 1\n"
              "         Value=  0\n");
    TestVar code; // not made from text: texts listed only
    EXPECT_EQ(Write(&code, Cnfg::Write), "         Value=  0\n");
}

} // namespace
