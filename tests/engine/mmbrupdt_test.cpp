// Member updates: targets by path and object, flags and forwarding, refused
// updates, the change-log record, events and the replay of a change log.
#include "appl.h"
#include "cnfg.h"
#include "engineharness.h"
#include "enginefakes.h"
#include "event.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "parm.h"

#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Role= names this system's own side of a link: "up" has the role REMOTE and gets what is sent to
// the master, "down" has the role MASTER and gets what is sent to the remotes. The application
// "a.b" has a dot in its name to test how a path is split from its keyword.
const char* const PlantCfg = "System: plant\n"
                             "RecAppl: a1\n"
                             "RecAppl: a.b\n"
                             "RecLink: up Role= REMOTE\n"
                             "RecLink: down Role= MASTER\n";

class MemberUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake types must be known before Start(), because the configuration creates RecAppl
        // and RecLink objects by name.
        RegisterEngineFakes();
        root = h.Start(PlantCfg);
        ASSERT_NE(root, nullptr);
        a1 = dynamic_cast<RecAppl*>(root->appls->Child("a1"));
        ab = dynamic_cast<RecAppl*>(root->appls->Child("a.b"));
        up = dynamic_cast<RecLink*>(root->xmsgs->Child("up"));
        down = dynamic_cast<RecLink*>(root->xmsgs->Child("down"));
        // A missing child or one of another type leaves a null pointer from dynamic_cast. Stopping
        // here keeps the tests from using it.
        ASSERT_TRUE(a1 && ab && up && down);
    }
    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("plant")); }
    std::string ChangeLog() { return h.ReadFile("plant.chg"); }
    // The change-log records written after the start header and dump.
    std::string Records()
    {
        // PlantCfg holds no events, so the first match is the first recorded change. The text is
        // taken from one character earlier, to include the line break before the record. Without
        // any record the result is empty.
        const std::string log = ChangeLog();
        const size_t at = log.find("   Event: ");
        return at == std::string::npos ? std::string() : log.substr(at - 1);
    }

    // The harness holds the started system; the pointers below only refer to objects in it and are
    // not deleted by the fixture.
    EngineHarness h;
    Appl* root = nullptr;
    RecAppl* a1 = nullptr;
    RecAppl* ab = nullptr;
    RecLink* up = nullptr;
    RecLink* down = nullptr;
};

std::string Sent(const std::string& body)
{
    // The closing zero byte is part of what is sent. It has to be added as a string of length one,
    // since appending the literal "\0" would add nothing.
    return "UPDT " + body + std::string(1, '\0');
}

} // namespace

// With an object given, the line holds only the keyword. Without one, the part before the last "."
// is a path from the root, with or without a leading "/", and a missing or empty path means the
// root itself.
TEST_F(MemberUpdate, TheTargetIsTheObjectThePathOrTheRoot)
{
    struct Case {
        const char* line;
        bool withObject;
        int* value;
    };
    const Case cases[] = {
        {"Nhist= 50", true, &a1->Nhist},
        {"Appls/a1.Nhist= 51", false, &a1->Nhist},
        {"/Appls/a1.Nhist= 52", false, &a1->Nhist},
        {"Appls/a.b.Nhist= 53", false, &ab->Nhist}, // only the last "." separates
        {"Nhist= 54", false, &root->Nhist},
        {".Nhist= 55", false, &root->Nhist}, // the root's own path is empty
        {" /Appls/a1.Nhist= 56", false, &a1->Nhist},
    };
    for (const Case& c : cases) {
        // Each case sets a number that its target does not hold yet, so a call that reports
        // success but changes nothing, or changes another object, is noticed here.
        const int before = *c.value;
        const int outcome = MmbrUpdt(c.line, c.withObject ? a1 : nullptr, MmbrFlag::Apply);
        EXPECT_EQ(outcome, 0) << c.line;
        EXPECT_EQ(CnfgMode, 0) << c.line;
        EXPECT_NE(*c.value, before) << c.line;
        const std::string text(c.line);
        // The expected number is read from the line itself: "Appls/a.b.Nhist= 53" gives " 53"
        // after the "=", and stoi skips the blank.
        EXPECT_EQ(*c.value, std::stoi(text.substr(text.find('=') + 1))) << c.line;
        // The message names the keyword without the path or the new value.
        EXPECT_EQ(Messages().back(), "Member updated: Nhist=") << c.line;
    }
}

