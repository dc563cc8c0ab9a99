// The system forms on a loaded system: the step-duration plot's first fill,
// rotation and gaps, its group and detail modes; the settings form's gates
// by level, lock table, debug switches, plot maximum and log-on texts; the
// detail view that stacks the two, and its picture (systemdetail.png).
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "pictures.h"
#include "plotmarkers.h"
#include "scopedclock.h"
#include "systemforms.h"
#include "tciplink.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

namespace {

class NullLink : public TcipLink {
public:
    int Send(const char*, char*, int) override { return 1; }
};

class SystemForms : public LoadedForms {
protected:
    ScopedClock clock;
    Appl* LoadPlant(const std::string& lines = "")
    {
        // The application gives the system its history and prediction.
        Load("Nsecs= 60\nPlotMax= 2\nChngLogOn= ON\n" + lines + "DmmyAppl: a\nNhist= 100\nNpred= 10\n");
        return Systems[0].root;
    }
    // Sets the current step and the step durations 1.5 + s of steps from
    // first to n, as the engine's steps would have.
    static void Durations(Appl* root, int first, int n)
    {
        for (int s = first; s <= n; ++s) {
            smpl sample;
            sample.Set(1.5 + s, 1);
            root->dT.put(s, sample);
        }
        root->N = n;
    }
    static QStringList Enabled(QWidget* form, const QStringList& names)
    {
        QStringList on;
        for (const QString& n : names) {
            QWidget* w = form->findChild<QWidget*>(n);
            EXPECT_NE(w, nullptr) << n.toStdString();
            if (w && w->isEnabled())
                on << n;
        }
        return on;
    }
    std::string ChangeLog() { return ReadTextFile(dir.Path("plant.chg")); }
};

} // namespace

TEST_F(SystemForms, PlotFillsFromStepZeroRotatesAndRefillsAfterAGap)
{
    Appl* root = LoadPlant();
    Durations(root, 0, 5);
    SystemPlotForm plot(host, root, SystemPlotForm::GroupMode);
    ASSERT_EQ(plot.histLength(), 100);
    EXPECT_EQ(plot.curve()->title().text(), QLatin1String("dTime"));
    EXPECT_EQ(plot.curve()->dataSize(), size_t(100));
    EXPECT_EQ(plot.curve()->pen(), QPen(Qt::red, 2, Qt::SolidLine));
    // Positions 94..99 hold steps 0..5, the others were never fetched.
    const auto expectSteps = [&](int n) {
        for (int i = 0; i < 100; ++i) {
            const int s = n - 99 + i;
            EXPECT_EQ(plot.yValues()[size_t(i)], s < 0 ? -1.0 : 1.5 + s) << "position " << i << " at step " << n;
        }
    };
    expectSteps(5);
    EXPECT_EQ(plot.lastStep(), 5);
    // Seconds relative to now: from -99 steps to Npred - 1 steps ahead.
    EXPECT_EQ(plot.xValues().size(), size_t(109));
    EXPECT_EQ(plot.xValues().front(), -99 * 60.0);
    EXPECT_EQ(plot.xValues()[99], 0.0);
    EXPECT_EQ(plot.xValues().back(), 9 * 60.0);
    EXPECT_EQ(plot.plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), 9 * 60.0);
    EXPECT_EQ(plot.nowMarker()->xValue(), 0.0);
    EXPECT_EQ(plot.nowMarker()->labelText(), QLatin1String("6.5"));

    // The same step again changes nothing; two steps at once move the
    // history by two and fetch both.
    const std::vector<double> before = plot.yValues();
    plot.slotUpdate(5);
    EXPECT_EQ(plot.yValues(), before);
    Durations(root, 6, 7);
    plot.slotUpdate(7);
    expectSteps(7);
    EXPECT_EQ(plot.nowMarker()->xValue(), 0.0) << "the group plot's now line stays at 0";

    // A gap longer than the history reads the whole history anew.
    Durations(root, 200, 300);
    plot.slotUpdate(300);
    expectSteps(300);
    EXPECT_EQ(plot.nowMarker()->labelText(), QLatin1String("302"));
}

