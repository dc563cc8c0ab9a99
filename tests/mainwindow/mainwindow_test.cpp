// The main window as the operator uses it: the rebuild after a
// configuration load, the "&Run" menu, save and exit, the link state of a
// remote display with its watchdog, and help.
#include "appl.h"
#include "cnfg.h"
#include "displaylayout.h"
#include "formfit.h"
#include "globals.h"
#include "guicolors.h"
#include "helpclient.h"
#include "helpprofile.h"
#include "mainform.h"
#include "mywhatsthis.h"
#include "pictures.h"
#include "registerall.h"
#include "systems.h"
#include "tciplink.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QSignalSpy>
#include <QScreen>
#include <QTest>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A display group without content of its own; the constructor sets its menu id and history length.
// A null saveAs stands for a group that has no layout: the base gets an empty name and
// writeConfig() yields nullptr, which is how the save test gets a group that must be left out of
// the file.
class FakeGroup : public GuiGroup {
public:
    // Inside the initialisers saveAs means the parameter, so the base may use it although the
    // member is set later. The pointer is kept, not the text: the string must outlive the group,
    // as the literals in TestForm::groupNames do.
    FakeGroup(int id, int hist, const char* saveAs) : GuiGroup(QString::fromLatin1(saveAs ? saveAs : "")), saveAs(saveAs)
    {
        setMenuId(id);
        setHistLength(hist);
    }
    DisplayGroup* writeConfig(Appl* system) override { return saveAs ? GuiGroup::writeConfig(system) : nullptr; }
    const char* saveAs;
};

// The window with its questions answered by the test and display groups
// of its own (menu ids 101, 102, ...).
class TestForm : public MainForm {
public:
    // Counts the question before answering, so a refused exit shows up in the tally as well.
    bool confirmExit() override
    {
        ++questions;
        return answerYes;
    }
    // Notes the question before looking at the answer, so a cancelled one is recorded too, for
    // instance as "Step n|Enter steps to run:|100|0..10000/10" (caption, label, start value,
    // range, step). On cancel *result is left untouched and the caller has to keep its old value.
    bool askInt(const QString& caption, const QString& label, int value, int min, int max, int step,
                int* result) override
    {
        asked << QStringLiteral("%1|%2|%3|%4..%5/%6").arg(caption, label).arg(value).arg(min).arg(max).arg(step);
        if (answer < 0)
            return false;
        *result = answer;
        return true;
    }
    // Records the code instead of ending the process, so a test can go on after an exit and look
    // at what was asked for.
    void endProcess(int code) override { exitCodes.push_back(code); }
    // Builds one group per entry of groupHist, with menu ids counting from 101. The group at index
    // 1 gets no name and so cannot be saved. Names come from groupNames, which has three elements,
    // so groupHist must hold at most three.
    void buildGroups() override
    {
        for (size_t i = 0; i < groupHist.size(); ++i)
            groupList().emplace_back(new FakeGroup(101 + int(i), groupHist[i], i == 1 ? nullptr : groupNames[i]));
    }
    // Logs the call and then lets the real slot do its work, so a test can count activations and
    // still see their effect.
    void slotDisplayGroupActivated(int id) override
    {
        activated.push_back(id);
        MainForm::slotDisplayGroupActivated(id);
    }

    int questions = 0;
    bool answerYes = false;
    int answer = -1; // negative: Cancel
    QStringList asked;
    std::vector<int> exitCodes;
    // Read by buildGroups() during a load, so it has to be filled before Load(). Left empty, the
    // window has no groups from here.
    std::vector<int> groupHist;
    const char* groupNames[3] = {"Overview", nullptr, "Column"};
    std::vector<int> activated;
};

// A remote link that records what is sent over it.
class RecordingLink : public TcipLink {
public:
    // The buffer starts with a header of TcipHeaderSize bytes, and len counts the bytes after it.
    // The text is copied by length, not up to a zero, so a terminator that is sent along stays in
    // the record. A null buffer is answered with 1 and leaves no record.
    int Send(const char* kind, char* buffer, int len) override
    {
        if (!buffer)
            return 1;
        sent.push_back(std::string(kind) + ":" + std::string(buffer + TcipHeaderSize, size_t(len)));
        return 1;
    }
    std::vector<std::string> sent;
};

// Gives a test a scratch directory and the global table of systems. Load() fills the table from a
// file in that directory and TearDown() empties it, so no system reaches the next test. Tests that
// loop over cases call TearDown() themselves between rounds, and the framework then calls it once
// more at the end.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { RegisterAllClasses(); }
    void TearDown() override
    {
        // remoteLink may point at a RecordingLink on the stack of the test body, which is gone by
        // now. It is cleared before the systems are deleted so that nothing can reach the dead
        // object on the way.
        if (Systems[0].root)
            Systems[0].root->remoteLink = nullptr;
        DeleteSystems();
        // Empties the table after the systems are deleted; the two current pointers below follow,
        // as they would otherwise still point at deleted objects.
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
    // Writes the configuration and reads it through the window's first
    // tick.
    void Load(TestForm& form, const std::string& lines, bool runOn = true)
    {
        // The lines of the test come last, so they can override what is written here: the run menu
        // test appends "ChngLogOn= ON" and then finds its commands in the change log.
        WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\n" + lines);
        name = dir.Path("plant.cfg");
        // args[0] points into the buffer of name, so both are members and outlive this call. name
        // must not be changed while the table is in use.
        args[0] = &name[0];
        FillSystems(1, args);
        // With a freshly filled table the first run() reads the configuration and builds the
        // menus; later calls do the stepping.
        form.run();
        // A fatal assertion leaves Load() but not the test that called it, so after a failed load
        // the test body still goes on.
        ASSERT_NE(Systems[0].root, nullptr);
        if (!runOn) {
            // As the OPC client or a remote display's link leaves it.
            Systems[0].root->RunOn = 0;
            // Clearing RunOn has no effect on menus already built. They are rebuilt here, and the
            // window then has no run menu.
            form.emitInitMenu();
        }
    }
    // N grows by one with each pass of the system. Tests compare two results of this function, so
    // the added 1 cancels out; without a system it gives 0.
    int Passes() const { return Systems[0].root ? Systems[0].root->N + 1 : 0; }
    static QStringList Texts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Finds the first entry at the top level of the menu, not in its submenus. The text must match
    // exactly, because callers use the result at once and it is null when nothing matches.
    static QAction* Item(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    ScratchDir dir;
    std::string name;
    char* args[1];
};

} // namespace

