// The system root: initialisation, the step and its order, the message
// pass, the change log and the log-on level.
#include "appl.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "outfile.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Records signalStep as "signal:<N>" among the fakes' calls.
void RecordSignals(Appl* root)
{
    // The connection names no receiver, so the lambda runs directly inside the emitting call. The
    // entry therefore lands in the list between the calls made just before and just after the
    // signal, which the order checks below depend on.
    QObject::connect(root, &Appl::signalStep, [](int n) { FakeCalls().push_back("signal:" + std::to_string(n)); });
}

// Hands over the calls recorded so far and leaves the shared list empty, because the swap
// exchanges it with a new vector. A later comparison then sees just what happened since the last
// TakeCalls().
std::vector<std::string> TakeCalls()
{
    std::vector<std::string> calls;
    calls.swap(FakeCalls());
    return calls;
}

// The search resumes one character after the last match, not behind it, so overlapping matches
// count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// N in the file is the number of the first step, not the number before it: "N= -5" gives -5 and
// then -4, and a file without N starts at 0.
TEST(ApplSteps, FirstAndSecondStepNumbers)
{
    struct Case {
        const char* text;
        int first;
    } const cases[] = {
        {"System: plant\nN= 100\n", 100},
        {"System: plant\n", 0},
        {"System: plant\nN= -5\n", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineHarness h;
        Appl* root = h.Start(c.text);
        // An ASSERT leaves the test at once, which is needed here because the lines below
        // dereference the pointer.
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Name(), "plant");
        h.Step();
        EXPECT_EQ(root->N, c.first);
        h.Step();
        EXPECT_EQ(root->N, c.first + 1);
    }
}

TEST(ApplSteps, EachPassCreatesNewSystemsAndStepsEveryOneOnce)
{
    EngineHarness h;
    h.SetConfiguration(0, h.WriteFile("a.cfg", "System: a\nN= 10\n"));
    h.SetConfiguration(2, h.WriteFile("c.cfg", "System: c\nN= 20\n"));
    // Creation and the first step belong to the same pass: after one Pass() both systems already
    // stand at their configured number. Slot 1 has no configuration and must stay empty without
    // stopping the pass before slot 2.
    h.Pass();
    ASSERT_NE(h.Root(0), nullptr);
    EXPECT_EQ(h.Root(1), nullptr);
    ASSERT_NE(h.Root(2), nullptr);
    EXPECT_EQ(h.Root(0)->N, 10);
    EXPECT_EQ(h.Root(2)->N, 20);
    h.Pass();
    EXPECT_EQ(h.Root(0)->N, 11);
    EXPECT_EQ(h.Root(2)->N, 21);
    EXPECT_STREQ(h.Root(2)->Name(), "c");
}

// The system's own Nhist and Npred are dropped in favour of 10, and the applications then raise
// each length separately to their largest request. In the last case the system's 50 is lost, Nhist
// becomes max(10, 40, 20) = 40 and Npred becomes max(10, 8, 25) = 25, so the two results come from
// different applications.
TEST(ApplSteps, HistoryLengthsAreForcedTo10AndRaisedByApplications)
{
    struct Case {
        const char* text;
        int nhist, npred;
    } const cases[] = {
        {"System: plant\nNhist= 50\nNpred= 30\n", 10, 10},
        {"System: plant\nNhist= 5\n", 10, 10},
        {"System: plant\nNhist= 50\nRecAppl: a1\nNhist= 40\nNpred= 8\nRecAppl: a2\nNhist= 20\nNpred= 25\n", 40, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(c.text);
        EXPECT_EQ(root->Nhist, c.nhist);
        EXPECT_EQ(root->Npred, c.npred);
        EXPECT_EQ(root->dT.n, c.nhist); // the step-time history has that many samples
        h.Step(3);
        // Three steps from a start without N give the numbers 0, 1 and 2, so N - 2 to N covers
        // exactly the samples written here.
        for (double dsec : EngineHarness::Values(root->dT, root->N - 2, root->N))
            EXPECT_GE(dsec, 0.0);
        EXPECT_EQ(root->dT.n2, root->N);
        EXPECT_EQ(root->dT(root->N).status, 1);
        EXPECT_GE(root->dT(root->N).value, 0.0);
        // The history must hold the very value of Dsec, not one measured again; the cast gives
        // both sides the same type, so they can be compared exactly.
        EXPECT_EQ(root->dT(root->N).value, double(root->Dsec));
    }
}

// The fakes record a call as its object's name and the flag it was called with, so one list shows
// both who ran and in what order. Comparing whole lists also catches a call too many, not just one
// missing or misplaced.
TEST(ApplSteps, CallsFollowTheStepOrder)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nEventOn= ON\n"
                         "RecProc: p\nRecAppl: a\nRecEvnt: e\nRecLink: l\nRole= MASTER\nRecDraw: d\n");
    ASSERT_NE(root->masterLink, nullptr);
    // Taking the start's calls here keeps them out of the lists of the steps below. The event e
    // has no entry, although it is configured and takes part in the steps.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"p:1", "a:1", "d:1", "l:1"}));
    EXPECT_EQ(h.mainForm.calls, (std::vector<std::string>{"emitInitMenu", "addMenuItem 0 plant 10"}));
    RecordSignals(root);

    // Running on wall-clock time: the links are read after the inputs.
    h.Step();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"p:80", "l:10000", "e:20", "a:20", "signal:0", "p:40", "l:20"}));
    // With events switched on the count starts at -1, so the first step brings it to 0 and the
    // second to 1.
    EXPECT_EQ(root->eventCount, 0);

    // Not on wall-clock time: before them.
    root->RunOn = 0;
    h.Step();
    // Compared with the step before, just the first two entries change places; the link's second
    // call stays at the end, after the outputs.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"l:10000", "p:80", "e:20", "a:20", "signal:1", "p:40", "l:20"}));
    EXPECT_EQ(root->eventCount, 1);

    // On a master the debug bits exchanged with the link become its own.
    root->DebugON = 5;
    h.Step();
    // DebugON and DebugOn are two members that differ in the case of one letter: the first was set
    // above, and the step copies it to the second.
    EXPECT_EQ(root->DebugOn, 5);
}

