// The identification data plots: slices cut by slicers (added, dragged,
// clamped to the data, at most nine), marks from the context menu, the
// grey of a discarded slice, and the marks copied into the element's use
// flags before FIR and ARX on a simulated plant.
#include "exprmodl.h"
#include "firarxplotform.h"
#include "fakeformhost.h"
#include "identplant.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Table = std::vector<std::tuple<int, int, bool>>;

Table SlicesOf(const SlicePlot& p)
{
    Table t;
    for (int i = 0; i < p.sliceCount(); ++i)
        t.emplace_back(p.slice(i).start, p.slice(i).end, p.slice(i).used);
    return t;
}

// A shown slice plot with the bottom axis 0 to 100.
class Slices : public ::testing::Test {
protected:
    void SetUp() override
    {
        plot.resize(500, 200);
        plot.setAxisScale(QwtPlot::xBottom, 0, 100);
        plot.setAxisScale(QwtPlot::yLeft, 0, 1);
        plot.show();
        plot.replot();
    }
    // The canvas pixel of an x value.
    int Pixel(double x) { return int(std::lround(plot.transform(QwtPlot::xBottom, x))); }
    QMouseEvent Mouse(QEvent::Type type, int pixel)
    {
        return QMouseEvent(type, QPointF(pixel, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    }
    void AddAt(int x)
    {
        plot.setClickPosition(x);
        plot.slotAddSlice();
    }
    // A drag with the mouse on the canvas, as the canvas gets it.
    void Drag(int fromX, int toPixel)
    {
        for (auto [type, pixel] : {std::pair{QEvent::MouseButtonPress, Pixel(fromX)}, {QEvent::MouseMove, toPixel},
                                   {QEvent::MouseButtonRelease, toPixel}}) {
            QMouseEvent event = Mouse(type, pixel);
            QApplication::sendEvent(plot.canvas(), &event);
        }
    }
    // A right click on the canvas at x; the popup is closed again.
    void ContextAt(double x)
    {
        const QPoint at = plot.canvas()->mapTo(&plot, QPoint(Pixel(x), 50));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, plot.mapToGlobal(at));
        QApplication::sendEvent(&plot, &event);
        plot.contextMenu()->hide();
    }
    FakeFormHost host;
    SlicePlot plot{host};
};

} // namespace

TEST_F(Slices, SlicersCutTheAxisAndEveryRebuildUsesAllAgain)
{
    EXPECT_EQ(plot.sliceCount(), 0);
    AddAt(70);
    AddAt(30);
    EXPECT_EQ(SlicesOf(plot), (Table{{0, 30, true}, {30, 70, true}, {70, 100, true}}));
    EXPECT_EQ(plot.activeSlicer()->xValue(), 30.0);
    EXPECT_EQ(plot.activeSlicer()->linePen(), QPen(Qt::red, 4));
    EXPECT_EQ(plot.slicers().front()->linePen(), QPen(Qt::black, 3));

    // The menu shows the mark of the slice under the click and sets it.
    ContextAt(50);
    EXPECT_EQ(plot.clickPosition(), 50);
    EXPECT_TRUE(plot.useSliceAction()->isChecked());
    EXPECT_EQ(plot.useSliceAction()->text(), "Discard slice");
    plot.useSliceAction()->toggle();
    EXPECT_EQ(SlicesOf(plot), (Table{{0, 30, true}, {30, 70, false}, {70, 100, true}}));
    ContextAt(50);
    EXPECT_FALSE(plot.useSliceAction()->isChecked());
    EXPECT_EQ(plot.useSliceAction()->text(), "Use slice");
    ContextAt(10);
    EXPECT_EQ(plot.useSliceAction()->text(), "Discard slice");

    // Dragging the slicer at 70 to 80 rebuilds: all used again.
    Drag(70, Pixel(80));
    EXPECT_EQ(SlicesOf(plot), (Table{{0, 30, true}, {30, 80, true}, {80, 100, true}}));

    // A press far from every slicer leaves none active: moving does nothing.
    plot.slotMousePressed(Mouse(QEvent::MouseButtonPress, Pixel(55) + 0));
    ASSERT_GT(std::abs(Pixel(55) - Pixel(30)), SlicePlot::GrabDistance);
    EXPECT_EQ(plot.activeSlicer(), nullptr);
    plot.slotMouseMoved(Mouse(QEvent::MouseMove, Pixel(90)));
    EXPECT_EQ(plot.slicers()[0]->xValue(), 80.0);
}

