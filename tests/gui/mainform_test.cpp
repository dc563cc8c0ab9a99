// The main window's core: its run timer, the pending-step count that lets
// scheduler passes through, and the calls the engine makes of it.
#include "registerall.h"
#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mainform.h"
#include "systems.h"
#include "testsupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>

namespace {

// One configured system in the table; each scheduler pass steps it once, so
// its N counts the passes (-1 before the first).
class RunControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAllClasses();
        WriteTextFile(dir.Path("plant.cfg"), "System: plant\nChngLogOn= OFF\n");
        name = dir.Path("plant.cfg");
        // args points into name's buffer. As a member, name keeps that pointer good for the whole
        // test, as long as it is not assigned again.
        args[0] = &name[0];
        FillSystems(1, args);
    }
    void TearDown() override
    {
        // The system table and both current pointers are globals which later tests in the process
        // share. After the systems are deleted the table is filled with no entries and the
        // pointers are cleared, so that neither still names a deleted system.
        DeleteSystems();
        FillSystems(0, nullptr);
        CurSystem = nullptr;
        CurSlot = nullptr;
    }
    // After two passes N is 1 and this gives 2. A slot without a root counts as 0.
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
    form.run();
    EXPECT_EQ(Passes(), 2);

    form.setPendingSteps(0);
    form.run();
    EXPECT_EQ(Passes(), 2) << "idle";
    EXPECT_EQ(form.pendingStepCount(), 0);

    // Two passes so far and three more make 5; the last two of the five runs do nothing. The count
    // has to stop at 0, since one further down is -1, which runs without a limit.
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

    // Each wait returns at a tick or fails after two seconds. Further ticks may come in meanwhile,
    // so the check below is for at least 2 passes.
    QSignalSpy ticks(form.runTimerObject(), &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(2000));
    ASSERT_TRUE(ticks.wait(2000));
    EXPECT_GE(Passes(), 2);

    form.setRunInterval(0);
    EXPECT_EQ(form.runTimerObject()->interval(), 0);
    EXPECT_EQ(form.runTimerInterval(), 0);
}

TEST(MainForm, InstallsItselfAsTheEnginesWindowWhileItLives)
{
    {
        // The inner block ends the form's life, so that the check after it sees what the
        // destructor leaves in CurMainForm.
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
    // Window states are bit flags, and a window can be maximized and minimized at once, so both
    // bits are checked.
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
}

TEST(MainForm, RemembersTheMenuItemsTheEngineRegisters)
{
    MainForm form;
    EXPECT_EQ(CurMainForm->addMenuItem(0, "plant", 10), 1);
    // Byte E6 is one Latin-1 letter, written C3 A6 in UTF-8. The r after it is no hex digit and so
    // ends the escape.
    EXPECT_EQ(CurMainForm->addMenuItem(3, "A\xe6r", 4), 1);
    ASSERT_EQ(form.menuEntryList().size(), 2u);
    EXPECT_EQ(form.menuEntryList()[0].text, QStringLiteral("plant"));
    EXPECT_EQ(form.menuEntryList()[0].kind, 10);
    EXPECT_EQ(form.menuEntryList()[1].text, QString::fromUtf8("A\xc3\xa6r")) << "texts are Latin-1";
    EXPECT_NE(form.menuEntryList()[0].id, form.menuEntryList()[1].id);
}
