// The calculated-variable plot on a running system: the title of an
// unbound calculated variable, the first fill and the rolling history with
// good and bad samples, the autoscale rule, group mode with its context
// menu, double click, Return and removal, detail mode with its tool bar and
// menu, a remote display's first fill, and short steps without prediction.
#include "calcmodl.h"
#include "engineharness.h"
#include "fakeformhost.h"
#include "formfit.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "scopedclock.h"
#include "pvrplotform.h"
#include "tciplink.h"
#include "tvr.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>

namespace {

class NullLink : public TcipLink {
public:
    int Send(const char*, char*, int) override { return 1; }
};

// A trend variable "duty" written each step by a calculated variable: 10
// times the step while the step is below 3, then a bad 99. The system
// shows 20 steps of history (its application's) of 60 s.
const char* const Plant = "System: plant\nNsecs= 60\n"
                          "DmmyAppl: a\nNhist= 20\n"
                          "Tvr: duty PlotMax= 100 PlotMin= 0\n"
                          "CalcModl: calc\n"
                          "CalcPvr: duty Alg= \"if(getappln()<3,getappln()*10,setbad(99))\" "
                          "Text1= \"Heater duty\"\n"
                          "CalcPvr: ghost Alg= \"1\" Text1= \"Writes nothing\"\n";

class PvrPlot : public ::testing::Test {
protected:
    ScopedClock clock;
    Appl* Start(const std::string& config = Plant)
    {
        root = h.Start(config);
        host = std::make_unique<FakeFormHost>();
        return root;
    }
    CalcPvr* Pvr(const char* name)
    {
        return dynamic_cast<CalcPvr*>(root->Find((std::string("/Appls/a/Modls/calc/") + name).c_str()));
    }
    Tvr* Duty() { return dynamic_cast<Tvr*>(root->FindXvr("duty")); }
    // The value the expression gives at step j, and whether it is good.
    static double Expected(int j) { return j < 3 ? 10.0 * j : 99.0; }
    static int Good(int j) { return j < 3 ? 1 : 0; }

    EngineHarness h;
    std::unique_ptr<FakeFormHost> host;
    Appl* root = nullptr;
};

void SendFocus(QWidget* w, QEvent::Type type)
{
    QFocusEvent event(type, Qt::OtherFocusReason);
    QApplication::sendEvent(w, &event);
}

} // namespace

TEST_F(PvrPlot, AnUnboundVariableShowsItsTitleOnly)
{
    Start();
    h.Step(3);
    PvrPlotForm form(*host, Pvr("ghost"), PvrPlotForm::GroupMode);
    EXPECT_EQ(form.nameLabel->text(), QLatin1String("CalcPvr: ghost"));
    EXPECT_EQ(form.nameLabel->toolTip(), QLatin1String("Writes nothing"));
    EXPECT_FALSE(form.hasPlot());
    EXPECT_TRUE(form.plot->isHidden());
    form.slotUpdate(root->N + 1);
    form.slotDisplaySettings(true, true, true, true, true, true);
    EXPECT_EQ(form.lastStep(), -1);
    EXPECT_TRUE(form.values().empty());
    ASSERT_NE(form.popupMenu(), nullptr) << "the item still has its menu";
}

TEST_F(PvrPlot, FirstFillLeavesOlderPointsUnfilledThenTheHistoryRolls)
{
    Start();
    h.Step(5);
    PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::GroupMode);
    ASSERT_TRUE(form.hasPlot());
    const int H = form.histLength();
    ASSERT_EQ(H, 20);
    const int P = form.predLength();
    EXPECT_EQ(P, root->Npred);
    EXPECT_EQ(form.stepSeconds(), 60);
    // Seconds relative to now: from -(H-1) steps to P-1 steps ahead.
    ASSERT_EQ(form.xValues().size(), size_t(H + P - 1));
    EXPECT_EQ(form.xValues().front(), -19 * 60.0);
    EXPECT_EQ(form.xValues()[size_t(H - 1)], 0.0);
    EXPECT_EQ(form.xValues().back(), (P - 1) * 60.0);
    EXPECT_EQ(form.measCurve()->dataSize(), size_t(H));
    // The grid's ticks are those the time axis labels.
    const QwtScaleDiv& bottom = form.plot->axisScaleDiv(QwtPlot::xBottom);
    EXPECT_EQ(bottom.lowerBound(), form.xValues().front());
    EXPECT_EQ(bottom.upperBound(), form.xValues().back());
    EXPECT_EQ(bottom.ticks(QwtScaleDiv::MajorTick),
              TimeScaleDraw::tickValues(form.xValues().front(), form.xValues().back(), 60, 37));

    int N = root->N;
    ASSERT_LT(N, H);
    EXPECT_EQ(form.lastStep(), N);
    for (int i = 0; i < H; ++i) {
        const int j = N - H + 1 + i; // the step of point i
        if (j < 0) {
            EXPECT_EQ(form.statuses()[size_t(i)], -1) << i;
            continue;
        }
        EXPECT_EQ(form.values()[size_t(i)], Expected(j)) << j;
        EXPECT_EQ(form.statuses()[size_t(i)], Good(j)) << j;
    }
    // Unfilled points invisible, then blue where good and grey where bad.
    const StatusPenMap pens = PvrPlotForm::statusPens();
    EXPECT_EQ(pens->value(-1), QPen(Qt::NoPen));
    EXPECT_EQ(pens->value(0), QPen(QColor(Qt::gray), 2, Qt::SolidLine));
    EXPECT_EQ(pens->value(1), QPen(QColor(Qt::blue), 2, Qt::SolidLine));
    EXPECT_EQ(form.measCurve()->penMap(), pens);
    std::vector<int> order;
    for (const auto& run : form.measCurve()->runs(QwtScaleMap(), QwtScaleMap(), 0, -1))
        order.push_back(run.status);
    EXPECT_EQ(order, (std::vector<int>{-1, 1, 0}));

    // The steps go on through the system's step signal: the oldest leave.
    h.Step(H + 3);
    N = root->N;
    EXPECT_EQ(form.lastStep(), N);
    for (int i = 0; i < H; ++i) {
        const int j = N - H + 1 + i;
        EXPECT_EQ(form.values()[size_t(i)], Expected(j)) << j;
        EXPECT_EQ(form.statuses()[size_t(i)], Good(j)) << j;
    }

    // A step already shown changes nothing.
    const std::vector<double> before = form.values();
    form.slotUpdate(N - 1);
    EXPECT_EQ(form.values(), before);
}