// The configured number 7 is new to the listeners, so the first step signals it although the
// counter is held. The two steps after it find N unchanged and send nothing, yet the process and
// the application still run in each.
TEST(ApplSteps, HeldCounterStillStepsWithoutANewSignal)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nN= 7\nRecProc: p\nRecAppl: a\nBlock= 1\n");
    RecordSignals(root);
    // Drops the calls of the start, so that the next list begins with the first step.
    TakeCalls();
    h.Step(); // the application holds the counter from its first step on
    EXPECT_EQ(root->N, 7);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"p:80", "a:20", "signal:7", "p:40"}));
    h.Step(2);
    EXPECT_EQ(root->N, 7);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"p:80", "a:20", "p:40", "p:80", "a:20", "p:40"}));
}

TEST(ApplSteps, RedrawEveryNxupdSteps)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nNxupd= 3\n");
    std::vector<int> redrawn;
    for (int i = 0; i < 7; ++i) {
        // Clearing the flag before the step ties a set flag to this step; left over from an
        // earlier one, it would count steps that asked for no redraw.
        root->redrawFlag = 0;
        h.Step();
        if (root->redrawFlag)
            redrawn.push_back(root->N);
    }
    // Seven steps give N from 0 to 6, and the multiples of 3 among them redraw, the first step
    // included.
    EXPECT_EQ(redrawn, (std::vector<int>{0, 3, 6}));

    root->Nxupd = 0; // no interval: every step
    root->redrawFlag = 0;
    // This step has the number 7, which an interval of 3 would have passed over, so the flag can
    // come just from the zero interval.
    h.Step();
    EXPECT_EQ(root->redrawFlag, 1);
}

TEST(ApplSteps, RemoteDisplayOnlyPassesMessages)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: display\nRecProc: p\nRecAppl: a\nRecEvnt: e\nRecLink: l\nRole= REMOTE\n");
    ASSERT_TRUE(root->IsRemoteDisplay());
    // No step has been signalled yet. The first number that arrives must differ from this value to
    // be announced.
    EXPECT_EQ(root->lastSignalled, -1);
    RecordSignals(root);
    TakeCalls();
    // Both values are kept from before the step, since a display must leave them as they are: the
    // number comes from the master and no step time is measured.
    const int n = root->N;
    const float dsec = root->Dsec;

    h.Step(); // a step is a message pass: no inputs, applications, outputs or step time
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"l:10000", "e:10000"}));
    EXPECT_EQ(root->N, n);
    EXPECT_EQ(root->Dsec, dsec);

    root->N = 41; // what the master's messages bring
    // Both Step() and MessagePass() announce a number when it differs from the last one announced.
    // 41 is signalled by the first pass and not by the second, which finds it again; 42 is
    // signalled once more. The signal follows the links and events, so listeners see the data that
    // came with the number.
    h.Step();
    h.MessagePass();
    root->N = 42;
    h.MessagePass();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"l:10000", "e:10000", "signal:41", "l:10000", "e:10000",
                                                    "l:10000", "e:10000", "signal:42"}));
}

TEST(ApplSteps, ReloadKeepsTheLocalConfiguration)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: display\nRecProc: local\nRecLink: l\nRole= REMOTE\n");
    // Clears the menu calls of the start, so that the list checked at the end holds those of the
    // two reloads alone.
    h.mainForm.calls.clear();
    // The second round shows that a reload replaces the master's objects instead of adding to
    // them: "fromMaster" must still be there once, behind the local connection, after both rounds.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TakeCalls();
        std::istringstream data("RecProc: fromMaster\n");
        {
            // The scope object redirects the configuration input to the stream while it lives. The
            // stream is declared before it and so outlives it, and the inner block ends the
            // redirection before the checks run.
            CnfgInputScope input(&data);
            h.Run(0, CalcFlag::Reload);
        }
        std::vector<std::string> procs;
        for (node* p = root->procs->First(); p; p = p->Next())
            procs.emplace_back(p->Name());
        EXPECT_EQ(procs, (std::vector<std::string>{"local", "fromMaster"}));
        EXPECT_NE(root->remoteLink, nullptr);
        // The display's own process connections are initialised again; the
        // master's, which it never runs, are not; the links keep running.
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"local:1"}));
    }
    EXPECT_EQ(h.mainForm.calls,
              (std::vector<std::string>{"emitInitMenu", "addMenuItem 0 display 10", "emitInitMenu",
                                        "addMenuItem 0 display 10"}));
}