TEST_F(MemberUpdate, EachFlagCombinationAppliesAndForwardsAsItSays)
{
    // The flags are single bits: 0x2000 applies here, 0x4000 sends to the master and 0x8000 sends
    // to the remotes. So 0xa000 applies and sends to the remotes, while 0xc000 sends both ways and
    // leaves the local value alone. The table holds all seven combinations.
    struct Case {
        int flags;
        bool applied;
        bool toMaster;
        bool toRemotes;
    };
    const Case cases[] = {
        {0x2000, true, false, false}, {0x6000, true, true, false}, {0xa000, true, false, true},
        {0xe000, true, true, true},   {0xc000, false, true, true}, {0x8000, false, false, true},
        {0x4000, false, true, false},
    };
    int value = 100;
    for (const Case& c : cases) {
        up->sent.clear();
        down->sent.clear();
        a1->Nhist = 0;
        // The value rises from 101 to 107, one per pass. The change log is not emptied between
        // passes, so a repeated value would be found in an older record and hide a missing one.
        const std::string line = "Nhist= " + std::to_string(++value);
        EXPECT_EQ(MmbrUpdt(line.c_str(), a1, c.flags), 0) << std::hex << c.flags;
        EXPECT_EQ(a1->Nhist, c.applied ? value : 0) << std::hex << c.flags;
        // Although the line came with an object and no path, the other side needs to know the
        // target, so the full path is put in front.
        const std::vector<std::string> expect{Sent(" /Appls/a1." + line)};
        EXPECT_EQ(up->sent, c.toMaster ? expect : std::vector<std::string>()) << std::hex << c.flags;
        EXPECT_EQ(down->sent, c.toRemotes ? expect : std::vector<std::string>()) << std::hex << c.flags;
        // Only a change applied here is recorded. One that is merely passed on leaves no trace in
        // the change log.
        EXPECT_EQ(Records().find(line) != std::string::npos, c.applied) << std::hex << c.flags;
    }
}

TEST_F(MemberUpdate, ARootChangeIsForwardedWithItsEmptyPath)
{
    // The root's path is empty, so the body starts with the bare "." before the keyword. That dot
    // keeps the form the same as for other objects.
    EXPECT_EQ(MmbrUpdt("Nsecs= 5", root, 0xe000), 0);
    EXPECT_EQ(root->Nsecs, 5.0f);
    EXPECT_EQ(down->sent, std::vector<std::string>{Sent(" .Nsecs= 5")});
    // The receiving side hands the body on as it came.
    root->Nsecs = 1.0f;
    // Nsecs was put back to 1 first, so the 5 can only come from this call. The leading blank is
    // skipped and the empty path leads to the root again.
    EXPECT_EQ(MmbrUpdt(" .Nsecs= 5", nullptr, MmbrFlag::Apply), 0);
    EXPECT_EQ(root->Nsecs, 5.0f);
}