TEST_F(PvrPlot, AutoscaleWidensTheRangeByAFifthBeyondTheCurrentValue)
{
    Start();
    h.Step(2);
    PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::GroupMode);
    struct Case {
        bool autoscale;
        double value, lo, hi;
    };
    const Case cases[] = {
        {true, 120, 0, 144},   // 120 + 20 % of (120 - 0)
        {true, -10, -32, 100}, // -10 - 20 % of (100 + 10)
        {true, 50, 0, 100},    {false, 120, 0, 100},
    };
    for (const Case& c : cases) {
        smpl s;
        s.Set(c.value, 1);
        Duty()->Meas.put(root->N, s);
        form.slotDisplaySettings(c.autoscale, false, true, false, true, false);
        const QwtScaleDiv& div = form.plot->axisScaleDiv(QwtPlot::yLeft);
        EXPECT_DOUBLE_EQ(div.lowerBound(), c.lo) << c.value;
        EXPECT_DOUBLE_EQ(div.upperBound(), c.hi) << c.value;
        EXPECT_EQ(form.isAutoscale(), c.autoscale);
    }
    // x axis on with the time labels, y axis off and hidden.
    EXPECT_NE(dynamic_cast<const TimeScaleDraw*>(form.plot->axisScaleDraw(QwtPlot::xBottom)), nullptr);
    EXPECT_TRUE(form.plot->axisEnabled(QwtPlot::xBottom));
    EXPECT_NE(dynamic_cast<const HiddenScaleDraw*>(form.plot->axisScaleDraw(QwtPlot::yLeft)), nullptr);
    EXPECT_FALSE(form.plot->axisEnabled(QwtPlot::yLeft));
}

