// Run control and system commands of the system root: every code, the
// stop announced to the remote displays, and the forwarding of a remote
// display's commands to its master as "CMND".
#include "appl.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "globals.h"
#include "logfile.h"
#include "systems.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <algorithm>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sends run-control and system-command codes to a system root and checks the step limits,
// switches, files and link messages that result. The fixture holds a master stopped at step 20,
// with everything recorded during its start cleared, so each test sees only the effects of its own
// codes. The remote tests start a display instead, whose codes go out as messages, unless 0x1000
// is added to them. The last test works on the global system slots directly and has to empty them
// itself.
const char* const MasterText = "System: plant\nRecAppl: a1\nRecLink: l1\nRole= MASTER\n";
const char* const RemoteText = "System: display\nRecLink: r1\nRole= REMOTE\n";

// Each configuration text declares one RecLink, which is therefore the first message object. The
// cast gives null for an object of another type.
RecLink* Link(Appl* root)
{
    return dynamic_cast<RecLink*>(root->xmsgs->First());
}

// A whole message body as the link fake records it: kind, blank, body with
// its closing NUL.
std::string Sent(const char* kind, const std::string& body)
{
    // The NUL is added by count because a C string literal would end at it. Sent("UPDT", " Nmax=
    // 20") has 15 characters, with two blanks after the kind.
    return std::string(kind) + " " + body + std::string(1, '\0');
}

bool Exists(const std::string& file)
{
    return QFileInfo::exists(QString::fromStdString(file));
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineFakes();
        root = h.Start(MasterText);
        ASSERT_NE(root, nullptr);
        // Twenty steps starting at 0 leave N at 19; the lines below then set N and Nmax both to
        // 20, which is a stopped system.
        h.Step(20);
        ASSERT_EQ(root->N, 19);
        root->N = 20;
        root->Nmax = 20;
        // Messages and calls of the start are dropped, as the tests compare these lists whole.
        Link(root)->sent.clear();
        FakeCalls().clear();
    }
    EngineHarness h;
    Appl* root = nullptr;
};

} // namespace

