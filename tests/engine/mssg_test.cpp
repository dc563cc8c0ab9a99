// Message boxes: routing by distance and levels, the replace bit, the ring
// of 10 lines, appends and the log-file fallback.
#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "mssg.h"
#include "parm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// A system with an application a1 whose box takes levels 1 to 2 (or from
// minLvl), the default box, and a variable FI101 in a1's "Cvrs" list. The
// clock is fixed: N 5, 10 s steps, CET-1, so that every prefix is
// "    0000005 00:00:50 ".
struct Routing : ::testing::Test {
    void SetUp() override { Build(1); }
    void Build(int minLvl)
    {
        RegisterEngineFakes();
        root = h.Start("System: plant\nRecAppl: a1\nMsgBox: appbox\nObj= /Appls/a1\nMinLvl= " +
                       std::to_string(minLvl) + "\nMaxLvl= 2\n");
        a1 = root->FindAppl("a1");
        node* cvrs = new node("Cvrs");
        a1->Append(cvrs);
        var = new node("FI101");
        cvrs->Append(var);
        root->N = 5;
        appBox = h.Box("appbox");
        defaultBox = h.Box("plant");
        logBefore = h.Log().size();
    }
    std::string NewLog() const { return h.Log().substr(logBefore); }

    ScopedTimeZone tz{"CET-1"};
    EngineHarness h;
    Appl* root = nullptr;
    node* a1 = nullptr;
    node* var = nullptr;
    Mssg* appBox = nullptr;
    Mssg* defaultBox = nullptr;
    size_t logBefore = 0;
};

const char* const Prefix = "    0000005 00:00:50 ";

} // namespace

TEST_F(Routing, NearestBoxWhoseMinLvlAdmitsTheLevelDecides)
{
    ASSERT_NE(appBox, nullptr);
    ASSERT_NE(defaultBox, nullptr);
    EXPECT_EQ(var->Distance(a1), 3);
    EXPECT_EQ(var->Distance(root), 5);

    node outside("stray");
    struct Case {
        int level;
        node* obj;
        const char* text;
        const char* to; // box name, or "log"
    } const cases[] = {
        {1, var, "level 1 about the variable", "appbox"},
        {2, var, "level 2 about the variable", "appbox"},
        // The application's box is nearer and admits 3 by its MinLvl, but
        // not by its MaxLvl; the farther default box is not asked.
        {3, var, "level 3 about the variable", "log"},
        {4 | MsgLevel::ReplaceBit, var, "level 20 about the variable", "log"},
        {1, a1, "level 1 about the application", "appbox"},
        {3, root, "level 3 about the system", "plant"},
        {4, root->procs, "level 4 about the process list", "plant"},
        {1, &outside, "about an object outside the tree", "log"},
        {0x21, root, "a level with other bits", "log"},
    };
    std::string expectedLog;
    Texts app, def;
    for (const Case& c : cases) {
        PostMsg(c.level, c.obj, c.text);
        const std::string to = c.to;
        if (to == "appbox")
            app.push_back(c.text);
        else if (to == "plant")
            def.push_back(c.text);
        else
            expectedLog += std::string("\n") + Prefix + c.obj->Name() + ": " + c.text;
    }
    EXPECT_EQ(EngineHarness::Texts(appBox), app);
    EXPECT_EQ(EngineHarness::Texts(defaultBox), def);
    EXPECT_EQ(NewLog(), expectedLog);
    EXPECT_EQ(appBox->Line(0), std::string(Prefix) + "level 1 about the variable");
    EXPECT_EQ(appBox->LineLevel(0), 1);
    EXPECT_EQ(defaultBox->LineLevel(1), 4);
}

TEST_F(Routing, ABoxThatRefusesTheLevelByMinLvlIsPassedOver)
{
    h.Delete();
    Build(2);
    PostMsg(1, var, "level 1 goes past the application's box");
    PostMsg(2, var, "level 2 stays there");
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")), Texts{"level 1 goes past the application's box"});
    EXPECT_EQ(EngineHarness::Texts(h.Box("appbox")), Texts{"level 2 stays there"});
}

TEST_F(Routing, AppendsFollowTheMessage)
{
    PostMsg(1, var, "Rows: ");
    PostMsgInt(12);
    PostMsgFloat(0.1234567);
    PostMsgText(" done");
    PostMsgText(nullptr);
    EXPECT_EQ(EngineHarness::Texts(appBox), Texts{"Rows:  12 0.123457 done"});

    // After a message that went to the log, the appends go there too.
    PostMsg(3, var, "Rows: ");
    PostMsgInt(-7);
    // After a null object nothing is posted; the appends still reach the log.
    PostMsg(1, nullptr, "never shown");
    PostMsgText(" orphan");
    EXPECT_EQ(NewLog(), std::string("\n") + Prefix + "FI101: Rows:  -7 orphan");
    EXPECT_EQ(EngineHarness::Texts(appBox).size(), 1u);
}