TEST_F(MemberUpdate, ARefusedUpdateChangesLogsAndSendsNothing)
{
    h.Step(2);
    // Each says why: the declaration's own words when it has them (in the
    // messages too), else what the update found; in the program's log
    // although no engine call runs (as when an operator's form sends it),
    // and to whoever watches.
    const struct {
        const char* line;
        const char* reason;
        // True when the parameter's declaration words the refusal itself, as for a value out of
        // range. The log line then has no "ERROR for MmbrUpdt: " in front, and the message box
        // gets the full reason.
        bool declared;
    } lines[] = {
        {"Appls/a1.Nope= 1", "Nope= is no parameter of a1", false},
        {"Appls/zz.Nhist= 1", "Appls/zz not found", false},
        {"Appls/a1.Nhist= x", "Nhist= x of a1: value not readable, not changed", false},
        {"Appls/a1.Nhist= 7q", "Nhist= 7q of a1: value not readable, not changed", false},
        {"Appls/a1.Nhist=", "Nhist= of a1: value not readable, not changed", false},
        {".Nhist= 100001", "Nhist= 100001 of plant out of range 0 to 100000, not changed", true},
        // Kept in the value, it would read back from the change log as a
        // blank.
        {"Appls/a1.Text2= 'two\nlines'",
         "Text2= of a1: a line break inside its quoted text would not replay from the change log, not changed", false},
        {"", "no keyword in \"\"", false},
    };
    // Taken once before the loop and compared after it, so a record written by any of the refused
    // lines would show.
    const std::string logBefore = ChangeLog();
    for (const auto& l : lines) {
        SCOPED_TRACE(l.line);
        // A known value before each try. "7q" in particular must be refused as a whole, not taken
        // as 7.
        a1->Nhist = 3;
        // Made anew for each line and before the update, so the reason read from it belongs to
        // this update alone.
        MmbrUpdtWatch watch;
        // All three flags are set: a refusal must stop the forwarding as well, or the other
        // systems would take over a value that this one turned down.
        const int outcome = MmbrUpdt(l.line, nullptr, 0xe000);
        EXPECT_NE(outcome, 0);
        EXPECT_NE(CnfgMode, 0);
        EXPECT_EQ(a1->Nhist, 3);
        EXPECT_TRUE(up->sent.empty());
        EXPECT_TRUE(down->sent.empty());
        // rfind with position 0 can only match at the start, so this tests the prefix.
        EXPECT_EQ(Messages().back().rfind("ERROR for MmbrUpdt: ", 0), 0u);
        EXPECT_TRUE(watch.Refused());
        EXPECT_EQ(watch.Reason(), l.reason);
        const std::string logged = l.declared ? std::string("** ") + l.reason + " **\n"
                                              : std::string("** ERROR for MmbrUpdt: ") + l.reason + " **\n";
        EXPECT_NE(h.Log().find(logged), std::string::npos) << h.Log();
        if (l.declared) {
            EXPECT_EQ(Messages().back(), std::string("ERROR for MmbrUpdt: ") + l.reason);
        }
    }
    EXPECT_EQ(ChangeLog(), logBefore);
    // This message comes from the last line, the empty one. When the declaration gave no words,
    // the message box names only the item that failed, here nothing, below the keyword "Nope=" and
    // the path "Appls/zz"; the full reason goes to the log and to the watch.
    EXPECT_EQ(Messages().back(), "ERROR for MmbrUpdt: ");
    MmbrUpdt("Appls/a1.Nope= 1", nullptr, MmbrFlag::Apply);
    EXPECT_EQ(Messages().back(), "ERROR for MmbrUpdt: Nope=");
    MmbrUpdt("Appls/zz.Nhist= 1", nullptr, MmbrFlag::Apply);
    EXPECT_EQ(Messages().back(), "ERROR for MmbrUpdt: Appls/zz") << "names the path that was not found";
    {
        MmbrUpdtWatch watch;
        EXPECT_EQ(MmbrUpdt("Appls/a1.Nhist= 4", nullptr, MmbrFlag::Apply), 0);
        EXPECT_FALSE(watch.Refused()) << "an applied update is no refusal";
    }
}

TEST(MemberUpdateWithoutSystem, IsNeverTakenForApplied)
{
    // Without a current system there is no root to look a path up from and none to fall back on,
    // so the call must report failure through both its result and CnfgMode.
    CurSystem = nullptr;
    EXPECT_NE(MmbrUpdt("Nhist= 5", nullptr, MmbrFlag::Apply), 0);
    EXPECT_NE(CnfgMode, 0);
    // Even a target given directly is left unchanged when no system is current.
    RecAppl loose;
    EXPECT_NE(MmbrUpdt("Nhist= 5", &loose, MmbrFlag::Apply), 0);
    EXPECT_EQ(loose.Nhist, 0);
}