TEST_F(SystemForms, GroupPlotMenuDoubleClickAndRemove)
{
    Appl* root = LoadPlant();
    SystemPlotForm plot(host, root, SystemPlotForm::GroupMode, &host.window);
    EXPECT_EQ(plot.nameLabel->text(), QLatin1String("System info: plant"));
    EXPECT_FALSE(plot.plot->axisEnabled(QwtPlot::xBottom));
    EXPECT_FALSE(plot.plot->axisEnabled(QwtPlot::yLeft));
    EXPECT_EQ(plot.toolBar(), nullptr);
    QSignalSpy expand(&plot, &SystemPlotForm::systemExpand);

    QMenu* menu = plot.popupMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), QLatin1String("expand"));
    EXPECT_EQ(actions[0]->text(), QLatin1String("Details"));
    EXPECT_EQ(actions[0]->toolTip(), QLatin1String("Show details"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->objectName(), QLatin1String("remove"));
    EXPECT_EQ(actions[2]->text(), QLatin1String("Remove"));
    EXPECT_EQ(actions[2]->toolTip(), QLatin1String("Remove from group plot"));

    // A double click on the canvas and "Details" ask for the detail view.
    QTest::mouseDClick(plot.plot->canvas(), Qt::LeftButton);
    actions[0]->trigger();
    EXPECT_EQ(expand.count(), 2);

    // A right click opens the menu.
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(&plot, &right);
    EXPECT_TRUE(right.isAccepted());
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // "Remove" asks the window to take it out of the group.
    actions[2]->trigger();
    EXPECT_EQ(host.requests, QStringList{"requestRemoval plant 1"});

    // The slot by which the main window hands on its plot debug flag.
    ASSERT_TRUE(QMetaObject::invokeMethod(&plot, "setDebugFlag", Q_ARG(int, 1)));
    EXPECT_EQ(plot.debugFlag(), 1);
}

TEST_F(SystemForms, DetailPlotRunsInStepTimeWithToolBarAndRescalesOnANewMaximum)
{
    Appl* root = LoadPlant();
    Durations(root, 0, 30);
    {
        SystemPlotForm plot(host, root, SystemPlotForm::DetailMode);
        EXPECT_TRUE(plot.plot->axisEnabled(QwtPlot::xBottom));
        EXPECT_TRUE(plot.plot->axisEnabled(QwtPlot::yLeft));
        EXPECT_NE(dynamic_cast<const TimeScaleDraw*>(plot.plot->axisScaleDraw(QwtPlot::xBottom)), nullptr);
        // x in seconds since step 0, the now line at the current step.
        const QwtScaleDiv& bottom = plot.plot->axisScaleDiv(QwtPlot::xBottom);
        EXPECT_EQ(bottom.lowerBound(), (30 - 100 + 1) * 60.0);
        EXPECT_EQ(bottom.upperBound(), (30 + 10 - 1) * 60.0);
        EXPECT_EQ(plot.nowMarker()->xValue(), 30 * 60.0);
        // The value axis from 0 to "PlotMax="; a new maximum takes effect
        // when the detail view says so.
        EXPECT_EQ(plot.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 2.0);
        root->SetPlotMax(5.0f);
        plot.slotReplot();
        EXPECT_EQ(plot.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 5.0);
        plot.slotAutoScale(true);
        plot.plot->updateAxes();
        EXPECT_GE(plot.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 31.5);

        QToolBar* tools = host.window.findChild<QToolBar*>(QStringLiteral("xvr operations"));
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(tools, plot.toolBar());
        EXPECT_EQ(tools->windowTitle(), QString::fromUtf8("System verktøy"));
        ASSERT_EQ(tools->actions().size(), 1);
        QAction* back = tools->actions()[0];
        EXPECT_EQ(back->objectName(), QLatin1String("backaction"));
        EXPECT_EQ(back->text(), QLatin1String("Group plot"));
        EXPECT_EQ(back->toolTip(), QLatin1String("Up to group"));
        EXPECT_FALSE(back->icon().isNull());
        EXPECT_EQ(plot.popupMenu()->actions(), QList<QAction*>{back});

        // The right click is left to the detail view.
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(&plot, &right);
        EXPECT_FALSE(right.isAccepted());

        back->trigger();
        EXPECT_EQ(host.requests, QStringList{"showCurrentGroup"});
        EXPECT_EQ(plot.popupMenu(), nullptr);
        EXPECT_EQ(plot.toolBar(), nullptr);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host.window.findChild<QToolBar*>(QStringLiteral("xvr operations")), nullptr);
    }
    {
        SystemPlotForm plot(host, root, SystemPlotForm::DetailMode);
        ASSERT_NE(plot.toolBar(), nullptr);
    }
    EXPECT_EQ(host.window.findChild<QToolBar*>(QStringLiteral("xvr operations")), nullptr)
        << "a plot closed in detail mode takes its tool bar along";
}

