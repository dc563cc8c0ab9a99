/*
 * Plots the measurements of several variables against one common value axis. At each system step
 * slotUpdate has each trace copy its new samples, then moves the probes and replots. Curves come
 * from the layout item at construction or by dropping a variable's name, and edits to curves and
 * limits are written back to that item. Dialogs compare the host's load generation before and
 * after they run, since a reload invalidates the layout item and the variables. In a group the
 * form is a compact item that can be expanded; in detail mode it adds a tool bar, zoom and probes.
 */
#include "multixvrplotform.h"

#include "appl.h"
#include "fieldbinder.h"
#include "formfit.h"
#include "formsupport.h"
#include "formwidgets.h"
#include "layoutplot.h"
#include "plotformkit.h"
#include "plotscales.h"
#include "xvr.h"
#include "xvrplotrules.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QStyle>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_map.h>

// ---- One curve.

MultiXvrTrace::MultiXvrTrace(const FormHost& host, Xvr* variable, QwtPlot* plot, const QColor& colour, int H,
                             const double* x)
    : host(host), xvr(variable), plot(plot), H(std::max(H, 1)), vals(size_t(this->H), 0.0),
      stat(std::make_shared<std::vector<int>>(size_t(this->H), -1)), pens(std::make_shared<StatusPens>()),
      colour_(colour)
{
    (*pens)[-1] = QPen(Qt::NoPen);
    (*pens)[0] = QPen(QColor(Qt::gray), 3, Qt::SolidLine);
    (*pens)[1] = QPen(colour, 3, Qt::SolidLine);
    // Status -1 marks places not filled yet and draws nothing, 0 draws a bad sample in gray, and 1
    // uses the curve's own colour. The curve keeps bare pointers to vals and to the caller's x, so
    // neither may be resized or freed while the trace lives.
    curve = new StatusPenCurve(pens, stat, plot);
    curve->setPenWidth(3);
    curve->setTitle(name() + QLatin1Char(':') + text1());
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    curve->setRawSamples(x, vals.data(), this->H);
    // Fills the history at once, so a curve added to a running plot does not start empty.
    if (const Appl* sys = host.system())
        update(sys->GetN());
}

// The trace owns its curve. It must be destroyed before the plot, which by default deletes the
// items still attached to it.
MultiXvrTrace::~MultiXvrTrace()
{
    curve->detach();
    delete curve;
}

// Empty without a variable or a name. Curves are matched by this text when one is dropped or
// removed.
QString MultiXvrTrace::name() const
{
    return QString::fromLatin1(xvr && xvr->Name() ? xvr->Name() : "");
}

QString MultiXvrTrace::text1() const
{
    return QString::fromLatin1(xvr && xvr->GetText1() ? xvr->GetText1() : "");
}

// A step that is not newer than the last one filled is ignored, so repeated calls cost nothing.
void MultiXvrTrace::update(int N)
{
    if (!xvr || N <= last)
        return;
    const Appl* sys = host.system();
    const int s = XvrPlotRules::firstFillStep(last, N, H, host.isRemoteDisplay(), host.remoteHistCountValue(),
                                              sys ? sys->GetN() : N);
    const int k = N - s + 1;
    // Kept samples move toward the start to make room for k new ones. When k reaches H the whole
    // window is written again and nothing needs moving. With H = 60, N = 103 and s = 101, k is 3
    // and the new samples go to indices 57, 58 and 59.
    if (s > 0 && k < H) {
        rotateArray(vals, -k);
        rotateArray(*stat, -k);
    }
    for (int j = s; j <= N; ++j) {
        // Step N always lands on the last index, H - 1. The step s must not be older than N - H +
        // 1, or the index would fall below 0.
        const size_t i = size_t(H + j - N - 1);
        // A bad sample keeps its value and changes only its colour, so the curve has no gap there.
        const smpl sample = xvr->Meas(j);
        vals[i] = sample.value;
        (*stat)[i] = (SmplBit::ShownStatus(sample.status) & SmplBit::Good) ? 1 : 0;
    }
    last = N;
}

// Reads the variable itself, not the curve's buffer, so the step need not lie inside the plotted
// window. A negative number of decimals counts as 0.
QString MultiXvrTrace::probeText(int step) const
{
    if (!xvr)
        return QString();
    return name() + QLatin1Char('=') + QString::number(xvr->Meas(step).value, 'f', std::max(xvr->GetNfix(), 0));
}

