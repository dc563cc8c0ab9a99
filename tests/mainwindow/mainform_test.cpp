// The main window's core: its run timer, the pending-step count that lets
// scheduler passes through, and the calls the engine makes of it.
#include "registerall.h"
#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mainform.h"
#include "mastertcip.h"
#include "enginefakes.h"
#include "pictures.h"
#include "systems.h"
#include "tcipsocket.h"
#include "tciplink.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>
#include <new>
#include <string>

// The masters here listen on ports the system picks ("MasterPort= 0",
// refused outside a test program).
[[maybe_unused]] static const bool anyPort = (MasterTcip::AnyPortForTests = true);

namespace {

// An application whose step throws, as an allocation that fails would.
class ThrowAppl : public CnfgClass<ThrowAppl, node> {
public:
    static constexpr const char* Keyword = "ThrowAppl:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;
    static node* OwnerList() { return CurSystemList(&Appl::appls); }

    int Calc(int flags) override
    {
        if (flags & CalcFlag::Step)
            throw std::bad_alloc();
        return 0;
    }
    int Keywords() override
    {
        DefKeyword(this);
        return 0;
    }
};

// One configured system in the table; each scheduler pass steps it once, so
// its N counts the passes (-1 before the first).
class RunControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAllClasses();
        ThrowAppl::Register();
        WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\n");
        name = dir.Path("plant.cfg");
        args[0] = &name[0];
        FillSystems(1, args);
    }
    void TearDown() override
    {
        DeleteSystems();
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
    int Passes() const { return Systems[0].root ? Systems[0].root->N + 1 : 0; }

    ScratchDir dir;
    std::string name;
    char* args[1];
};

} // namespace

TEST_F(RunControl, ThePendingStepCountDecidesWhatATickDoes)
{
    MainForm form;
    EXPECT_EQ(form.pendingStepCount(), -1) << "runs from the start";
    form.run();
    EXPECT_EQ(form.pendingStepCount(), 0) << "a local system under RunOn= waits for the operator";
    form.setPendingSteps(-1);
    form.run();
    EXPECT_EQ(Passes(), 2);

    form.setPendingSteps(0);
    form.run();
    EXPECT_EQ(Passes(), 2) << "idle";
    EXPECT_EQ(form.pendingStepCount(), 0);

    form.setPendingSteps(3);
    for (int i = 0; i < 5; ++i)
        form.run();
    EXPECT_EQ(Passes(), 5) << "a count of 3 gives exactly 3 passes";
    EXPECT_EQ(form.pendingStepCount(), 0);

    form.setPendingSteps(-1);
    form.run();
    EXPECT_EQ(Passes(), 6);
    EXPECT_EQ(form.pendingStepCount(), -1);
}

