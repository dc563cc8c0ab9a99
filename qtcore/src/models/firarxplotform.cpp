/*
 * Shows the raw and the identification data of one step model in four stacked plots and lets the
 * user choose which raw samples take part. SlicePlot turns mouse events on its canvas into
 * selecting and dragging slicers, derives a table of slices from the slicers' x values and shades
 * it behind the curve. FirArxPlotForm copies the model's vectors into its own buffers, which the
 * curves read in place, so old curves have to go before a buffer changes. An identification keeps
 * a fixed order: rebuild the table, write its marks into the model's flags, call the engine,
 * redraw.
 */
#include "firarxplotform.h"

#include "formsupport.h"
#include "guicolors.h"
#include "plotformkit.h"
#include "stepmodl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

const QPen ActivePen(Qt::red, 4);
const QPen InactivePen(Qt::black, 3);

// An x value as the slice table counts it: truncated toward zero, kept
// within int.
int truncated(double x)
{
    // NaN is unequal to itself and counts as 0. It would fail both range tests below and reach the
    // cast.
    if (!(x == x))
        return 0;
    // Converting a double outside int's range is undefined in C++, so both ends are cut off first:
    // 3e9 gives INT_MAX. Within the range 3.9 gives 3 and -0.5 gives 0.
    if (x >= double(INT_MAX))
        return INT_MAX;
    if (x <= double(INT_MIN))
        return INT_MIN;
    return int(x);
}

} // namespace

// ---------------------------------------------------------------------------
// SlicePlot

SlicePlot::SlicePlot(FormHost& host, QWidget* parent, const char* name) : QwtPlot(parent), host(host)
{
    setObjectName(QLatin1String(name ? name : "SlicePlot"));
    setAutoReplot(false);
    canvas()->setCursor(Qt::ArrowCursor);
    canvas()->installEventFilter(this);
    setCanvasBackground(Qt::white);
    resetSlices();
    connect(this, &SlicePlot::plotMouseMoved, this, &SlicePlot::slotMouseMoved);
    connect(this, &SlicePlot::plotMousePressed, this, &SlicePlot::slotMousePressed);
    connect(this, &SlicePlot::plotMouseReleased, this, &SlicePlot::slotMouseReleased);

    popup = new QMenu(this);
    useSlice = PlotFormKit::makeAction(popup, "useSlice", QStringLiteral("Use/discard current raw data slice in modelling"),
                                       QStringLiteral("Use slice"));
    useSlice->setCheckable(true);
    // Set before toggled is connected below, so this first check does not run slotUseSliceToggled.
    useSlice->setChecked(true);
    QAction* add = PlotFormKit::makeAction(popup, "add", QStringLiteral("Add slicer"), QStringLiteral("Add slicer"));
    QAction* remove =
        PlotFormKit::makeAction(popup, "remove", QStringLiteral("Remove active slicer"), QStringLiteral("Remove slicer"));
    popup->addAction(useSlice);
    popup->addAction(add);
    popup->addAction(remove);
    connect(useSlice, &QAction::toggled, this, &SlicePlot::slotUseSliceToggled);
    connect(add, &QAction::triggered, this, &SlicePlot::slotAddSlice);
    connect(remove, &QAction::triggered, this, &SlicePlot::slotRemoveSlice);
    connect(popup, &QMenu::aboutToHide, this, &SlicePlot::slotContextHide);
}

void SlicePlot::resetSlices()
{
    slices.fill(Slice());
    nSlices = 0;
}

std::vector<QwtPlotMarker*> SlicePlot::slicers() const
{
    std::vector<QwtPlotMarker*> list;
    // The plot's own item list is the one record of the slicers: a marker counts from attach until
    // detach.
    for (QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotMarker))
        list.push_back(static_cast<QwtPlotMarker*>(item));
    return list;
}

int SlicePlot::axisEnd()
{
    // The scale set last takes effect in the division only at the next
    // axis update.
    updateAxes();
    return std::max(0, truncated(axisScaleDiv(xBottom).upperBound()));
}

