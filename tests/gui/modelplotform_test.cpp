// The step-response plot of a model element on a running system: the gain,
// the time axis and the three curves from the model, the guards of short
// steps and model lengths, drawing the candidate in the detail view (the
// grab distance, growing and shrinking at the end, the smoothing of the
// release, a step during the drag) and the display-group item (read-only,
// expanding, its context menu and removal).
#include "engineharness.h"
#include "baseappl.h"
#include "exprmodl.h"
#include "fakeformhost.h"
#include "modelplotform.h"
#include "plotscales.h"
#include "testplants.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>

namespace {

std::vector<double> Points(const QwtPlotCurve* curve, bool xs)
{
    std::vector<double> v;
    for (size_t i = 0; i < curve->dataSize(); ++i)
        v.push_back(xs ? curve->sample(i).x() : curve->sample(i).y());
    return v;
}

std::vector<double> Coefs(const FVector& v)
{
    return std::vector<double>(v.Data(), v.Data() + v.Size());
}

void Fill(FVector& v, const std::vector<double>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = float(values[i]);
}

class ModelPlot : public ::testing::Test {
protected:
    // Y from U, with the active model (1, 2, 3) from its model file.
    ExprIvr* Start(const std::string& system = "Nsecs= 60\n")
    {
        WriteModelText("Y_U", ".mdf", "Atext= \"test\"\nAmodl= 3\n 1 2 3\n");
        root = h.Start("System: plant\n" + system + "DmmyAppl: a\nCvr: Y\nMvr: U\nExprModl: m\n");
        host = std::make_unique<FakeFormHost>();
        auto* appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
        auto* m = dynamic_cast<ExprModl*>(appl->Modls->First());
        ExprIvr* e = m ? m->FindElement("Y", "U") : nullptr;
        EXPECT_NE(e, nullptr);
        return e;
    }
    // A detail plot shown at a size where pixels are fine enough.
    std::unique_ptr<ModelPlotForm> Shown(ExprIvr* e, int mode = ModelPlotForm::DetailMode)
    {
        auto form = std::make_unique<ModelPlotForm>(*host, e, mode);
        form->resize(717, 543);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->slotUpdate();
        return form;
    }
    // A mouse event on the canvas in the middle of coefficient i's step of
    // 60 s at the value v, or dy pixels below the value's pixel.
    static void Mouse(ModelPlotForm& form, QEvent::Type type, int i, double v, int dy = 0)
    {
        const double t = (i + 0.5) * 60.0;
        const QPoint at(qRound(form.plot->transform(QwtPlot::xBottom, t)),
                        qRound(form.plot->transform(QwtPlot::yLeft, v)) + dy);
        QMouseEvent event(type, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.plot->canvas(), &event);
    }
    // The value the plot reads at the pixel of v.
    static double ValueAt(ModelPlotForm& form, double v)
    {
        return form.plot->invTransform(QwtPlot::yLeft, qRound(form.plot->transform(QwtPlot::yLeft, v)));
    }

    EngineHarness h;
    std::unique_ptr<FakeFormHost> host;
    Appl* root = nullptr;
};

} // namespace

TEST_F(ModelPlot, ShowsTheModelsCurvesGainAndTimeAxis)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(root->GetNmodl(), 80);
    ModelPlotForm form(*host, e, ModelPlotForm::DetailMode);
    EXPECT_EQ(form.nameLabel->text(), QLatin1String("Y_U"));
    EXPECT_EQ(form.valueLabel->text(), QLatin1String("3"));
    EXPECT_EQ(Points(form.curve('a'), true), (std::vector<double>{0, 60, 120}));
    EXPECT_EQ(Points(form.curve('a'), false), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(form.curve('b')->dataSize(), 0u);
    EXPECT_EQ(form.curve('c')->dataSize(), 0u);
    EXPECT_EQ(form.curve('a')->pen().color(), QColor(Qt::magenta));
    const QwtScaleDiv& x = form.plot->axisScaleDiv(QwtPlot::xBottom);
    EXPECT_EQ(x.lowerBound(), 0.0);
    EXPECT_EQ(x.upperBound(), 4740.0);
    const QwtScaleDiv& y = form.plot->axisScaleDiv(QwtPlot::yLeft);
    EXPECT_EQ(y.lowerBound(), 0.0);
    EXPECT_EQ(y.upperBound(), 3.0);
    // The detail view: both axes (elapsed time at the bottom) and grids.
    EXPECT_TRUE(form.xAxisOn() && form.yAxisOn() && form.xGridOn() && form.yGridOn());
    auto* draw = dynamic_cast<const ElapsedTimeScaleDraw*>(form.plot->axisScaleDraw(QwtPlot::xBottom));
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->step(), 60);
    // The grid's lines stand where the axis has its labels: 79 minutes are
    // labelled every 30 minutes.
    EXPECT_EQ(x.ticks(QwtScaleDiv::MajorTick), (QList<double>{0, 1800, 3600}));
    EXPECT_TRUE(x.ticks(QwtScaleDiv::MinorTick).isEmpty() && x.ticks(QwtScaleDiv::MediumTick).isEmpty());
    EXPECT_EQ(form.plot->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick),
              TimeScaleDraw::tickValues(0, 4740, 60, -1));

    // A candidate longer than the model length shows its first Nmodl=
    // coefficients; a changed model draws its active curve red; the gain
    // shows two digits.
    Fill(e->B, {-0.5});
    Fill(e->C, {1, 2, 3, 4, 5});
    Fill(e->A, {0.5, 1.234});
    e->InUse = 1;
    root->SetNmodl(3);
    form.slotUpdate();
    EXPECT_EQ(Points(form.curve('c'), false), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Points(form.curve('b'), false), (std::vector<double>{-0.5}));
    EXPECT_EQ(form.curve('a')->pen().color(), QColor(Qt::red));
    EXPECT_EQ(form.valueLabel->text(), QLatin1String("1.2"));
    EXPECT_EQ(form.plot->axisScaleDiv(QwtPlot::yLeft).lowerBound(), -0.5);
    EXPECT_EQ(form.plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 5.0);
    // The plot follows the system's steps.
    Fill(e->A, {4});
    h.Step(1);
    EXPECT_EQ(form.valueLabel->text(), QLatin1String("4"));
}