TEST(ApplInit, DefaultMessageBox)
{
    struct Case {
        const char* text;
        std::vector<std::string> boxes;
    } const cases[] = {
        {"System: plant\n", {"plant"}},
        // A box that serves an application does not serve the system.
        {"System: plant\nRecAppl: a1\nMsgBox: appbox\nObj= /Appls/a1\n", {"appbox", "plant"}},
        {"System: plant\nRecAppl: a1\nMsgBox: appbox\nAppl= a1\n", {"appbox", "plant"}},
        // An unanchored box or one at the root does.
        {"System: plant\nMsgBox: own\n", {"own"}},
        {"System: plant\nMsgBox: own\nObj= /\n", {"own"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(c.text);
        std::vector<std::string> boxes;
        for (node* b = root->mssgs->First(); b; b = b->Next())
            boxes.emplace_back(b->Name());
        EXPECT_EQ(boxes, c.boxes);
        // The box that serves the system is the last of the expected names, because a default box
        // is appended behind the application's own. In the second case "appbox" comes first and
        // "plant" is the one checked.
        Mssg* box = h.Box(c.boxes.back().c_str());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->anchor, root);
        // These levels hold for the configured box "own" as well as for a default one, since no
        // case sets MinLvl or MaxLvl.
        EXPECT_EQ(box->MinLvl, 1);
        EXPECT_EQ(box->MaxLvl, 4);
        EXPECT_TRUE(box->kind & Kind::FromText); // saved with the configuration
        EXPECT_EQ(h.mainForm.calls.back(), "addMenuItem 0 " + c.boxes.back() + " 10");
    }
}

// The switches tell three states apart: -1 when there is no such object, 0 when there are some but
// nothing switches them on, and 1 when the file does. The event count follows: it stands at 0
// while events exist switched off, and at -1 otherwise, so that with events on the first step
// makes it 0.
TEST(ApplInit, EventsAndTutorsAreOffUnlessConfigured)
{
    struct Case {
        const char* text;
        int eventOn, tutorOn, eventCount;
    } const cases[] = {
        {"System: plant\n", -1, -1, -1},
        {"System: plant\nRecEvnt: e\n", 0, -1, 0},
        {"System: plant\nRecEvnt: e\nTutor= 1\n", 0, 0, 0},
        {"System: plant\nEventOn= ON\nTutorOn= ON\nRecEvnt: e\nTutor= 1\n", 1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(c.text);
        EXPECT_EQ(root->EventOn, c.eventOn);
        EXPECT_EQ(root->TutorOn, c.tutorOn);
        EXPECT_EQ(root->eventCount, c.eventCount);
    }
}

TEST(ApplInit, InitialisationResetsWhatTheFileMaySetAgain)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nNsecs= 2\nNmax= 9\nXgroup= 110\nGrpLock= 1\nDebugOn= 0011\n"
                         "RootPwd= \"r\"\nRoot= \"r\"\n");
    EXPECT_EQ(root->Nsecs, 2.0f);
    // Group masks and debug bits are written as binary digits: 110 is 4 + 2 = 6, and 0011 is 2 + 1
    // = 3.
    EXPECT_EQ(root->Xgroup, 6);
    EXPECT_EQ(root->DebugOn, 3);
    EXPECT_EQ(root->LogOn, UserLevel::ROOT);

    // Started again from a file without them: the defaults come back.
    h.WriteFile("system0.cfg", "System: plant\n");
    // The old pointer is used again after this call, so the test relies on a restart initialising
    // the same object. That is why leftovers of the first file matter: a value the new file
    // doesn't name must go back to its default.
    h.Init();
    EXPECT_EQ(root->Nsecs, 10.0f);
    EXPECT_EQ(root->Nmax, 0);
    EXPECT_EQ(root->Xgroup, 1);
    EXPECT_EQ(root->GrpLock, 0);
    EXPECT_EQ(root->DebugOn, 0);
    EXPECT_STREQ(root->Password(UserLevel::ROOT), "");
    EXPECT_EQ(root->N, -1); // the first step yields 0
}