TEST_F(MemberUpdate, EachAppliedChangeIsRecordedAsAnEventOfTheSystemAtItsStep)
{
    // Set directly, without stepping: the records below must carry the step number that holds at
    // the moment of the change.
    root->N = 3;
    MmbrUpdt("Nhist= 50", a1, MmbrFlag::Setter);
    MmbrUpdt("Nsecs= 2.5", root, MmbrFlag::Setter);
    // The text setters go through the same update and are recorded too. The quotes around Cmd=
    // depend on the content: double ones by default, single ones when the command contains double
    // quotes. The command for Text2 contains both kinds, so it is put between double quotes and
    // its inner ones are doubled: "A" becomes ""A"".
    root->SetText1("Column A");
    root->SetText2("Column \"A\"");
    // Each record ends with the closing line, so that a log cut inside a
    // record is told when it is read.
    EXPECT_EQ(Records(), "\n"
                         "   Event: plant N= 3 Cmd= \"/Appls/a1.Nhist= 50\"\n"
                         "// End of configuration\n"
                         "\n"
                         "   Event: plant N= 3 Cmd= \".Nsecs= 2.5\"\n"
                         "// End of configuration\n"
                         "\n"
                         "   Event: plant N= 3 Cmd= '.Text1= \"Column A\"'\n"
                         "// End of configuration\n"
                         "\n"
                         "   Event: plant N= 3 Cmd= \".Text2= 'Column \"\"A\"\"'\"\n"
                         "// End of configuration\n");
    EXPECT_EQ(h.Log().find("comment only"), std::string::npos);

    // Without "RunOn=" the time of the change comes first.
    root->RunOn = 0;
    MmbrUpdt("Npred= 7", a1, MmbrFlag::Apply);
    const std::string log = ChangeLog();
    // Looks for the last blank line that is followed by a comment, which is the line with the
    // time. The closing line also starts with "// " but follows its record without a blank line,
    // so it is not mistaken for it.
    const size_t last = log.rfind("\n\n// ");
    ASSERT_NE(last, std::string::npos);
    const std::string record = log.substr(last);
    EXPECT_NE(record.find(":\n   Event: plant N= 3 Cmd= \"/Appls/a1.Npred= 7\"\n"), std::string::npos) << record;

    // With change logging off nothing is recorded.
    root->ChngLogOn = 0;
    const std::string before = ChangeLog();
    // The change itself still takes effect; only the record is left out.
    MmbrUpdt("Npred= 8", a1, MmbrFlag::Apply);
    EXPECT_EQ(a1->Npred, 8);
    EXPECT_EQ(ChangeLog(), before);
}

// ---- Events ----

namespace {

// Steps a system with one event and returns the event counts at which the
// event's command ran.
std::vector<int> RunsOfEvent(const std::string& eventOn, int n, int ncycle, int steps)
{
    // Builds its own system for each call, so the counts start from 0 and no event of an earlier
    // call remains.
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\n" + eventOn + "RecAppl: a1\n" + "Event: plant N= " + std::to_string(n) +
                         " Ncycle= " + std::to_string(ncycle) + " Cmd= \"/Appls/a1.Nhist= 99\"\n");
    auto* a1 = dynamic_cast<RecAppl*>(root->appls->Child("a1"));
    std::vector<int> runs;
    for (int i = 0; i < steps; ++i) {
        // Cleared before each step, so a 99 afterwards means that the command ran in this very
        // step and not in an earlier one.
        a1->Nhist = 0;
        h.Step();
        if (a1->Nhist == 99)
            runs.push_back(root->eventCount);
    }
    return runs;
}

} // namespace