TEST_F(MainWindow, IsShownAfterTheFirstLoadWithItsMenusInOrder)
{
    TestForm form;
    form.startRunTimer();
    EXPECT_FALSE(form.isVisible());
    // The stack, in the central scroll area.
    auto* scroll = qobject_cast<QScrollArea*>(form.centralWidget());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->widget(), static_cast<QWidget*>(form.centralStack()));
    EXPECT_EQ(form.groupToolBarObject()->objectName(), QStringLiteral("Group operations"));
    Load(form, "Text1= Crude_unit_1\n");
    EXPECT_TRUE(form.isVisible());
    // Maximised; where nothing maximises it, most of the screen all the
    // same (the size it has when not maximised), not its layout's least.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const FormKit::WindowDecoration frame = FormKit::windowDecoration(&form);
    // The expected size is the screen area less the window frame: a border on both sides, the
    // title bar above and a border below. With an area of 1920 x 1040, a border of 4 and a title
    // bar of 24 that is 1912 x 1012.
    EXPECT_EQ(form.normalGeometry().size(),
              QSize(area.width() - 2 * frame.border, area.height() - frame.titleHeight - frame.border));
    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Run", "&System", "&DisplayGroup", "&Logon", "&Tools", "&Help"}));
    EXPECT_EQ(Texts(form.fileMenuObject()), (QStringList{"Save", "HtmlDoc", "-", "Exit"}));
    EXPECT_EQ(Texts(form.helpMenuObject()), (QStringList{"About", "Font"}));
    ASSERT_NE(form.titleLabelObject(), nullptr);
    EXPECT_EQ(form.titleLabelObject()->text(), QStringLiteral("Crude_unit_1  "));
    // 75 is QFont::Bold on Qt's weight scale of 0 to 99.
    EXPECT_EQ(form.titleLabelObject()->font().weight(), 75);

    // A local system under "RunOn=" starts idle and then runs as fast as
    // the event loop allows.
    EXPECT_EQ(form.pendingStepCount(), 0);
    EXPECT_EQ(form.runTimerInterval(), 0);
    EXPECT_EQ(form.runTimerObject()->interval(), 0);
    EXPECT_EQ(QApplication::font().pointSize(), 10) << "no FontSize=";

    // A second load replaces menus, entries and groups; the title label
    // is kept and takes the new text.
    QLabel* label = form.titleLabelObject();
    form.emitInitMenu();
    // Still seven entries: if the rebuild did not take the old menus out first, the bar would hold
    // fourteen.
    EXPECT_EQ(form.menuBar()->actions().size(), 7);
    EXPECT_EQ(form.titleLabelObject(), label);
}

TEST_F(MainWindow, TheRunMenuSetsThePendingStepsAndACountedRunIdlesAfterItsPasses)
{
    TestForm form;
    Load(form, "EventOn= ON\nChngLogOn= ON\n");
    QMenu* run = form.runMenuObject();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(Texts(run), (QStringList{"Stop", "Single step", "10 steps", "100 steps", "1000 steps", "n steps...",
                                       "Run", "Step interval", "Events"}));
    // Each item sets the count outright and adds nothing to what was pending. "Stop" stands last
    // so that the counted run below starts from zero.
    const struct {
        const char* item;
        int pending;
    } sets[] = {{"Single step", 1}, {"10 steps", 10}, {"100 steps", 100}, {"1000 steps", 1000},
                {"Run", INT_MAX},    {"Stop", 0}};
    for (const auto& s : sets) {
        Item(run, QString::fromLatin1(s.item))->trigger();
        EXPECT_EQ(form.pendingStepCount(), s.pending) << s.item;
    }

    const int before = Passes();
    Item(run, QStringLiteral("10 steps"))->trigger();
    // Two calls more than the ten steps asked for: with the count at zero, run() must neither make
    // another pass nor count below zero.
    for (int i = 0; i < 12; ++i)
        form.run();
    EXPECT_EQ(Passes() - before, 10);
    EXPECT_EQ(form.pendingStepCount(), 0);

    Item(run, QStringLiteral("Run"))->trigger();
    form.run();
    // "Run" is a counted run as well, with the largest int as its count: one pass takes 2147483647
    // down to 2147483646.
    EXPECT_EQ(form.pendingStepCount(), INT_MAX - 1);
    Item(run, QStringLiteral("Stop"))->trigger();
    const int stopped = Passes();
    form.run();
    EXPECT_EQ(Passes(), stopped);

    // "Events" > "Active" follows and sets "EventOn=".
    QAction* events = run->findChild<QAction*>(QStringLiteral("eventaction"));
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->toolTip(), QStringLiteral("Simulate with events from config file"));
    EXPECT_TRUE(events->isChecked());
    // The item is checked after loading "EventOn= ON", so the first trigger unchecks it and the
    // second checks it again. The two commands therefore reach the log as OFF, then ON.
    events->trigger();
    EXPECT_EQ(Systems[0].root->EventOn, 0);
    EXPECT_EQ(form.pendingStepCount(), 0) << "the toggle is no run command";
    events->trigger();
    EXPECT_EQ(Systems[0].root->EventOn, 1);
    // Both through the member update: in the change log.
    const std::string changes = ReadTextFile(dir.Path("plant.chg"));
    const size_t off = changes.find("Cmd= \".EventOn= OFF\"");
    EXPECT_NE(off, std::string::npos) << changes;
    // The search starts where OFF was found, so it proves the order of the two entries and not
    // merely that both are there.
    EXPECT_NE(changes.find("Cmd= \".EventOn= ON\"", off), std::string::npos) << changes;
}