TEST_F(RunControl, TheRunTimerTicksEvery100msAndStepsTheSystems)
{
    MainForm form;
    EXPECT_EQ(form.runTimerObject(), nullptr);
    form.startRunTimer();
    ASSERT_NE(form.runTimerObject(), nullptr);
    EXPECT_TRUE(form.runTimerObject()->isActive());
    EXPECT_EQ(form.runTimerObject()->interval(), 100);
    EXPECT_EQ(form.runTimerInterval(), 100);
    EXPECT_FALSE(form.runTimerObject()->isSingleShot());

    QSignalSpy ticks(form.runTimerObject(), &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_EQ(Passes(), 1);
    // Read under "RunOn=": idle, and stepping on every pass of the event
    // loop once started.
    EXPECT_EQ(form.runTimerObject()->interval(), 0);
    EXPECT_EQ(form.runTimerInterval(), 0);
    form.setPendingSteps(-1);
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_GE(Passes(), 2);
}

TEST(MainForm, InstallsItselfAsTheEnginesWindowWhileItLives)
{
    {
        MainForm form;
        EXPECT_EQ(CurMainForm, &form);
        EXPECT_EQ(QApplication::style()->objectName().toLower(), QStringLiteral("windows"));
        EXPECT_EQ(QApplication::font().pointSize(), 10);
    }
    EXPECT_EQ(CurMainForm, nullptr);
}

TEST(MainForm, IsShownWhenTheSystemHasBeenReadAndRaisedByALaterStart)
{
    MainForm form;
    QSignalSpy initMenu(&form, &MainForm::initMenu);
    EXPECT_FALSE(form.isVisible()) << "not shown before a system was read";
    CurMainForm->emitInitMenu();
    EXPECT_EQ(initMenu.count(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);

    form.showMinimized();
    form.slotApplMessage(QStringLiteral("test"));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
}

TEST(MainForm, PutsMessageBoxItemsIntoTheMessagesMenuWhateverTheParent)
{
    MainForm form;
    EXPECT_EQ(CurMainForm->addMenuItem(0, "plant", 10), 0) << "no menu to take it yet";
    form.buildSystemMenu();
    ASSERT_NE(form.messagesMenuObject(), nullptr);
    EXPECT_EQ(CurMainForm->addMenuItem(7, "A\xe6r", 10), 1);
    EXPECT_EQ(CurMainForm->addMenuItem(0, "plant", 10), 1);
    EXPECT_EQ(CurMainForm->addMenuItem(3, "FIC101", 4), 0) << "no menu item 3 to hang it under";
    ASSERT_EQ(form.menuEntryList().size(), 3u) << "SystemInfo and the two boxes";
    EXPECT_EQ(form.menuEntryList()[1].names, QStringList{QString::fromUtf8("A\xc3\xa6r")}) << "texts are Latin-1";
    EXPECT_EQ(form.menuEntryList()[1].kind, 10);
    EXPECT_EQ(form.menuEntryList()[1].text, QString());
    EXPECT_NE(form.menuEntryList()[1].id, form.menuEntryList()[2].id);
    QStringList items;
    for (QAction* a : form.messagesMenuObject()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{QString::fromUtf8("A\xc3\xa6r"), QStringLiteral("plant")}));
}

TEST_F(RunControl, TheSystemMenuListsTheMessageBoxesOfTheConfigurationRead)
{
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\nMsgBox: alarms\nMsgBox: ops\n");
    MainForm form;
    form.run(); // the first pass reads the configuration
    ASSERT_NE(form.systemMenuObject(), nullptr);
    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Run", "&System", "&DisplayGroup", "&Logon", "&Tools", "&Help"}));
    QStringList boxes;
    for (QAction* a : form.messagesMenuObject()->actions())
        boxes << a->text();
    EXPECT_EQ(boxes, (QStringList{QStringLiteral("alarms"), QStringLiteral("ops")}));

    // After another configuration is read the menu lists its boxes only.
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\n");
    Systems[0].root->SysCommand(9);
    form.setPendingSteps(-1); // "Run"
    form.run(); // the system goes
    Systems[0].cnfgName = args[0];
    form.run(); // and comes again
    boxes.clear();
    for (QAction* a : form.messagesMenuObject()->actions())
        boxes << a->text();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("plant")}) << "the default box";
    ASSERT_EQ(form.menuEntryList().size(), 2u) << "SystemInfo and the box";
    EXPECT_EQ(form.menuBar()->actions().size(), 7);
}

