/*
 * Runs the trend plot of one variable: it keeps the history arrays, scales, probes and zoom, and
 * turns mouse input into drags. A kind's slotUpdate calls beginRefresh, fillHistory, updateYScale
 * and endRefresh in that order; lastFilled, moved in the last of them, tells how much is new next
 * time. Canvas mouse events come in through eventFilter, and the press decides what the moves and
 * the release mean: a value drag, a probe, a zoom rectangle or a picture drag. Group and detail
 * mode share this code and differ in menus, axes and signals.
 */
#include "xvrplotform.h"

#include "appl.h"
#include "fieldbinder.h"
#include "formsupport.h"
#include "mywhatsthis.h"
#include "plotformkit.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "xvr.h"
#include "xvrchangedialog.h"
#include "xvrplotrules.h"

#include <QAction>
#include <QLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRubberBand>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_renderer.h>
#include <QPrintDialog>
#include <QPrinter>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

// One interval for all plot forms, not one per plot; beginRefresh hands it to the skip rule.
int XvrPlotForm::interval = 1;
// When set, runDrag calls this instead of QDrag's own blocking exec.
XvrPlotForm::DragRunner XvrPlotForm::dragRunner;

namespace {

// The cursor of zoom mode: a magnifying glass, its hot spot in the middle
// of the lens.
QCursor ZoomCursor()
{
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // The shape is drawn twice: white 4 wide, then black 2 wide over it, which leaves a 1 pixel
    // white rim that shows on dark ground.
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(9, 9), 6, 6);
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(9, 9), 6, 6);
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
    p.drawLine(QPointF(9, 6), QPointF(9, 12));
    p.end();
    return QCursor(pix, 9, 9);
}

} // namespace

void XvrPlotForm::setDragRunner(DragRunner run)
{
    dragRunner = std::move(run);
}

void XvrPlotForm::setNxUpdate(int n)
{
    interval = std::max(n, 1);
}

int XvrPlotForm::nxUpdate()
{
    return interval;
}

XvrPlotForm::XvrPlotForm(FormHost& host, Xvr* variable, int mode, QWidget* parent, const char* name)
    : xvrPlotFormBase(parent, name), host(host), measStat(std::make_shared<std::vector<int>>()),
      baseStat(std::make_shared<std::vector<int>>()), formMode(mode), xvr(variable)
{
    // Remembers the load that xvr belongs to; slotInitUpdate compares it before it touches the
    // variable.
    generation = host.loadGeneration();
    userLevel = host.currentUserLevel();
    // Sets H, P, dt, L and x, which size the arrays below, so it comes first.
    PlotFormKit::trendAxis(host, H, P, dt, L, x);
    px.resize(size_t(P));
    for (int i = 0; i < P; ++i)
        px[size_t(i)] = double(i) * dt;
    meas.assign(size_t(H), 0.0);
    // The zeros in meas are no readings; this status marks them until fillHistory writes the slot.
    measStat->assign(size_t(H), XvrPlotRules::NeverFilled);
    base.assign(size_t(H), 0.0);
    baseStat->assign(size_t(H), 0);
    plotDebug = host.plotDebugFlag();
    const bool runOn = host.isRunOn();
    baseLine = runOn && !host.isRemoteDisplay();

    PlotFormKit::setUpCanvas(plot);
    setXScale(x.front(), x.back());
    plot->setMinimumSize(100, 50);

    now = new NowMarker(plot);
    PlotFormKit::setNowLine(now, 1.0);
    now->setLabelAlignment(Qt::AlignVCenter | Qt::AlignTop | Qt::AlignHCenter);
    if (runOn) {
        // Made only while running; valueDragAllowed tests the pointer, so without it no value can
        // be dragged.
        dragMarker = new DragLineMarker(plot);
        dragMarker->setLinePen(QPen(Qt::NoPen));
    }
    for (Probe* p : {&probe1, &probe2})
        p->create(plot);
    grid = PlotFormKit::addGrid(plot);
    // The canvas is a widget of its own and gets the mouse events first; eventFilter passes them
    // on to the form.
    plot->canvas()->installEventFilter(this);

    // Virtual calls made from here reach this class, not the kind: an autoscale at this point
    // finds no limits, and the first refresh sets the scale with them.
    if (formMode == GroupMode)
        setUpGroup();
    else
        setUpDetail();

    if (baseLine) {
        const QString n = QString::fromLatin1(xvr ? xvr->Name() : "");
        auto* curve = new LimitCurve(baseStat, plot);
        curve->setTitle(n + QStringLiteral(" - Måling") + n + QStringLiteral(" - Base"));
        curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
        curve->setPen(QPen(Qt::magenta, 2, Qt::SolidLine));
        curve->setRawSamples(x.data(), base.data(), H);
    }
    changeButton->setText(QString()); // the icon says it
    changeButton->setIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    changeButton->setEnabled(false);
}