TEST_F(Slices, SlicersStayOnTheAxisAndAtMostNineExist)
{
    AddAt(40);
    AddAt(60);
    // Dragged past either end, a slicer stops there.
    Drag(40, Pixel(0) - 100);
    Drag(60, Pixel(100) + 100);
    EXPECT_EQ(SlicesOf(plot), (Table{{0, 0, true}, {0, 100, true}, {100, 100, true}}));
    // A click position off the axis places the slicer at the axis end.
    AddAt(250);
    EXPECT_EQ(plot.activeSlicer()->xValue(), 100.0);

    for (int x = 10; x <= 60; x += 10)
        AddAt(x);
    ASSERT_EQ(plot.slicers().size(), 9u);
    EXPECT_EQ(plot.sliceCount(), SlicePlot::MaxSlices);
    AddAt(95);
    EXPECT_EQ(plot.slicers().size(), 9u);
    EXPECT_EQ(plot.sliceCount(), SlicePlot::MaxSlices);
}

TEST_F(Slices, RemovingTheActiveSlicerKeepsTheTableUntilTheNextAdd)
{
    AddAt(30);
    AddAt(70);
    plot.slotRemoveSlice();
    EXPECT_EQ(plot.slicers().size(), 1u);
    EXPECT_EQ(plot.activeSlicer(), nullptr);
    EXPECT_EQ(plot.sliceCount(), 3);
    plot.slotRemoveSlice(); // none active: nothing
    EXPECT_EQ(plot.slicers().size(), 1u);
    AddAt(50);
    EXPECT_EQ(SlicesOf(plot), (Table{{0, 30, true}, {30, 50, true}, {50, 100, true}}));
}

TEST_F(Slices, ADiscardedSliceIsGrey)
{
    AddAt(30);
    AddAt(70);
    plot.setClickPosition(50);
    plot.slotUseSliceToggled(false);
    const QImage image = plot.canvas()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(Pixel(50), 20)), QColor(Qt::gray));
    EXPECT_EQ(QColor(image.pixel(Pixel(15), 20)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(Pixel(85), 20)), QColor(Qt::white));
}

// ---- The form on a simulated plant

namespace {

class FirArx : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plant.Started());
        e = plant.Element();
        ASSERT_NE(e, nullptr);
    }
    static int Points(QwtPlot* p, const char* title)
    {
        for (QwtPlotItem* item : p->itemList(QwtPlotItem::Rtti_PlotCurve))
            if (item->title().text() == title)
                return int(static_cast<QwtPlotCurve*>(item)->dataSize());
        return -1;
    }
    IdentPlant plant;
    FakeFormHost host;
    ExprIvr* e = nullptr;
};

} // namespace

TEST_F(FirArx, WithoutCapturedDataEveryPlotIsEmpty)
{
    FirArxPlotForm form(host, e);
    const struct {
        QwtPlot* plot;
        const char* curve;
    } cases[] = {{form.uRawPlot, "uRaw"}, {form.yRawPlot, "yRaw"}, {form.yRawPlot, "csim"},
                 {form.uPlot, "u"},       {form.yPlot, "y"},       {form.yPlot, "yPred"}};
    for (const auto& c : cases)
        EXPECT_EQ(Points(c.plot, c.curve), 0) << c.curve;
    EXPECT_EQ(form.uRawPlot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 0.0);
    EXPECT_EQ(form.uRawPlot->canvasBackground().color(), QColor(Qt::white));
    EXPECT_EQ(form.yPlot->canvasBackground().color(), QColor(240, 240, 240));
    // Adding a slicer without data: it sits at the axis end, 0.
    form.uRawPlot->slotAddSlice();
    EXPECT_EQ(SlicesOf(*form.uRawPlot), (Table{{0, 0, true}, {0, 0, true}}));
}