// N= is the first count at which an event runs and Ncycle= the distance to the next. Thirty steps
// cover the counts 0 to 29, so N= 5 with Ncycle= 10 gives 5, 15 and 25, while Ncycle= 0 gives a
// single run.
TEST(Events, RunAtTheirCountAndCycle)
{
    EXPECT_EQ(RunsOfEvent("EventOn= ON\n", 5, 0, 30), (std::vector<int>{5}));
    EXPECT_EQ(RunsOfEvent("EventOn= ON\n", 5, 10, 30), (std::vector<int>{5, 15, 25}));
    EXPECT_EQ(RunsOfEvent("EventOn= ON\n", 0, 0, 3), (std::vector<int>{0})) << "the first step is count 0";
    EXPECT_TRUE(RunsOfEvent("EventOn= OFF\n", 5, 0, 30).empty());
    EXPECT_TRUE(RunsOfEvent("EventOn= NONE\n", 5, 0, 30).empty());
    EXPECT_TRUE(RunsOfEvent("", 5, 0, 30).empty()) << "events are off unless switched on";
}

TEST(Events, ALongCommandRunsAndOneTooLongForTheEventIsCutReportedAndNeverRun)
{
    struct Case {
        size_t textSize;
        bool runs;
    };
    // The second text has CmdMax characters by itself, so the command around it is certain to
    // exceed the limit.
    const Case cases[] = {{300, true}, {Event::CmdMax, false}};
    for (const Case& c : cases) {
        EngineHarness h;
        RegisterEngineFakes();
        const std::string text(c.textSize, 'x');
        Appl* root = h.Start("System: plant\nEventOn= ON\nRecAppl: a1\n"
                             "Event: plant N= 0 Cmd= '/Appls/a1.Text1= \"" +
                             text + "\"'\n");
        auto* ev = dynamic_cast<Event*>(root->evnts->First());
        ASSERT_NE(ev, nullptr);
        // The 19 characters are those around the text: 18 in /Appls/a1.Text1= " and the closing
        // quote. A text of 300 thus makes a command of 319, while the long one is kept at exactly
        // CmdMax.
        EXPECT_EQ(ev->Cmd.size(), c.runs ? text.size() + 19 : Event::CmdMax) << c.textSize;
        EXPECT_EQ(h.Log().find("Cmd= longer than 65535 characters, cut") == std::string::npos, c.runs) << c.textSize;
        // The event is due at count 0, so it would have run by now. A cut command has lost its end
        // and must not be carried out, so Text1 stays empty in that case.
        h.Step(2);
        EXPECT_EQ(static_cast<cell*>(root->appls->Child("a1"))->GetText1(), c.runs ? text : std::string())
            << c.textSize;
    }
}

TEST(Events, AreWrittenInTheKeywordDumpAndReadBack)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nEvent: plant N= 4 Ncycle= 6 Cmd= '.Text1= \"a b\"'\n");
    std::ostringstream dump;
    // The dump alone has to be enough to build the system again: it is passed unchanged as the
    // whole configuration of the next Start().
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    EXPECT_NE(dump.str().find("Event:"), std::string::npos) << dump.str();

    Appl* again = h.Start(dump.str(), 1);
    auto* ev = dynamic_cast<Event*>(again->evnts->First());
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->N, 4);
    EXPECT_EQ(ev->Ncycle, 6);
    // The quotes that enclose the command in the file are removed, while those belonging to its
    // text stay.
    EXPECT_EQ(ev->Cmd, ".Text1= \"a b\"");
}

// ---- Replay ----