XvrPlotForm::~XvrPlotForm()
{
    delete tools; // the main window holds it; null when gone
}

void XvrPlotForm::setUpGroup()
{
    PlotFormKit::setItemFrame(plotFrame, false);
    // A group repaints every plot on every step: a backing store would
    // only add a picture to allocate and copy each time.
    if (auto* canvas = qobject_cast<QwtPlotCanvas*>(plot->canvas()))
        canvas->setPaintAttribute(QwtPlotCanvas::BackingStore, false);
    // The form watches its own events, and its children hand their focus to it, so a group item
    // takes the focus as a whole whichever part is clicked.
    installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(nameLabel), static_cast<QWidget*>(text2Label),
                       static_cast<QWidget*>(stateLabel), static_cast<QWidget*>(plot), plot->canvas(),
                       static_cast<QWidget*>(plotFrame)})
        w->setFocusProxy(this);
    plot->setAxisMaxMajor(QwtPlot::yLeft, 4);
    plot->setAxisMaxMinor(QwtPlot::yLeft, 0);
    bool a = false, s = false, xa = false, ya = false, xg = false, yg = false;
    host.getDisplaySettings(a, s, xa, ya, xg, yg);
    applyDisplaySettings(a, s, xa, ya, xg, yg);
    plot->show();
}

void XvrPlotForm::setUpDetail()
{
    bool a = false, s = false, xa = false, ya = false, xg = false, yg = false;
    host.getDisplaySettings(a, s, xa, ya, xg, yg);
    autoscale = a;
    spanscale = s;
    popupMenu();
    // A detail view takes the scaling from the display settings but shows both axes and both grids
    // whatever they say.
    applyDisplaySettings(a, s, true, true, true, true);
}

