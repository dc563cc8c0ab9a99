// A remote display in its window beside the example master, the master
// stepped as another program would (its own slot, no window of its own):
// the display takes the master's configuration while the master is
// stopped, then follows its run, and reloads whenever the configuration
// comes again (the master dropped it, the master started anew with another
// configuration). Each reload rebuilds the window's forms from the new
// objects; none of the old forms hears a signal after its objects went.
#include "windowfixture.h"

#include "appl.h"
#include "cvrplotform.h"
#include "globals.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "mastertcip.h"
#include "remotetcip.h"
#include "sampletvrpropertyform.h"
#include "systems.h"
#include "tvr.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <string>

namespace {

class DisplayReload : public LoadedWindow {
protected:
    void TearDown() override
    {
        StopMaster();
        LoadedWindow::TearDown();
    }

    // The master's engine call, with the master current and no window: it
    // is another program's.
    void MasterCall(int command)
    {
        MainFormHooks* const window = CurMainForm;
        Appl* const shown = CurSystem;
        SystemSlot* const slot = CurSlot;
        CurMainForm = nullptr;
        master.command = command;
        RunSystem(&master);
        CurMainForm = window;
        CurSystem = shown;
        CurSlot = slot;
    }
    // The example master on the port (0: the system's choice), its title
    // replaced, and its top composition's input range when one is given.
    void StartMaster(const std::string& title, const std::string& range = "MinInput= 90\nMaxInput= 100")
    {
        std::string text = ReadTextFile(TestDataPath("../../examples/column_master.cfg"));
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"MasterPort= 5150", "MasterPort= " + std::to_string(port)},
                                      {"Text1= \"Wood-Berry distillation column\"", "Text1= \"" + title + "\""},
                                      {"MinInput= 90\nMaxInput= 100", range}}) {
            ASSERT_NE(text.find(from), std::string::npos) << from;
            text.replace(text.find(from), from.size(), to);
        }
        WriteTextFile(dir.Path("master.cfg"), text);
        masterName = dir.Path("master.cfg");
        master.cnfgName = &masterName[0];
        MasterCall(CalcFlag::Init);
        ASSERT_NE(master.root, nullptr);
        MasterCall(CalcFlag::MessagePass); // the port opens
        auto* link = dynamic_cast<MasterTcip*>(master.root->masterLink);
        ASSERT_NE(link, nullptr);
        port = link->ListeningPort();
        ASSERT_GT(port, 0);
    }
    void StopMaster()
    {
        if (!master.root)
            return;
        MainFormHooks* const window = CurMainForm;
        CurMainForm = nullptr;
        CurSystem = master.root;
        delete master.root;
        master.root = nullptr;
        CurMainForm = window;
        CurSystem = Systems[0].root;
    }
    // One pass of both programs: the master's (a step when running, else
    // its connections only), then the display window's and its event loop.
    void Pass(MainForm& form, bool running)
    {
        MasterCall(running ? CalcFlag::Step : CalcFlag::MessagePass);
        form.run();
        QCoreApplication::processEvents();
    }
    // The example display in the window, on the master's port, until it
    // shows the master's configuration (its title).
    void StartDisplay(MainForm& form, const std::string& title)
    {
        form.startRunTimer();
        std::string display = ReadTextFile(TestDataPath("../../examples/display/column_display.cfg"));
        display.replace(display.find("MasterPort= 5150"), 16, "MasterPort= " + std::to_string(port));
        LoadFile(form, "display.cfg", display);
        for (int i = 0; i < 200 && !Loaded(form, title); ++i)
            Pass(form, false);
        ASSERT_TRUE(Loaded(form, title));
    }
    Appl* Display() const { return Systems[0].root; }
    // The display took the master's configuration (its title) and its
    // window shows the master's first group.
    bool Loaded(MainForm& form, const std::string& title) const
    {
        return Display() && Display()->FindXvr("TopComp") && Display()->GetText1() == title &&
               CvrPlots(form) > 0;
    }
    // The trend plots of Cvrs the window's group shows.
    static int CvrPlots(MainForm& form)
    {
        int n = 0;
        for (CvrPlotForm* plot : form.groupFrameObject()->findChildren<CvrPlotForm*>())
            n += plot->isVisibleTo(&form) ? 1 : 0;
        return n;
    }

    SystemSlot master{};
    std::string masterName;
    int port = 0;
};

} // namespace