TEST_F(MainWindow, TheInputItemsAskAndCancelChangesNothing)
{
    TestForm form;
    form.startRunTimer();
    Load(form, "", false);
    // 100 ms differs from the 0 a load gives a local system, so an interval reset by the rebuild
    // would be noticed.
    form.setRunInterval(100);
    form.emitInitMenu(); // no run menu: the interval is kept
    EXPECT_EQ(form.runMenuObject(), nullptr);
    // A system without the run menu gets -1 here, which is distinct from 0, the idle count of a
    // local system.
    EXPECT_EQ(form.pendingStepCount(), -1);
    EXPECT_EQ(form.runTimerInterval(), 100);

    form.answer = 10000;
    // Command 1001 asks for a number of steps. 10000 is the top of the range and is taken as it
    // is; 0, the bottom, is an answer like the others and stops the run.
    form.slotRunCommand(1001);
    EXPECT_EQ(form.pendingStepCount(), 10000);
    form.answer = 0;
    form.slotRunCommand(1001);
    EXPECT_EQ(form.pendingStepCount(), 0);
    form.answer = -1;
    // A count that no other step here sets, so a cancelled question that wrote 0 or the old answer
    // would show.
    form.setPendingSteps(7);
    form.slotRunCommand(1001);
    EXPECT_EQ(form.pendingStepCount(), 7);

    // Command 42 asks for the step interval. The answer is still -1 from above.
    form.slotRunCommand(42); // cancelled
    EXPECT_EQ(form.runTimerInterval(), 100);
    form.answer = 5;
    form.slotRunCommand(42);
    // The answer is in seconds and the timer runs in milliseconds, so 5 becomes 5000. The timer
    // itself must take the new value along with the stored one.
    EXPECT_EQ(form.runTimerInterval(), 5000);
    EXPECT_EQ(form.runTimerObject()->interval(), 5000);
    form.slotRunCommand(42);
    form.answer = 0;
    form.slotRunCommand(42);
    EXPECT_EQ(form.runTimerInterval(), 0);
    // The third field is the start value of each question. For steps it is 100, whatever is
    // pending. For the interval it is the present one in whole seconds: 100 ms shows as 0 in the
    // first two questions, 5000 ms as 5 in the last two.
    EXPECT_EQ(form.asked, (QStringList{"Step n|Enter steps to run:|100|0..10000/10",
                                       "Step n|Enter steps to run:|100|0..10000/10",
                                       "Step n|Enter steps to run:|100|0..10000/10",
                                       "Step interval|Time between steps (sec):|0|0..60/1",
                                       "Step interval|Time between steps (sec):|0|0..60/1",
                                       "Step interval|Time between steps (sec):|5|0..60/1",
                                       "Step interval|Time between steps (sec):|5|0..60/1"}));
}

TEST_F(MainWindow, RunControlAndTheFileMenuAreGatedByTheUserLevel)
{
    TestForm form;
    Load(form, "");
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Root) << "no passwords";
    form.setUserLevel(KorvanGui::User);
    // Comparing isEnabled() with "is this Stop" checks both directions in one go: Stop must be
    // enabled for the lowest level tried here, and everything else in the menu must not be.
    for (QAction* a : form.runMenuObject()->actions())
        EXPECT_EQ(a->isEnabled(), a->text() == QStringLiteral("Stop")) << a->text().toStdString();
    EXPECT_FALSE(Item(form.fileMenuObject(), QStringLiteral("Save"))->isEnabled());
    EXPECT_FALSE(Item(form.fileMenuObject(), QStringLiteral("HtmlDoc"))->isEnabled());
    EXPECT_TRUE(Item(form.fileMenuObject(), QStringLiteral("Exit"))->isEnabled());
    form.setUserLevel(KorvanGui::Operator);
    for (QAction* a : form.runMenuObject()->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(Item(form.fileMenuObject(), QStringLiteral("Save"))->isEnabled());
}

TEST_F(MainWindow, StartsWithTheConfiguredGroupAndReportsHistoryLengths)
{
    // Groups are counted from 1, so 2 shows the group with menu id 102. A negative number shows
    // the first group, while 0 and a number beyond the three groups show none.
    const struct {
        int initial;
        int shown; // menu id, -1 none
    } cases[] = {{-3, 101}, {2, 102}, {0, -1}, {9, -1}};
    for (const auto& c : cases) {
        TestForm form;
        form.groupHist = {200, 800, -1};
        Load(form, "InitialGroup= " + std::to_string(c.initial) + "\nNsecs= 2.9\n");
        EXPECT_EQ(form.currentGroupId(), c.shown) << c.initial;
        EXPECT_EQ(form.activated.size(), c.shown < 0 ? 0u : 1u) << c.initial;
        // The step length is cut to whole seconds, not rounded: 2.9 gives 2, and 0.5 further down
        // gives 0.
        EXPECT_EQ(form.stepSeconds(), 2);
        // Clears the table for the next round. The form still exists at this point and is
        // destroyed only after its systems, the reverse of the order at the end of a test.
        TearDown();
    }
    TestForm form;
    form.groupHist = {200, 800, -1};
    Load(form, "InitialGroup= 1\nNsecs= 0.5\n");
    Systems[0].root->Nhist = 500;
    EXPECT_EQ(form.stepSeconds(), 0);
    // The plot takes the history length of the group, limited by the Nhist of 500 set above: 200
    // stays 200, 800 is cut to 500, and -1 stands for the full 500.
    const int hist[] = {200, 500, 500};
    for (int i = 0; i < 3; ++i) {
        form.slotDisplayGroupActivated(101 + i);
        EXPECT_EQ(form.plotHistLength(), hist[i]) << i;
    }
    form.setHistSize(300);
    EXPECT_EQ(form.plotHistLength(), 300);
}

TEST_F(MainWindow, SaveWritesTheStateEndingWithTheDisplayGroups)
{
    TestForm form;
    form.groupHist = {0, 0, 0};
    Load(form, "");
    // The answer to the exit question is no, and the save must go through all the same.
    form.answerYes = false;
    Item(form.fileMenuObject(), QStringLiteral("Save"))->trigger();
    const std::string cfg = ReadTextFile(dir.Path("plant_s.cfg"));
    ASSERT_FALSE(ReadTextFile(dir.Path("plant_s.dta")).empty());
    const size_t first = cfg.find("DisplayGroup:  Overview");
    ASSERT_NE(first, std::string::npos) << cfg;
    const size_t second = cfg.find("DisplayGroup:  Column", first);
    ASSERT_NE(second, std::string::npos) << cfg;
    // Section headers are written as a name, a colon and two blanks. The search skips the 15
    // characters of the second header, so a hit would mean that another section follows the
    // groups.
    EXPECT_EQ(cfg.find(":  ", second + std::strlen("DisplayGroup:  ")), std::string::npos)
        << "the groups end the file (the group without a layout is left out)\n"
        << cfg;
    EXPECT_NE(cfg.find("GroupNo=  1", first), std::string::npos);
    EXPECT_NE(cfg.find("GroupNo=  2", second), std::string::npos) << "numbered in order of the saved groups";
    // The group whose writeConfig() gave nullptr takes no place in the list and uses up no number,
    // which is why "Column", third in the window, is saved as number 2.
    EXPECT_EQ(Systems[0].root->DisplayGroups().size(), 2u);
}