// Step codes count from the later of N and Nmax: 48 turns a limit of 20 into 21, and one of 5 also
// into 21, not 6. The codes that stop set Nmax back to N and announce it even when it was there
// already, as 112 does with 20.
TEST_F(Commands, RunCodesMoveTheLastStepAndAnnounceAStop)
{
    struct Case {
        int code;
        int nmaxBefore;
        int nmaxAfter;
        bool announced;
    } const cases[] = {
        {16, 20, 0x70000000, false}, {32, 500, 20, true},  {48, 20, 21, false}, {64, 20, 30, false},
        {80, 20, 120, false},        {48, 5, 21, false},   {96, 500, 20, true}, {112, 20, 20, true},
        {128, 25, 25, false},        {144, 20, 20, true},  {2560, 5, 1020, false}, {0, 30, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        root->Nmax = c.nmaxBefore;
        root->redrawFlag = 0;
        Link(root)->sent.clear();
        root->RunControl(c.code);
        EXPECT_EQ(root->Nmax, c.nmaxAfter);
        EXPECT_EQ(root->N, 20);
        const std::vector<std::string> none;
        const std::vector<std::string> stop = {Sent("UPDT", " Nmax= 20")};
        EXPECT_EQ(Link(root)->sent, c.announced ? stop : none);
    }
}

TEST_F(Commands, StopAndRecalculateRunsTheApplicationsOnceAtTheSameStep)
{
    node* const appl = root->appls->First();
    // Set to a known application so that the last check shows it unchanged after code 96 has run
    // the applications.
    CurAppl = appl;
    root->redrawFlag = 0;
    root->RunControl(96);
    EXPECT_EQ(FakeCalls(), std::vector<std::string>{"a1:20"});
    EXPECT_EQ(root->N, 20);
    EXPECT_EQ(root->redrawFlag, 1);
    EXPECT_EQ(CurAppl, appl);
}

TEST_F(Commands, TutorAndEventSwitches)
{
    // With -1, neither on nor off, a switch that was really set can be told from one left alone.
    root->TutorOn = -1;
    root->EventOn = -1;
    root->redrawFlag = 0;
    root->RunControl(112);
    EXPECT_EQ(root->TutorOn, 1);
    EXPECT_EQ(root->redrawFlag, 1);
    root->RunControl(128);
    EXPECT_EQ(root->EventOn, 1);
    root->RunControl(144);
    EXPECT_EQ(root->TutorOn, 0);
    EXPECT_EQ(root->EventOn, 0);
}

TEST_F(Commands, StepCommandsOnAStoppedMasterAnnounceOnlyTheStop)
{
    h.mainForm.calls.clear();
    // N stays at 20 as no step runs in between, so each code adds to the limit left by the one
    // before: 21, 22, 23.
    for (int i = 0; i < 3; ++i)
        root->RunControl(48);
    EXPECT_EQ(root->Nmax, 23);
    EXPECT_TRUE(Link(root)->sent.empty());
    root->RunControl(32);
    EXPECT_EQ(root->Nmax, 20);
    EXPECT_EQ(Link(root)->sent, std::vector<std::string>{Sent("UPDT", " Nmax= 20")});
    // The window runs as far as "Nmax=" says: one, two, three steps, then
    // none.
    EXPECT_EQ(h.mainForm.calls,
              (std::vector<std::string>{"runSteps 1", "runSteps 2", "runSteps 3", "runSteps 0"}));
}

// Codes 4, 5, 6 and 8 add a switch to those already on: 5 on 1 gives 3, and 6 on 8 gives 9. Code 7
// takes away the highest of 4, 2 and 1, and 8 only when it is left alone: 7 goes to 3, 9 to 8, 8
// to 0.
TEST_F(Commands, DebugCodesSetAndClearTheSwitches)
{
    struct Case {
        int code;
        int before;
        int after;
        bool redraw;
    } const cases[] = {
        {4, 0, 4, true}, {5, 1, 3, true}, {6, 8, 9, true}, {8, 0, 8, false}, {7, 7, 3, true},
        {7, 3, 1, true}, {7, 1, 0, true}, {7, 9, 8, true}, {7, 8, 0, true},  {7, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " on " + std::to_string(c.before));
        root->DebugOn = c.before;
        // Cleared so that a nonzero result below must come from this command.
        root->DebugON = 0;
        root->redrawFlag = 0;
        root->SysCommand(c.code);
        EXPECT_EQ(root->DebugOn, c.after);
        EXPECT_EQ(root->DebugON, c.after); // the master's step copies it back
        EXPECT_EQ(root->redrawFlag, c.redraw ? 1 : 0);
    }
    // The master's own step keeps the new switches.
    root->SysCommand(4);
    h.Step();
    EXPECT_EQ(root->DebugOn, 4);
}

TEST_F(Commands, NothingAndUnknownCodes)
{
    root->DebugOn = 2;
    root->SysCommand(3);
    EXPECT_EQ(root->DebugOn, 2);
    EXPECT_EQ(h.Log().find("HELLO"), std::string::npos);
    // 0x1000 by itself carries no command, so it is answered like any unknown code.
    for (int code : {0, 10, 99, 0x1000}) {
        SCOPED_TRACE(code);
        const size_t before = h.Log().size();
        root->SysCommand(code);
        EXPECT_EQ(h.Log().substr(before), "HELLO\n");
    }
    EXPECT_EQ(root->DebugOn, 2);
    EXPECT_EQ(root->Nmax, 20);
}

TEST_F(Commands, SaveDocumentAndCloseCodes)
{
    root->SysCommand(1);
    EXPECT_TRUE(Exists("plant_s.cfg"));
    EXPECT_TRUE(Exists("plant_s.dta"));
    EXPECT_FALSE(Exists("adoc/plant.html"));
    root->SysCommand(2);
    EXPECT_TRUE(Exists("adoc/plant.html"));

    root->SysCommand(9);
    // Closing does not delete the system at once: root can still be read, with one more step
    // allowed and its slot's configuration name gone.
    EXPECT_EQ(root->Nmax, 21);
    EXPECT_EQ(h.Slot(0).cnfgName, nullptr);
}

TEST(RemoteCommands, ARemoteDisplayForwardsItsCodesToTheMaster)
{
    RegisterEngineFakes();
    EngineHarness h;
    Appl* display = h.Start(RemoteText);
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->IsRemoteDisplay());
    display->N = 7;
    display->Nmax = 7;
    display->DebugOn = 0;

    display->RunControl(16);
    display->SysCommand(6);
    display->SysCommand(9);
    EXPECT_EQ(Link(display)->sent, (std::vector<std::string>{Sent("CMND", " 16"), Sent("CMND", " 6"), Sent("CMND", " 9")}));
    EXPECT_EQ(display->Nmax, 7);
    EXPECT_EQ(display->DebugOn, 0);
    // Code 9 was only forwarded, so the display's own slot keeps its configuration.
    EXPECT_NE(h.Slot(0).cnfgName, nullptr);
    EXPECT_EQ(std::count(h.mainForm.calls.begin(), h.mainForm.calls.end(), "runSteps 2147483647"), 0)
        << "the display's own run is not touched";

    // With 0x1000 the display carries the command out itself; its link copy
    // of the switches is the master's business.
    Link(display)->sent.clear();
    // 0x1006 is code 6 with the 0x1000 flag, so it sets switch 1 here and sends nothing.
    display->SysCommand(0x1006);
    EXPECT_EQ(display->DebugOn, 1);
    EXPECT_EQ(display->DebugON, 0);
    EXPECT_TRUE(Link(display)->sent.empty());
}