QString MultiXvrTrace::valueText() const
{
    if (!xvr)
        return QString();
    return name() + QLatin1Char('=') +
           QString::number(FormSupport::currentSample(xvr->Meas).value, 'f', std::max(xvr->GetNfix(), 0));
}

// ---- The "now" line with the current values.

MultiNowMarker::MultiNowMarker(QwtPlot* plot, const MultiXvrTraces* traces)
    : PlotMarker(plot), traces(traces), font_(QApplication::font())
{
    // Size and weight are set before the height is measured, since the line spacing of the value
    // list depends on both. The list of traces is only pointed to and is read at each paint, so
    // added or removed curves appear without a call here.
    font_.setPointSize(8);
    font_.setWeight(QFont::Bold);
    lineHeight = QFontMetrics(font_).height();
}

// Draws the line over the full canvas height, then one text per trace to the right of it, in the
// colour of its curve.
void MultiNowMarker::drawAt(QPainter* painter, double x, double, const QRectF& canvas, const QwtScaleMap&,
                            const QwtScaleMap&) const
{
    if (linePen().style() != Qt::NoPen) {
        painter->setPen(linePen());
        painter->drawLine(QPointF(x, canvas.bottom()), QPointF(x, canvas.top()));
    }
    painter->save();
    painter->setFont(font_);
    double y = canvas.top();
    if (traces)
        for (const auto& t : *traces) {
            // Text is placed by its baseline, so y moves down before each draw. With the canvas
            // top at 0 and a line height of 12 the baselines are 12, 24 and so on; drawing first
            // would put the first text above the canvas.
            y += lineHeight;
            painter->setPen(t->colour());
            painter->drawText(QPointF(x + 5, y), t->valueText());
        }
    painter->restore();
}

// ---- The removal dialog.