QMenu* XvrPlotForm::popupMenu()
{
    // Kept for later calls once built. A group menu is built at first use, when hasChange already
    // reaches the kind's override and the Change entry can be decided.
    if (contextMenu)
        return contextMenu;
    if (formMode == GroupMode) {
        contextMenu = new QMenu(this);
        detailsAct = PlotFormKit::makeAction(this, "expand", tr("Show detailed view"), tr("Details"));
        connect(detailsAct, &QAction::triggered, this, &XvrPlotForm::slotExpandXvr);
        contextMenu->addAction(detailsAct);
        if (hasChange()) {
            changeAct = PlotFormKit::makeAction(this, "change", tr("Change controls/status"), tr("Change..."),
                                                changeButton->icon());
            connect(changeAct, &QAction::triggered, this, &XvrPlotForm::slotChange);
            contextMenu->addAction(changeAct);
        }
        contextMenu->addSeparator();
        QAction* remove = PlotFormKit::makeAction(this, "remove", tr("Remove from plot group"), tr("Remove"));
        connect(remove, &QAction::triggered, this, &XvrPlotForm::slotRemoveFromGroup);
        contextMenu->addAction(remove);
        // The Change entry was made after the last change of level, so its enabled state is set
        // now.
        slotUserChanged(userLevel);
        return contextMenu;
    }
    contextMenu = new QMenu(tr("Xvr Details"), this);
    QStyle* st = QApplication::style();
    // Sets the check mark before any slot is connected, so building the menu does not trigger the
    // slots.
    auto toggle = [this](const char* name, const QString& text, const QString& menuText, bool on,
                         const QIcon& icon) {
        QAction* a = icon.isNull() ? PlotFormKit::makeAction(this, name, text, menuText)
                                   : PlotFormKit::makeAction(this, name, text, menuText, icon);
        a->setCheckable(true);
        a->setChecked(on);
        return a;
    };
    QAction* back =
        PlotFormKit::makeAction(this, "backaction", tr("Up to group plot"), tr("Group plot"), st->standardIcon(QStyle::SP_ArrowUp));
    connect(back, &QAction::triggered, this, &XvrPlotForm::slotShowGroup);
    QAction* zoomA = toggle("zoomaction", tr("Zoom on/off"), tr("Zoom"), zoom, st->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(zoomA, &QAction::toggled, this, &XvrPlotForm::slotZoom);
    QAction* p1 = toggle("probeaction", tr("Probe on/off"), tr("Probe"), probe1.on, st->standardIcon(QStyle::SP_ArrowRight));
    connect(p1, &QAction::toggled, this, &XvrPlotForm::slotProbe);
    QAction* p2 = toggle("probe2action", tr("Probe on/off"), tr("Probe"), probe2.on, st->standardIcon(QStyle::SP_ArrowLeft));
    connect(p2, &QAction::toggled, this, &XvrPlotForm::slotProbe2);
    for (QAction* a : {back, zoomA, p1, p2})
        contextMenu->addAction(a);
    contextMenu->addSeparator();
    struct Entry {
        const char* name;
        const char* text;
        bool on;
        void (XvrPlotForm::*slot)(bool);
    } entries[] = {{"xgridaction", "X Grid", xGrid, &XvrPlotForm::slotXGrid},
                   {"ygridaction", "Y Grid", yGrid, &XvrPlotForm::slotYGrid},
                   {"xaxisaction", "X axis", xAxis, &XvrPlotForm::slotXAxis},
                   {"yaxisaction", "Y axis", yAxis, &XvrPlotForm::slotYAxis}};
    for (const Entry& e : entries) {
        QAction* a = toggle(e.name, QString(), tr(e.text), e.on, QIcon());
        connect(a, &QAction::toggled, this, e.slot);
        contextMenu->addAction(a);
    }
    // The toolbar and the menu hold the same QAction objects, so a toggle in one shows in the
    // other.
    tools = host.addFormToolBar(tr("Xvr tools"));
    tools->setObjectName(QStringLiteral("xvr operations"));
    for (QAction* a : {back, zoomA, p1, p2})
        tools->addAction(a);
    tools->addSeparator();
    tools->addWidget(new MyWhatsThisButton(host, tools, "my button"));
    host.addFormMenu(contextMenu);
    return contextMenu;
}

// Decides whether step n is drawn now. True promises the kind a variable that is not null and f,
// the first step to fill; on false f is not set, so callers must return at once.
bool XvrPlotForm::beginRefresh(int n, int& f) const
{
    if (!xvr || XvrPlotRules::skipRefresh(lastFilled, n, interval))
        return false;
    const Appl* sys = host.system();
    f = XvrPlotRules::firstFillStep(lastFilled, n, H, host.isRemoteDisplay(), host.remoteHistCountValue(),
                                    sys ? sys->GetN() : n);
    return true;
}

// Moves the arrays by the number of new steps, k, so slots that stay keep their data and the
// caller writes the rest. With H 120, n 500 and f 499, k is 2: the old slot 119 goes to 117, and
// slots 118 and 119 are free for steps 499 and 500.
void XvrPlotForm::shiftHistory(int f, int n, std::initializer_list<std::vector<double>*> values,
                               std::initializer_list<StatusArray> flags) const
{
    const int k = n - f + 1;
    // Filling from step 0, or over the whole history, leaves nothing worth keeping, so no shift is
    // made.
    if (f <= 0 || k >= H)
        return;
    for (std::vector<double>* a : values)
        rotateArray(*a, -k);
    for (const StatusArray& a : flags)
        if (a)
            rotateArray(*a, -k);
}

// Needs xvr not null, which beginRefresh has ensured, and f and n from the same refresh.
void XvrPlotForm::fillHistory(int f, int n)
{
    updateStatusLabel();
    const int k = n - f + 1;
    if (f > 0 && k < H) {
        rotateArray(meas, -k);
        rotateArray(*measStat, -k);
        if (baseLine) {
            rotateArray(base, -k);
            rotateArray(*baseStat, -k);
        }
    }
    bffr& bc = xvr->BaseCase;
    const bool withBase = baseLine && bc.HasData() && bc.n2 != bc.n1;
    for (int i = f; i <= n; ++i) {
        const size_t j = size_t(H - 1 - (n - i));
        if (withBase) {
            // Outside the base case's own steps the slot is cleared and flagged off, so no value
            // that was shifted around stays in it.
            const bool inside = i >= bc.n1 && i <= bc.n2;
            base[j] = inside ? bc(i).value : 0.0;
            (*baseStat)[j] = inside ? 1 : 0;
        }
        const smpl s = xvr->Meas(i);
        meas[j] = s.value;
        (*measStat)[j] = XvrPlotRules::statusCode(s.status);
    }
    const smpl cur = xvr->Meas.Now();
    // A held sample was never read: red as any sample that is not good.
    const bool curGood = (SmplBit::ShownStatus(cur.status) & SmplBit::Good) != 0;
    now->setLabelPen(QPen(curGood ? Qt::black : Qt::red, 2, Qt::SolidLine));
    if (xAxis)
        plot->axisWidget(QwtPlot::xBottom)->update();
    for (Probe* p : {&probe1, &probe2}) {
        if (!p->on)
            continue;
        // The pointer holds a dragged probe at its place on the plot while time moves on under it,
        // so its step grows by k. A released probe stays on its step and its line moves left: step
        // 400 at n 500 and dt 60 stands at x = -6000.
        if (p->dragging) {
            p->step += k;
            p->marker->setLabel(probeText(p->step));
        } else if (p->step < n - H) {
            // The step has left the history, so the probe jumps to the step before now, as in
            // TrendProbe::show.
            p->step = n - 1;
            p->marker->setLabel(probeText(p->step));
            p->marker->setXValue(double(p->step - n) * dt);
        } else {
            p->marker->setXValue(double(p->step - n) * dt);
        }
    }
    // slotChange connects this signal to its dialog, which thus follows the measurement while
    // open.
    if (formMode == GroupMode)
        emit measChanged(formatValue(cur.value));
}

void XvrPlotForm::endRefresh(int n)
{
    // lastFilled may change only after the arrays are written, since it states what they hold; the
    // next beginRefresh starts from it.
    lastFilled = n;
    redraw();
}

QString XvrPlotForm::formatValue(double v) const
{
    // A negative count of decimals becomes 0; without a variable there are two.
    return QString::number(v, 'f', xvr ? std::max(xvr->GetNfix(), 0) : 2);
}

void XvrPlotForm::setXScale(double lo, double hi)
{
    plot->setAxisScaleDiv(QwtPlot::xBottom, TimeScaleDraw::division(lo, hi, dt));
}

void XvrPlotForm::redraw()
{
    // The time labels move with the clock: the ticks are placed afresh
    // under them on every redraw, over the zoomed range while one is kept.
    if (formMode == DetailMode && zoom && zoomed)
        setXScale(zoomFrom, zoomTo);
    else
        setXScale(x.front(), x.back());
    if (xvr)
        now->setLabel(formatValue(xvr->Meas.Now().value));
    // A replot under the rubber band is held back; finishZoom, or slotZoom when zoom is turned
    // off, replots later.
    if (!zoomDragging)
        plot->replot();
}

bool XvrPlotForm::limitsNow(bool&, double&, bool&, double&) const
{
    return false;
}

void XvrPlotForm::autoscaled(double& min, double& max, double v) const
{
    bool hiOn = false, loOn = false;
    // The limits start at the plot range because limitsNow may leave a limit that is off
    // untouched.
    double hi = max, lo = min;
    const bool withLimits = limitsNow(hiOn, hi, loOn, lo);
    const XvrPlotRules::Range r = XvrPlotRules::autoscaleRange(min, max, v, withLimits, hiOn, hi, loOn, lo);
    min = r.min;
    max = r.max;
}

void XvrPlotForm::updateYScale()
{
    if (!xvr || (formMode == DetailMode && zoom && zoomed))
        return; // a zoomed detail view keeps its scales until zoom is off
    double max = xvr->GetPlotMax(), min = xvr->GetPlotMin();
    const double span = xvr->GetPlotSpan();
    const double v = xvr->Meas.Now().value;
    if (autoscale) {
        autoscaled(min, max, XvrPlotRules::scaleValue(xvr->Meas.Now()));
    } else if (spanscale && span > 0) {
        // On false the axis keeps its present scale; otherwise min and max hold the new window.
        if (!XvrPlotRules::spanscaleStep(min, max, spanCentre, v, span))
            return;
    } else {
        // Neither autoscale nor a usable span: the fixed range of the variable applies. Span
        // scaling with a span of 0 also ends here.
        plot->setAxisScale(QwtPlot::yLeft, min, max);
        return;
    }
    plot->setAxisMaxMajor(QwtPlot::yLeft, 5);
    plot->setAxisScale(QwtPlot::yLeft, min, max);
}

void XvrPlotForm::applyDisplaySettings(bool autoscaleOn, bool spanscaleOn, bool xAxisOn, bool yAxisOn, bool xGridOn,
                                       bool yGridOn)
{
    autoscale = autoscaleOn;
    spanscale = spanscaleOn;
    if (xvr) {
        double max = xvr->GetPlotMax(), min = xvr->GetPlotMin();
        const double span = xvr->GetPlotSpan();
        const double v = xvr->Meas.Now().value;
        if (autoscale) {
            autoscaled(min, max, XvrPlotRules::scaleValue(xvr->Meas.Now()));
        } else if (spanscale && span > 0) {
            // Unlike updateYScale, which may keep the window in use, this places the span window
            // outright from the present value.
            const XvrPlotRules::Range r = XvrPlotRules::spanscaleWindow(min, max, spanCentre, v, span);
            min = r.min;
            max = r.max;
        }
        plot->setAxisScale(QwtPlot::yLeft, min, max);
    }
    xAxis = xAxisOn;
    PlotFormKit::showTimeAxis(host, plot, xAxis, QTime(0, 0), dt);
    yAxis = yAxisOn;
    yAxisDraw();
    xGrid = xGridOn;
    yGrid = yGridOn;
    grid->enableX(xGrid);
    grid->enableY(yGrid);
}

void XvrPlotForm::yAxisDraw()
{
    PlotFormKit::showValueAxis(plot, yAxis, formMode == GroupMode, valueMarker);
}

void XvrPlotForm::slotDisplaySettings(bool a, bool s, bool xa, bool ya, bool xg, bool yg)
{
    applyDisplaySettings(a, s, xa, ya, xg, yg);
    updateYScale();
    redraw();
    // The scale may have changed, so the label of a shown probe is placed at a fresh height;
    // slotProbe does that when placeLabel is set.
    if (probe1.on) {
        probe1.placeLabel = true;
        slotProbe(true);
    }
    if (probe2.on) {
        probe2.placeLabel = true;
        slotProbe2(true);
    }
}

void XvrPlotForm::slotAutoScale(bool on)
{
    // Autoscale on switches span scaling off; autoscale off leaves the span choice as it was.
    slotDisplaySettings(on, on ? false : spanscale, xAxis, yAxis, xGrid, yGrid);
}

void XvrPlotForm::slotReplot()
{
    slotAutoScale(xvr && xvr->IsAuto());
}

void XvrPlotForm::slotXGrid(bool on)
{
    xGrid = on;
    grid->enableX(on);
    plot->replot();
}

void XvrPlotForm::slotYGrid(bool on)
{
    yGrid = on;
    grid->enableY(on);
    plot->replot();
}

void XvrPlotForm::slotXAxis(bool on)
{
    xAxis = on;
    PlotFormKit::showTimeAxis(host, plot, on, QTime::currentTime(), dt);
    plot->replot();
}

void XvrPlotForm::slotYAxis(bool on)
{
    // Stored first, because slotAutoScale below passes the member back through
    // applyDisplaySettings.
    yAxis = on;
    yAxisDraw();
    if (on)
        slotAutoScale(autoscale);
    plot->replot();
}

void XvrPlotForm::slotTimeFormat(int format)
{
    TimeScaleDraw::setTimeFormat(format);
    plot->setAxisTitle(QwtPlot::xBottom, XvrPlotRules::timeFormatTitle(format));
    plot->replot();
}

void XvrPlotForm::updateStatusLabel()
{
    if (xvr)
        stateLabel->setText(XvrPlotRules::statusLabelText(xvr->GetMode(), xvr->GetStatus()));
}

QString XvrPlotForm::probeText(int step)
{
    QString text = TrendProbe::heading(host.system(), step, lastFilled, dt);
    if (baseLine && xvr) {
        bffr& bc = xvr->BaseCase;
        if (bc.HasData() && step >= bc.n1 && step <= bc.n2)
            text += QStringLiteral("\nBase=") + formatValue(bc(step).value);
    }
    return text;
}

void XvrPlotForm::placeProbe(Probe& p, int which, bool on)
{
    if (p.placeLabel) {
        p.placeLabel = false;
        QFont f = QApplication::font();
        f.setPointSize(8);
        const int h = QFontMetrics(f).height();
        const QwtScaleMap map = plot->canvasMap(QwtPlot::yLeft);
        // Pixel y grows downwards, so p2, the top of the canvas, plus six text heights lies below
        // the top edge: 84 pixels for a height of 14. Probe 2 stands at the lower end of the
        // scale, which keeps the two labels apart on a plot of ordinary height.
        const double y = which == 1 ? map.invTransform(map.p2() + 6.0 * h) : map.s1();
        // show sets x afterwards from the step; the height set here stays.
        p.marker->setValue(-dt, y);
    }
    // probeText is virtual, so the label gets the lines of the kind as well.
    p.show(which, on, lastFilled, H, dt, [this](int s) { return probeText(s); });
    redraw();
}

void XvrPlotForm::slotProbe(bool on)
{
    placeProbe(probe1, 1, on);
}

void XvrPlotForm::slotProbe2(bool on)
{
    placeProbe(probe2, 2, on);
}

// Emits nothing, so a position received through slotProbePos is not sent out again.
void XvrPlotForm::moveProbe(Probe& p, int step)
{
    p.moveTo(step, lastFilled, dt, [this](int s) { return probeText(s); });
    redraw();
}

void XvrPlotForm::followPointer(Probe& p, const QMouseEvent& e)
{
    const double xv = plot->canvasMap(QwtPlot::xBottom).invTransform(e.pos().x());
    // Rounds down to the step at or before the pointer: x -90 with dt 60 and lastFilled 500 gives
    // 498.5, so step 498. The line stays under the pointer and does not snap to the step.
    p.follow(xv, plot->canvasMap(QwtPlot::yLeft).invTransform(e.pos().y()), int(std::floor(xv / dt + lastFilled)),
             [this](int s) { return probeText(s); });
    redraw();
}

void XvrPlotForm::slotProbePos(int step)
{
    moveProbe(probe1, step);
}

void XvrPlotForm::slotProbe2Pos(int step)
{
    moveProbe(probe2, step);
}

// The first match takes the press: a value line, a probe, the zoom rectangle, and last a picture
// drag, which is only armed here. The returns keep one press from starting two of them.
void XvrPlotForm::slotMousePressed(const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton)
        return;
    if (valueDragAllowed(e) && grabValue(e)) {
        beginValueDrag(e);
        return;
    }
    const QwtScaleMap xm = plot->canvasMap(QwtPlot::xBottom);
    for (Probe* p : {&probe1, &probe2}) {
        if (!p->grabbedAt(e.pos().x(), xm))
            continue;
        p->dragging = true;
        followPointer(*p, e);
        return;
    }
    if (zoom) {
        // The rectangle is a rubber band over the canvas: nothing is
        // replotted until it is released.
        zoomDragging = true;
        zoomPress = e.pos();
        if (!zoomBand)
            zoomBand = new QRubberBand(QRubberBand::Rectangle, plot->canvas());
        zoomBand->setGeometry(QRect(zoomPress, QSize()));
        zoomBand->show();
        return;
    }
    pictureArmed = true;
    pressPoint = e.pos();
}