TEST_F(DisplayReload, ADisplayIdleOnAStoppedMasterFollowsItsRunAndEveryReload)
{
    CopyExampleFiles(dir);
    StartMaster("first");
    MainForm form;
    // The master stopped: the display takes its configuration, history and
    // models, and shows the master's group.
    ASSERT_NO_FATAL_FAILURE(StartDisplay(form, "first"));
    const int plots = CvrPlots(form);

    // The master runs: the display follows step by step.
    for (int i = 0; i < 30; ++i)
        Pass(form, true);
    EXPECT_GE(Display()->N, master.root->N - 1);

    // The master drops the display: it connects again, reloads, rebuilds
    // its forms from the new objects and follows on.
    auto* link = dynamic_cast<MasterTcip*>(master.root->masterLink);
    ASSERT_NE(link, nullptr);
    for (node* c = link->First(); c; c = c->Next())
        if (auto* peer = dynamic_cast<TcipPeer*>(c))
            peer->Close();
    const int loads = form.loadGeneration();
    for (int i = 0; i < 200 && form.loadGeneration() == loads; ++i)
        Pass(form, true);
    ASSERT_GT(form.loadGeneration(), loads) << "the configuration came again";
    for (int i = 0; i < 30; ++i)
        Pass(form, true);
    ASSERT_TRUE(Loaded(form, "first"));
    EXPECT_EQ(CvrPlots(form), plots);
    EXPECT_GE(Display()->N, master.root->N - 1);

    // The master starts anew with another configuration, stopped, then
    // runs: the display shows the new one and follows.
    StopMaster();
    StartMaster("second");
    for (int i = 0; i < 400 && !Loaded(form, "second"); ++i)
        Pass(form, false);
    ASSERT_TRUE(Loaded(form, "second"));
    for (int i = 0; i < 30; ++i)
        Pass(form, true);
    EXPECT_EQ(CvrPlots(form), plots);
    EXPECT_GE(Display()->N, master.root->N - 1);
    const std::string log = ReadTextFile(LogFileName);
    EXPECT_EQ(log.find("unreadable"), std::string::npos);
}

// An entry typed in the display's Evr form is the number its master judges
// and keeps: the display holds the master's range as configured (seven
// digits), takes the bound itself, and sends the master the digits typed;
// the master keeps the same value and records those digits. One beyond the
// bound is refused on the display, in the engine's words, and never sent.
TEST_F(DisplayReload, ADisplaysEntryIsTheNumberTheMasterKeeps)
{
    CopyExampleFiles(dir);
    StartMaster("first", "MinInput= 1\nMaxInput= 1234567.8");
    MainForm form;
    ASSERT_NO_FATAL_FAILURE(StartDisplay(form, "first"));
    auto* own = dynamic_cast<Evr*>(Display()->FindXvr("TopComposition"));
    auto* masters = dynamic_cast<Evr*>(master.root->FindXvr("TopComposition"));
    ASSERT_TRUE(own && masters);
    EXPECT_EQ(own->GetMinInput(), 1.0);
    EXPECT_EQ(own->GetMaxInput(), 1234567.8);

    form.slotExpandDialog(QStringLiteral("TopComposition"), KorvanGui::DtXvr);
    QWidget* view = form.detailViewObject();
    ASSERT_NE(view, nullptr);
    auto* evrForm = view->findChild<EvrPropertyForm*>();
    ASSERT_NE(evrForm, nullptr);
    ASSERT_TRUE(evrForm->usermeasLE->isEnabled());
    const auto type = [&](const char* text) {
        form.statusBar()->clearMessage();
        evrForm->usermeasLE->setText(QString::fromLatin1(text));
        QTest::keyClick(evrForm->usermeasLE, Qt::Key_Return);
        for (int i = 0; i < 10; ++i)
            Pass(form, false);
    };
    type("1234567.8");
    EXPECT_EQ(form.statusBar()->currentMessage(), QString());
    EXPECT_EQ(masters->UserMeas, 1234567.75f);
    EXPECT_EQ(own->UserMeas, 1234567.75f);
    const std::string changes = ReadTextFile(dir.Path("column.chg"));
    EXPECT_NE(changes.find("TopComposition.UserMeas= 1234567.8\""), std::string::npos) << changes;
    type("1234567.81");
    EXPECT_EQ(form.statusBar()->currentMessage(),
              QStringLiteral("UserMeas= 1234567.81 of TopComposition out of range 1 to 1234567.8, not changed"));
    EXPECT_EQ(masters->UserMeas, 1234567.75f);
    EXPECT_EQ(ReadTextFile(dir.Path("column.chg")).find("1234567.81"), std::string::npos);
}