TEST_F(SystemForms, PlotOfShortStepsWithoutPredictionKeepsItsArrays)
{
    Load("Nsecs= 0.5\n");
    Appl* root = Systems[0].root;
    // Lengths as a master may announce them to a remote display.
    root->Nhist = 0;
    root->Npred = 0;
    Durations(root, 0, 3);
    SystemPlotForm plot(host, root, SystemPlotForm::DetailMode);
    EXPECT_EQ(plot.stepSeconds(), 1) << "under a second counts as one";
    ASSERT_EQ(plot.xValues().size(), size_t(1)) << "the x array holds the history";
    EXPECT_EQ(plot.yValues(), std::vector<double>{4.5});
    EXPECT_EQ(plot.xValues().front(), 3.0);
}

TEST_F(SystemForms, PropertyGatesByLevel)
{
    Appl* root = LoadPlant();
    host.setUserLevel(KorvanGui::Operator);
    SystemPropertyForm props(host, root);
    const QStringList manager = {"text1LE", "text2LE", "debugNRLE", "TErrLE", "remoteDebugBG",
                                 "masterDebugDataChangeCB", "masterDebugPlotCB", "masterDebugFileCB"};
    const QStringList root4 = {"nmodlLE", "nxupdSB", "groupLockTable"};
    const QStringList always = {"plotMaxLE", "histSizeSB"};
    const QStringList all = manager + root4 + always;
    EXPECT_EQ(Enabled(&props, all), always) << "gated at the window's level from the start";
    props.slotUserChanged(KorvanGui::Manager);
    EXPECT_EQ(Enabled(&props, all), manager + always);
    props.slotUserChanged(KorvanGui::Root);
    EXPECT_EQ(Enabled(&props, all), all);
    for (KorvanGui::UserLevel level : {KorvanGui::NoUser, KorvanGui::User, KorvanGui::Operator}) {
        props.slotUserChanged(level);
        EXPECT_EQ(Enabled(&props, all), always) << level;
    }
}