int SlicePlot::clampToAxis(int x)
{
    return std::min(std::max(x, 0), axisEnd());
}

int SlicePlot::xAt(int pixel)
{
    // The update has to come before invTransform, which converts with the current scale; the one
    // inside clampToAxis would come too late for it.
    updateAxes();
    return clampToAxis(truncated(invTransform(xBottom, pixel)));
}

void SlicePlot::rebuildSlices(bool keepMarks)
{
    const std::array<Slice, MaxSlices> old = slices;
    const int oldCount = nSlices;
    resetSlices();
    const int end = axisEnd();
    // The end is a bound too, so without slicers the table is one slice from 0 to the end. Slicers
    // at 60 and 30 with an end of 100 sort to 30, 60, 100 and give 0-30, 30-60 and 60-100. Two
    // slicers on the same x give an empty slice between them, such as 30-30.
    std::vector<int> bounds{end};
    for (QwtPlotMarker* m : slicers())
        bounds.push_back(std::min(std::max(truncated(m->xValue()), 0), end));
    std::sort(bounds.begin(), bounds.end());
    int prev = 0;
    for (int v : bounds) {
        // Nine slicers and the end fill the ten entries exactly; this keeps further markers from
        // running past the array.
        if (nSlices == MaxSlices)
            break;
        Slice& s = slices[size_t(nSlices++)];
        s.start = prev;
        s.end = v;
        s.used = true;
        // Both bounds must match. If 30-100 was discarded and a new slicer at 60 splits it, 30-60
        // and 60-100 match no old entry and start as used, while 0-30 keeps its mark.
        if (keepMarks)
            for (int i = 0; i < oldCount; ++i)
                if (old[size_t(i)].start == s.start && old[size_t(i)].end == s.end)
                    s.used = old[size_t(i)].used;
        prev = v;
    }
}

void SlicePlot::activate(QwtPlotMarker* marker)
{
    if (active)
        active->setLinePen(InactivePen);
    active = marker;
    if (active)
        active->setLinePen(ActivePen);
}

QwtPlotMarker* SlicePlot::addTitledSlicer(double x)
{
    if (int(slicers().size()) >= MaxSlicers)
        return nullptr;
    auto* marker = new QwtPlotMarker(QStringLiteral("Slice"));
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLinePen(QPen(Qt::black, 2));
    marker->setLabelAlignment(Qt::AlignVCenter | Qt::AlignTop | Qt::AlignHCenter);
    marker->setValue(x, 0.0);
    // From here the plot owns the marker. The slice table is not touched, so the caller has to
    // rebuild it and replot.
    marker->attach(this);
    return marker;
}

void SlicePlot::slotAddSlice()
{
    if (int(slicers().size()) >= MaxSlicers)
        return;
    auto* marker = new QwtPlotMarker();
    marker->setAxes(xBottom, yLeft);
    marker->setLineStyle(QwtPlotMarker::VLine);
    // The menu also opens beside the canvas, so the click can lie off the axis and is brought onto
    // it first.
    marker->setValue(clampToAxis(clickPos), 0.0);
    marker->attach(this);
    activate(marker);
    rebuildSlices();
    replot();
}

void SlicePlot::slotRemoveSlice()
{
    if (active) {
        // Detaching takes the marker away from the plot, so it has to be deleted here. active is
        // cleared because activate and the mouse slots follow it whenever it is not null.
        active->detach();
        delete active;
        active = nullptr;
    }
    dragged = false;
    replot();
}

void SlicePlot::slotUseSliceToggled(bool on)
{
    // The nearest slicer left of the click names the slice by its start. With slicers at 30 and 60
    // a click at 45 gives 30 and marks 30-60; a click at 20 finds no slicer and marks the slice
    // that begins at 0.
    int start = 0;
    for (QwtPlotMarker* m : slicers()) {
        const int x = truncated(m->xValue());
        if (x > 0 && x < clickPos)
            start = std::max(start, x);
    }
    for (int i = 0; i < nSlices; ++i)
        if (slices[size_t(i)].start == start)
            slices[size_t(i)].used = on;
    replot();
}