// A configuration that yields nothing starts no system: one line of the
// log names the file and why, and nothing runs as "none" or writes its
// files (a change log, saves). One that makes objects without a "System:"
// line runs them as "none", as it always did, and the log says so.
TEST(ApplInit, AConfigurationWithoutASystemStartsNone)
{
    EngineHarness h;
    {
        // The inner block closes the file before any configuration is read.
        QFile big(QString::fromStdString(h.dir.Path("big.cfg")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.write("System: big\n") > 0);
        // One byte above the limit is enough to be refused. The valid "System:" line at its start
        // shows that the size alone decides, not the content.
        ASSERT_TRUE(big.resize(Cnfg::MaxFileBytes + 1)); // sparse: quick to make
    }
    const std::string opening(Cnfg::OpeningLine);
    struct Case {
        std::string name;
        const char* text; // null: not written by the case
        std::string line;
    };
    std::vector<Case> cases = {
        {"empty.cfg", "", "** Configuration empty.cfg yields no system: it is empty **"},
        {"blank.cfg", "  \n\n", "** Configuration blank.cfg yields no system: it is empty **"},
        {"comment.cfg", "/* the plant\nSystem: plant\nNhist= 5\n",
         "** Configuration comment.cfg read only up to line 1: a comment opened on line 1 is never closed; the "
         "rest is not read **"},
        {"cut.cfg", nullptr, "** Configuration cut.cfg yields no system: it ends inside its opening line **"},
        {"notes.cfg", "// plant notes\n// to follow\n", "** Configuration notes.cfg yields no system: it holds only comments **"},
        {"words.cfg", "plant\n",
         "** ILLEGAL keyword [plant] **\n** Configuration words.cfg yields no system: it has no \"System:\" line and "
         "makes nothing **"},
        {"missing.cfg", nullptr, "** Unable to open missing.cfg **"},
        {"", nullptr, "** ERROR empty configuration name, no configuration read **"},
        {"big.cfg", nullptr, "** Configuration big.cfg not read: it is larger than 64 MB **"},
    };
    // The first 30 characters of the real opening line, so the file breaks off inside it. Taking
    // them from the constant keeps the case right when the wording changes.
    h.WriteFile("cut.cfg", opening.substr(0, 30));
    // Nor is anything but a regular file: the start neither blocks on a
    // FIFO nor reads a device without end.
    for (const NotAFile& c : NotAFileCases()) {
        // A case named after an absolute path can't be part of a file name, since its slashes
        // would lead into other directories; such a case is called "zero" instead.
        const std::string name = std::string("odd_") + (c.name[0] == '/' ? "zero" : c.name) + ".cfg";
        ASSERT_TRUE(c.make(h.dir.Path(name))) << c.name;
        cases.push_back({name, nullptr, "** Configuration " + name + " not read: it " + c.what + " **"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null text leaves the file as it was prepared above, or leaves it missing where the
        // case is about that; an empty text writes an empty file.
        if (c.text)
            h.WriteFile(c.name, c.text);
        // Emptying the log file before the start lets the whole log be compared below, so a
        // second, unexpected line fails the case as well.
        h.WriteFile("test.out", "");
        h.SetConfiguration(0, c.name);
        EXPECT_EQ(h.Init(), nullptr);
        EXPECT_EQ(h.Log(), c.line + "\n");
        // A pass also creates systems for configured slots, so it must refuse the same
        // configuration again and not start what Init() has turned down.
        h.Pass();
        EXPECT_EQ(h.Root(), nullptr);
    }
    EXPECT_TRUE(QDir().entryList({QStringLiteral("none*")}).isEmpty());
    h.WriteFile("test.out", "");
    Appl* none = h.Start("MsgBox: alarms\nMinLvl= 1\n");
    ASSERT_NE(none, nullptr);
    EXPECT_STREQ(none->Name(), "none");
    EXPECT_NE(h.Box("alarms"), nullptr);
    EXPECT_EQ(h.Log(), "** Configuration system0.cfg has no \"System:\" line: it runs as the system none **\n");
    h.Delete();

    // A step for an entry without a system.
    h.Step(1, 3);
    // Slot 3 was given no configuration in this test, so the step finds no system to work on and
    // must report it in the log.
    EXPECT_NE(h.Log().find("*** FATAL KORVAN ERROR ***"), std::string::npos);
}

// The level is the highest one whose password is either unset or matched by its entry, then cut
// down to MaxLogon. In the third case "R1" fails against "r1" because case counts, MNGR has a
// password but no entry, and OPER matches. With all four passwords set and no entry the level is
// 0; without UserPwd it is USER. MaxLogon= ROOT raises nothing: the last case still ends at USER.
TEST(ApplInit, LogOnLevelFromThePasswords)
{
    struct Case {
        const char* keywords;
        int level;
    } const cases[] = {
        {"", UserLevel::ROOT},
        {"RootPwd= \"r1\"\nMngrPwd= \"m1\"\nMngr= \"m1\"\n", UserLevel::MNGR},
        {"RootPwd= \"r1\"\nRoot= \"R1\"\nMngrPwd= \"m1\"\nOperPwd= \"o1\"\nOper= \"o1\"\n", UserLevel::OPER},
        {"RootPwd= \"r1\"\nMngrPwd= \"m1\"\nOperPwd= \"o1\"\nUserPwd= \"u1\"\n", 0},
        {"RootPwd= \"r1\"\nMngrPwd= \"m1\"\nOperPwd= \"o1\"\n", UserLevel::USER},
        {"RootPwd= \"r1\"\nRoot= \"r1\"\n", UserLevel::ROOT},
        // The highest level a user may log on at is enforced.
        {"MaxLogon= OPER\n", UserLevel::OPER},
        {"MaxLogon= MNGR\nRootPwd= \"r1\"\nRoot= \"r1\"\n", UserLevel::MNGR},
        {"MaxLogon= ROOT\nRootPwd= \"r1\"\nMngrPwd= \"m1\"\nOperPwd= \"o1\"\nUserPwd= \"u1\"\nUser= \"u1\"\n",
         UserLevel::USER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keywords);
        EngineHarness h;
        Appl* root = h.Start(std::string("System: plant\n") + c.keywords);
        EXPECT_EQ(root->LogOn, c.level);
        EXPECT_EQ(root->InitialLogOn(), c.level);
        EXPECT_EQ(CurLogOn(), c.level);
    }
}

TEST(ApplInit, MaxLogonHoldsWhereverTheLevelIsSet)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nMaxLogon= OPER\n");
    root->SetLogOn(UserLevel::ROOT);
    EXPECT_EQ(root->GetLogOn(), UserLevel::OPER);
    root->SetLogOn(UserLevel::USER);
    EXPECT_EQ(root->GetLogOn(), UserLevel::USER);
    // A value that is no level gives 0, the lowest result, and is not cut to the limit of OPER as
    // ROOT was.
    root->SetLogOn(0xff); // no level
    EXPECT_EQ(root->GetLogOn(), 0);

    // A member update of the level, and one of the limit.
    char up[] = "LogOn= ROOT";
    MmbrUpdt(up, root, MmbrFlag::Apply);
    EXPECT_EQ(root->GetLogOn(), UserLevel::OPER);
    char lower[] = "MaxLogon= USER";
    // Lowering the limit acts at once on the level already held: OPER, left by the update before,
    // drops to USER with no new log-on.
    MmbrUpdt(lower, root, MmbrFlag::Apply);
    EXPECT_EQ(root->GetLogOn(), UserLevel::USER);
}

TEST(ApplInit, PasswordsStayOutOfLogsListingsAndMemory)
{
    EngineHarness h;
    const std::string text = "System: plant\nRootPwd= \"Pw9rootX\"\nMngrPwd= \"Pw9mngrX\"\nRoot= \"Pw9entry\"\n"
                             "UserPwd= \"Pw9toolongtext\"\n";
    // The passwords and the entry share their first three characters, so one search for those
    // finds any of them, even when cut short.
    Appl* root = h.Start(text);
    EXPECT_EQ(root->LogOn, UserLevel::OPER); // wrong entry for ROOT, none for MNGR, no OPER password

    // Stored for the writers, cut to 8 characters with a report that does
    // not show it.
    EXPECT_STREQ(root->Password(UserLevel::ROOT), "Pw9rootX");
    EXPECT_STREQ(root->Password(UserLevel::USER), "Pw9toolo");
    // The comparison fails on a null pointer, so a number without a password must still give an
    // empty string.
    EXPECT_STREQ(root->Password(5), "");
    EXPECT_NE(h.Log().find("** UserPwd= longer than 8 characters, cut **"), std::string::npos);

    // Only the save files hold them.
    std::ostringstream save;
    // The save file is the counterpart to the checks below: a restart needs the passwords from it,
    // so here they must appear in full.
    WriteCnfg(&save, Cnfg::SaveStateDump, root);
    EXPECT_NE(save.str().find("RootPwd=  \"Pw9rootX\""), std::string::npos) << save.str();
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    const std::string listing = ListParams(root, Cnfg::ListValues);
    for (const std::string& where : {h.Log(), h.ReadFile("plant.chg"), dump.str(), listing})
        EXPECT_EQ(where.find("Pw9"), std::string::npos) << where;
    // The log is left out of this loop on purpose, since the report about the cut password names
    // its keyword there. The other texts may not even show that a password exists.
    for (const std::string& where : {h.ReadFile("plant.chg"), dump.str(), listing})
        EXPECT_EQ(where.find("Pwd="), std::string::npos) << where;

    // The log-on entry is not kept as text in the root.
    const char* bytes = reinterpret_cast<const char*>(root);
    // Built with an explicit length, the string takes in the zero bytes inside the object instead
    // of ending at the first one. It covers the members stored in the object itself, not memory
    // they point to.
    const std::string object(bytes, sizeof(Appl));
    EXPECT_EQ(object.find("Pw9entry"), std::string::npos);
    // Finding the stored password shows that the scan does see text held in the object, so the
    // failed search above means something.
    EXPECT_NE(object.find("Pw9rootX"), std::string::npos); // the password itself is
}

TEST(ApplChangeLog, StartWritesAHeaderAndTheConfiguration)
{
    // Fixes the time zone before the start writes its date, so the header doesn't depend on the
    // machine's setting.
    ScopedTimeZone tz("UTC0");
    EngineHarness h;
    Appl* root = h.Start("System: plant\nText1= \"Blending\"\n");
    std::string log = h.ReadFile("plant.chg");
    const std::string header = std::string("\n\n// System plant (re)started at ");
    ASSERT_EQ(log.compare(0, header.size(), header), 0) << log;
    // The date fills 24 characters, so the two behind it must be the line ends that set off the
    // configuration.
    EXPECT_EQ(log.substr(header.size() + 24, 2), "\n\n");
    EXPECT_NE(log.find("\n  System:        plant\n         Text1=  \"Blending\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n  MsgBox:        plant\n"), std::string::npos);
    EXPECT_EQ(log.find("Nhist="), std::string::npos); // written in save files only

    // On wall-clock time each start writes the file afresh; otherwise each
    // start appends.
    h.Init();
    // One header after two starts means the second one began the file anew.
    EXPECT_EQ(Count(h.ReadFile("plant.chg"), "(re)started"), 1u);
    root->RunOn = 0;
    h.Init();
    h.Init();
    // The file held one header, and each of the two starts not on wall-clock time adds one, which
    // gives 3. The test relies on RunOn keeping its 0 across Init().
    EXPECT_EQ(Count(h.ReadFile("plant.chg"), "(re)started"), 3u);

    // Switched off: left alone.
    h.WriteFile("system0.cfg", "System: plant\nChngLogOn= OFF\n");
    h.Init();
    // Still 3: a start with the log switched off neither empties the file nor adds to it.
    EXPECT_EQ(Count(h.ReadFile("plant.chg"), "(re)started"), 3u);
}

TEST(ApplChangeLog, AChangeLogThatCannotBeOpenedIsReported)
{
    EngineHarness h;
    // A directory under the log's name makes opening it for writing fail whatever rights the user
    // running the test has, which removing write permission would not ensure.
    ASSERT_TRUE(QDir(QString::fromStdString(h.dir.Path())).mkdir("plant.chg"));
    h.Start("System: plant\n");
    EXPECT_NE(h.Log().find("** Unable to open change log plant.chg **"), std::string::npos);
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")),
              (std::vector<std::string>{"*** Unable to open change log: plant.chg"}));
    h.Init(); // reported again in the same line
    EXPECT_EQ(h.Box("plant")->Ix, 1);

    // A system name that is a path is not used as a file name.
    EngineHarness h2;
    h2.Start("System: ../plant\n");
    EXPECT_NE(h2.Log().find("** Change log ../plant.chg not written: the system name holds a path **"),
              std::string::npos);
    // The path is taken from the test's own directory, so this looks one level above it, where the
    // unchecked name would have put the file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(h2.dir.Path("../plant.chg"))));
}

TEST(ApplLifetime, DeletionRunsTheObjectsWithTheirOwnRoot)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* other = h.Start("System: other\n", 1);
    Appl* root = h.Start("System: plant\nRecLink: l\nRole= MASTER\n");
    ASSERT_NE(root->masterLink, nullptr);
    // Makes another system current on purpose. The deletion has to switch to the root being
    // deleted while its objects go, and back again afterwards; otherwise the link's destructor
    // would work on the wrong system.
    CurSystem = other;
    // Takes the root out of its slot first, which would otherwise be left pointing to a deleted
    // object.
    h.Slot(0).root = nullptr;
    delete root; // the link's destructor clears the master link of its own root
    EXPECT_EQ(CurSystem, other);
    EXPECT_EQ(other->masterLink, nullptr);
}

