// The main window as the forms' host (FormHost): installed while it lives,
// what it answers from the system it shows and its own state, and what it
// does with the forms' requests and notices. The forms' own tests stand a
// FakeFormHost in its place.
#include "mainformhooks.h"
#include "plotmarkers.h"
#include "windowfixture.h"
#include "xvrplotform.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The window, recording the items it takes out of the group.
class HostWindow : public MainForm {
public:
    void removeItem(const QString& name, int kind) override { removed << QStringLiteral("%1 %2").arg(name).arg(kind); }
    QStringList removed;
};

class FormHostWindow : public TablePlant {
protected:
    void Show(HostWindow& form)
    {
        LoadPlant(form, "DisplayGroup: g  GroupNo= 1\nXvrPlot: TC1\nXvrPlot: FC1\n");
        ASSERT_NE(form.currentGroupObject(), nullptr);
        form.show();
    }
    static QList<XvrPlotForm*> Plots(MainForm& form)
    {
        return form.groupFrameObject()->findChildren<XvrPlotForm*>(QString(), Qt::FindDirectChildrenOnly);
    }
};

} // namespace

TEST_F(FormHostWindow, HandsItselfToTheFormsItBuilds)
{
    {
        MainForm empty;
        EXPECT_EQ(empty.system(), nullptr) << "no system yet";
    }
    HostWindow form;
    Show(form);
    // A plot of the group asks this window, no other, to take it out.
    const QList<XvrPlotForm*> plots = Plots(form);
    ASSERT_EQ(plots.size(), 2);
    plots[1]->slotRemoveFromGroup();
    EXPECT_EQ(form.pendingRemoveItemName(), QStringLiteral("FC1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.removed, QStringList{"FC1 4"});
}

TEST_F(FormHostWindow, AnswersFromTheShownSystemAndItsOwnState)
{
    HostWindow form;
    Show(form);
    FormHost& host = form;
    Appl* root = Systems[0].root;
    EXPECT_EQ(host.viewedSystem(), root);
    EXPECT_EQ(host.system(), root);
    EXPECT_EQ(host.stepSeconds(), 60);
    EXPECT_EQ(host.plotHistLength(), 20);

    // Run and link state.
    root->RunOn = 0;
    EXPECT_FALSE(host.isRunOn());
    form.setOpcTimed(true);
    EXPECT_TRUE(host.isRunOn());
    form.setOpcTimed(false);
    EXPECT_FALSE(host.isRemoteDisplay());
    EXPECT_TRUE(host.isLinkIdle());
    form.setConnectStatus(ConnectStatus::Connecting);
    EXPECT_FALSE(host.isLinkIdle());
    form.setConnectStatus(ConnectStatus::Loaded);
    EXPECT_TRUE(host.isLinkIdle());
    form.setRemoteHistCount(7);
    EXPECT_EQ(host.remoteHistCountValue(), 7);

    // The level, with the hub's notice.
    QSignalSpy level(host.hub(), &FormHostHub::userChanged);
    form.setUserLevel(KorvanGui::Manager);
    EXPECT_EQ(host.currentUserLevel(), KorvanGui::Manager);
    ASSERT_EQ(level.count(), 1);
    EXPECT_EQ(level[0][0].value<KorvanGui::UserLevel>(), KorvanGui::Manager);

    // The group's lock and a new configuration.
    EXPECT_FALSE(host.isCurrentGroupLocked());
    form.currentGroupObject()->setLocked(true);
    EXPECT_TRUE(host.isCurrentGroupLocked());
    const int loads = host.loadGeneration();
    form.emitInitMenu();
    EXPECT_EQ(host.loadGeneration(), loads + 1);
}

TEST_F(FormHostWindow, CarriesOutTheFormsRequests)
{
    HostWindow form;
    Show(form);
    FormHost& host = form;
    Appl* root = Systems[0].root;

    // A removal waits for one turn of the event loop.
    host.requestRemoval(QStringLiteral("TC1"), KorvanGui::DtXvr);
    EXPECT_EQ(form.pendingRemoveItemName(), QStringLiteral("TC1"));
    EXPECT_TRUE(form.removed.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.removed, QStringList{"TC1 4"});
    EXPECT_TRUE(form.pendingRemoveItemName().isEmpty());

    // A detail form's tool bar and menu, and the status bar.
    QToolBar* bar = host.addFormToolBar(QStringLiteral("Xvr tools"));
    EXPECT_EQ(bar->parent(), &form);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Xvr tools"));
    EXPECT_EQ(form.toolBarArea(bar), Qt::TopToolBarArea);
    host.removeFormToolBar(bar);
    EXPECT_EQ(form.toolBarArea(bar), Qt::NoToolBarArea);
    delete bar;
    QMenu menu(QStringLiteral("Details"));
    host.addFormMenu(&menu);
    EXPECT_TRUE(form.menuBar()->actions().contains(menu.menuAction()));
    host.removeFormMenu(&menu);
    EXPECT_FALSE(form.menuBar()->actions().contains(menu.menuAction()));
    host.showStatusMessage(QStringLiteral("refused"));
    EXPECT_EQ(form.statusBar()->currentMessage(), QStringLiteral("refused"));

    // The system form's settings: the refresh interval into the system,
    // the plot debug flag (of "DebugON=" here) to every plot of the group.
    host.setNxUpdate(4);
    EXPECT_EQ(root->GetNxupd(), 4);
    XvrPlotForm::setNxUpdate(1);
    root->SetDebugON(2);
    EXPECT_EQ(host.plotDebugFlag(), 1);
    host.applyPlotDebug();
    ASSERT_EQ(Plots(form).size(), 2);
    for (XvrPlotForm* plot : Plots(form))
        EXPECT_EQ(plot->debugFlag(), 1);
}

TEST_F(FormHostWindow, TheProbesAndTheLevelReachEveryPlotOfTheGroup)
{
    HostWindow form;
    Show(form);
    const QList<XvrPlotForm*> plots = Plots(form);
    ASSERT_EQ(plots.size(), 2);
    form.findChild<QAction*>(QStringLiteral("probeaction"))->setChecked(true);
    for (XvrPlotForm* plot : plots)
        EXPECT_TRUE(plot->probeMarker(1)->isVisible());
    // A probe one plot moves moves in every plot.
    const int step = plots[0]->probeStep(1) - 2;
    emit plots[0]->probePos(step);
    EXPECT_EQ(plots[1]->probeStep(1), step);

    // The change action follows the operator's level.
    form.setUserLevel(KorvanGui::Operator);
    for (XvrPlotForm* plot : plots)
        EXPECT_TRUE(plot->changeButton->isEnabled());
    form.setUserLevel(KorvanGui::Manager);
    for (XvrPlotForm* plot : plots)
        EXPECT_FALSE(plot->changeButton->isEnabled());
}