TEST_F(RunControl, AnExceptionOfTheEngineEndsTheRunWithALogLine)
{
    MainForm form;
    form.startRunTimer();
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\nThrowAppl: t\n");
    form.run();
    EXPECT_FALSE(form.runTimerObject()->isActive());
    EXPECT_EQ(form.pendingStepCount(), 0);
    EXPECT_NE(dir.LogText().find("*** FATAL KORVAN ERROR: std::bad_alloc ***"), std::string::npos)
        << dir.LogText();
    // The stop asked the application to leave its event loop while none
    // ran; that request would end every later modal dialog of this program
    // at once. One turn of the application's loop takes it back.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

// The picture of the window with its "&System" menu and "Messages" submenu
// open (mainform-system-menu.png).
TEST_F(RunControl, RendersTheSystemMenu)
{
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\nMsgBox: alarms\nMsgBox: operators\n");
    MainForm form;
    form.setWindowTitle(QStringLiteral("QT Korvan"));
    form.run();
    form.showNormal();
    form.resize(640, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QMenu* system = form.systemMenuObject();
    QMenu* messages = form.messagesMenuObject();
    system->popup(form.menuBar()->mapToGlobal(form.menuBar()->actionGeometry(system->menuAction()).bottomLeft()));
    messages->popup(system->geometry().topRight() + QPoint(0, system->actionGeometry(messages->menuAction()).top()));
    QCoreApplication::processEvents();
    QImage shot = form.grab().toImage();
    QPainter painter(&shot);
    const QPoint origin = form.mapToGlobal(QPoint(0, 0));
    painter.drawPixmap(system->geometry().topLeft() - origin, system->grab());
    painter.drawPixmap(messages->geometry().topLeft() - origin, messages->grab());
    painter.end();
    ASSERT_TRUE(Pictures::save(shot, QStringLiteral("mainform-system-menu.png")));
}

TEST_F(RunControl, AStopEndsACountedRunOrAnyRun)
{
    const struct {
        int pending;
        bool any; // stopRun, else stopStepping
        int after;
    } cases[] = {
        {7, false, 0}, {-1, false, -1}, {0, false, 0}, // a counted run ends; continuous stepping goes on
        {7, true, 0},  {-1, true, 0},   {0, true, 0},  // any run ends
    };
    for (const auto& c : cases) {
        MainForm form;
        form.setPendingSteps(c.pending);
        MainFormHooks* hooks = &form;
        if (c.any)
            hooks->stopRun();
        else
            hooks->stopStepping();
        EXPECT_EQ(form.pendingStepCount(), c.after) << c.pending << (c.any ? " stopRun" : " stopStepping");
        const int before = Passes();
        form.run();
        EXPECT_EQ(Passes() - before, c.after == 0 ? 0 : 1);
    }
}

namespace {

// A master link whose peers hold the next steps back a number of times.
class HoldingLink : public TcipLink {
public:
    int holds = 0;
    int linkPasses = 0;
    bool stopWhileHolding = false; // a display's stop is read meanwhile
    bool HoldStep() override
    {
        if (holds <= 0)
            return false;
        --holds;
        if (stopWhileHolding)
            CurMainForm->runSteps(0);
        return true;
    }
    int Send(const char*, char*, int) override { return 0; }
    int Calc(int flags) override
    {
        if (flags & CalcFlag::MessagePass)
            ++linkPasses;
        return 0;
    }
};

} // namespace

TEST_F(RunControl, ADisplaysRunCommandSetsTheCountOfAWindowWithRunControl)
{
    MainForm form;
    form.run(); // read under "RunOn=": a "&Run" menu, idle
    ASSERT_EQ(form.pendingStepCount(), 0);
    MainFormHooks* hooks = &form;
    hooks->runSteps(3);
    EXPECT_EQ(form.pendingStepCount(), 3);
    hooks->runSteps(0);
    EXPECT_EQ(form.pendingStepCount(), 0);

    // Without run control (the OPC clock paces the steps), the window
    // keeps stepping.
    DeleteSystems();
    FillSystems(1, args);
    MainForm paced;
    paced.setOpcTimed(true);
    paced.run();
    ASSERT_EQ(paced.pendingStepCount(), -1);
    static_cast<MainFormHooks&>(paced).runSteps(0);
    EXPECT_EQ(paced.pendingStepCount(), -1);
}

TEST_F(RunControl, AStoppedWindowPassesTheLinksAndAHeldStepIsNotCounted)
{
    MainForm form;
    form.run();
    ASSERT_EQ(form.pendingStepCount(), 0);
    Appl* root = Systems[0].root;
    ASSERT_NE(root, nullptr);
    auto* link = new HoldingLink;
    root->xmsgs->Append(link);
    root->masterLink = link;

    // Stopped: no step, but the links read their messages, at a modest
    // pace.
    const int passes = Passes();
    form.run();
    form.run();
    EXPECT_EQ(Passes(), passes);
    EXPECT_EQ(link->linkPasses, 1);
    QTest::qWait(120);
    form.run();
    EXPECT_EQ(link->linkPasses, 2);

    // Two steps, the first held back twice: four ticks make them.
    link->holds = 2;
    form.setPendingSteps(2);
    form.run();
    form.run();
    EXPECT_EQ(Passes(), passes);
    EXPECT_EQ(form.pendingStepCount(), 2);
    form.run();
    form.run();
    EXPECT_EQ(Passes(), passes + 2);
    EXPECT_EQ(form.pendingStepCount(), 0);

    // A stop that comes while a step is held back stays a stop.
    link->holds = 1;
    link->stopWhileHolding = true;
    form.setPendingSteps(5);
    form.run();
    EXPECT_EQ(form.pendingStepCount(), 0);
    EXPECT_EQ(Passes(), passes + 2);
    root->masterLink = nullptr;
}

TEST_F(RunControl, TheRunTimerRunsOnlyWhileThereIsSomethingToStep)
{
    // An idle window must cost nothing: its run timer stops when no step is
    // pending, and the run commands start it again. A system paced by its
    // OPC schedule and a remote display step by themselves: theirs ticks on,
    // and never at 0 ms.
    RegisterEngineFakes();
    enum Kind { Simulated, Paced, RemoteDisplay, Master };
    enum State { Stopped, CountFinished, Running };
    const struct {
        Kind kind;
        State state;
        bool active;
    } cases[] = {
        {Simulated, Stopped, false},    {Simulated, CountFinished, false},    {Simulated, Running, true},
        {Paced, Stopped, true},         {Paced, CountFinished, true},         {Paced, Running, true},
        {RemoteDisplay, Stopped, true}, {RemoteDisplay, CountFinished, true}, {RemoteDisplay, Running, true},
        // A stopped master still serves its connections, no faster than
        // every 100 ms.
        {Master, Stopped, true},        {Master, CountFinished, true},        {Master, Running, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", state " << c.state);
        DeleteSystems();
        WriteTextFile(dir.Path("plant.cfg"), std::string("System: plant\nChngLogOn= OFF\n") +
                                                 (c.kind == RemoteDisplay ? "RecLink: r1\nRole= REMOTE\n"
                                                   : c.kind == Master  ? "RecLink: m1\nRole= MASTER\n"
                                                                       : ""));
        FillSystems(1, args);
        MainForm form;
        form.startRunTimer();
        if (c.kind == Paced)
            form.setOpcTimed(true); // as the OPC client does while the system loads
        form.run();                 // reads the configuration
        ASSERT_NE(Systems[0].root, nullptr);
        ASSERT_EQ(form.isRemoteDisplay(), c.kind == RemoteDisplay);
        if (c.kind == Simulated)
            EXPECT_FALSE(form.runTimerObject()->isActive()) << "loaded, waiting for the operator";
        else if (c.kind == Master)
            EXPECT_GE(form.runTimerObject()->interval(), 100) << "link passes only";
        else
            EXPECT_EQ(form.runTimerObject()->interval(), 100);
        switch (c.state) {
        case Stopped: form.slotRunCommand(0); break;
        case CountFinished:
            form.slotRunCommand(1);
            EXPECT_TRUE(form.runTimerObject()->isActive()) << "a step is pending";
            form.run();
            break;
        case Running:
            form.slotRunCommand(0);
            form.slotRunCommand(INT_MAX);
            form.run();
            break;
        }
        EXPECT_EQ(form.runTimerObject()->isActive(), c.active);
        if (c.active && c.state != Running) {
            EXPECT_GE(form.runTimerObject()->interval(), 100) << "never at 0 ms while nothing is stepped";
        }
    }
}

TEST(MainForm, KeepsWhatTheConnectionsReport)
{
    MainForm form;
    form.startRunTimer();
    MainFormHooks* hooks = CurMainForm;
    hooks->setRunInterval(10000);
    EXPECT_EQ(form.runTimerObject()->interval(), 10000);
    EXPECT_TRUE(form.runTimerObject()->isActive());
    EXPECT_FALSE(form.isOpcTimed());
    hooks->setOpcTimed(true);
    EXPECT_TRUE(form.isOpcTimed());

    EXPECT_EQ(form.connectStatusValue(), ConnectStatus::Loaded);
    hooks->setConnectStatus(ConnectStatus::Broken);
    EXPECT_EQ(form.connectStatusValue(), ConnectStatus::Broken);
    EXPECT_FALSE(form.lastUpdateTime().isValid());
    const QDateTime before = QDateTime::currentDateTime();
    hooks->setLastUpdate();
    EXPECT_GE(form.lastUpdateTime(), before);
    hooks->setRemoteHistCount(42);
    EXPECT_EQ(form.remoteHistCountValue(), 42);
    hooks->setViewOnly(true);
    EXPECT_TRUE(form.isViewOnly());
}

TEST_F(RunControl, AMasterStepsAMinuteApartAndServesItsConnectionsOnTheTicksBetween)
{
    // A master stepping a minute apart: the ticks between its steps (every
    // 100 ms, as while stopped) serve its connections only, so that a
    // display logging on gets its configuration on the next tick rather
    // than at the next step; a step comes only on the tick at which it is
    // due. At a short interval every tick steps again.
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\nMasterTcip: link\nMasterPort= 0\n");
    MainForm form;
    form.run();
    ASSERT_NE(Systems[0].root, nullptr);
    form.setRunInterval(60000);
    form.setPendingSteps(-1);
    const int n = Systems[0].root->N;
    form.run();
    auto* master = dynamic_cast<MasterTcip*>(Systems[0].root->masterLink);
    ASSERT_NE(master, nullptr);
    ASSERT_GT(master->ListeningPort(), 0) << "the port opens on a tick between steps";
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(master->ListeningPort()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    const std::string logOn = std::string("37519      26 LGON") + " 256 -1" + '\0';
    ASSERT_EQ(::send(s, logOn.data(), logOn.size(), 0), ssize_t(logOn.size()));
    // The answer is waited for by ticks, each followed by a short look at
    // the socket, until it comes: a loaded machine makes the ticks slower,
    // and its passes may end on their time budget, but the answer comes
    // within a few of them; the bound is far beyond what any machine needs
    // and far below a step interval.
    std::string got;
    int ticks = 0;
    constexpr int MostTicks = 500;
    while (ticks < MostTicks && got.find("INIT") == std::string::npos) {
        form.run();
        ++ticks;
        pollfd p{s, POLLIN, 0};
        ::poll(&p, 1, 10);
        char buf[65536];
        for (ssize_t r; (r = ::recv(s, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            got.append(buf, size_t(r));
    }
    EXPECT_NE(got.find("INIT"), std::string::npos) << "the configuration within " << MostTicks << " ticks";
    EXPECT_EQ(Systems[0].root->N, n) << "no step due yet";
    EXPECT_EQ(form.pendingStepCount(), -1);
    form.setRunInterval(100);
    form.run();
    form.run();
    EXPECT_EQ(Systems[0].root->N, n + 2);
    ::close(s);
}

namespace {

// The kinds of the whole frames among the bytes read so far, with the
// first number of each payload (a frame cut at the end waits in unread).
std::vector<std::pair<std::string, int>> TakeFrames(std::string& unread, const char* bytes, size_t n)
{
    unread.append(bytes, n);
    std::vector<std::pair<std::string, int>> frames;
    size_t at = 0;
    while (unread.size() - at >= 18) {
        const size_t len = size_t(std::atoi(unread.substr(at + 6, 7).c_str()));
        if (len < 19 || unread.size() - at < len)
            break;
        frames.emplace_back(unread.substr(at + 14, 4), std::atoi(unread.c_str() + at + 18));
        at += len;
    }
    unread.erase(0, at);
    return frames;
}

int ConnectedDisplay(int port, const std::string& logOnPayload)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(s);
        return -1;
    }
    char header[19];
    std::snprintf(header, sizeof header, "37519 %7d LGON", int(18 + logOnPayload.size() + 1));
    const std::string frame = std::string(header, 18) + logOnPayload + '\0';
    if (::send(s, frame.data(), frame.size(), 0) != ssize_t(frame.size())) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

TEST_F(RunControl, DisplaysGetTheirWholeHistoryFromTheTicksBetweenStepsAndWhileStopped)
{
    // A master with 10,000 steps of history, served by the window's own
    // ticks: between its steps a minute apart, and while it is stopped
    // (a pass every 100 ms). Three displays log on: one asks for all the
    // history, one for 200 steps, and one for all of it but reads nothing
    // in the first passes after its log-on (a window busy as it starts).
    // Each gets its configuration, its whole history and then the master's
    // last state, as fast as its socket takes them, and stays connected.
    // The bound is in the link's passes, not in time: a loaded machine
    // makes them slower, not more.
    std::string text = "System: plant\nChngLogOn= OFF\nN= 10005\nDmmyAppl: a\nNhist= 10100\n";
    for (int i = 0; i < 10; ++i)
        text += std::string(i % 2 ? "Cvr: Y" : "Mvr: U") + std::to_string(i) + "\nMode= TRACKING\nMeas= " +
                std::to_string(i) + ".5\n";
    text += "MasterTcip: link\nMasterPort= 0\nInitOn= ON\nModlOn= OFF\n";
    const struct {
        const char* logOn;
        int records;
        int pausePasses; // passes after the log-on in which it reads nothing
    } displays[] = {{" 256 10001", 10000, 0}, {" 256 200", 199, 0}, {" 256 10001", 10000, 5}};
    constexpr int Displays = 3;
    constexpr int MostPasses = 150;
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running ? "a minute between steps" : "stopped");
        DeleteSystems();
        WriteTextFile(dir.Path("plant.cfg"), text);
        FillSystems(1, args);
        MainForm form;
        form.run(); // reads the configuration
        ASSERT_NE(Systems[0].root, nullptr);
        // One step, so that the master has a last state to send.
        form.setRunInterval(100);
        form.setPendingSteps(1);
        form.run();
        form.setRunInterval(60000);
        if (running) {
            form.setPendingSteps(-1);
        } else {
            // Stopped at a minute's step interval, its timer still ticks
            // every 100 ms for the link.
            form.startRunTimer();
            form.setRunInterval(60000);
            form.setPendingSteps(0);
            EXPECT_EQ(form.runTimerObject()->interval(), 100);
            form.runTimerObject()->stop(); // the test makes the ticks
        }
        auto* master = dynamic_cast<MasterTcip*>(Systems[0].root->masterLink);
        ASSERT_NE(master, nullptr);
        ASSERT_GT(master->ListeningPort(), 0);
        // The pass's time budget is left out: a loaded machine makes
        // passes slower, and then they would count for less.
        master->ReadMs = 1 << 30;
        const int n = Systems[0].root->N;
        int sockets[Displays];
        for (int i = 0; i < Displays; ++i) {
            sockets[i] = ConnectedDisplay(master->ListeningPort(), displays[i].logOn);
            ASSERT_GE(sockets[i], 0);
        }
        const long long firstPass = TcipPassNumber();
        std::string unread[Displays];
        int hist[Displays] = {};
        bool init[Displays] = {};
        bool whole[Displays] = {};
        const auto allWhole = [&] { return whole[0] && whole[1] && whole[2]; };
        // Ticks until every display is whole, within MostPasses link passes
        // (a broken serving makes no passes: the ticks are bounded too,
        // each at least 5 ms apart, so that a stopped window, which makes
        // a pass every 100 ms, makes all of them).
        for (int tick = 0; tick < 40 * MostPasses && !allWhole() && TcipPassNumber() - firstPass < MostPasses;
             ++tick) {
            form.run();
            ::usleep(5000);
            for (int i = 0; i < Displays; ++i) {
                if (TcipPassNumber() - firstPass <= displays[i].pausePasses)
                    continue;
                char buf[1 << 16];
                for (ssize_t r; (r = ::recv(sockets[i], buf, sizeof buf, MSG_DONTWAIT)) > 0;)
                    for (const auto& f : TakeFrames(unread[i], buf, size_t(r))) {
                        init[i] = init[i] || f.first == "INIT";
                        hist[i] += f.first == "HIST" ? 1 : 0;
                        if (f.first == "CALC") {
                            EXPECT_EQ(f.second, n) << "display " << i;
                            whole[i] = true;
                        }
                    }
            }
        }
        for (int i = 0; i < Displays; ++i) {
            SCOPED_TRACE(displays[i].logOn + std::string(displays[i].pausePasses ? ", pausing" : ""));
            EXPECT_TRUE(init[i]);
            EXPECT_EQ(hist[i], displays[i].records);
            EXPECT_TRUE(whole[i]) << "not whole within " << MostPasses << " passes";
        }
        int connections = 0;
        for (node* c = master->First(); c; c = c->Next())
            ++connections;
        EXPECT_EQ(connections, Displays) << "every display stays connected";
        EXPECT_EQ(Systems[0].root->N, n) << "no step was made";
        for (int s : sockets)
            ::close(s);
    }
}

namespace {

// A display connected from an address of the loopback network (a host of
// its own) that has sent its log-on; -1 when it could not.
int DisplayFrom(const char* from, int port, const std::string& logOnPayload)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &own.sin_addr);
    if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0) {
        if (s >= 0)
            ::close(s);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char header[19];
    std::snprintf(header, sizeof header, "37519 %7d LGON", int(18 + logOnPayload.size() + 1));
    const std::string frame = std::string(header, 18) + logOnPayload + '\0';
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 ||
        ::send(s, frame.data(), frame.size(), 0) != ssize_t(frame.size())) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

TEST_F(RunControl, APermittedDisplayIsAnsweredWithinAFewTicksWhileABurstOfLogOnsHoldsThePlant)
{
    // A master whose plant is simulated runs at full speed; a hundred
    // read-only hosts log on 32 displays each that never answer, so that
    // its steps are held back for them until they are closed. A display
    // from a host in "WriteHosts=" that logs on meanwhile gets its
    // configuration within a few of the window's ticks, not after the
    // held steps. The bound is in ticks: a loaded machine makes them
    // slower, not more.
    constexpr int Hosts = 100;
    constexpr int PerHost = 32;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    // Two descriptors for each display (its end and the master's).
    const int hosts = int(std::min<rlim_t>(Hosts, (limit.rlim_cur - 256) / (2 * PerHost)));
    ASSERT_GT(hosts, 10);
    WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\nMasterTcip: link\nMasterPort= 0\n"
                                         "HistOn= OFF\nModlOn= OFF\nWriteHosts= 1 \"127.0.0.1\"\n");
    MainForm form;
    form.run();
    ASSERT_NE(Systems[0].root, nullptr);
    form.setRunInterval(0);
    form.setPendingSteps(-1);
    form.run();
    auto* master = dynamic_cast<MasterTcip*>(Systems[0].root->masterLink);
    ASSERT_NE(master, nullptr);
    ASSERT_GT(master->ListeningPort(), 0);
    Systems[0].root->waitPeers = 1; // as the simulated plant sets it
    std::vector<int> burst;
    for (int h = 0; h < hosts; ++h) {
        const std::string from = "127.0.1." + std::to_string(h + 1);
        for (int k = 0; k < PerHost; ++k) {
            burst.push_back(DisplayFrom(from.c_str(), master->ListeningPort(), " 256 -1"));
            ASSERT_GE(burst.back(), 0);
        }
    }
    // The burst is logged on and holds the steps.
    const auto loggedOn = [&] {
        int n = 0;
        for (node* c = master->First(); c; c = c->Next())
            n += static_cast<TcipPeer*>(c)->LoggedOn() ? 1 : 0;
        return n;
    };
    for (int tick = 0; tick < 2000 && (loggedOn() < int(burst.size()) || !Systems[0].root->stepDeferred); ++tick)
        form.run();
    ASSERT_EQ(loggedOn(), int(burst.size()));
    ASSERT_TRUE(Systems[0].root->stepDeferred) << "the burst holds the plant";
    const int permitted = DisplayFrom("127.0.0.1", master->ListeningPort(), " 256 0");
    ASSERT_GE(permitted, 0);
    std::string got;
    int ticks = 0;
    constexpr int MostTicks = 200;
    while (ticks < MostTicks && got.find("INIT") == std::string::npos) {
        form.run();
        ++ticks;
        pollfd p{permitted, POLLIN, 0};
        ::poll(&p, 1, 1);
        char buf[65536];
        for (ssize_t r; (r = ::recv(permitted, buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            got.append(buf, size_t(r));
    }
    EXPECT_NE(got.find("INIT"), std::string::npos);
    EXPECT_LE(ticks, 5) << "its configuration within a few ticks";
    ::close(permitted);
    for (int s : burst)
        ::close(s);
}