TEST(ApplChangeLog, TheChangeLogOfTheRunBeforeIsKeptUnderADatedName)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\n");
    MmbrUpdt("Nsecs= 7", root, MmbrFlag::Apply);
    const std::string first = h.ReadFile("plant.chg");
    ASSERT_NE(first.find("Cmd= \".Nsecs= 7\""), std::string::npos);
    // Two restarts keep two files: the one with the change above and the one begun by the first
    // restart. They can easily fall into the same minute, so the name needs more than the date to
    // keep the second from replacing the first.
    h.Init(); // a restart starts the file afresh
    h.Init();
    const QStringList kept = QDir(QString::fromStdString(h.dir.Path()))
                                 .entryList({QStringLiteral("plant_*.chg")}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    // Eight digits, four digits and, where that name is already taken, a counter.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^plant_\\d{8}_\\d{4}(_\\d+)?\\.chg$")).match(kept[0]).hasMatch())
        << kept[0].toStdString();
    std::vector<std::string> contents;
    for (const QString& f : kept)
        contents.push_back(h.ReadFile(f.toStdString()));
    // Either position is accepted, so the check doesn't depend on how the two names sort.
    EXPECT_TRUE(contents[0] == first || contents[1] == first) << "the record of the first run is kept whole";
    EXPECT_EQ(Count(h.ReadFile("plant.chg"), "(re)started"), 1u);
}