MultiXvrCurveDialog::MultiXvrCurveDialog(const MultiXvrTraces& traces, QWidget* parent, const char* name, bool modal,
                                         Qt::WindowFlags fl)
    : multiXvrCurveDialogBase(parent, name, modal, fl)
{
    // Column 0 must hold the name, because slotOK reads the choice back from there.
    for (const auto& t : traces) {
        auto* item = new QTreeWidgetItem(curveList, QStringList{t->name(), t->text1()});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
}

// Accepting with nothing ticked counts as a cancel, so an accepted dialog has at least one name.
// The list is cleared first so that names from an earlier call cannot remain in it.
void MultiXvrCurveDialog::slotOK()
{
    chosen.clear();
    for (int i = 0; i < curveList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = curveList->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            chosen << item->text(0);
    }
    if (chosen.isEmpty())
        reject();
    else
        accept();
}

// ---- The plot.

QColor MultiXvrPlotForm::curveColour(int index)
{
    static const Qt::GlobalColor colours[MaxCurves] = {Qt::red,     Qt::darkGreen, Qt::blue,  Qt::darkCyan,
                                                        Qt::magenta, Qt::darkRed,   Qt::darkBlue, Qt::black,
                                                        Qt::darkYellow, Qt::green};
    // An index outside the table gives the first colour.
    return QColor(colours[index >= 0 && index < MaxCurves ? index : 0]);
}

// Advances before use and wraps from the last colour to the first. After loading three curves
// colourIndex is 3, so the first dropped curve gets index 4, magenta.
QColor MultiXvrPlotForm::nextCurveColour()
{
    colourIndex = colourIndex + 1 > MaxCurves - 1 ? 0 : colourIndex + 1;
    return curveColour(colourIndex);
}

// Built from two corner points, so right() and bottom() return exactly the pixels of the rule.
// Building it from a width and height would make them one smaller than position plus size.
QRect MultiXvrPlotForm::zoomArea(const QPoint& press, const QPoint& release)
{
    const XvrPlotRules::PixelRect r = XvrPlotRules::zoomPixels(press.x(), press.y(), release.x(), release.y());
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

// The load generation is stored first and compared later, before the layout item is edited through
// a dialog.
MultiXvrPlotForm::MultiXvrPlotForm(FormHost& host, MultiXvrPlot* configuration, int mode, QWidget* parent,
                                   const char* name)
    : multiXvrPlotFormBase(parent, name), host(host), config(configuration), generation(host.loadGeneration()),
      formMode(mode)
{
    setAcceptDrops(true);
    Appl* sys = host.system();
    // Must come before any trace is made, since each takes H and a pointer into x.
    PlotFormKit::trendAxis(host, H, P, dt, L, x);

    const QString title = QString::fromStdString(config ? config->GetTitle() : std::string());
    nameLabel->setText(title.isEmpty() ? QStringLiteral("MultiXvrPlot") : title);

    if (config && sys) {
        const std::vector<std::string>& names = config->GetXvrs();
        const std::vector<std::string>& colours = config->GetColors();
        for (size_t i = 0; i < names.size(); ++i) {
            // Names that belong to another kind of variable are left out as well, because the cast
            // gives null for them.
            auto* v = dynamic_cast<Xvr*>(sys->FindXvr(names[i].c_str()));
            if (!v)
                continue; // an unknown name is left out
            // Colours belong to names by position. With three names and two colours the third
            // curve is black, as is one whose colour text cannot be read.
            QColor c;
            if (i < colours.size())
                c.setNamedColor(QString::fromStdString(colours[i]));
            if (!c.isValid())
                c = Qt::black;
            traceList.push_back(std::make_unique<MultiXvrTrace>(host, v, plot, c, H, x.data()));
        }
    }
    // Dropped curves continue the colour sequence after the loaded ones instead of starting again
    // at the first colour.
    colourIndex = int(traceList.size());
    PlotFormKit::setUpCanvas(plot);
    plot->setMinimumSize(100, 50);

    minY = config ? config->GetPlotMin() : 0.0;
    maxY = config ? config->GetPlotMax() : 0.0;
    plot->setAxisScale(QwtPlot::yLeft, minY, maxY);
    plot->setAxisScale(QwtPlot::xBottom, x.front(), x.back());

    // The marker points to the list itself, so traceList may change its contents but must stay
    // where it is.
    now = new MultiNowMarker(plot, &traceList);
    PlotFormKit::setNowLine(now, 1.0);
    now->setLabelAlignment(Qt::AlignVCenter | Qt::AlignTop | Qt::AlignHCenter);
    for (Probe* p : {&probe1, &probe2}) {
        p->create(plot);
        p->marker->setLabelAlignment(Qt::AlignVCenter | Qt::AlignTop | Qt::AlignHCenter);
    }
    grid = PlotFormKit::addGrid(plot);
    band = new QRubberBand(QRubberBand::Rectangle, plot->canvas());

    // The set-up comes after the grid and the axes are in place, because both variants apply the
    // display settings, which use them.
    if (formMode == GroupMode)
        setUpGroup();
    else
        setUpDetail();

    plot->canvas()->installEventFilter(this);
    if (sys) {
        connect(sys, &Appl::signalStep, this, &MultiXvrPlotForm::slotUpdate);
        // The traces are already filled to this step and skip it. The call is needed for
        // lastFilled, from which the probes work out their positions.
        slotUpdate(sys->GetN());
    }
}

MultiXvrPlotForm::~MultiXvrPlotForm()
{
    delete tools; // the main window holds it; null when gone
}

QString MultiXvrPlotForm::itemName() const
{
    return QString::fromLatin1(config && config->Name() ? config->Name() : "");
}

// The actions belong to the form, and each call makes a new set. Both modes call it once while
// building their menu.
QList<QAction*> MultiXvrPlotForm::editActions()
{
    QAction* pmax = PlotFormKit::makeAction(this, "plotmax", tr("PlotMax..."), tr("PlotMax..."));
    connect(pmax, &QAction::triggered, this, &MultiXvrPlotForm::slotPlotMax);
    QAction* pmin = PlotFormKit::makeAction(this, "plotmin", tr("PlotMin..."), tr("PlotMin..."));
    connect(pmin, &QAction::triggered, this, &MultiXvrPlotForm::slotPlotMin);
    QAction* curves =
        PlotFormKit::makeAction(this, "removeCurves", tr("Remove curves from plot"), tr("Remove Curves..."));
    connect(curves, &QAction::triggered, this, &MultiXvrPlotForm::slotRemoveCurves);
    return {pmax, pmin, curves};
}

void MultiXvrPlotForm::setUpGroup()
{
    contextMenu = new QMenu(this);
    QAction* details = PlotFormKit::makeAction(this, "expand", tr("Show detailed view"), tr("Details"));
    connect(details, &QAction::triggered, this, &MultiXvrPlotForm::slotExpand);
    QAction* remove = PlotFormKit::makeAction(this, "remove", tr("Remove from plot group"), tr("Remove"));
    connect(remove, &QAction::triggered, this, &MultiXvrPlotForm::slotRemoveFromGroup);
    contextMenu->addAction(details);
    contextMenu->addSeparator();
    contextMenu->addActions(editActions());
    contextMenu->addSeparator();
    contextMenu->addAction(remove);

    PlotFormKit::setItemFrame(plotFrame, false);
    // The form filters its own events too, so that eventFilter handles presses on the item as well
    // as on the canvas.
    installEventFilter(this);
    // The parts pass the keyboard focus on to the form, so the group item acts as a single widget.
    for (QWidget* w : {static_cast<QWidget*>(plot), plot->canvas(), static_cast<QWidget*>(plotFrame)})
        w->setFocusProxy(this);
    plot->setAxisMaxMajor(QwtPlot::yLeft, 4);
    plot->setAxisMaxMinor(QwtPlot::yLeft, 0);
    // All six settings are fetched by one call, but only the axes and grids apply here; a and s
    // are just received.
    bool a = false, s = false, xa = false, ya = false, xg = false, yg = false;
    host.getDisplaySettings(a, s, xa, ya, xg, yg);
    xAxis = xa;
    yAxis = ya;
    xGrid = xg;
    yGrid = yg;
    applyDisplaySettings(xAxis, yAxis, xGrid, yGrid);
}

void MultiXvrPlotForm::setUpDetail()
{
    // A detail view starts with both axes and grids on, whatever the host's display settings are.
    // The flags must be set before the menu is built, since the entries below copy them as their
    // checked state.
    xAxis = yAxis = xGrid = yGrid = true;
    applyDisplaySettings(xAxis, yAxis, xGrid, yGrid);
    QStyle* st = QApplication::style();
    // The checked state is set before the caller connects the signal, so building the menu does
    // not run the slots.
    auto toggle = [this](const char* name, const QString& text, const QString& menuText, bool on) {
        QAction* a = PlotFormKit::makeAction(this, name, text, menuText);
        a->setCheckable(true);
        a->setChecked(on);
        return a;
    };
    QAction* back = PlotFormKit::makeAction(this, "backaction", tr("Up to group plot"), tr("Group plot"),
                                            st->standardIcon(QStyle::SP_ArrowUp));
    connect(back, &QAction::triggered, this, &MultiXvrPlotForm::slotShowGroup);
    QAction* zoomA = toggle("zoomaction", tr("Zoom on/off"), tr("Zoom"), zoom);
    zoomA->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    connect(zoomA, &QAction::toggled, this, &MultiXvrPlotForm::slotZoom);
    QAction* p1 = toggle("probeaction", tr("Probe on/off"), tr("Probe"), probe1.on);
    p1->setIcon(st->standardIcon(QStyle::SP_ArrowRight));
    connect(p1, &QAction::toggled, this, &MultiXvrPlotForm::slotProbe);
    QAction* p2 = toggle("probe2action", tr("Probe on/off"), tr("Probe"), probe2.on);
    p2->setIcon(st->standardIcon(QStyle::SP_ArrowLeft));
    connect(p2, &QAction::toggled, this, &MultiXvrPlotForm::slotProbe2);

    contextMenu = new QMenu(tr("MultiPlot"), this);
    contextMenu->addActions({back, zoomA, p1, p2});
    contextMenu->addSeparator();
    contextMenu->addActions(editActions());
    contextMenu->addSeparator();
    struct Entry {
        const char* name;
        const char* text;
        bool on;
        void (MultiXvrPlotForm::*slot)(bool);
    } entries[] = {{"xgridaction", "X Grid", xGrid, &MultiXvrPlotForm::slotXGrid},
                   {"ygridaction", "Y Grid", yGrid, &MultiXvrPlotForm::slotYGrid},
                   {"xaxisaction", "X axis", xAxis, &MultiXvrPlotForm::slotXAxis},
                   {"yaxisaction", "Y axis", yAxis, &MultiXvrPlotForm::slotYAxis}};
    for (const Entry& e : entries) {
        QAction* a = toggle(e.name, tr(e.text), tr(e.text), e.on);
        connect(a, &QAction::toggled, this, e.slot);
        contextMenu->addAction(a);
    }
    // Menu and tool bar share the same action objects, so a tick in one always shows in the other.
    tools = host.addFormToolBar(tr("MultiPlot tools"));
    tools->setObjectName(QStringLiteral("mulitxvrplot operations"));
    tools->addActions({back, zoomA, p1, p2});
    tools->addSeparator();
    auto* spare = new QWidget(tools);
    spare->setObjectName(QStringLiteral("my button"));
    tools->addWidget(spare);
    setFocus();
}

void MultiXvrPlotForm::applyDisplaySettings(bool xAxisOn, bool yAxisOn, bool xGridOn, bool yGridOn)
{
    PlotFormKit::showTimeAxis(host, plot, xAxisOn, QTime(0, 0), dt);
    PlotFormKit::showValueAxis(plot, yAxisOn, formMode == GroupMode, valueMarker);
    // Restores the form's own limits when the value axis is shown, but not in zoom mode, where
    // that would undo the zoomed range.
    if (yAxisOn && formMode != GroupMode && !zoom)
        plot->setAxisScale(QwtPlot::yLeft, minY, maxY);
    grid->enableX(xGridOn);
    grid->enableY(yGridOn);
}

// Applies the given settings without storing them. The first two belong to settings this plot does
// not use.
void MultiXvrPlotForm::slotDisplaySettings(bool, bool, bool xAxisOn, bool yAxisOn, bool xGridOn, bool yGridOn)
{
    applyDisplaySettings(xAxisOn, yAxisOn, xGridOn, yGridOn);
    plot->replot();
}

// The flag refers to one of the form's four members, so it must be stored before the call that
// passes all four on.
void MultiXvrPlotForm::setDisplayFlag(bool& flag, bool on)
{
    flag = on;
    slotDisplaySettings(false, false, xAxis, yAxis, xGrid, yGrid);
}

void MultiXvrPlotForm::slotXGrid(bool on)
{
    setDisplayFlag(xGrid, on);
}

void MultiXvrPlotForm::slotYGrid(bool on)
{
    setDisplayFlag(yGrid, on);
}

void MultiXvrPlotForm::slotXAxis(bool on)
{
    setDisplayFlag(xAxis, on);
}

void MultiXvrPlotForm::slotYAxis(bool on)
{
    setDisplayFlag(yAxis, on);
}

// Traces are updated before the replot so that the plot shows the new step. A probe that is
// switched off is skipped and keeps its old step.
void MultiXvrPlotForm::slotUpdate(int step)
{
    for (const auto& t : traceList)
        t->update(step);
    for (Probe* p : {&probe1, &probe2}) {
        if (!p->on)
            continue;
        // A dragged probe advances with time and so stays under the pointer. One at rest keeps its
        // step and wanders left; when it falls out of the window it jumps to the step before the
        // newest. With H = 60 at step 200 a probe at 139 goes to 199.
        if (p->dragging)
            ++p->step;
        else if (p->step < step - H)
            p->step = step - 1;
        p->marker->setLabel(probeText(p->step));
        // The time axis has 0 at the newest step, so a probe 10 steps back with dt 2 stands at
        // -20.
        p->marker->setXValue(double(p->step - step) * dt);
    }
    lastFilled = step;
    plot->replot();
}

QString MultiXvrPlotForm::probeText(int step) const
{
    QString text = TrendProbe::heading(host.system(), step, lastFilled, dt);
    for (const auto& trace : traceList)
        text += QLatin1Char('\n') + trace->probeText(step);
    return text;
}

void MultiXvrPlotForm::setProbe(Probe& p, int which, bool on)
{
    // Done only the first time the probe is switched; later the label stays where the user left
    // it. Pixels grow downward, so adding to p2, the top end, moves the label down.
    if (p.placeLabel) {
        p.placeLabel = false;
        QFont f = QApplication::font();
        f.setPointSize(8);
        const double h = QFontMetrics(f).height();
        const QwtScaleMap map = plot->canvasMap(QwtPlot::yLeft);
        // Probe 1 a little below the top of the scale, probe 2 above its bottom.
        const double y = which == 1 ? map.invTransform(map.p2() + 3.0 * h) : map.invTransform(map.p1() - 3.0 * h);
        p.marker->setValue(-dt, y);
    }
    p.show(which, on, lastFilled, H, dt, [this](int s) { return probeText(s); });
    plot->replot();
}

void MultiXvrPlotForm::slotProbe(bool on)
{
    setProbe(probe1, 1, on);
}

void MultiXvrPlotForm::slotProbe2(bool on)
{
    setProbe(probe2, 2, on);
}

// Emits no signal, so plots whose probe signals and slots are joined to each other do not keep
// answering one another.
void MultiXvrPlotForm::moveProbe(Probe& p, int step)
{
    p.moveTo(step, lastFilled, dt, [this](int s) { return probeText(s); });
    plot->replot();
}

// The pointer's time is turned into a step, with the fraction cut off. With dt = 2, lastFilled =
// 100 and the pointer at -9 this is 95.5, thus step 95.
void MultiXvrPlotForm::followPointer(Probe& p, const QMouseEvent& e)
{
    const double xv = plot->canvasMap(QwtPlot::xBottom).invTransform(e.pos().x());
    p.follow(xv, plot->canvasMap(QwtPlot::yLeft).invTransform(e.pos().y()), int(xv / dt + lastFilled),
             [this](int s) { return probeText(s); });
    plot->replot();
}

void MultiXvrPlotForm::slotProbePos(int step)
{
    moveProbe(probe1, step);
}

void MultiXvrPlotForm::slotProbe2Pos(int step)
{
    moveProbe(probe2, step);
}

void MultiXvrPlotForm::slotMousePressed(const QMouseEvent& e)
{
    if (e.button() != Qt::LeftButton)
        return;
    const QwtScaleMap xm = plot->canvasMap(QwtPlot::xBottom);
    // Probes are tried before zooming, so a probe can be moved in zoom mode without starting a
    // rectangle. Where both lie under the pointer, probe 1 is taken.
    for (Probe* p : {&probe1, &probe2}) {
        if (!p->grabbedAt(e.pos().x(), xm))
            continue;
        p->dragging = true;
        followPointer(*p, e);
        return;
    }
    if (zoom) {
        zoomPress = e.pos();
        zoomPressed = true;
        // Starts with an empty rectangle so that the one from an earlier zoom does not flash up.
        band->setGeometry(QRect(zoomPress, QSize()));
        band->show();
    }
}

void MultiXvrPlotForm::slotMouseMoved(const QMouseEvent& e)
{
    // A press starts at most one drag, so the first dragging probe takes the move and the rubber
    // band is left alone.
    for (Probe* p : {&probe1, &probe2}) {
        if (!p->dragging)
            continue;
        followPointer(*p, e);
        return;
    }
    // Normalized, because a drag up or to the left would otherwise give a negative size.
    if (zoomPressed)
        band->setGeometry(QRect(zoomPress, e.pos()).normalized());
}

void MultiXvrPlotForm::slotMouseReleased(const QMouseEvent& e)
{
    if (zoomPressed) {
        zoomPressed = false;
        band->hide();
        const QRect r = zoomArea(zoomPress, e.pos());
        // Both maps are fetched before the scales change, as the rectangle's pixels only make
        // sense in the scale the user saw.
        const QwtScaleMap xm = plot->canvasMap(QwtPlot::xBottom);
        const QwtScaleMap ym = plot->canvasMap(QwtPlot::yLeft);
        const XvrPlotRules::Range xr =
            XvrPlotRules::zoomXRange(xm.invTransform(r.left()), xm.invTransform(r.right()), dt);
        zoomFrom = xr.min;
        zoomTo = xr.max;
        // The bottom pixel gives the lower value, because pixels grow downward while the axis
        // grows upward.
        plot->setAxisScale(QwtPlot::yLeft, ym.invTransform(r.bottom()), ym.invTransform(r.top()));
        plot->setAxisScale(QwtPlot::xBottom, zoomFrom, zoomTo);
        plot->replot();
    }
    // The position is announced only when the drag ends, not on each move. The flag is cleared
    // first, so a slot that runs during the signal finds the probe at rest.
    if (probe1.dragging) {
        probe1.dragging = false;
        emit probePos(probe1.step);
    }
    if (probe2.dragging) {
        probe2.dragging = false;
        emit probe2Pos(probe2.step);
    }
}

// Switching zoom on only arms the mouse, and the scale stays until a rectangle is released.
// Switching it off restores the limits and the full time axis. Either way a half-drawn rectangle
// is dropped.
void MultiXvrPlotForm::slotZoom(bool on)
{
    zoom = on;
    zoomPressed = false;
    band->hide();
    if (on) {
        plot->canvas()->setCursor(Qt::CrossCursor);
        return;
    }
    plot->canvas()->setCursor(Qt::ArrowCursor);
    // The limits are read again from the layout item, which holds the latest ones entered or
    // widened by a drop.
    if (config) {
        minY = config->GetPlotMin();
        maxY = config->GetPlotMax();
    }
    plot->setAxisScale(QwtPlot::yLeft, minY, maxY);
    plot->setAxisScale(QwtPlot::xBottom, x.front(), x.back());
    plot->replot();
}

void MultiXvrPlotForm::setLeftScale()
{
    plot->setAxisScale(QwtPlot::yLeft, minY, maxY);
    plot->replot();
}

// Returns true only when a new limit was taken. Cancelling, a reload, a closed form or a refused
// value leave the limits unchanged.
bool MultiXvrPlotForm::askLimit(bool max)
{
    // After a reload the layout item is no longer the one this form was made from, so nothing is
    // asked.
    if (host.loadGeneration() != generation)
        return false;
    // Both pointers become null when their object is destroyed while the dialog runs, which is how
    // the code below notices it.
    QPointer<MultiXvrPlotForm> self(this);
    QPointer<QInputDialog> dialog = new QInputDialog(this);
    dialog->setWindowTitle(QStringLiteral("MultiPlot"));
    dialog->setLabelText(max ? QStringLiteral("PlotMax:") : QStringLiteral("PlotMin:"));
    dialog->setInputMode(QInputDialog::DoubleInput);
    dialog->setDoubleDecimals(1);
    // The plot's limits are the variables' single-precision values' range.
    dialog->setDoubleRange(-double(FLT_MAX), double(FLT_MAX));
    dialog->setDoubleValue(max ? maxY : minY);
    FormKit::fitToTexts(dialog); // as wide as the caption needs
    FormHost& window = host; // the form may go while the dialog runs
    const int result = window.execModal(*dialog);
    // The dialog goes with the form should the form be closed meanwhile;
    // a reload meanwhile took the layout item with it.
    const bool current = self && dialog && window.loadGeneration() == generation;
    // The value is read before the dialog is deleted. Until the test below has passed, members
    // must not be touched, as the form itself may be gone.
    const double v = dialog ? dialog->doubleValue() : 0.0;
    delete dialog.data();
    if (result != QDialog::Accepted || !current)
        return false;
    // The new value is compared with the opposite limit, and equality is refused too: with minY at
    // 0, a PlotMax of 0 is turned down. The negated form also refuses a value that is not a
    // number.
    if (max ? !(v > minY) : !(v < maxY)) {
        // An upside-down or empty value axis: refused, nothing changes.
        host.showStatusMessage(BinderMessage::plotMinNotBelowMax());
        return false;
    }
    (max ? maxY : minY) = v;
    // Remembered until the user returns to the group, which slotShowGroup then marks as changed.
    changed = true;
    if (config) {
        if (max)
            config->SetPlotMax(v);
        else
            config->SetPlotMin(v);
    }
    setLeftScale();
    return true;
}

void MultiXvrPlotForm::slotPlotMax()
{
    askLimit(true);
}

void MultiXvrPlotForm::slotPlotMin()
{
    askLimit(false);
}

// Returns true only when a curve was added. A full plot, a name already shown and an unknown name
// change neither the curves nor the layout item.
bool MultiXvrPlotForm::dropName(const QString& name)
{
    if (int(traceList.size()) >= MaxCurves) {
        host.showStatusMessage(tr("Max 10 curves in plot"));
        return false;
    }
    for (const auto& t : traceList)
        if (t->name() == name) {
            plot->replot();
            return false;
        }
    Appl* sys = host.system();
    const QByteArray latin = name.toLatin1();
    auto* v = sys && !name.isEmpty() ? dynamic_cast<Xvr*>(sys->FindXvr(latin.constData())) : nullptr;
    if (!v)
        return false;
    // The colour is taken only after the variable is found, so a failed drop does not use one up.
    const QColor c = nextCurveColour();
    traceList.push_back(std::make_unique<MultiXvrTrace>(host, v, plot, c, H, x.data()));
    const MultiXvrTrace& t = *traceList.back();
    // The scale can only widen, so the curves already shown stay in view. Limits of 0 to 50 and a
    // variable with -10 to 40 give -10 to 50.
    maxY = std::max(maxY, t.maxYValue());
    minY = std::min(minY, t.minYValue());
    changed = true;
    if (config) {
        config->SetPlotMax(maxY);
        config->SetPlotMin(minY);
        // The colour is stored in its text form, which the constructor reads back when the plot is
        // next built.
        config->AddXvr(latin.toStdString(), c.name().toStdString());
    }
    setLeftScale();
    return true;
}

void MultiXvrPlotForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// Only the first line of the text counts, without a trailing carriage return: A\r\nB gives A. The
// drop is accepted even when dropName adds nothing.
void MultiXvrPlotForm::dropEvent(QDropEvent* event)
{
    QString text = event->mimeData()->text();
    const int end = text.indexOf(QLatin1Char('\n'));
    if (end >= 0)
        text.truncate(end);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    dropName(text);
    event->acceptProposedAction();
}

// Erasing a trace also takes its curve off the plot through the destructor. The name is removed
// from the layout item even when no curve has it. The value axis keeps its range.
void MultiXvrPlotForm::removeCurves(const QStringList& names)
{
    for (const QString& name : names) {
        const auto it = std::find_if(traceList.begin(), traceList.end(),
                                     [&](const std::unique_ptr<MultiXvrTrace>& t) { return t->name() == name; });
        if (it != traceList.end())
            traceList.erase(it);
        if (config)
            config->RemoveXvr(name.toLatin1().toStdString());
        changed = true;
    }
    plot->replot();
}

void MultiXvrPlotForm::slotRemoveCurves()
{
    // The curves are known by their variables' names: after a reload those
    // variables are gone, and nothing is asked or removed.
    if (host.loadGeneration() != generation)
        return;
    QPointer<MultiXvrPlotForm> self(this);
    QPointer<MultiXvrCurveDialog> dialog = new MultiXvrCurveDialog(traceList, this, "MultiXvrCurveDialog", true);
    FormHost& window = host; // the form may go while the dialog runs
    const int result = window.execModal(*dialog);
    // The dialog goes with the form should the form be closed meanwhile;
    // a reload meanwhile took the variables and the layout item with it.
    const bool current = self && dialog && window.loadGeneration() == generation;
    // The names are copied out before the dialog is deleted, and they are used only if the form
    // and the loaded data are still the same.
    const QStringList names = dialog ? dialog->selectedNames() : QStringList();
    delete dialog.data();
    if (result == QDialog::Accepted && current)
        removeCurves(names);
}

void MultiXvrPlotForm::slotExpand()
{
    emit expandDialog(itemName(), KorvanGui::DtMultiXvrPlot);
}

void MultiXvrPlotForm::slotRemoveFromGroup()
{
    host.requestRemoval(itemName(), KorvanGui::DtMultiXvrPlot);
}

void MultiXvrPlotForm::slotShowGroup()
{
    if (changed)
        host.setGroupChanged(); // rebuilt from the layout item
    PlotFormKit::showGroup(host, tools, contextMenu);
}

// Canvas mouse events are passed to the form's mouse slots first, and then go through the tests
// below. In a group the item handling may consume an event; in detail mode a double click is
// swallowed, as there is nothing further to expand.
bool MultiXvrPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot->canvas())
        PlotFormKit::forwardCanvasMouse(this, event);
    if (formMode == GroupMode && PlotFormKit::groupItemEvent(this, plotFrame, event, [this] { slotExpand(); }))
        return true;
    if (formMode != GroupMode && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return multiXvrPlotFormBase::eventFilter(watched, event);
}

void MultiXvrPlotForm::mouseDoubleClickEvent(QMouseEvent*)
{
    if (formMode == GroupMode)
        slotExpand();
}

void MultiXvrPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a menu the event is ignored, which lets the parent widget offer its own.
    if (!contextMenu) {
        event->ignore();
        return;
    }
    event->accept();
    // A menu opened by keyboard has no useful pointer position, so it appears near the plot's top
    // left corner.
    contextMenu->popup(event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                    : plot->mapToGlobal(QPoint(10, 10)));
}