void SlicePlot::slotContextHide()
{
    // The signal comes just before the menu closes; the short delay lets it disappear before the
    // plot is redrawn.
    QTimer::singleShot(10, this, &SlicePlot::slotContextReplot);
}

void SlicePlot::slotContextReplot()
{
    replot();
}

void SlicePlot::slotMousePressed(const QMouseEvent& event)
{
    QwtPlotMarker* nearest = nullptr;
    double best = GrabDistance;
    updateAxes();
    for (QwtPlotMarker* m : slicers()) {
        const double d = std::fabs(transform(xBottom, m->xValue()) - event.pos().x());
        // Strictly smaller, so of two slicers equally far away the first wins. With none in reach
        // nearest stays null and the press ends the selection.
        if (d < best) {
            best = d;
            nearest = m;
        }
    }
    if (active)
        active->setLinePen(InactivePen);
    active = nullptr;
    activate(nearest);
    dragged = false;
    replot();
}

void SlicePlot::slotMouseMoved(const QMouseEvent& event)
{
    if (!active)
        return;
    // The slicer follows the pointer in whole samples within the axis. The table waits for the
    // release, so the shading keeps its old bounds during the drag.
    active->setValue(xAt(event.pos().x()), 0.0);
    dragged = true;
    replot();
}

void SlicePlot::slotMouseReleased(const QMouseEvent&)
{
    // A plain click moves nothing and leaves the table with its marks alone; after a drag the
    // rebuild sets the slices back to used.
    if (dragged) {
        dragged = false;
        rebuildSlices();
    }
    replot();
}