TEST_F(ModelPlot, ShortStepsAndShortModelLengthsNeitherCrashNorDraw)
{
    struct Case {
        const char* system;
        int nmodl;
        size_t points;     // of the active model
        double axisEnd;    // of the time axis
        bool drawable;
    } const cases[] = {
        // Steps shorter than a second: every point at x = 0.
        {"Nsecs= 0.5\n", 80, 3, 1.0, false},
        // One coefficient at x = 0, which can be drawn.
        {"Nsecs= 60\n", 1, 1, 1.0, true},
        {"Nsecs= 60\n", 0, 0, 1.0, false},
        {"Nsecs= 60\n", -5, 0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system + std::to_string(c.nmodl));
        ExprIvr* e = Start(c.system);
        ASSERT_NE(e, nullptr);
        root->SetNmodl(c.nmodl);
        Fill(e->C, {0, 0, 0});
        auto form = Shown(e);
        EXPECT_EQ(form->curve('a')->dataSize(), c.points);
        for (double t : Points(form->curve('a'), true))
            EXPECT_EQ(t, 0.0);
        EXPECT_EQ(form->plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), c.axisEnd);
        // Without a time axis or a coefficient a press on the candidate
        // starts no drag.
        Mouse(*form, QEvent::MouseButtonPress, 0, 0);
        EXPECT_EQ(form->isDragging(), c.drawable);
        Mouse(*form, QEvent::MouseMove, 0, 1);
        Mouse(*form, QEvent::MouseButtonRelease, 0, 1);
        EXPECT_FALSE(form->isDragging());
        EXPECT_EQ(e->C.Size(), 3);
        if (!c.drawable) {
            EXPECT_EQ(Coefs(e->C), (std::vector<double>{0, 0, 0}));
        }
        form.reset();
        host.reset();
        h.Delete(0);
    }
}

TEST_F(ModelPlot, APressGrabsTheCandidateOnlyWithinTenPixels)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    Fill(e->C, {0, 1, 2, 3, 3, 3});
    auto form = Shown(e);
    struct Case {
        int i;
        double v;
        int dy;
        bool grabs;
    } const cases[] = {
        {2, 2, 9, true},  {2, 2, -9, true}, {2, 2, 11, false}, {2, 2, -11, false},
        {6, 3, 0, true},  // one past the end: the last coefficient is the reference
        {7, 3, 0, false}, // two past the end
        {-2, 0, 0, true}, // left of 0 is index 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.i) + " " + std::to_string(c.dy));
        Mouse(*form, QEvent::MouseButtonPress, c.i, c.v, c.dy);
        EXPECT_EQ(form->isDragging(), c.grabs);
        EXPECT_EQ(form->plot->canvas()->cursor().shape(), c.grabs ? Qt::CrossCursor : Qt::ArrowCursor);
        // The model is untouched until the release.
        EXPECT_EQ(Coefs(e->C), (std::vector<double>{0, 1, 2, 3, 3, 3}));
        Mouse(*form, QEvent::MouseButtonRelease, c.i, c.v, c.dy);
        EXPECT_EQ(form->plot->canvas()->cursor().shape(), Qt::ArrowCursor);
        Fill(e->C, {0, 1, 2, 3, 3, 3});
        form->slotUpdate();
    }
    // A right press grabs nothing.
    const QPoint at(qRound(form->plot->transform(QwtPlot::xBottom, 150)),
                    qRound(form->plot->transform(QwtPlot::yLeft, 2)));
    QMouseEvent right(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(form->plot->canvas(), &right);
    EXPECT_FALSE(form->isDragging());
}