TEST_F(MainWindow, ARemoteDisplayAsksItsMasterToSaveAndStepsContinuously)
{
    TestForm form;
    form.startRunTimer();
    Load(form, "");
    RecordingLink link;
    // The link lives on the stack of this test; the fixture's TearDown() takes the pointer out
    // before the system is deleted. The rebuild in the next line is what makes the window notice
    // the link.
    Systems[0].root->remoteLink = &link;
    form.emitInitMenu();
    EXPECT_EQ(form.runMenuObject(), nullptr);
    EXPECT_EQ(form.pendingStepCount(), -1);
    ASSERT_NE(form.localFileMenuObject(), nullptr);
    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        bar << a->text();
    // Two file menus: "&file" is the display's own, and "&File", which holds just "Save", acts on
    // the master.
    EXPECT_EQ(bar, (QStringList{"&file", "&File", "&System", "&DisplayGroup", "&Logon", "&Tools", "&Help"}));
    EXPECT_EQ(Texts(form.fileMenuObject()), QStringList{"Save"});
    form.setUserLevel(KorvanGui::Operator);
    // Saving on the master needs a higher level than saving locally: an operator may use the local
    // "Save", but here the whole menu stays disabled until the level is Manager.
    EXPECT_FALSE(form.fileMenuObject()->menuAction()->isEnabled());
    form.setUserLevel(KorvanGui::Manager);
    EXPECT_TRUE(form.fileMenuObject()->menuAction()->isEnabled());
    form.fileMenuObject()->actions().front()->trigger();
    ASSERT_EQ(link.sent.size(), 1u);
    // The command goes out with its terminating zero, which is counted in the length. The zero is
    // appended as a character because a string literal would end at it.
    EXPECT_EQ(link.sent[0], std::string("CMND: 1") + '\0');
}

TEST_F(MainWindow, ClosingAsksFirstAndExitDoesNot)
{
    TestForm form;
    Load(form, "");
    QCloseEvent no;
    QApplication::sendEvent(&form, &no);
    // The event is refused in both cases. After a no, nothing else happens; after a yes, the exit
    // goes through endProcess(), which TestForm merely records.
    EXPECT_FALSE(no.isAccepted());
    EXPECT_EQ(form.questions, 1);
    EXPECT_TRUE(form.exitCodes.empty());
    form.answerYes = true;
    QCloseEvent yes;
    QApplication::sendEvent(&form, &yes);
    EXPECT_FALSE(yes.isAccepted()) << "the process ends through slotExit";
    EXPECT_EQ(form.exitCodes, std::vector<int>{0});
    Item(form.fileMenuObject(), QStringLiteral("Exit"))->trigger();
    // Still two questions: the menu item went straight to the exit without asking, and added a
    // second exit code.
    EXPECT_EQ(form.questions, 2);
    EXPECT_EQ(form.exitCodes, (std::vector<int>{0, 0}));
}

TEST(LinkState, EachStatusShowsItsTextColoursAndTime)
{
    // A time of 0 means that the status bar keeps the message until something replaces it, as the
    // states that need attention do. An invalid colour stands for the normal look of the palette.
    const struct {
        int status;
        const char* text;
        int msecs;
        QColor background;
    } looks[] = {
        {0, "Finished loading data", 5000, QColor()},
        {1, "CONNECTING - LOADING DATA", 0, Qt::blue},
        {2, "CONNECTION BROKEN, CHECK KORVAN MASTER", 0, Qt::red},
        {3, "Refreshing display, loading history", 3000, Qt::blue},
        {4, "RUI IS VIEW ONLY - Master rejects request from RUI", 5000, QColor()},
        {5, "MISSING UPDATES, CHECK KORVAN MASTER", 0, Qt::red},
        {6, "Updates restored, ok!", 5000, QColor()},
    };
    QDateTime clock = QDateTime::currentDateTime().addSecs(60);
    MainForm form;
    // The form takes the time from this function, so the test can move it instead of waiting. The
    // clock is captured by reference, which makes later assignments visible, and it is declared
    // before the form so that it outlives it.
    form.setClock([&] { return clock; });
    const QColor plain = QApplication::palette().color(QPalette::Active, QPalette::Window);
    for (const auto& l : looks) {
        const MainForm::StatusLook look = MainForm::statusLook(l.status);
        EXPECT_EQ(look.text, QString::fromLatin1(l.text));
        EXPECT_EQ(look.msecs, l.msecs) << l.status;
        EXPECT_EQ(look.background, l.background) << l.status;
        form.setConnectStatus(l.status);
        EXPECT_EQ(form.connectStatusValue(), l.status);
        EXPECT_EQ(form.statusBar()->currentMessage(), QString::fromLatin1(l.text)) << l.status;
        const QPalette p = form.statusBar()->palette();
        // Both colour groups are checked because Qt paints with the inactive one while another
        // window has the focus, and the warning must be seen then too.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            EXPECT_EQ(p.color(g, QPalette::Window), l.background.isValid() ? l.background : plain) << l.status;
            EXPECT_EQ(p.color(g, QPalette::WindowText), l.background.isValid() ? QColor(Qt::white)
                                                                                : QApplication::palette().color(
                                                                                      QPalette::Active,
                                                                                      QPalette::WindowText));
        }
        EXPECT_EQ(form.isLinkIdle(), l.status == 0);
    }

    // History messages 10 s apart: the first rebuilds the group and says
    // so, the second only colours the status bar.
    QSignalSpy rebuilds(&form, &MainForm::activateGroup);
    form.statusBar()->clearMessage();
    // 20 s after the history message in the loop the next one counts as a first message again and
    // rebuilds. The one that follows after another 10 s does not.
    clock = clock.addSecs(20);
    form.setConnectStatus(3);
    clock = clock.addSecs(10);
    form.statusBar()->clearMessage();
    form.setConnectStatus(3);
    EXPECT_EQ(rebuilds.count(), 1);
    EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(form.statusBar()->palette().color(QPalette::Active, QPalette::Window), QColor(Qt::blue));
}