bool SlicePlot::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps these three events from the canvas, whichever button was pressed. A
    // right press therefore also selects the slicer that the menu's remove action will work on.
    if (watched == canvas()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            emit plotMousePressed(*static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            emit plotMouseMoved(*static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            emit plotMouseReleased(*static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QwtPlot::eventFilter(watched, event);
}

void SlicePlot::drawCanvas(QPainter* painter)
{
    // The slices are painted before the base class draws, so curves and slicers lie on top. Min
    // and max keep each width positive if the axis runs from right to left.
    const QwtScaleMap map = canvasMap(xBottom);
    const QRectF area = canvas()->contentsRect();
    for (int i = 0; i < nSlices; ++i) {
        const Slice& s = slices[size_t(i)];
        const double x0 = map.transform(s.start);
        const double x1 = map.transform(s.end);
        painter->fillRect(QRectF(QPointF(std::min(x0, x1), area.top()), QPointF(std::max(x0, x1), area.bottom())),
                          s.used ? QColor(Qt::white) : QColor(Qt::gray));
    }
    QwtPlot::drawCanvas(painter);
}

void SlicePlot::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint at = canvas()->mapFrom(this, event->pos());
    updateAxes();
    clickPos = truncated(invTransform(xBottom, at.x()));
    host.showStatusMessage(QString::number(clickPos));
    for (int i = 0; i < nSlices; ++i) {
        const Slice& s = slices[size_t(i)];
        if (s.start < clickPos && s.end > clickPos) {
            // The check only mirrors the slice here. Without the blocker toggled would fire, and
            // slotUseSliceToggled would run as if the user had chosen the action.
            const QSignalBlocker quiet(useSlice);
            useSlice->setChecked(s.used);
            useSlice->setText(s.used ? QStringLiteral("Discard slice") : QStringLiteral("Use slice"));
        }
    }
    popup->popup(event->globalPos());
    event->accept();
}

// ---------------------------------------------------------------------------
// FirArxPlotForm

FirArxPlotForm::FirArxPlotForm(FormHost& host, StepModl* model, QWidget* parent, const char* name)
    : QWidget(parent), modl(model)
{
    setObjectName(QLatin1String(name ? name : "FirArxPlotForm"));
    baseLayout = new QVBoxLayout(this);
    baseLayout->setObjectName(QStringLiteral("firarxPlotFormBaseLayout"));
    baseLayout->setContentsMargins(3, 3, 3, 3);
    baseLayout->setSpacing(0);
    box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("firArxGB"));
    auto* column = new QVBoxLayout(box);
    column->setAlignment(Qt::AlignTop);
    baseLayout->addWidget(box);

    uRawPlot = new SlicePlot(host, box, "uRawPlot");
    addPlot("URAW", "uRawPlot", uRawPlot);
    yRawPlot = addPlot("YFILT", "yRawPlot", new QwtPlot(box));
    uPlot = addPlot("U model data", "uPlot", new QwtPlot(box));
    yPlot = addPlot("Y & Ypred model data", "yPlot", new QwtPlot(box));
    for (QwtPlot* p : {yRawPlot, uPlot, yPlot})
        p->setCanvasBackground(guiLightGrey);
    refreshData();
}

QwtPlot* FirArxPlotForm::addPlot(const char* label, const char* name, QwtPlot* plot)
{
    auto* text = new QLabel(QString::fromLatin1(label), box);
    text->setObjectName(QLatin1String(name) + QStringLiteral("Label"));
    plot->setObjectName(QLatin1String(name));
    plot->setAutoReplot(false);
    plot->setMinimumHeight(70);
    plot->setAxisMaxMajor(QwtPlot::yLeft, 5);
    plot->setAxisMaxMinor(QwtPlot::yLeft, 0);
    // The plots share the height evenly.
    auto* column = static_cast<QVBoxLayout*>(box->layout());
    column->addWidget(text);
    column->addWidget(plot, 1);
    return plot;
}

namespace {

void copy(const Vector& from, std::vector<double>& to)
{
    to.resize(size_t(std::max(from.Size(), 0)));
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = from[int(i)];
}

// The sample numbers 0 .. n - 1.
void countTo(std::vector<double>& x, size_t n)
{
    x.resize(n);
    std::iota(x.begin(), x.end(), 0.0);
}

// One curve of a plot: its title, values and pen.
struct Series {
    const char* title;
    const std::vector<double>& values;
    QPen pen;
};

// The curves over x (no copy; each over as many points as it has, at most
// x's), the left axis over all their values, where a curve without values
// counts as 0, and the bottom axis from 0 to the number of points.
void draw(QwtPlot* plot, const std::vector<double>& x, std::initializer_list<Series> series)
{
    double lo = 0.0, hi = 0.0;
    bool first = true;
    for (const Series& s : series) {
        auto* curve = new QwtPlotCurve(QString::fromLatin1(s.title));
        curve->setPen(s.pen);
        // setRawSamples stores the pointers, so both vectors must outlive the curve and keep their
        // storage. That is why refreshData passes members of the form.
        curve->setRawSamples(x.data(), s.values.data(), int(std::min(x.size(), s.values.size())));
        curve->attach(plot);
        double sLo = 0.0, sHi = 0.0;
        if (!s.values.empty()) {
            const auto mm = std::minmax_element(s.values.begin(), s.values.end());
            sLo = *mm.first;
            sHi = *mm.second;
        }
        // The first curve sets the range instead of widening 0..0: values 2..5 and 3..8 give 2..8.
        lo = first ? sLo : std::min(lo, sLo);
        hi = first ? sHi : std::max(hi, sHi);
        first = false;
    }
    plot->setAxisScale(QwtPlot::yLeft, lo, hi);
    // SlicePlot::axisEnd reads this bound back; for the raw input it is the sample count, so the
    // last slice reaches the final sample.
    plot->setAxisScale(QwtPlot::xBottom, 0.0, double(x.size()));
    plot->replot();
}

} // namespace

void FirArxPlotForm::refreshData()
{
    // The curves are deleted first because they point into the vectors resized below. Slicers are
    // markers and stay.
    for (QwtPlot* p : {static_cast<QwtPlot*>(uRawPlot), yRawPlot, uPlot, yPlot})
        p->detachItems(QwtPlotItem::Rtti_PlotCurve, true);
    if (!modl) {
        index.clear();
        uRaw.clear(), yRaw.clear(), csim.clear(), dataIndex.clear(), u.clear(), y.clear(), yPred.clear();
    } else {
        copy(modl->Uraw, uRaw);
        copy(modl->Yraw, yRaw);
        copy(modl->Ysim, csim);
        copy(modl->PlotU, u);
        copy(modl->PlotY, y);
        copy(modl->PlotYmod, yPred);
    }
    // The raw series belong together; one cut short shows as far as it goes.
    const size_t n = uRaw.size();
    yRaw.resize(std::min(yRaw.size(), n));
    csim.resize(std::min(csim.size(), n));
    countTo(index, n);
    draw(uRawPlot, index, {{"uRaw", uRaw, QPen(Qt::blue, 2)}});
    draw(yRawPlot, index, {{"yRaw", yRaw, QPen(Qt::blue, 2)}, {"csim", csim, QPen(Qt::green, 2)}});

    // The identification rows: as many as the data blocks hold, and never
    // more than every row series has.
    long long k = 0;
    // The sum is a long long so that many windows cannot overflow an int, and a negative length
    // adds nothing. Windows of 40 and 60 with 120, 100 and 90 values in u, y and yPred give 90
    // rows.
    if (modl)
        for (int i = 0; i < modl->WndwLen.Size(); ++i)
            k += std::max(0, modl->WndwLen[i]);
    const size_t rows =
        size_t(std::min<long long>({k, (long long)u.size(), (long long)y.size(), (long long)yPred.size()}));
    u.resize(rows), y.resize(rows), yPred.resize(rows);
    countTo(dataIndex, rows);
    draw(uPlot, dataIndex, {{"u", u, QPen(Qt::blue, 2)}});
    draw(yPlot, dataIndex, {{"y", y, QPen(Qt::blue, 2)}, {"yPred", yPred, QPen(Qt::red, 1)}});
}

void FirArxPlotForm::copySliceMarks()
{
    if (!modl)
        return;
    IVector& flags = modl->DSraw;
    const int size = flags.Size();
    for (int i = 0; i < uRawPlot->sliceCount(); ++i) {
        const SlicePlot::Slice& s = uRawPlot->slice(i);
        // The end is exclusive, so neighbours share no sample: with 0-30 and 30-60, sample 30
        // takes the second mark. The clipping covers a table that reaches past the flags.
        for (int j = std::max(s.start, 0); j < std::min(s.end, size); ++j)
            flags[j] = s.used ? 1 : 0;
    }
}

// After the last slicer is removed sliceCount is still above 0, so the rebuild runs and the table
// becomes the single slice from 0 to the axis end.
template <class Ident>
void FirArxPlotForm::identify(Ident ident)
{
    if (!modl)
        return;
    // The table as the slicers and the data stand now; the marks of
    // unchanged slices stay. Before any slicer was placed there is no
    // table, and the flags stay as they are.
    if (!uRawPlot->slicers().empty() || uRawPlot->sliceCount() > 0)
        uRawPlot->rebuildSlices(true);
    copySliceMarks();
    ident(*modl);
    refreshData();
}

void FirArxPlotForm::slotFIR()
{
    identify([](StepModl& m) { m.IdentFir(); });
}

void FirArxPlotForm::slotARX()
{
    identify([](StepModl& m) { m.IdentArx(); });
}

void FirArxPlotForm::slotSelectAll()
{
    if (modl)
        modl->DSraw.Fill(1);
}

void FirArxPlotForm::slotAddSlice()
{
    // The slicer starts at sample 10 for the user to drag into place. Keeping the marks spares the
    // slices it does not cut.
    if (uRawPlot->addTitledSlicer(10.0)) {
        uRawPlot->rebuildSlices(true);
        uRawPlot->replot();
    }
}