TEST(ChangeLogReplay, AReplayedChangeLogReproducesEveryChangeAtItsStep)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nNsecs= 10\nRecAppl: a1\n");
    auto* a1 = dynamic_cast<RecAppl*>(root->appls->Child("a1"));
    h.Step(3); // N = 2
    // This change and the next three are made after step 2 has run, but are recorded with N= 2. In
    // the replay they therefore show from step 2 on.
    MmbrUpdt("Nhist= 50", a1, MmbrFlag::Setter);
    MmbrUpdt("Nsecs= 5", root, MmbrFlag::Setter);  // a root change: empty path
    root->SetText1("Column A top");                // a text (quoted in the record)
    root->SetText2("Column \"B\"");                 // a text between single quotes
    h.Step(2); // N = 4
    // Recorded with N= 4, the last of the five steps that are replayed.
    MmbrUpdt("Appls/a1.Nhist= 60", nullptr, MmbrFlag::Apply);
    // Both kinds of quote, as a permitted display sends it.
    MmbrUpdt("/Appls/a1.Text2= \"it's the operator's note\"", nullptr, MmbrFlag::Apply | MmbrFlag::FromLink);
    ASSERT_STREQ(a1->GetText2(), "it's the operator's note");
    // Read before the system is deleted and started again: the new system has the same name and
    // writes its own plant.chg.
    const std::string changeLog = h.ReadFile("plant.chg");
    h.Delete(0);

    // Read back as a configuration, with events switched on.
    Appl* replay = h.Start(changeLog + "\nSystem: plant EventOn= ON\n");
    // The log starts with a dump of the system as it was, followed by the changes as events.
    // Events are off unless switched on, so the line added at the end is what makes the changes
    // run.
    ASSERT_NE(replay, nullptr);
    auto* r1 = dynamic_cast<RecAppl*>(replay->appls->Child("a1"));
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(h.Log().find("ERROR for MmbrUpdt"), std::string::npos) << h.Log();
    struct Expect {
        int nhist;
        float nsecs;
        const char* text1;
        const char* text2;
        const char* applText2;
    };
    const char* const note = "it's the operator's note";
    // One row for each step, as the values stand after it. Steps 0 and 1 show the starting values
    // from the dump, step 2 brings the first four changes and step 4 the last two.
    const Expect expect[] = {
        {0, 10.0f, "", "", ""},
        {0, 10.0f, "", "", ""},
        {50, 5.0f, "Column A top", "Column \"B\"", ""},
        {50, 5.0f, "Column A top", "Column \"B\"", ""},
        {60, 5.0f, "Column A top", "Column \"B\"", note},
    };
    for (int step = 0; step < 5; ++step) {
        h.Step();
        EXPECT_EQ(replay->eventCount, step);
        EXPECT_EQ(r1->Nhist, expect[step].nhist) << "step " << step;
        EXPECT_EQ(replay->Nsecs, expect[step].nsecs) << "step " << step;
        EXPECT_STREQ(replay->GetText1(), expect[step].text1) << "step " << step;
        EXPECT_STREQ(replay->GetText2(), expect[step].text2) << "step " << step;
        EXPECT_STREQ(r1->GetText2(), expect[step].applText2) << "step " << step;
    }
    // A command that could not be carried out would leave an error message here, even if the
    // values above happened to agree.
    for (const std::string& m : EngineHarness::Texts(h.Box("plant")))
        EXPECT_EQ(m.find("ERROR"), std::string::npos) << m;

    // The replayed changes are recorded again.
    const std::string again = h.ReadFile("plant.chg");
    // The step numbers are the same as in the first log, so the new log can itself be replayed
    // with the same result.
    EXPECT_NE(again.find("   Event: plant N= 2 Cmd= \".Nsecs= 5\""), std::string::npos) << again;
    EXPECT_NE(again.find("   Event: plant N= 4 Cmd= \"/Appls/a1.Nhist= 60\""), std::string::npos) << again;
}