void XvrPlotForm::slotMouseMoved(const QMouseEvent& e)
{
    // The dashed line follows the pointer; the engine is not told until the release.
    if (limitDrag && dragMarker) {
        const double y = pointerValue(e);
        dragMarker->setYValue(y);
        dragMarker->setLabel(QString::number(y, 'f', 2));
        redraw();
        return;
    }
    for (Probe* p : {&probe1, &probe2}) {
        if (!p->dragging)
            continue;
        followPointer(*p, e);
        return;
    }
    if (zoomDragging) {
        if (zoomBand)
            zoomBand->setGeometry(QRect(zoomPress, e.pos()).normalized());
        return;
    }
    // A picture drag needs an armed press, the left button still down, run mode and the platform's
    // drag distance, so a plain click does not start one.
    if (zoom || !pictureArmed || !(e.buttons() & Qt::LeftButton) || !host.isRunOn() ||
        (e.pos() - pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before the drag runs, so one press starts at most one drag.
    pictureArmed = false;
    // A picture of the whole form, copied to where it is dropped; the drag
    // shows a small copy of it under the pointer.
    const QPixmap picture = grab();
    auto* data = new QMimeData;
    data->setImageData(picture.toImage());
    QDrag drag(this);
    drag.setMimeData(data);
    const QPixmap thumb = picture.width() > 160 ? picture.scaledToWidth(160, Qt::SmoothTransformation) : picture;
    drag.setPixmap(thumb);
    drag.setHotSpot(QPoint(thumb.width() / 2, thumb.height() / 2));
    runDrag(drag);
}

void XvrPlotForm::runDrag(QDrag& drag)
{
    if (dragRunner)
        dragRunner(drag);
    else
        drag.exec(Qt::CopyAction);
}

// Turns the rectangle into scales that redraw and updateYScale then keep, through zoomed, until
// zoom is turned off.
void XvrPlotForm::finishZoom(const QPoint& release)
{
    zoomDragging = false;
    if (zoomBand)
        zoomBand->hide();
    const QwtScaleMap xm = plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = plot->canvasMap(QwtPlot::yLeft);
    const XvrPlotRules::PixelRect r =
        XvrPlotRules::zoomPixels(zoomPress.x(), zoomPress.y(), release.x(), release.y());
    const XvrPlotRules::Range xr = XvrPlotRules::zoomXRange(xm.invTransform(r.left), xm.invTransform(r.right), dt);
    zoomFrom = xr.min;
    zoomTo = xr.max;
    zoomed = true;
    // The lower pixel edge gives the smaller value, since pixel y grows downwards.
    plot->setAxisScale(QwtPlot::yLeft, ym.invTransform(r.bottom), ym.invTransform(r.top));
    setXScale(zoomFrom, zoomTo);
    plot->replot();
}

void XvrPlotForm::slotMouseReleased(const QMouseEvent& e)
{
    pictureArmed = false;
    if (limitDrag) {
        applyValueDrag(pointerValue(e));
        endValueDrag();
        return;
    }
    if (zoomDragging)
        finishZoom(e.pos());
    if (probe1.dragging) {
        probe1.dragging = false;
        // In group mode the step is announced once, at the release, and not on each move.
        if (formMode == GroupMode)
            emit probePos(probe1.step);
    }
    if (probe2.dragging) {
        probe2.dragging = false;
        if (formMode == GroupMode)
            emit probe2Pos(probe2.step);
    }
}

bool XvrPlotForm::valueDragAllowed(const QMouseEvent& e) const
{
    // A press right of now, at x above 0, lies in the prediction; left of it a press goes to the
    // probes, zoom or picture drag. dragMarker is tested here, so beginValueDrag may use it
    // unchecked.
    return xvr && dragMarker && e.button() == Qt::LeftButton && host.isRunOn() && !zoom &&
           plot->canvasMap(QwtPlot::xBottom).invTransform(e.pos().x()) > 0;
}

// Compares in pixels, so the reach is the same at any scale: 9 pixels away is a hit, 10 is not.
bool XvrPlotForm::nearValue(const QMouseEvent& e, double v) const
{
    return std::fabs(plot->canvasMap(QwtPlot::yLeft).transform(v) - e.pos().y()) < 10.0;
}

double XvrPlotForm::pointerValue(const QMouseEvent& e) const
{
    return plot->canvasMap(QwtPlot::yLeft).invTransform(e.pos().y());
}

void XvrPlotForm::beginValueDrag(const QMouseEvent& e)
{
    limitDrag = true;
    dragMarker->setLinePen(QPen(Qt::black, 1, Qt::DashLine));
    dragMarker->setLineStyle(QwtPlotMarker::HLine);
    dragMarker->setYValue(pointerValue(e));
}

void XvrPlotForm::endValueDrag()
{
    if (dragMarker) {
        dragMarker->setLinePen(QPen(Qt::NoPen));
        dragMarker->setLabel(QString());
    }
    plot->replot();
    limitDrag = false;
}

void XvrPlotForm::mouseMoveEvent(QMouseEvent* event)
{
    // Group mode: dragging the name offers the variable's history as text
    // (a multi-variable plot takes it).
    const QRect name(nameLabel->mapTo(this, QPoint(0, 0)), nameLabel->size());
    if (formMode != GroupMode || event->buttons() == Qt::NoButton || !xvr || !name.contains(event->pos())) {
        xvrPlotFormBase::mouseMoveEvent(event);
        return;
    }
    host.showStatusMessage(tr("drag started!"));
    auto* data = new QMimeData;
    data->setText(nameDragText());
    QDrag drag(this);
    drag.setMimeData(data);
    runDrag(drag);
}

QString XvrPlotForm::nameDragText() const
{
    QString text = QString::fromLatin1(xvr ? xvr->Name() : "");
    const Appl* sys = host.system();
    if (!xvr || !sys)
        return text;
    const int n = sys->GetN();
    // The last H steps at most: with H 120 and n 500 steps 381 to 500, with n 50 steps 0 to 50,
    // one value per line after the name.
    for (int i = std::max(0, n - H + 1); i <= n; ++i)
        text += QLatin1Char('\n') + QString::number(xvr->Meas(i).value, 'g', 6);
    return text;
}

void XvrPlotForm::slotZoom(bool on)
{
    zoom = on;
    // Cleared both ways: turning zoom on keeps the normal range until a rectangle is drawn.
    zoomed = false;
    // Zoom can go off in mid-drag; left set, zoomDragging would keep redraw from replotting.
    if (!on && zoomDragging) {
        zoomDragging = false;
        if (zoomBand)
            zoomBand->hide();
    }
    if (on) {
        plot->canvas()->setCursor(ZoomCursor());
    } else {
        plot->canvas()->setCursor(Qt::ArrowCursor);
        spanCentre = 1e99; // the next span window is placed afresh
        updateYScale();
        redraw();
    }
}

void XvrPlotForm::slotPrinter()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCreator(QStringLiteral("Korvan print"));
    QPrintDialog dialog(&printer, this);
    if (host.execModal(dialog) != QDialog::Accepted)
        return; // cancelled: nothing printed
    printTo(printer);
}

void XvrPlotForm::printTo(QPrinter& printer)
{
    QwtPlotRenderer().renderTo(plot, printer);
}

void XvrPlotForm::slotInitUpdate()
{
    // After a new load xvr may point to a variable of the old one, so nothing is read.
    if (host.loadGeneration() != generation)
        return;
    if (const Appl* sys = host.system())
        slotUpdate(sys->GetN());
}

void XvrPlotForm::slotExpandXvr()
{
    emit expandDialog(QString::fromLatin1(xvr ? xvr->Name() : ""), KorvanGui::DtXvr);
}

void XvrPlotForm::slotRemoveFromGroup()
{
    host.requestRemoval(QString::fromLatin1(xvr ? xvr->Name() : ""), KorvanGui::DtXvr);
}

void XvrPlotForm::slotShowGroup()
{
    PlotFormKit::showGroup(host, tools, contextMenu);
    changeAct = nullptr;
    detailsAct = nullptr;
}

void XvrPlotForm::slotUserChanged(KorvanGui::UserLevel level)
{
    userLevel = level;
    // Operator and Root change a variable; Manager looks at the details.
    const bool change = hasChange() && (level == KorvanGui::Operator || level == KorvanGui::Root);
    changeButton->setEnabled(change);
    if (changeAct)
        changeAct->setEnabled(change);
}

void XvrPlotForm::slotChange()
{
    if (!hasChange() || !xvr)
        return;
    std::unique_ptr<XvrChangeDialog> dialog = XvrChangeDialog::forVariable(host, xvr, this);
    if (!dialog)
        return;
    // Qt ends the connection when the dialog is destroyed at the end of this method.
    connect(this, &XvrPlotForm::measChanged, dialog.get(), &XvrChangeDialog::slotMeasChanged);
    if (dialog->execChange() == QDialog::Accepted) {
        slotValueChanged();
        if (formMode == DetailMode)
            emit valueChanged();
    }
}

QSize XvrPlotForm::readableSize() const
{
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    return plotFrame->minimumSizeHint() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

bool XvrPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    // The canvas events are passed on but not consumed here, so the group handling below still
    // sees them.
    if (watched == plot->canvas())
        PlotFormKit::forwardCanvasMouse(this, event);
    if (formMode != GroupMode)
        return xvrPlotFormBase::eventFilter(watched, event);
    if (PlotFormKit::groupItemEvent(this, plotFrame, event, [this] { slotExpandXvr(); }))
        return true;
    return xvrPlotFormBase::eventFilter(watched, event);
}

void XvrPlotForm::mouseDoubleClickEvent(QMouseEvent*)
{
    if (formMode == GroupMode)
        slotExpandXvr();
}

void XvrPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (formMode != GroupMode) {
        event->ignore(); // the detail view shows popupMenu()
        return;
    }
    // popupMenu may build the menu and set detailsAct and changeAct, so it has to run before the
    // entry is chosen.
    QMenu* menu = popupMenu();
    event->accept();
    // The entry an operator most likely wants lies under the pointer:
    // Details for Manager and Root, Change... for an Operator (Details
    // for a kind without it), none below Operator.
    QAction* active = nullptr;
    if (userLevel == KorvanGui::Manager || userLevel == KorvanGui::Root)
        active = detailsAct;
    else if (userLevel == KorvanGui::Operator)
        active = changeAct ? changeAct : detailsAct;
    // popup returns at once, so the entry can be marked active after the menu is on screen.
    menu->popup(PlotFormKit::contextMenuPlace(event, menu, active, plot, QPoint(2, 2)));
    if (active)
        menu->setActiveAction(active);
}