TEST_F(ModelPlot, DraggingPastTheEndGrowsTheCandidateUpToTheModelLengthAndBackShrinksIt)
{
    ExprIvr* e = Start("Nsecs= 60\nChngLogOn= ON\n");
    ASSERT_NE(e, nullptr);
    root->SetNmodl(6);
    Fill(e->C, {1, 2, 3});
    auto form = Shown(e);
    QSignalSpy changed(form.get(), &ModelPlotForm::modelChange);
    Mouse(*form, QEvent::MouseButtonPress, 2, 3);
    ASSERT_TRUE(form->isDragging());
    // One coefficient per step to the right, none beyond Nmodl= 6.
    for (int i = 3; i <= 7; ++i)
        Mouse(*form, QEvent::MouseMove, i, 2.5);
    EXPECT_EQ(form->candidate().size(), 6u);
    EXPECT_EQ(form->curve('c')->dataSize(), 6u);
    // Back onto the second-to-last coefficient drops the last.
    Mouse(*form, QEvent::MouseMove, 4, 2.5);
    EXPECT_EQ(form->candidate().size(), 5u);
    EXPECT_EQ(form->curve('c')->dataSize(), 5u);
    // Above the axis the axis grows to 1.1 times the value.
    Mouse(*form, QEvent::MouseMove, 2, 3.0, -400);
    const double high = form->candidate()[2];
    EXPECT_GT(high, 3.0);
    EXPECT_DOUBLE_EQ(form->plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 1.1 * high);
    EXPECT_TRUE(Coefs(e->C) == (std::vector<double>{1, 2, 3})) << "written only on release";

    // The release pins the coefficient under the mouse, writes the
    // candidate and announces it.
    Mouse(*form, QEvent::MouseButtonRelease, 4, 2.0);
    EXPECT_FALSE(form->isDragging());
    ASSERT_EQ(e->C.Size(), 5);
    EXPECT_FLOAT_EQ(e->C[4], float(ValueAt(*form, 2.0)));
    EXPECT_EQ(changed.count(), 1);
    // Through the member update: in the change log.
    const std::string changes = h.ReadFile("plant.chg");
    EXPECT_NE(changes.find("/Y_U.Cmodl= 5 1 2 "), std::string::npos) << changes;
}

TEST_F(ModelPlot, TheReleaseSmoothsTheNeighbourhoodTenTimes)
{
    // Independent forms of the ten passes over a candidate of zeros, with
    // g = 2 for six coefficients.
    const auto halfway = [](double start, double target) {
        // x := x / 2 + target / 2, ten times.
        double x = start;
        for (int p = 0; p < 10; ++p)
            x = x / 2 + target / 2;
        return x;
    };
    {
        // Released at index 0 at value 1: only index 1 moves, towards
        // (C[0] + C[2]) / 2 = 0.5; index 0 stays 1.
        std::vector<double> c(6, 0.0);
        ModelPlotForm::pinAndSmooth(c, 0, 1.0);
        EXPECT_EQ(c[0], 1.0);
        EXPECT_DOUBLE_EQ(c[1], halfway(0.0, 0.5));
        EXPECT_EQ((std::vector<double>(c.begin() + 2, c.end())), std::vector<double>(4, 0.0));
    }
    {
        // Released at index 3: 1 and 2 move together (2 sees the new 1), 4
        // moves alone towards (1 + 0) / 2; 0 and 5 stay.
        std::vector<double> c(6, 0.0);
        ModelPlotForm::pinAndSmooth(c, 3, 1.0);
        double a = 0, b = 0;
        for (int p = 0; p < 10; ++p) {
            a = (2 * a + b) / 4;
            b = (2 * b + 1 + a) / 4;
        }
        EXPECT_EQ(c[0], 0.0);
        EXPECT_DOUBLE_EQ(c[1], a);
        EXPECT_DOUBLE_EQ(c[2], b);
        EXPECT_EQ(c[3], 1.0);
        EXPECT_DOUBLE_EQ(c[4], halfway(0.0, 0.5));
        EXPECT_EQ(c[5], 0.0);
    }
    {
        // Two coefficients: pinned, not smoothed; outside: nothing.
        std::vector<double> c{1, 2};
        ModelPlotForm::pinAndSmooth(c, 1, 5);
        EXPECT_EQ(c, (std::vector<double>{1, 5}));
        ModelPlotForm::pinAndSmooth(c, 2, 7);
        EXPECT_EQ(c, (std::vector<double>{1, 5}));
    }

    // The same through the mouse, into the model.
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    Fill(e->C, {0, 0, 0, 0, 0, 0});
    auto form = Shown(e);
    Mouse(*form, QEvent::MouseButtonPress, 3, 0);
    ASSERT_TRUE(form->isDragging());
    Mouse(*form, QEvent::MouseButtonRelease, 3, 1.0);
    std::vector<double> expected(6, 0.0);
    ModelPlotForm::pinAndSmooth(expected, 3, ValueAt(*form, 1.0));
    ASSERT_EQ(e->C.Size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(e->C[i], float(expected[size_t(i)])) << i;
}

TEST_F(ModelPlot, AStepDuringADragKeepsTheCandidateBeingDrawn)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    Fill(e->C, {0, 0, 0, 0});
    auto form = Shown(e);
    Mouse(*form, QEvent::MouseButtonPress, 1, 0);
    Mouse(*form, QEvent::MouseMove, 1, 2.0);
    const double drawn = form->candidate()[1];
    EXPECT_NE(drawn, 0.0);
    Fill(e->A, {7});
    h.Step(1); // refreshes the plot
    EXPECT_EQ(form->valueLabel->text(), QLatin1String("7"));
    EXPECT_EQ(form->candidate()[1], drawn);
    EXPECT_TRUE(form->isDragging());
    Mouse(*form, QEvent::MouseButtonRelease, 3, 0);
    EXPECT_FLOAT_EQ(e->C[1], float(drawn));
    // After the release the steps refresh the candidate again.
    Fill(e->C, {5});
    h.Step(1);
    EXPECT_EQ(form->candidate(), std::vector<double>{5});
}