TEST_F(FirArx, DiscardedSlicesAreLeftOutOfTheIdentification)
{
    // From sample 40 a disturbance the model does not know of moves Y as
    // well. Left in, it spoils the FIR fit; discarded, the fit finds the
    // plant.
    plant.ExciteWithDisturbance();
    e->WriteCaptureData();
    const int n = e->Uraw.Size();
    ASSERT_GE(n, 150);
    e->FIRsmooth = 0.0f;

    FirArxPlotForm form(host, e);
    EXPECT_EQ(Points(form.uRawPlot, "uRaw"), n);
    EXPECT_EQ(Points(form.yRawPlot, "yRaw"), n);
    EXPECT_EQ(form.uRawPlot->axisScaleDiv(QwtPlot::xBottom).upperBound(), double(n));

    // The true coefficients of the plant against the candidate.
    auto deviation = [this] {
        double worst = 0.0;
        for (int k = 0; k < e->C.Size(); ++k)
            worst = std::max(worst, std::fabs(e->C[k] - IdentPlant::ToU.Step(k + 1.0)));
        return worst;
    };
    form.slotFIR();
    ASSERT_EQ(e->C.Size(), 30);
    const double spoilt = deviation();
    EXPECT_GT(spoilt, 0.1);

    const int from = IdentPlant::DisturbedFrom, to = IdentPlant::DisturbedTo;
    SlicePlot* p = form.uRawPlot;
    for (int x : {from, to}) {
        p->setClickPosition(x);
        p->slotAddSlice();
    }
    p->setClickPosition(from + 1);
    p->slotUseSliceToggled(false);
    ASSERT_EQ(SlicesOf(*p), (Table{{0, from, true}, {from, to, false}, {to, n, true}}));
    form.slotFIR();
    for (int j : {0, from - 1, to, n - 1})
        EXPECT_EQ(e->DSraw[j], 1) << j;
    for (int j : {from, to - 1})
        EXPECT_EQ(e->DSraw[j], 0) << j;
    EXPECT_LT(deviation(), 0.01);
    EXPECT_LT(deviation(), spoilt / 10);
    // The rows of the fit and its prediction are drawn.
    EXPECT_GT(Points(form.uPlot, "u"), 0);
    EXPECT_EQ(Points(form.yPlot, "y"), Points(form.uPlot, "u"));
    EXPECT_EQ(Points(form.yPlot, "yPred"), Points(form.uPlot, "u"));

    // ARX from the same marks.
    e->ArxNy = 1;
    e->ArxNu = 2;
    e->ArxNd = 3;
    form.slotARX();
    EXPECT_LT(deviation(), 0.01);

    // "Select all" gives every sample back.
    form.slotSelectAll();
    EXPECT_EQ(e->DSraw[50], 1);
}

TEST_F(FirArx, TheTableFollowsTheSlicersAndTheDataBeforeAnIdentification)
{
    plant.Excite(80);
    e->WriteCaptureData();
    const int n = e->Uraw.Size();
    FirArxPlotForm form(host, e);
    SlicePlot* p = form.uRawPlot;

    // No slicer: the flags stay as they are.
    e->DSraw[5] = 0;
    form.slotFIR();
    EXPECT_EQ(e->DSraw[5], 0);
    form.slotSelectAll();

    for (int x : {20, 40, 60}) {
        p->setClickPosition(x);
        p->slotAddSlice();
    }
    p->setClickPosition(30);
    p->slotUseSliceToggled(false);
    p->setClickPosition(70);
    p->slotUseSliceToggled(false);
    // The slicer at 60 goes; its old boundary would still discard 60 to
    // the end. Rebuilt first, (40, end) is a new slice, used; (20, 40)
    // keeps its mark.
    p->slotRemoveSlice();
    ASSERT_EQ(p->sliceCount(), 4);
    form.slotFIR();
    EXPECT_EQ(SlicesOf(*p), (Table{{0, 20, true}, {20, 40, false}, {40, n, true}}));
    EXPECT_EQ(e->DSraw[30], 0);
    EXPECT_EQ(e->DSraw[70], 1);

    // A shorter capture: the slicers past its end stop there and no flag
    // beyond the data is written (the sanitizer watches).
    form.slotAddSlice(); // the form's own slicer at 10
    EXPECT_EQ(p->slicers().back()->title().text(), "Slice");
    e->Uraw.Resize(30), e->Yraw.Resize(30), e->DSraw.Resize(30), e->Ysim.Resize(0);
    form.refreshData();
    form.copySliceMarks();
    p->rebuildSlices(true);
    EXPECT_EQ(SlicesOf(*p), (Table{{0, 10, true}, {10, 20, true}, {20, 30, true}, {30, 30, true}}));
    form.copySliceMarks();
    EXPECT_EQ(e->DSraw[25], 1);
}