TEST_F(MainWindow, TheWatchdogReportsMissingUpdatesAndTheirReturn)
{
    // A step below one second is watched as a one-second step.
    const struct {
        const char* nsecs;
        int interval;
        int limit; // seconds without data that are still no alarm
    } cases[] = {{"10", 50000, 50}, {"0.5", 5000, 5}};
    for (const auto& c : cases) {
        QDateTime clock = QDateTime::currentDateTime();
        TestForm form;
        form.setClock([&] { return clock; });
        Load(form, std::string("Nsecs= ") + c.nsecs + "\n", false);
        // Marks the data as fresh at the clock's present time. Status Loaded then creates the
        // watchdog and starts it.
        form.setLastUpdate();
        form.setConnectStatus(ConnectStatus::Loaded);
        QTimer* watchdog = form.watchdogTimerObject();
        ASSERT_NE(watchdog, nullptr);
        EXPECT_EQ(watchdog->interval(), c.interval);
        EXPECT_TRUE(watchdog->isActive());

        // Exactly at the limit there is no alarm yet; one second more, below, raises it. The slot
        // is called directly, so the timer need not fire.
        clock = clock.addSecs(c.limit);
        form.slotWatchdog();
        EXPECT_EQ(form.connectStatusValue(), ConnectStatus::Loaded) << c.nsecs;
        // Minimised before the alarm, so that finding the window maximised afterwards shows that
        // the alarm brought it up.
        form.showMinimized();
        clock = clock.addSecs(1);
        form.slotWatchdog();
        EXPECT_EQ(form.connectStatusValue(), ConnectStatus::MissingUpdates) << c.nsecs;
        EXPECT_TRUE(form.windowState() & Qt::WindowMaximized) << "brought up";
        form.slotWatchdog();
        EXPECT_EQ(form.connectStatusValue(), ConnectStatus::MissingUpdates) << "again while the data stay away";
        form.setLastUpdate();
        // Data stamped just now end the alarm at the next check. The check after that finds
        // nothing more to report and leaves the status as it is.
        form.slotWatchdog();
        EXPECT_EQ(form.connectStatusValue(), ConnectStatus::UpdatesRestored);
        EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("Updates restored, ok!"));
        form.slotWatchdog();
        EXPECT_EQ(form.connectStatusValue(), ConnectStatus::UpdatesRestored) << "once";

        form.setConnectStatus(ConnectStatus::Loaded); // after a reconnection
        // Status Loaded arrives again after each reconnection and must not leave a second timer
        // running beside the first.
        EXPECT_EQ(form.findChildren<QTimer*>(QStringLiteral("watchdog")).size(), 1);
        TearDown();
    }

    // A system under "RunOn=" (a master) is never watched.
    TestForm form;
    Load(form, "");
    form.setConnectStatus(ConnectStatus::Loaded);
    EXPECT_EQ(form.watchdogTimerObject(), nullptr);
}

// ---------------------------------------------------------------------------
// Help

namespace {

// Made to tempt a loose match. Just the first entry belongs to "plant" and must go, together with
// its section. "plant2" starts with the same name, and "Forms" holds a section whose file is
// plant.html and whose title contains the name; both must stay.
const char* const Profile = "<!DOCTYPE DCF>\n"
                            "<assistantconfig version=\"3.2.0\">\n"
                            "<profile>\n"
                            " <property name=\"name\">plant handbook</property>\n"
                            "</profile>\n"
                            "<DCF ref=\"old/plant.html\" icon=\"korvanlogo.png\" imagedir=\"./\" title=\"plant\">\n"
                            "<section ref=\"old/a.html\" title=\"a\"/>\n"
                            "</DCF>\n"
                            "<DCF ref=\"x/plant2.html\" icon=\"korvanlogo.png\" imagedir=\"./\" title=\"plant2\">\n"
                            "</DCF>\n"
                            "<DCF ref=\"x/forms.html\" title=\"Forms\">\n"
                            "<section ref=\"x/plant.html\" title=\"Forms of plant\"/>\n"
                            "</DCF>\n"
                            "</assistantconfig>\n";

} // namespace