TEST_F(Routing, ReplaceBitUpdatesTheLineInPlace)
{
    PostMsg(4, root, "Pump A: running");
    PostMsg(4, root, "Pump B: running");
    const int ix = defaultBox->Ix;
    for (int row = 1; row <= 5; ++row) {
        root->N = 5 + row;
        PostMsg(4 | MsgLevel::ReplaceBit, root, "Data logging in progress: ");
        PostMsgInt(row);
    }
    EXPECT_EQ(defaultBox->Ix, ix + 1); // the first one was new
    EXPECT_EQ(EngineHarness::Texts(defaultBox),
              (Texts{"Pump A: running", "Pump B: running", "Data logging in progress:  5"}));
    EXPECT_EQ(EngineHarness::Lines(defaultBox).back().substr(0, 21), "    0000010 00:01:40 ");

    // The first line that begins with the text is replaced.
    PostMsg(3 | MsgLevel::ReplaceBit, root, "Pump B");
    EXPECT_EQ(EngineHarness::Texts(defaultBox), (Texts{"Pump A: running", "Pump B", "Data logging in progress:  5"}));
    EXPECT_EQ(defaultBox->LineLevel(1), 3);
    EXPECT_EQ(defaultBox->Ix, ix + 1);
}

TEST_F(Routing, RingOfTenLinesOfAtMost255Characters)
{
    int emitted = 0;
    QObject::connect(defaultBox, &Mssg::newMessage, [&](int n) {
        EXPECT_EQ(n, 0);
        ++emitted;
    });
    for (int i = 1; i <= 11; ++i)
        PostMsg(2, root, ("message " + std::to_string(i)).c_str());
    EXPECT_EQ(defaultBox->Ix, 11);
    EXPECT_EQ(std::string(defaultBox->Line(0)).substr(21), "message 11"); // the eleventh overwrote slot 0
    EXPECT_EQ(std::string(defaultBox->Line(1)).substr(21), "message 2");
    const Texts texts = EngineHarness::Texts(defaultBox);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "message 2");
    EXPECT_EQ(texts.back(), "message 11");
    EXPECT_EQ(emitted, 11);

    PostMsg(3, var, "to the log, no signal");
    PostMsgInt(1);
    EXPECT_EQ(emitted, 11);

    const std::string longText(300, 'x');
    PostMsg(2, root, longText.c_str());
    EXPECT_EQ(std::string(defaultBox->Line(1)), std::string(Prefix) + std::string(255 - 21, 'x'));
    PostMsgText("more");
    EXPECT_EQ(std::string(defaultBox->Line(1)).size(), 255u);

    // A count from a peer that is negative still picks a slot of the ring.
    defaultBox->Ix = -3;
    PostMsg(2, root, "after a negative count");
    EXPECT_EQ(std::string(defaultBox->Line(7)).substr(21), "after a negative count");
}

TEST_F(Routing, ALineThatAsksForActionStaysUntilItsConditionIsOver)
{
    // Nine routine lines a step replace themselves; one new line a step
    // besides would take the oldest slot in turn. A line that asks for
    // action stays among the ten while it does, the newest line in slot
    // (Ix - 1) mod 10 as always.
    PostMsg(3 | MsgLevel::ReplaceBit | MsgLevel::ActionBit, root, "Measurement bad, taken out of control: TI1");
    for (int step = 1; step <= 25; ++step) {
        for (int k = 0; k < 9; ++k)
            PostMsg(4 | MsgLevel::ReplaceBit, root, ("routine " + std::to_string(k) + ": ").c_str());
        PostMsg(4, root, ("new " + std::to_string(step)).c_str());
        const Texts texts = EngineHarness::Texts(defaultBox);
        ASSERT_EQ(std::count(texts.begin(), texts.end(), "Measurement bad, taken out of control: TI1"), 1) << step;
        EXPECT_EQ(std::string(defaultBox->Line((defaultBox->Ix - 1) % Mssg::Lines)).substr(21),
                  "new " + std::to_string(step));
    }
    // Over: an ordinary line again, which the next new lines write over.
    EndActionMsg(3, root, "Measurement bad, taken out of control: TI1");
    for (int k = 0; k < Mssg::Lines; ++k)
        PostMsg(4, root, ("later " + std::to_string(k)).c_str());
    Texts texts = EngineHarness::Texts(defaultBox);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Measurement bad, taken out of control: TI1"), 0);

    // The order of the lines is kept, and a box full of such lines gives
    // up its oldest.
    for (int k = 1; k <= 11; ++k)
        PostMsg(2 | MsgLevel::ActionBit, root, ("act " + std::to_string(k)).c_str());
    texts = EngineHarness::Texts(defaultBox);
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.front(), "act 2");
    EXPECT_EQ(texts.back(), "act 11");
    // A line posted again without the bit asks for nothing any more.
    PostMsg(2 | MsgLevel::ReplaceBit, root, "act 2");
    PostMsg(4, root, "routine");
    texts = EngineHarness::Texts(defaultBox);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "act 2"), 0);
    EXPECT_EQ(texts.back(), "routine");
}