TEST(RemoteCommands, ASaveAskedOnADisplayIsWrittenByTheMasterOnly)
{
    RegisterEngineFakes();
    EngineHarness h;
    Appl* master = h.Start(MasterText, 0);
    Appl* display = h.Start(RemoteText, 1);
    ASSERT_NE(master, nullptr);
    ASSERT_NE(display, nullptr);

    display->SysCommand(1);
    ASSERT_EQ(Link(display)->sent, std::vector<std::string>{Sent("CMND", " 1")});
    EXPECT_FALSE(Exists("display_s.cfg"));
    EXPECT_FALSE(Exists("display_s.dta"));

    // The master's link hands the code of the message body to the system
    // command, as its "CMND" handler does.
    const std::string body = Link(display)->sent[0].substr(5);
    master->SysCommand(std::atoi(body.c_str()));
    EXPECT_TRUE(Exists("plant_s.cfg"));
    EXPECT_TRUE(Exists("plant_s.dta"));
    EXPECT_FALSE(Exists("display_s.cfg"));

    // With 0x1000 the display saves its own state.
    display->SysCommand(0x1001);
    EXPECT_TRUE(Exists("display_s.cfg"));
}

TEST(RemoteCommands, CloseRemovesOnlyThatSystemAtTheNextPass)
{
    RegisterEngineFakes();
    ScratchDir dir;
    // The argument pointers refer to the characters of these strings, so the strings must stay
    // unchanged while args is in use.
    std::string names[3];
    char* args[3];
    for (int k = 0; k < 3; ++k) {
        names[k] = "s" + std::to_string(k) + ".cfg";
        WriteTextFile(dir.Path(names[k]), "System: s" + std::to_string(k) + "\nRecProc: p" + std::to_string(k) + "\n");
        args[k] = &names[k][0];
    }
    FillSystems(3, args);
    RunSystems();
    Appl* second = Systems[1].root;
    ASSERT_NE(second, nullptr);
    const int n = second->N;

    // Asked between passes (the main window's command).
    second->SysCommand(9);
    EXPECT_EQ(second->Nmax, n + 1);
    FakeCalls().clear();
    RunSystems();
    // The system is gone after this pass, so the pointer second must not be used from here on.
    EXPECT_EQ(Systems[1].root, nullptr);
    EXPECT_NE(Systems[0].root, nullptr);
    EXPECT_NE(Systems[2].root, nullptr);
    // No call of p1 appears: the closed system runs no step in the pass that removes it, and the
    // other two run as usual.
    EXPECT_EQ(FakeCalls(), (std::vector<std::string>{"p0:80", "p0:40", "p2:80", "p2:40"}));

    // The slots and current pointers are global, so they are emptied before the next test can meet
    // them.
    DeleteSystems();
    FillSystems(0, nullptr);
    CurSystem = nullptr;
    CurSlot = nullptr;
}