TEST(HelpProfile, KeepsOneEntryForTheSystemAtTheEndAndTheBackupBeside)
{
    ScratchDir dir;
    const QString doc = QString::fromStdString(dir.Path("doc"));
    QDir().mkpath(doc);
    WriteTextFile(dir.Path("doc/kordoc.adp"), Profile);
    QString error;
    ASSERT_TRUE(HelpProfile::registerSystem(doc, QStringLiteral("plant"), QStringLiteral("/cfg/adoc/"), &error))
        << error.toStdString();
    EXPECT_EQ(ReadTextFile(dir.Path("doc/kordoc_bkup.adp")), Profile);
    // The new profile is written under this name first and must not be left behind once it has
    // taken the place of the old one.
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral("/kordoc.adpnew")));
    // The old entry is gone and the new one stands last, just before the closing tag. Its ref is
    // the path, the system name and ".html" put together. The other entries keep their text and
    // their order.
    const std::string expected =
        "<!DOCTYPE DCF>\n"
        "<assistantconfig version=\"3.2.0\">\n"
        "<profile>\n"
        " <property name=\"name\">plant handbook</property>\n"
        "</profile>\n"
        "<DCF ref=\"x/plant2.html\" icon=\"korvanlogo.png\" imagedir=\"./\" title=\"plant2\">\n"
        "</DCF>\n"
        "<DCF ref=\"x/forms.html\" title=\"Forms\">\n"
        "<section ref=\"x/plant.html\" title=\"Forms of plant\"/>\n"
        "</DCF>\n"
        "<DCF ref=\"/cfg/adoc/plant.html\" icon=\"korvanlogo.png\" imagedir=\"./\" title=\"plant\">\n"
        "</DCF>\n"
        "\n"
        "</assistantconfig>\n";
    EXPECT_EQ(ReadTextFile(dir.Path("doc/kordoc.adp")), expected);
    // Again: still one entry, and the backup is the previous profile.
    ASSERT_TRUE(HelpProfile::registerSystem(doc, QStringLiteral("plant"), QStringLiteral("/cfg/adoc/"), &error));
    // Equality with the first result also shows that the blank line before the closing tag does
    // not pile up from one registration to the next.
    EXPECT_EQ(ReadTextFile(dir.Path("doc/kordoc.adp")), expected);
    EXPECT_EQ(ReadTextFile(dir.Path("doc/kordoc_bkup.adp")), expected);

    // A name that is markup is written escaped, and found again.
    ASSERT_TRUE(HelpProfile::registerSystem(doc, QStringLiteral("a\"<b>&c"), QStringLiteral("/p/"), &error));
    // The second call has to recognise the entry although the file holds the name in its escaped
    // form; comparing the raw name with the text would add a second entry.
    ASSERT_TRUE(HelpProfile::registerSystem(doc, QStringLiteral("a\"<b>&c"), QStringLiteral("/p/"), &error));
    const std::string text = ReadTextFile(dir.Path("doc/kordoc.adp"));
    EXPECT_NE(text.find("ref=\"/p/a&quot;&lt;b&gt;&amp;c.html\" icon=\"korvanlogo.png\" imagedir=\"./\" "
                        "title=\"a&quot;&lt;b&gt;&amp;c\">\n</DCF>\n\n</assistantconfig>\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("a\"<b>"), std::string::npos);
    // First and last occurrence are the same place, so there is one entry. The check above has
    // already shown that there is one at all.
    EXPECT_EQ(text.find("title=\"a&quot;"), text.rfind("title=\"a&quot;")) << "one entry";
}

TEST(HelpProfile, LeavesTheProfileAsItWasWhenItCannotBeRewritten)
{
    ScratchDir dir;
    const QString doc = QString::fromStdString(dir.Path("doc"));
    QDir().mkpath(doc);
    QString error;
    EXPECT_FALSE(HelpProfile::registerSystem(doc, QStringLiteral("plant"), QStringLiteral("/p/"), &error));
    EXPECT_NE(error.indexOf(QStringLiteral("cannot read")), -1);

    // Neither the entry nor the document is closed, so there is no place to cut or to insert. The
    // call must fail before it writes anything: no new file and no backup may appear.
    const std::string open = "<assistantconfig>\n<DCF title=\"plant\">\n";
    WriteTextFile(dir.Path("doc/kordoc.adp"), open);
    EXPECT_FALSE(HelpProfile::registerSystem(doc, QStringLiteral("plant"), QStringLiteral("/p/"), &error));
    EXPECT_EQ(ReadTextFile(dir.Path("doc/kordoc.adp")), open) << "no end: nothing changed";
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral("/kordoc.adpnew")));
    EXPECT_FALSE(QFile::exists(doc + QStringLiteral("/kordoc_bkup.adp")));
}

TEST_F(MainWindow, FindsTheViewerAndTheProfileUpwardOrLogsWhatIsMissing)
{
    const QString top = QString::fromStdString(dir.Path("inst"));
    // The search starts two levels below "inst". The viewer will lie in a bin directory at the top
    // level and the profile in a doc directory one level up from the start, so both have to be
    // looked for on the way.
    const QString start = top + QStringLiteral("/lib/korvan");
    QDir().mkpath(start);
    TestForm form;
    // Reads the log anew at each call, since each start below may add to it.
    const auto log = [&] { return dir.LogText(); };
    form.startAssistant(start);
    EXPECT_EQ(form.helpClient(), nullptr);
    // The search goes up to the top: a viewer in /bin counts, too.
    if (HelpClient::viewerIn(QStringLiteral("/bin")).isEmpty()) {
        EXPECT_NE(log().find("Online documentation assistant (assistant.exe) not in path\n"), std::string::npos)
            << log();
    }

    QDir().mkpath(top + QStringLiteral("/bin"));
    // An empty file is enough here, as the search goes by the name. The viewer is now found and
    // the profile becomes the next thing missing.
    WriteTextFile((top + QStringLiteral("/bin/assistant")).toStdString(), "");
    form.startAssistant(start);
    EXPECT_EQ(form.helpClient(), nullptr);
    EXPECT_NE(log().find("Online documentation (kordoc.adp) not in path\n"), std::string::npos) << log();

    QDir().mkpath(top + QStringLiteral("/lib/doc"));
    WriteTextFile((top + QStringLiteral("/lib/doc/kordoc.adp")).toStdString(), Profile);
    form.startAssistant(start);
    ASSERT_NE(form.helpClient(), nullptr);
    EXPECT_EQ(form.helpClient()->viewerDirectory(), top + QStringLiteral("/bin"));
    EXPECT_EQ(form.docDirectory(), top + QStringLiteral("/lib/doc"));
    EXPECT_EQ(form.helpClient()->viewerArguments(),
              (QStringList{"-profile", top + QStringLiteral("/lib/doc/kordoc.adp")}));
    ASSERT_NE(form.whatsThisHandler(), nullptr);
    QSignalSpy pages(form.whatsThisHandler(), &MyWhatsThis::linkClicked);
    // An empty link is accepted without asking for a page; the count below shows that no signal
    // went out for it. A real link returns false and is sent on with the documentation directory
    // in front and its anchor kept.
    EXPECT_TRUE(form.whatsThisHandler()->clicked(QString()));
    EXPECT_FALSE(form.whatsThisHandler()->clicked(QStringLiteral("mvr.html#limits")));
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages[0][0].toString(), top + QStringLiteral("/lib/doc/mvr.html#limits"));

    // "HtmlDoc" writes the pages beside the configuration and registers
    // them in the profile.
    Load(form, "");
    Item(form.fileMenuObject(), QStringLiteral("HtmlDoc"))->trigger();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir.Path("adoc/plant.html"))));
    const std::string profile = ReadTextFile((top + QStringLiteral("/lib/doc/kordoc.adp")).toStdString());
    EXPECT_NE(profile.find("<DCF ref=\"" + dir.Path("adoc/plant.html") + "\""), std::string::npos) << profile;
    EXPECT_TRUE(QFile::exists(top + QStringLiteral("/lib/doc/kordoc_bkup.adp")));
}