namespace {

// Another program that holds a file locked until the object goes: a child
// process that takes the lock and waits (it touches nothing but the file
// and two pipes).
class LockingProgram {
public:
    // Uses one pipe for each direction: the child reports over "ready" whether it has the lock,
    // and waits on "done" until the parent closes its end. The constructor returns after the
    // report, so the lock is settled before the test goes on. If a pipe can't be made, the members
    // keep their initial values and Locked() is false.
    explicit LockingProgram(const std::string& path)
    {
        int ready[2], done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            return;
        const char* file = path.c_str();
        pid_ = ::fork();
        // The child closes the ends it doesn't use. Keeping its copy of done[1] would hold that
        // pipe open, and its wait below would not end when the parent closes the other copy.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            // A flock() lock belongs to the open file, not to its name, so the child opens the
            // path itself and conflicts with any other opening of it.
            const int fd = ::open(file, O_RDWR | O_CREAT, 0666);
            // LOCK_NB makes a lock already held elsewhere come back as a 0 for the parent instead
            // of blocking both processes.
            char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            // After the report the child waits in read(), which returns 0 once the parent's end is
            // closed; an interrupting signal just repeats the wait. It leaves by _exit(), so the
            // test program's exit handlers and copied output buffers don't run a second time.
            if (::write(ready[1], &ok, 1) == 1)
                while (::read(done[0], &ok, 1) < 0 && errno == EINTR) {
                }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        done_ = done[1];
        char ok = 0;
        // The parent has closed its own copy of ready[1] by now, so a child that ends without a
        // report gives an end of file here and not an endless wait. A failed fork leaves pid_ at
        // -1 and counts as not locked.
        locked_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~LockingProgram() { End(); }
    // A copy would close the same descriptor and wait for the same child a second time.
    LockingProgram(const LockingProgram&) = delete;
    LockingProgram& operator=(const LockingProgram&) = delete;
    bool Locked() const { return locked_; }
    // Closing the pipe ends the child's wait, and its exit frees the lock. Waiting for the child
    // makes sure the lock is gone when this returns, so a test can start a system right after it.
    // Both members go back to -1, so the destructor does nothing more after an explicit call.
    void End()
    {
        if (done_ >= 0)
            ::close(done_);
        done_ = -1;
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int done_ = -1;
    bool locked_ = false;
};

} // namespace

TEST(ApplChangeLog, AnotherProgramsLiveChangeLogIsNeitherMovedNorWrittenInto)
{
    EngineHarness h;
    h.WriteFile("plant.chg", "// the records of another program running plant\n");
    const std::string theirs = h.ReadFile("plant.chg");
    LockingProgram other(h.dir.Path("plant.chg"));
    ASSERT_TRUE(other.Locked());
    // Lists the directory anew at each call. The pattern matches dated names too, so a copy of the
    // other program's file would show up in the result.
    const auto files = [&h] {
        return QDir(QString::fromStdString(h.dir.Path()))
            .entryList({QStringLiteral("plant*.chg")}, QDir::Files, QDir::Name)
            .join(' ')
            .toStdString();
    };

    // A start, a change and a restart: all in a file of its own.
    Appl* root = h.Start("System: plant\n");
    MmbrUpdt("Nsecs= 7", root, MmbrFlag::Apply);
    // Compares the whole content, so neither a header nor a change may have been added to the
    // other program's file.
    EXPECT_EQ(h.ReadFile("plant.chg"), theirs);
    EXPECT_EQ(files(), "plant.chg plant_2.chg") << "theirs is not kept under a dated name";
    const std::string ours = h.ReadFile("plant_2.chg");
    EXPECT_EQ(Count(ours, "(re)started"), 1u) << ours;
    EXPECT_NE(ours.find("Cmd= \".Nsecs= 7\""), std::string::npos) << ours;
    EXPECT_NE(h.Log().find("** Change log plant.chg is written by another program or system: this system writes "
                           "plant_2.chg **"),
              std::string::npos)
        << h.Log();
    // The restart must find the file still locked and go on with its own plant_2.chg, not try the
    // shared name just once at the first start.
    root = h.Init();
    MmbrUpdt("Nsecs= 8", root, MmbrFlag::Apply);
    EXPECT_EQ(h.ReadFile("plant.chg"), theirs);
    EXPECT_NE(h.ReadFile("plant_2.chg").find("Cmd= \".Nsecs= 8\""), std::string::npos);

    // The other program has ended: the next start takes the name's own
    // file again and keeps the old one under its dated name.
    other.End();
    root = h.Init();
    MmbrUpdt("Nsecs= 9", root, MmbrFlag::Apply);
    EXPECT_NE(h.ReadFile("plant.chg").find("Cmd= \".Nsecs= 9\""), std::string::npos);
    // The change made after the lock is gone must be in one file alone; finding it here too would
    // mean that the system still writes its substitute.
    EXPECT_EQ(h.ReadFile("plant_2.chg").find("Nsecs= 9"), std::string::npos);
}

TEST(ApplChangeLog, AWriteErrorIsReportedOnceInTheLogAndAsAMessage)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nMsgBox: box\n");
    // A full disk: the process may write no further than the log's size.
    IgnoreFileSizeSignal();
    // Sets the soft limit to the log's present size, so that any write past it fails as on a full
    // disk. The hard limit stays as it was, which lets the test raise the soft one again without
    // special rights. The limit holds for the whole process, so it is lifted before the results
    // are read.
    auto fullAt = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(h.dir.Path("plant.chg").c_str(), &info), 0);
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const rlimit tight{rlim_t(info.st_size), old.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        return old;
    };
    rlimit old = fullAt();
    MmbrUpdt("Nsecs= 7", root, MmbrFlag::Apply);
    MmbrUpdt("Nsecs= 8", root, MmbrFlag::Apply);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(root->Nsecs, 8.0f) << "applied all the same";
    // Two changes failed, but one report stands for both.
    EXPECT_EQ(Count(h.Log(), "** Change log write ERROR on plant.chg, changes not recorded **\n"), 1u) << h.Log();
    const std::vector<std::string> messages = EngineHarness::Texts(h.Box("box"));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Change log write ERROR: plant.chg"), 1);