TEST_F(ModelPlot, AGroupItemIsReadOnlyAndOpensTheDetailView)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    Fill(e->C, {0, 0, 0, 0});
    auto form = Shown(e, ModelPlotForm::GroupMode);
    QStringList expand;
    QObject::connect(form.get(), &ModelPlotForm::expandDialog,
                     [&](const QString& name, KorvanGui::DialogType kind) { expand << QStringLiteral("%1:%2").arg(name).arg(int(kind)); });
    Mouse(*form, QEvent::MouseButtonPress, 1, 0);
    Mouse(*form, QEvent::MouseButtonRelease, 1, 2);
    EXPECT_FALSE(form->isDragging());
    EXPECT_EQ(Coefs(e->C), (std::vector<double>{0, 0, 0, 0}));

    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->plot->canvas(), &dbl);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &ret);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_EQ(expand, (QStringList{"Y_U:8", "Y_U:8", "Y_U:8"}));

    // The focus frame.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(form.get(), &in);
    EXPECT_EQ(form->plotFrame->frameShadow(), QFrame::Sunken);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(form.get(), &out);
    EXPECT_EQ(form->plotFrame->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form->plotFrame->lineWidth(), 2);

    // The context menu: Details, Remove.
    QMenu* menu = form->popupMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-")
                                   : QStringLiteral("%1|%2|%3").arg(a->text(), a->toolTip(), a->objectName()));
    EXPECT_EQ(items, (QStringList{"Details|Show detailed view|expand", "-", "Remove|Remove from plot group|remove"}));
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0));
    QApplication::sendEvent(form.get(), &request);
    EXPECT_TRUE(request.isAccepted());
    EXPECT_TRUE(menu->isVisible());
    menu->hide();
    menu->actions().back()->trigger();
    EXPECT_EQ(host->requests, QStringList{QStringLiteral("requestRemoval Y_U %1").arg(int(KorvanGui::DtModel))});
}

TEST_F(ModelPlot, TheDetailPlotLeavesDoubleClicksAndItsContextMenuToTheView)
{
    ExprIvr* e = Start();
    ASSERT_NE(e, nullptr);
    auto form = Shown(e);
    int expand = 0;
    QObject::connect(form.get(), &ModelPlotForm::expandDialog, [&] { ++expand; });
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->plot->canvas(), &dbl);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &ret);
    EXPECT_EQ(expand, 0);
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(form.get(), &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_EQ(form->plotFrame->frameShadow(), QFrame::Sunken);
    // Group settings reach only the four flags.
    form->slotDisplaySettings(true, true, false, false, false, false);
    EXPECT_FALSE(form->xAxisOn() || form->yAxisOn() || form->xGridOn() || form->yGridOn());
    EXPECT_NE(dynamic_cast<const HiddenScaleDraw*>(form->plot->axisScaleDraw(QwtPlot::xBottom)), nullptr);
    EXPECT_NE(dynamic_cast<const HiddenScaleDraw*>(form->plot->axisScaleDraw(QwtPlot::yLeft)), nullptr);
}