TEST(HelpClient, StartsTheViewerWithItsProfileAndThePage)
{
    ScratchDir dir;
    const QString bin = QString::fromStdString(dir.Path("bin"));
    QDir().mkpath(bin);
    const std::string out = dir.Path("args.txt");
    // A script in place of the viewer writes down the arguments it was started with and ends. Each
    // one is closed by a bar, so the blank in "a b.html" cannot be taken for a boundary between
    // two arguments.
    WriteTextFile(dir.Path("bin/assistant.exe"), "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\n");
    // The script has to be executable to be started, and readable as well, because the shell reads
    // it.
    QFile::setPermissions(bin + QStringLiteral("/assistant.exe"), QFile::ReadOwner | QFile::ExeOwner);
    HelpClient client(bin);
    EXPECT_EQ(HelpClient::viewerIn(bin), bin + QStringLiteral("/assistant.exe"));
    client.setArguments({QStringLiteral("-profile"), QStringLiteral("/d/kordoc.adp")});
    QSignalSpy errors(&client, &HelpClient::error);
    client.showPage(QStringLiteral("/d/a b.html"));
    // Waits for the script to end, at most about two seconds (200 times 10 ms). qWait() keeps the
    // event loop going, which the client needs to learn that the process has finished.
    for (int i = 0; i < 200 && client.isOpen(); ++i)
        QTest::qWait(10);
    // The fixed arguments come first and the page last, unsplit.
    EXPECT_EQ(ReadTextFile(out), "-profile|/d/kordoc.adp|/d/a b.html|");
    EXPECT_EQ(errors.count(), 0);
    client.closeAssistant();

    // No viewer in this directory: showPage() must report that by one error signal.
    HelpClient none(QString::fromStdString(dir.Path("nothing")));
    QSignalSpy missing(&none, &HelpClient::error);
    none.showPage(QStringLiteral("x.html"));
    EXPECT_EQ(missing.count(), 1);
}