TEST_F(SystemForms, PropertyLockTableLayoutAndBits)
{
    Appl* root = LoadPlant();
    struct Case {
        int groups, rows, columns;
    };
    for (const Case c : {Case{23, 3, 10}, Case{7, 1, 7}, Case{10, 2, 10}, Case{0, 1, 0}}) {
        root->Grps.assign(size_t(c.groups), "g");
        SystemPropertyForm props(host, root);
        FormKit::Table* table = props.groupLockTable;
        EXPECT_EQ(table->rowCount(), c.rows) << c.groups;
        EXPECT_EQ(table->columnCount(), c.columns) << c.groups;
        EXPECT_TRUE(table->horizontalHeader()->isHidden());
        EXPECT_TRUE(table->verticalHeader()->isHidden());
        for (int n = 1; n <= c.groups; ++n) {
            const QTableWidgetItem* cell = table->item((n - 1) / 10, (n - 1) % 10);
            ASSERT_NE(cell, nullptr) << n;
            EXPECT_EQ(cell->text(), QString::number(n) + QLatin1Char(' '));
        }
        if (c.groups == 10) {
            EXPECT_EQ(table->item(1, 0), nullptr) << "the second row is empty";
        }
    }

    // Checking row 1, column 2 sets bit 12 (group 13); unchecking clears
    // it alone.
    root->Grps.assign(35, "g");
    root->SetGrpLock(0x5);
    SystemPropertyForm props(host, root);
    FormKit::Table* table = props.groupLockTable;
    EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(table->item(0, 1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(table->item(0, 2)->checkState(), Qt::Checked);
    table->item(1, 2)->setCheckState(Qt::Checked);
    emit table->valueChanged(1, 2);
    EXPECT_EQ(root->GetGrpLock(), 0x5 | (1 << 12));
    table->item(1, 2)->setCheckState(Qt::Unchecked);
    emit table->valueChanged(1, 2);
    EXPECT_EQ(root->GetGrpLock(), 0x5);
    // Group 32 is the last with a bit; the cells after it are disabled and
    // change nothing.
    table->item(3, 1)->setCheckState(Qt::Checked);
    emit table->valueChanged(3, 1);
    EXPECT_EQ(unsigned(root->GetGrpLock()), 0x5u | 0x80000000u);
    EXPECT_FALSE(table->item(3, 2)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(table->item(3, 1)->flags() & Qt::ItemIsEnabled);
    table->item(3, 2)->setCheckState(Qt::Checked);
    emit table->valueChanged(3, 2);
    EXPECT_EQ(unsigned(root->GetGrpLock()), 0x5u | 0x80000000u);
}

TEST_F(SystemForms, PropertyShowsTheSystemAndTheLogOnMasksAsText)
{
    Appl* root = LoadPlant("Text1= \"Crude unit\"\nMaxLogon= MNGR\n");
    struct Case {
        int mask;
        const char* name;
    };
    for (const Case c : {Case{17, "USER"}, Case{34, "OPER"}, Case{68, "MNGR"}, Case{136, "ROOT"}, Case{0, "NONE"},
                         Case{5, "NONE"}})
        EXPECT_EQ(SystemPropertyForm::levelName(c.mask), QLatin1String(c.name)) << c.mask;

    root->SetLogOn(UserLevel::OPER);
    root->Terr = 7;
    SystemPropertyForm props(host, root);
    EXPECT_EQ(props.text1LE->text(), QLatin1String("Crude unit"));
    EXPECT_EQ(props.maxLogonLE->text(), QLatin1String("MNGR"));
    EXPECT_EQ(props.logOnLE->text(), QLatin1String("OPER"));
    EXPECT_EQ(props.nhistLE->text(), QLatin1String("100"));
    EXPECT_EQ(props.npredLE->text(), QLatin1String("10"));
    EXPECT_EQ(props.nstepLE->text(), QLatin1String("60"));
    EXPECT_EQ(props.plotMaxLE->text(), QLatin1String("2"));
    EXPECT_EQ(props.TErrLE->text(), QLatin1String("7"));
    EXPECT_EQ(props.histSizeSB->maximum(), 100);
    EXPECT_TRUE(props.changeLogCB->isChecked());
    // A local system: no remote-debug group, the master's three boxes.
    EXPECT_FALSE(props.isRemote());
    EXPECT_TRUE(props.remoteDebugBG->isHidden());
    EXPECT_FALSE(props.masterDebugPlotCB->isHidden());

    // Refresh: step, log-on level, the master's debug bits.
    root->N = 42;
    root->SetLogOn(0);
    root->DebugON = 5;
    props.slotUpdate(42);
    EXPECT_EQ(props.currNLE->text(), QLatin1String("42"));
    EXPECT_EQ(props.logOnLE->text(), QLatin1String("NONE"));
    EXPECT_TRUE(props.masterDebugDataChangeCB->isChecked());
    EXPECT_FALSE(props.masterDebugPlotCB->isChecked());
    EXPECT_TRUE(props.masterDebugFileCB->isChecked());
}

TEST_F(SystemForms, PropertyEditsReachTheSystem)
{
    Appl* root = LoadPlant();
    SystemPropertyForm props(host, root);
    props.slotUserChanged(KorvanGui::Root);
    QSignalSpy changed(&props, &SystemPropertyForm::propertyChanged);

    // The plot maximum: a number with a decimal comma is stored, anything
    // else (or a number a float cannot hold) is refused by the form with its
    // message, the text kept for correction. The axis starts at 0: the
    // engine refuses a maximum not above it, with its words, and the field
    // shows the engine's value again.
    struct Case {
        const char* text;
        float value;
        const char* said = nullptr; // null: taken
        const char* shown = nullptr; // the field afterwards; null: the text
    };
    const char* const notANumber = "Plottegrense må være flyttall";
    for (const Case c : {Case{"1,5e3", 1500.0f}, Case{"abc", 1500.0f, notANumber}, Case{"1e300", 1500.0f, notANumber},
                         Case{"0", 1500.0f, "PlotMax= 0 of plant must be above 0, not changed", "1500"},
                         Case{"-2", 1500.0f, "PlotMax= -2 of plant must be above 0, not changed", "1500"},
                         Case{"0.25", 0.25f}}) {
        SCOPED_TRACE(c.text);
        host.window.statusBar()->clearMessage();
        const std::string changes = ChangeLog();
        props.plotMaxLE->setAlignment(Qt::AlignLeft);
        props.plotMaxLE->setText(QLatin1String(c.text));
        QMetaObject::invokeMethod(props.plotMaxLE, "returnPressed");
        EXPECT_EQ(root->GetPlotMax(), c.value);
        EXPECT_EQ(props.plotMaxLE->text(), QLatin1String(c.shown ? c.shown : c.text));
        const bool byForm = c.said == notANumber;
        EXPECT_EQ(props.plotMaxLE->alignment() & Qt::AlignHorizontal_Mask, byForm ? Qt::AlignLeft : Qt::AlignRight);
        EXPECT_EQ(host.window.statusBar()->currentMessage(), c.said ? QString::fromUtf8(c.said) : QString());
        if (c.said && !byForm) {
            EXPECT_EQ(LogLines(c.said), 1);
            const std::vector<std::string> shown = Messages();
            EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("ERROR for MmbrUpdt: ") + c.said), 1);
        }
        if (c.said) {
            EXPECT_EQ(ChangeLog(), changes);
        } else {
            EXPECT_NE(ChangeLog().find(std::string("PlotMax= ") + (c.value == 0.25f ? "0.25" : "1500")),
                      std::string::npos);
        }
    }
    EXPECT_EQ(changed.count(), 2);

    // A bound field: "DebugNR=" goes through a member update.
    props.debugNRLE->setText(QStringLiteral("500"));
    QMetaObject::invokeMethod(props.debugNRLE, "returnPressed");
    EXPECT_EQ(root->GetDebugNR(), 500);
    EXPECT_NE(ChangeLog().find("DebugNR= 500"), std::string::npos);

    // The update interval goes to the window: positive values only; a
    // refresh shows the system's value without writing it back, even one
    // out of the box's range.
    props.nxupdSB->setValue(5);
    EXPECT_EQ(host.requests, QStringList{"setNxUpdate 5"});
    props.slotNxUpdate(0);
    root->SetNxupd(500);
    props.slotUpdate(1);
    EXPECT_EQ(props.nxupdSB->value(), 100);
    EXPECT_EQ(root->GetNxupd(), 500);
    EXPECT_EQ(host.requests, QStringList{"setNxUpdate 5"});

    // The master's debug switches; the window hands the plot flag on.
    host.requests.clear();
    props.masterDebugFileCB->click();
    EXPECT_EQ(root->GetDebugON(), 4);
    props.masterDebugPlotCB->click();
    EXPECT_EQ(root->GetDebugON(), 6);
    EXPECT_EQ(host.requests, (QStringList{"applyPlotDebug", "applyPlotDebug"}));
}

TEST_F(SystemForms, PropertyOnARemoteDisplayShowsItsOwnDebugSwitches)
{
    Appl* root = LoadPlant();
    NullLink link;
    root->remoteLink = &link;
    root->DebugOn = 2;
    {
        SystemPropertyForm props(host, root);
        EXPECT_TRUE(props.isRemote());
        EXPECT_TRUE(props.masterDebugPlotCB->isHidden());
        EXPECT_FALSE(props.remoteDebugBG->isHidden());
        EXPECT_FALSE(props.remoteDebugDataChangeCB->isChecked());
        EXPECT_TRUE(props.remoteDebugPlotCB->isChecked());
        props.slotUserChanged(KorvanGui::Manager);
        props.remoteDebugDataChangeCB->click();
        EXPECT_EQ(root->GetDebugOn(), 3);
    }
    root->remoteLink = nullptr;
}

TEST_F(SystemForms, DetailViewStacksPlotOverPropertiesAndFollowsTheSteps)
{
    Appl* root = LoadPlant();
    SystemDetailForm detail(host, root);
    ASSERT_NE(detail.plotForm(), nullptr);
    ASSERT_NE(detail.propertyForm(), nullptr);
    EXPECT_EQ(detail.plotForm()->mode(), int(SystemPlotForm::DetailMode));

    for (int i = 0; i < 3; ++i)
        Step();
    const int N = root->GetN();
    EXPECT_GT(N, 0);
    EXPECT_EQ(detail.propertyForm()->currNLE->text(), QString::number(N));
    EXPECT_EQ(detail.plotForm()->lastStep(), N);

    // The level reaches the property form.
    detail.slotUserChanged(KorvanGui::Root);
    EXPECT_TRUE(detail.propertyForm()->nmodlLE->isEnabled());
    detail.slotUserChanged(KorvanGui::Operator);
    EXPECT_FALSE(detail.propertyForm()->nmodlLE->isEnabled());

    // A new plot maximum rescales the plot above and is announced.
    QSignalSpy changed(&detail, &SystemDetailForm::propertyChanged);
    detail.propertyForm()->plotMaxLE->setText(QStringLiteral("9"));
    QMetaObject::invokeMethod(detail.propertyForm()->plotMaxLE, "returnPressed");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(detail.plotForm()->plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 9.0);

    // A right click anywhere opens "Group plot".
    detail.resize(900, 900);
    detail.show();
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(&detail, &right);
    ASSERT_NE(detail.plotForm()->popupMenu(), nullptr);
    EXPECT_TRUE(detail.plotForm()->popupMenu()->isVisible());
    detail.plotForm()->popupMenu()->hide();

    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&detail).join(QLatin1Char('\n')).toStdString(), "");
}

// The system detail view after an hour of steps: every text whole, and the
// picture systemdetail.png.
TEST_F(SystemForms, DetailViewShot)
{
    Appl* root = LoadPlant("Text1= \"Crude unit\"\nText2= \"Atmospheric distillation\"\n");
    root->Grps.assign(12, "group");
    root->SetGrpLock(0x25);
    // An hour of steps that mostly take 0.2 s, with a slow spell.
    for (int s = 0; s <= 160; ++s) {
        smpl sample;
        sample.Set(0.2 + 0.05 * std::sin(s * 0.3) + (s > 120 && s < 130 ? 1.1 : 0.0), 1);
        root->dT.put(s, sample);
    }
    root->N = 160;
    SystemDetailForm detail(host, root);
    detail.slotUserChanged(KorvanGui::Root);
    detail.resize(900, 900);
    detail.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&detail));
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&detail).join(QLatin1Char('\n')).toStdString(), "");
    ASSERT_TRUE(Pictures::save(detail.grab(), QStringLiteral("systemdetail.png")));
}