TEST_F(Routing, ALineThatAsksForActionIsKnownByItsWholeText)
{
    // Lines whose texts begin alike: each is replaced and ended by its own
    // text only.
    const struct {
        std::string longer, shorter;
    } pairs[] = {
        {"Set point not read GOOD, taken out of control: MV10", "Set point not read GOOD, taken out of control: MV1"},
        {"Measurement bad, taken out of control: TopComp, BottomComp",
         "Measurement bad, taken out of control: TopComp"},
    };
    const int level = 3 | MsgLevel::ReplaceBit | MsgLevel::ActionBit;
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.shorter);
        PostMsg(level, root, p.longer.c_str());
        PostMsg(level, root, p.shorter.c_str());
        const auto slotOf = [this](const std::string& text) {
            for (int k = 0; k < Mssg::Lines; ++k)
                if (std::string(defaultBox->Line(k)).substr(21) == text)
                    return k;
            return -1;
        };
        const int longer = slotOf(p.longer), shorter = slotOf(p.shorter);
        ASSERT_GE(longer, 0) << "not replaced by the shorter text";
        ASSERT_GE(shorter, 0);
        ASSERT_NE(longer, shorter);
        EndActionMsg(3, root, p.shorter.c_str());
        EXPECT_FALSE(defaultBox->IsAction(shorter));
        EXPECT_TRUE(defaultBox->IsAction(longer)) << "still asks while its own condition lasts";
        // Posted again, a text replaces its own line.
        PostMsg(level, root, p.longer.c_str());
        EXPECT_EQ(slotOf(p.longer), longer);
        EndActionMsg(3, root, p.longer.c_str());
        EXPECT_FALSE(defaultBox->IsAction(longer));
    }
    // A text longer than a line ends by the whole of it, not by what the
    // line shows.
    const std::string names = "Measurement bad, taken out of control: " + std::string(300, 'X');
    PostMsg(level, root, names.c_str());
    const int slot = (defaultBox->Ix - 1) % Mssg::Lines;
    const std::string shown = std::string(defaultBox->Line(slot)).substr(21);
    ASSERT_LT(shown.size(), names.size());
    EndActionMsg(3, root, shown.c_str());
    EXPECT_TRUE(defaultBox->IsAction(slot));
    EndActionMsg(3, root, names.c_str());
    EXPECT_FALSE(defaultBox->IsAction(slot));
}

TEST(MsgBoxKeywords, ReadWrittenAndInitialised)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nRecAppl: a1\n"
                         "MsgBox: b\nMaxLvl= 3\nMinLvl= 2\nPlotGrp= 101\nAppl= a1\nIx= 5\nMsg0= \"x\"\n"
                         "MsgBox: c\nObj= /nothing\n");
    Mssg* b = h.Box("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->MaxLvl, 3);
    EXPECT_EQ(b->MinLvl, 2);
    EXPECT_EQ(b->PlotGrp, 5u);
    EXPECT_EQ(b->anchor, root->FindAppl("a1"));
    EXPECT_EQ(b->Ix, 0);             // written, never read
    EXPECT_STREQ(b->Line(0), "");   // the same
    EXPECT_EQ(h.Box("c")->anchor, root); // an unknown reference is refused; initialisation anchors it
    EXPECT_NE(h.Log().find("** ILLEGAL Obj= /nothing **"), std::string::npos);

    PostMsg(2, root->FindAppl("a1"), "kept in b");
    std::ostringstream dump, save;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    WriteCnfg(&save, Cnfg::SaveStateDump, root);
    const std::string expected = "\n  MsgBox:        b\n"
                                 "         Text1=  \"\"\n"
                                 "         Text2=  \"\"\n"
                                 "            Ix=  1\n"
                                 "        MaxLvl=  3\n"
                                 "        MinLvl=  2\n"
                                 "       PlotGrp=  0000000000000000000000000000101\n"
                                 "           Obj=  /Appls/a1\n";
    EXPECT_NE(save.str().find(expected + "\n  MsgBox:        c\n"), std::string::npos) << save.str();
    EXPECT_NE(dump.str().find(expected + "          Msg0=  \""), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("kept in b\"\n          Msg1=  \"\"\n"), std::string::npos);

    // A reload takes an anchored box out of plot group 0.
    b->Calc(CalcFlag::Reload);
    EXPECT_EQ(b->PlotGrp, 4u);
}