TEST(ChangeLogReplay, LongPathsLongTextsAndPasswordChangesReplayWithoutASecret)
{
    EngineHarness h;
    RegisterEngineFakes();
    // A box of 120 characters has a path of 127, a text of 300 characters
    // is cut by the setter to a line of 255, and the record holds the path
    // in front of it.
    const std::string box(120, 'b');
    const std::string boxPath = "/Mssgs/" + box;
    Appl* root = h.Start("System: plant\nRootPwd= \"Old9pw\"\nRoot= \"Old9pw\"\nRecAppl: a1\n"
                         "RecLink: down Role= MASTER\nMsgBox: " +
                         box + " MinLvl= 1 MaxLvl= 4\n");
    auto* down = dynamic_cast<RecLink*>(root->xmsgs->Child("down"));
    ASSERT_NE(down, nullptr);
    h.Step(2); // N = 1
    root->SetText1(std::string(300, 't').c_str());
    const std::string kept = root->GetText1();
    // The limit of 255 applies to the whole line: Text1= and a blank, the two quotes and the text.
    // The first three take 9 characters, which leaves 246 for the text.
    EXPECT_EQ(kept, std::string(246, 't'));
    EXPECT_EQ(MmbrUpdt((boxPath + ".MaxLvl= 3").c_str(), nullptr, MmbrFlag::Apply | MmbrFlag::ToRemotes), 0);
    EXPECT_EQ(down->sent, std::vector<std::string>{Sent(" " + boxPath + ".MaxLvl= 3")}) << "sent whole";
    // The value must take effect, as the check of Password() shows, and yet appear neither in the
    // change log nor in the program's log.
    EXPECT_EQ(MmbrUpdt(".MngrPwd= \"Sec9ret\"", nullptr, MmbrFlag::Apply), 0);
    EXPECT_EQ(MmbrUpdt(".Mngr= \"Sec9ret\"", nullptr, MmbrFlag::Apply), 0);
    EXPECT_STREQ(root->Password(UserLevel::MNGR), "Sec9ret");
    h.Step(); // N = 2
    // With the keyword and quotes this makes 259 characters, more than the setter's line of 255.
    // Sent through MmbrUpdt() directly, the text is expected back whole after the replay.
    const std::string longText(250, 'u');
    EXPECT_EQ(MmbrUpdt(("/Appls/a1.Text2= \"" + longText + "\"").c_str(), nullptr, MmbrFlag::Apply), 0);

    // No secret in the change log or the log; that it changed is recorded.
    const std::string changeLog = h.ReadFile("plant.chg");
    // The password from the starting configuration is looked for as well, because the change log
    // begins with a dump of the system's parameters.
    for (const std::string& where : {changeLog, h.Log()}) {
        EXPECT_EQ(where.find("Sec9ret"), std::string::npos) << where;
        EXPECT_EQ(where.find("Old9pw"), std::string::npos) << where;
    }
    // The note is written as a comment line, so reading the log back skips it. The reader learns
    // that the password changed and at which step, and the replay has nothing to carry out.
    EXPECT_NE(changeLog.find("   // Event: plant N= 1 .MngrPwd= changed, its value is not recorded\n"), std::string::npos)
        << changeLog;
    EXPECT_NE(changeLog.find("   // Event: plant N= 1 .Mngr= changed, its value is not recorded\n"), std::string::npos);
    EXPECT_NE(changeLog.find(boxPath + ".MaxLvl= 3\""), std::string::npos) << "recorded whole";
    // Like the save files, owner only while the system has passwords.
    EXPECT_EQ(QFile::permissions(QString::fromStdString(h.dir.Path("plant.chg"))) & 0x0077, 0) << std::hex
        << QFile::permissions(QString::fromStdString(h.dir.Path("plant.chg")));
    h.Delete(0);

    // Replayed, every recorded change runs at its step.
    Appl* replay = h.Start(changeLog + "\nSystem: plant EventOn= ON\n");
    ASSERT_NE(replay, nullptr);
    Mssg* replayBox = h.Box(box.c_str());
    ASSERT_NE(replayBox, nullptr);
    h.Step(3); // counts 0, 1, 2
    EXPECT_EQ(replay->GetText1(), kept);
    // The dump starts the box at MaxLvl= 4, so the 3 shows that the event with the 127-character
    // path found its target.
    EXPECT_EQ(replayBox->MaxLvl, 3);
    EXPECT_EQ(static_cast<cell*>(replay->appls->Child("a1"))->GetText2(), longText);
    EXPECT_STREQ(replay->Password(UserLevel::MNGR), "") << "a password is not replayed";
    const std::string log = h.Log();
    // Searches the log for the words of the possible faults: a refused command, a text that was
    // cut, a record kept only as a comment, or the password itself. On failure the word found is
    // printed ahead of the whole log.
    for (const char* fault : {"ERROR for MmbrUpdt", "longer than", "comment only", "Sec9ret"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
}