TEST(WhatsThis, ShiftF1ShowsOnlyExistingTextsAndOtherKeysAreSwallowed)
{
    MainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QCursor::setPos(form.mapToGlobal(form.rect().center()));
    auto visibleWhatsThis = [] {
        // The text window is found by class name because the class is internal to Qt and has no
        // public header.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("QWhatsThat"))
                return true;
        return false;
    };
    // Qt sends ShortcutOverride ahead of the key press, and the filter acts on it. True means that
    // the event is swallowed, which holds for plain F1 as well; the font change below passes
    // through.
    QKeyEvent shiftF1(QEvent::ShortcutOverride, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_TRUE(form.eventFilter(&form, &shiftF1));
    EXPECT_FALSE(visibleWhatsThis()) << "no text under the cursor";
    QKeyEvent f1(QEvent::ShortcutOverride, Qt::Key_F1, Qt::NoModifier);
    EXPECT_TRUE(form.eventFilter(&form, &f1));
    QEvent other(QEvent::FontChange);
    EXPECT_FALSE(form.eventFilter(&form, &other));
}

TEST(WhatsThis, TheButtonsModeLetsTimersRunAndEndsAtAKey)
{
    MainForm form;
    auto* button = form.groupToolBarObject()->findChild<MyWhatsThisButton*>(QStringLiteral("my own button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("What's this?"));
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    // Called directly in place of a mouse click; this is what enters the mode.
    button->mouseReleased();
    EXPECT_TRUE(button->isInMode());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);
    QTimer timer;
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    // A timer of 0 ms is due at once, so normally one round is enough. The limit of 100 rounds
    // keeps the test from hanging if the mode swallows timer events.
    for (int i = 0; i < 100 && ticks == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(ticks, 0) << "timer events pass the mode";
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_TRUE(button->eventFilter(&form, &key));
    EXPECT_FALSE(button->isInMode());
    EXPECT_FALSE(button->isChecked());
    // The override cursor belongs to the whole application, so a leftover one would also reach the
    // tests that follow.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindow, FontChangeOnlyAtRoot)
{
    TestForm form;
    Load(form, "");
    form.setUserLevel(KorvanGui::Manager);
    // Removes what the load may have left in the status bar, so that a message seen afterwards
    // could come from the font change alone.
    form.statusBar()->clearMessage();
    form.slotFontChange();
    EXPECT_TRUE(form.statusBar()->currentMessage().isEmpty());
}

TEST(GuiColours, StripToUnderscoreAndTheFiveColours)
{
    const struct {
        const char* in;
        // Everything up to and including the first underscore is dropped: "a_b_c" gives "b_c" and
        // "end_" gives an empty text. Without an underscore the text stays whole.
        const char* out;
    } cases[] = {{"plain", "plain"}, {"_lead", "lead"}, {"end_", ""}, {"a_b_c", "b_c"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(stripToUnderscore(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(guiGreen, QColor(0, 185, 0));
    EXPECT_EQ(guiYellow, QColor(255, 220, 0));
    EXPECT_EQ(guiGreen2, QColor(0, 185, 0));
    EXPECT_EQ(guiOrange, QColor(255, 170, 0));
    EXPECT_EQ(guiLightGrey, QColor(240, 240, 240));
}

TEST_F(MainWindow, EveryTextShowsWhole)
{
    TestForm form;
    Load(form, "Text1= Crude_unit_1\n");
    // The load leaves the window maximised. It has to be back in its normal state before the size
    // set next can take effect.
    form.showNormal();
    form.resize(800, 400);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
    for (QMenu* menu : {form.fileMenuObject(), form.runMenuObject(), form.helpMenuObject()}) {
        // Opened so that the menu has its real size when its texts are measured. popup() returns
        // at once, unlike exec(), which would wait for a choice.
        menu->popup(QPoint(0, 0));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(menu), QStringList()) << menu->title().toStdString();
        menu->hide();
    }
}

// The pictures of the window with its tool bar (mainform.png) and with the
// "&Run" menu open (mainform-run.png).
TEST_F(MainWindow, RendersTheRunMenu)
{
    TestForm form;
    form.setWindowTitle(QStringLiteral("QT Korvan"));
    Load(form, "Text1= Crude_unit_1\nEventOn= ON\n");
    form.setUserLevel(KorvanGui::Operator);
    form.showNormal();
    form.resize(640, 360);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.statusBar()->showMessage(QStringLiteral("Finished loading data"));
    ASSERT_TRUE(Pictures::save(form.grab(), QStringLiteral("mainform.png")));
    QMenu* run = form.runMenuObject();
    QAction* runAction = nullptr;
    // The menu bar knows the place of its entries by action, so the action that carries the run
    // menu is looked up first. The menu can then open right below its entry.
    for (QAction* a : form.menuBar()->actions())
        if (a->menu() == run)
            runAction = a;
    ASSERT_NE(runAction, nullptr);
    run->popup(form.menuBar()->mapToGlobal(form.menuBar()->actionGeometry(runAction).bottomLeft()));
    QCoreApplication::processEvents();
    // An open menu is a window of its own and is missing from a grab of the form, so it is painted
    // into the picture separately.
    QImage shot = form.grab().toImage();
    QPainter painter(&shot);
    // Both positions are taken on the screen, and their difference is the place within the form: a
    // menu at (140, 95) over a form at (100, 50) is painted at (40, 45).
    painter.drawPixmap(run->geometry().topLeft() - form.mapToGlobal(QPoint(0, 0)), run->grab());
    // The painter must let go of the image before it is saved.
    painter.end();
    ASSERT_TRUE(Pictures::save(shot, QStringLiteral("mainform-run.png")));
}

TEST_F(MainWindow, WithSeveralSystemsItShowsOneWholeAndTheSystemMenuChoosesAnother)
{
    // Each system has a title, a group and a message box of its own: the
    // window must never mix them, and each one's screens must be reachable.
    WriteTextFile(dir.Path("alpha.cfg"), "System: alpha\nChngLogOn= OFF\nText1= \"Alpha unit\"\nMsgBox: alphabox\n"
                                         "DisplayGroup: AlphaView\nMessageView: alphabox\nRow= 1\nCol= 1\n");
    WriteTextFile(dir.Path("beta.cfg"), "System: beta\nChngLogOn= OFF\nMsgBox: betabox\n"
                                        "DisplayGroup: BetaView\nMessageView: betabox\nRow= 1\nCol= 1\n");
    std::string names[2] = {dir.Path("alpha.cfg"), dir.Path("beta.cfg")};
    char* two[2] = {&names[0][0], &names[1][0]};
    FillSystems(2, two);
    MainForm form;
    form.setWindowTitle(QStringLiteral("QT Korvan"));
    form.startRunTimer();
    form.run(); // reads both
    ASSERT_NE(Systems[1].root, nullptr);

    // Compares everything that belongs to one system: the current pointers, the caption, the
    // title, the groups, the message boxes and the mark in the "&System" menu. A window without a
    // title label counts as one with an empty title.
    const auto shows = [&](Appl* sys, const char* caption, const char* title, const char* group,
                           const char* box) {
        EXPECT_EQ(form.system(), sys);
        EXPECT_EQ(CurSystem, sys) << "the operator's changes act on the system shown";
        EXPECT_EQ(form.windowTitle(), QString::fromLatin1(caption));
        EXPECT_EQ(form.titleLabelObject() ? form.titleLabelObject()->text() : QString(), QString::fromLatin1(title));
        QStringList groups;
        for (QAction* a : form.groupMenuObject()->actions())
            if (!a->menu() && !a->isSeparator())
                groups << a->text();
        EXPECT_EQ(groups, QStringList{QString::fromLatin1(group)});
        QStringList boxes;
        for (QAction* a : form.messagesMenuObject()->actions())
            boxes << a->text();
        EXPECT_EQ(boxes, QStringList{QString::fromLatin1(box)});
        QStringList choice;
        for (QAction* a : form.systemMenuObject()->actions())
            if (a->objectName() == QLatin1String("systemChoice"))
                choice << a->text() + (a->isChecked() ? QStringLiteral("*") : QString());
        EXPECT_EQ(choice, (QStringList{sys == Systems[0].root ? "alpha*" : "alpha",
                                       sys == Systems[1].root ? "beta*" : "beta"}));
    };
    {
        SCOPED_TRACE("after both loads: the first system");
        shows(Systems[0].root, "alpha - AlphaView", "Alpha unit  ", "AlphaView", "alphabox");
    }
    // For the run without end the command id is the step count itself.
    form.slotRunCommand(INT_MAX);
    QAction* beta = nullptr;
    for (QAction* a : form.systemMenuObject()->actions())
        if (a->text() == QLatin1String("beta"))
            beta = a;
    ASSERT_NE(beta, nullptr);
    beta->trigger();
    // The run timer is active with no delay, so a few passes may happen here. That is why the
    // count is compared with a margin of 10 below.
    QCoreApplication::processEvents();
    {
        SCOPED_TRACE("beta chosen: its own screens, no title of alpha's");
        shows(Systems[1].root, "beta - BetaView", "", "BetaView", "betabox");
    }
    EXPECT_GT(form.pendingStepCount(), INT_MAX - 10) << "showing another system leaves the run alone";
    // Counts on alpha, the system that is not shown, since the window must not stop stepping a
    // system because another one is on display.
    const int before = Systems[0].root->N;
    form.run();
    EXPECT_EQ(Systems[0].root->N, before + 1) << "every system steps";
    {
        SCOPED_TRACE("after a pass that stepped beta last");
        shows(Systems[1].root, "beta - BetaView", "", "BetaView", "betabox");
    }
    // The forms' dialogs hold the shown system's objects while the load
    // count stays: another system's configuration read anew leaves it, a
    // load of the shown one moves it.
    const int loads = form.loadGeneration();
    Appl* const current = CurSystem;
    // slotInitMenus() works on CurSystem, so setting it here plays the part of a load of that
    // system. Alpha comes first, while beta is still the one shown, and then beta itself, which
    // raises the count by exactly one.
    CurSystem = Systems[0].root;
    form.slotInitMenus();
    EXPECT_EQ(form.loadGeneration(), loads) << "alpha's load touches nothing beta's forms hold";
    CurSystem = Systems[1].root;
    form.slotInitMenus();
    EXPECT_EQ(form.loadGeneration(), loads + 1);
    CurSystem = current;
}