TEST_F(PvrPlot, GroupModeMenuDoubleClickReturnAndRemove)
{
    Start();
    h.Step(2);
    PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::GroupMode, &host->window);
    QStringList expanded;
    QObject::connect(&form, &PvrPlotForm::expandDialog, [&](const QString& name, KorvanGui::DialogType kind) {
        expanded << QStringLiteral("%1:%2").arg(name).arg(int(kind));
    });

    QMenu* menu = form.popupMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), QLatin1String("expand"));
    EXPECT_EQ(actions[0]->text(), QLatin1String("Details"));
    EXPECT_EQ(actions[0]->toolTip(), QLatin1String("Show detailed view"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->objectName(), QLatin1String("remove"));
    EXPECT_EQ(actions[2]->text(), QLatin1String("Remove"));
    EXPECT_EQ(actions[2]->statusTip(), QLatin1String("Remove from plot group"));

    // A double click on the plot or "Details": the detail view of the
    // calculated variable.
    QTest::mouseDClick(form.plot->canvas(), Qt::LeftButton);
    actions[0]->trigger();
    EXPECT_EQ(expanded, (QStringList{"duty:25", "duty:25"}));

    // Return opens the menu.
    form.show();
    QTest::keyClick(&form, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    menu->hide();

    // The focus frame.
    SendFocus(&form, QEvent::FocusIn);
    EXPECT_EQ(form.plotFrame->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(form.plotFrame->lineWidth(), 2);
    SendFocus(&form, QEvent::FocusOut);
    EXPECT_EQ(form.plotFrame->frameShadow(), QFrame::Raised);

    // "Remove": the request carries the kind of the calculated-variable
    // item.
    actions[2]->trigger();
    EXPECT_EQ(host->requests, QStringList{"requestRemoval duty 25"});

    // Texts show whole, and the slot by which the main window hands on its
    // plot debug flag.
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
    ASSERT_TRUE(QMetaObject::invokeMethod(&form, "setDebugFlag", Q_ARG(int, 1)));
    EXPECT_EQ(form.debugFlag(), 1);
}

TEST_F(PvrPlot, DetailModeToolBarMenuAndSecondsSinceStepZero)
{
    Start();
    h.Step(3);
    {
        PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::DetailMode);
        QToolBar* tools = host->window.findChild<QToolBar*>(QStringLiteral("pvr operations"));
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(tools, form.toolBar());
        EXPECT_EQ(tools->windowTitle(), QLatin1String("Pvr tools"));
        ASSERT_EQ(tools->actions().size(), 1);
        QAction* back = tools->actions()[0];
        EXPECT_EQ(back->objectName(), QLatin1String("backaction"));
        EXPECT_EQ(back->text(), QLatin1String("Group plot"));
        EXPECT_EQ(back->toolTip(), QLatin1String("Up to group plot"));
        EXPECT_FALSE(back->icon().isNull());
        EXPECT_EQ(form.popupMenu()->title(), QLatin1String("Xvr Details"));
        EXPECT_TRUE(host->window.menuBar()->actions().contains(form.popupMenu()->menuAction()));
        EXPECT_EQ(form.popupMenu()->actions(), QList<QAction*>{back});

        // Both axes and both grids; the right click is left to the view.
        EXPECT_TRUE(form.plot->axisEnabled(QwtPlot::xBottom));
        EXPECT_TRUE(form.plot->axisEnabled(QwtPlot::yLeft));
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5));
        QApplication::sendEvent(&form, &right);
        EXPECT_FALSE(right.isAccepted());

        // The detail view calls the update: x in seconds since step 0 and
        // the now line at the current step, also after more than a
        // history of steps without an update.
        h.Step(30);
        const int N = root->N;
        form.slotUpdate(N);
        const int H = form.histLength();
        for (size_t i = 0; i < form.xValues().size(); ++i)
            EXPECT_EQ(form.xValues()[i], double(int(i) + N - H + 1) * 60) << i;
        EXPECT_EQ(form.nowMarker()->xValue(), N * 60.0);
        // The time labels count from the present, not from step 0.
        auto* time = dynamic_cast<const TimeScaleDraw*>(form.plot->axisScaleDraw(QwtPlot::xBottom));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->label(N * 60.0).text(), QLatin1String("10:37"));
        EXPECT_EQ(time->label(N * 60.0 - 420).text(), QLatin1String("10:30"));
        EXPECT_TRUE(form.plot->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick).contains(N * 60.0 - 420));
        for (int i = 0; i < H; ++i) {
            EXPECT_EQ(form.values()[size_t(i)], Expected(N - H + 1 + i)) << i;
            EXPECT_EQ(form.statuses()[size_t(i)], 0) << i;
        }

        // Back to the group: tool bar and menu leave the main window.
        QAction* menuEntry = form.popupMenu()->menuAction();
        back->trigger();
        EXPECT_EQ(host->requests, QStringList{"showCurrentGroup"});
        EXPECT_EQ(form.popupMenu(), nullptr);
        EXPECT_FALSE(host->window.menuBar()->actions().contains(menuEntry));
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(host->window.findChild<QToolBar*>(QStringLiteral("pvr operations")), nullptr);
        for (QAction* a : host->window.menuBar()->actions())
            EXPECT_NE(a->text(), QLatin1String("Xvr Details"));
    }
    // A form closed in detail mode takes its tool bar along.
    {
        PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::DetailMode);
        ASSERT_NE(form.toolBar(), nullptr);
    }
    EXPECT_EQ(host->window.findChild<QToolBar*>(QStringLiteral("pvr operations")), nullptr);
}

TEST_F(PvrPlot, ARemoteDisplayFillsFromTheMastersHistoryStart)
{
    Start();
    h.Step(10);
    NullLink link;
    root->remoteLink = &link;
    const int N = root->N;
    host->remoteHistCount = N - 3;
    PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::GroupMode);
    root->remoteLink = nullptr;
    const int H = form.histLength();
    for (int i = 0; i < H; ++i)
        EXPECT_EQ(form.statuses()[size_t(i)] == -1, i < H - 4) << i;
}

TEST_F(PvrPlot, ShortStepsAndNoPredictionKeepTheAxisAndThePoints)
{
    Start("System: plant\nNsecs= 0.5\n"
          "DmmyAppl: a\nNhist= 6\nTvr: duty\nCalcModl: calc\nCalcPvr: duty Alg= \"getappln()\"\n");
    h.Step(8);
    root->Npred = 0; // as a master may announce
    PvrPlotForm form(*host, Pvr("duty"), PvrPlotForm::GroupMode);
    EXPECT_EQ(form.stepSeconds(), 1) << "under a second counts as one";
    const int H = form.histLength();
    ASSERT_EQ(form.xValues().size(), size_t(H)) << "the x array holds the history";
    EXPECT_EQ(form.xValues().front(), -(H - 1.0));
    EXPECT_EQ(form.xValues().back(), 0.0);
    EXPECT_EQ(form.values().back(), double(root->N));
}