    // Once records reach the file again, a new failure is said again.
    MmbrUpdt("Nsecs= 9", root, MmbrFlag::Apply);
    // The limit is measured again because the log has grown by the record just written.
    old = fullAt();
    MmbrUpdt("Nsecs= 10", root, MmbrFlag::Apply);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The total since the start: one report from the first failure and one from the second.
    EXPECT_EQ(Count(h.Log(), "** Change log write ERROR"), 2u);
}

TEST(ApplChangeLog, OwnerOnlyWhileTheSystemHasPasswords)
{
    for (const bool password : {false, true}) {
        EngineHarness h;
        h.Start(std::string("System: plant\n") + (password ? "OperPwd= \"x1\"\n" : ""));
        const QFile::Permissions p = QFile::permissions(QString::fromStdString(h.dir.Path("plant.chg")));
        EXPECT_TRUE(p & QFile::ReadOwner);
        // With a password neither group nor others may read the file; without one at least one of
        // the two must be able to, so the restriction isn't simply applied to both.
        EXPECT_EQ((p & (QFile::ReadGroup | QFile::ReadOther)) == 0, password) << std::hex << p;
    }
}

TEST(ApplInit, WhatKeepsTheConfigurationFromBeingReadWholeIsLoggedAndPosted)
{
    struct Case {
        std::string text;
        std::string log;
        std::string message;
    };
    const Case cases[] = {
        {"System: plant\nNsecs= 60\n\nNhist= nan\nRecAppl: a1\n",
         "** Configuration system0.cfg read only up to line 4: the value of Nhist= is not a number; the rest is "
         "not read **\n",
         "*** Configuration system0.cfg read only up to line 4: Nhist= ***"},
        {"System: plant\n/* the pump's limits */\nRecAppl: a1\n",
         "** Configuration system0.cfg read only up to line 2: a quote or parenthesis opened on line 2 is never "
         "closed; the rest is not read **\n",
         "*** Configuration system0.cfg read only up to line 2: open quote ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(c.text);
        // Both texts put the application behind the fault, so an empty list shows that reading
        // stopped there. In the second text the apostrophe in "pump's" counts as an opening quote,
        // although it stands inside a closed comment.
        EXPECT_EQ(root->appls->First(), nullptr) << "the rule stands: nothing after it is read";
        EXPECT_NE(h.Log().find(c.log), std::string::npos) << h.Log();
        // Comparing the whole list makes sure the fault is posted once and nothing else with it.
        // The box is the system's default one, so it must exist even though the file was cut
        // short.
        EXPECT_EQ(EngineHarness::Texts(h.Box("plant")), std::vector<std::string>{c.message});
    }

}

TEST(ApplInit, TwoSystemsOfOneNameNeverShareTheirFiles)
{
    EngineHarness h;
    Appl* first = h.Start("System: plant\nText1= \"first\"\n", 0);
    // The first system still runs when the second starts, so it keeps the name and the newcomer
    // gets the suffix. The suffix reaches the default message box and the change log as well,
    // which are looked up below as "plant_2".
    Appl* second = h.Start("System: plant\nText1= \"second\"\n", 1);
    EXPECT_STREQ(first->Name(), "plant");
    EXPECT_STREQ(second->Name(), "plant_2");
    EXPECT_NE(h.Log().find("** System name plant is used by another system of this program: this one runs as "
                           "plant_2 **"),
              std::string::npos);
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant_2", 1)),
              std::vector<std::string>{"*** System name plant used twice, this system runs as plant_2 ***"});
    MmbrUpdt("Nsecs= 7", first, MmbrFlag::Apply);
    MmbrUpdt("Nsecs= 8", second, MmbrFlag::Apply);
    // Each system's text and change are looked for in its own log, and the other's text must be
    // missing there.
    const std::string one = h.ReadFile("plant.chg");
    const std::string two = h.ReadFile("plant_2.chg");
    EXPECT_NE(one.find("\"first\""), std::string::npos) << one;
    EXPECT_EQ(one.find("second"), std::string::npos) << one;
    EXPECT_NE(two.find("Cmd= \".Nsecs= 8\""), std::string::npos) << two;
    EXPECT_EQ(two.find("first"), std::string::npos) << two;

    // The name is free again once the first system is gone; a restart of
    // the first keeps its own.
    h.Init(0);
    EXPECT_STREQ(h.Root(0)->Name(), "plant");
}

TEST(ApplDrawList, CollectsTheObjectsOfTheShownGroups)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nXgroup= 0110\nMsgBox: m1 PlotGrp= 0010\nMsgBox: m2 PlotGrp= 0001\n"
                         "MsgBox: m3 PlotGrp= 0100\nMsgBox: m4 PlotGrp= 0110\nRecDraw: d\n");
    // The binary 0110 shows the groups 2 and 4. The masks of the boxes are 2, 1, 4 and 6, so m2
    // shares no bit with it and is left out.
    ASSERT_EQ(root->Xgroup, 6);
    node* d = root->draws->Child("d");
    auto* m1 = h.Box("m1");
    auto* m3 = h.Box("m3");
    auto* m4 = h.Box("m4");
    static_cast<dobj*>(d)->PlotGrp = 2; // a plain drawing object: linked, not counted
    m1->PlotGrp |= 0x80000000u;
    root->redrawFlag = 0;

    root->BuildDrawList();
    EXPECT_EQ(root->drawList, (std::vector<node*>{d, m1, m3, m4}));
    // The list has four entries but the count is 3, since d is linked without being counted. The
    // grid is laid out from the count.
    EXPECT_EQ(root->drawCount, 3);
    EXPECT_EQ(m1->PlotGrp, 2u) << "bit 31 goes unless the shown groups hold it";
    EXPECT_EQ(root->redrawFlag, 1);

    // The hidden groups are cleared from every mask; a deleted object leaves
    // the list.
    root->hiddenGroups = 4;
    // With group 4 hidden, m3 goes from 4 to 0 and leaves the list, while m4 goes from 6 to 2 and
    // stays through its other group. The masks themselves are changed, not just the choice made
    // from them.
    root->BuildDrawList();
    EXPECT_EQ(root->drawList, (std::vector<node*>{d, m1, m4}));
    EXPECT_EQ(m3->PlotGrp, 0u);
    EXPECT_EQ(m4->PlotGrp, 2u);
    // This deletion happens outside a step, so the test makes the object's system the current one
    // itself.
    CurSystem = root;
    delete m4;
    EXPECT_EQ(root->drawList, (std::vector<node*>{d, m1}));
}

TEST(ApplDrawList, LaysTheCollectedObjectsOutInAGrid)
{
    struct Case {
        int shown;
        int columns;
        int rows;
    };
    // The cases sit at the edges where the number of columns changes: 2 from 4 objects on, 3 from
    // 9, 4 from 16 and 5 from 29. The rows are the objects divided by the columns, rounded up: 29
    // in 5 columns need 6 rows. From 46 on a single column is used, and no objects still give a
    // grid of 1 by 1.
    const Case cases[] = {{0, 1, 1},  {1, 1, 1},  {3, 1, 3},  {4, 2, 2},  {8, 2, 4},   {9, 3, 3},
                          {15, 3, 5}, {16, 4, 4}, {28, 4, 7}, {29, 5, 6}, {45, 5, 9}, {46, 1, 46}};
    for (const Case& c : cases) {
        EngineHarness h;
        std::string text = "System: plant\n";
        // The loop makes one box more than is shown. Its mask "10" is 2, while the default Xgroup
        // is 1, so counting it would change the result.
        for (int i = 0; i < c.shown + 1; ++i) // one box in no shown group
            text += "MsgBox: m" + std::to_string(i) + " PlotGrp= " + (i < c.shown ? "1" : "10") + "\n";
        Appl* root = h.Start(text);
        root->BuildDrawList();
        EXPECT_EQ(root->drawCount, c.shown);
        EXPECT_EQ(root->drawColumns, c.columns) << c.shown;
        EXPECT_EQ(root->drawRows, c.rows) << c.shown;
    }
    // With bit 31 shown the grid is that of two objects.
    EngineHarness h;
    Appl* root = h.Start("System: plant\n");
    // The constant has bit 31 set, so as an int it becomes negative; code that tests the groups
    // has to look at bits and not at the sign.
    root->Xgroup = int(0x80000001u);
    root->BuildDrawList();
    EXPECT_EQ(root->drawColumns, 1);
    EXPECT_EQ(root->drawRows, 2);
}
