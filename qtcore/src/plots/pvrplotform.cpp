/*
 * Plots the recent measurements of the variable a calculated variable writes, coloured by whether
 * each sample was good. The arrays x, vals and status hold one history window with the newest step
 * in slot H - 1. A step signal or the detail view calls slotUpdate, which shifts the window, reads
 * the missing steps, moves the time axis and replots. In group mode x stays relative to now; in
 * detail mode it counts seconds from step 0, and nowX carries the present to the axis labels and
 * the now line.
 */
#include "pvrplotform.h"

#include "appl.h"
#include "calcmodl.h"
#include "globals.h"
#include "formsupport.h"
#include "plotformkit.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "xvr.h"
#include "xvrplotrules.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>

// Whether there is a plot is settled once, here. setUpPlot must run before the mode's own set-up,
// because that applies display settings to the grid and axes and would find no grid otherwise.
PvrPlotForm::PvrPlotForm(FormHost& host, CalcPvr* pvr, int mode, QWidget* parent, const char* name)
    : pvrPlotFormBase(parent, name), host(host), pvr(pvr), formMode(mode), status(std::make_shared<std::vector<int>>())
{
    plotOn = variable() != nullptr;
    languageChange();
    if (plotOn)
        setUpPlot();
    else
        plot->hide();
    if (formMode == GroupMode)
        setUpGroup();
    else
        setUpDetail();
}

PvrPlotForm::~PvrPlotForm()
{
    delete tools; // the main window holds it; null when gone
}

// One map serves all these plots. setUpPlot writes the same three entries for every new form, so
// the pens can't differ from one form to another.
StatusPenMap PvrPlotForm::statusPens()
{
    static const StatusPenMap pens = std::make_shared<StatusPens>();
    return pens;
}

QString PvrPlotForm::pvrName() const
{
    return QString::fromLatin1(pvr ? pvr->Name() : "");
}

// Asked anew at each use, so callers check for null even when plotOn is set.
Xvr* PvrPlotForm::variable() const
{
    return pvr ? pvr->Variable() : nullptr;
}

void PvrPlotForm::languageChange()
{
    pvrPlotFormBase::languageChange();
    nameLabel->setText(QStringLiteral("CalcPvr: ") + pvrName());
    nameLabel->setToolTip(QString::fromLatin1(pvr ? pvr->GetText1() : ""));
}

void PvrPlotForm::setUpPlot()
{
    PlotFormKit::setUpCanvas(plot);

    Appl* sys = host.system();
    // The curve reads H points of the x array.
    PlotFormKit::trendAxis(host, H, P, dt, L, x);
    // The zeros are placeholders: status -1 selects the no-pen, so slots without a sample stay
    // invisible instead of drawing a line at 0.
    vals.assign(size_t(H), 0.0);
    status->assign(size_t(H), -1);

    setTimeAxis();

    now = new NowMarker(plot);
    PlotFormKit::setNowLine(now, 0.0);

    setMinimumSize(100, 100);

    StatusPens& pens = *statusPens();
    pens[-1] = QPen(Qt::NoPen);
    pens[0] = QPen(QColor(Qt::gray), 2, Qt::SolidLine);
    pens[1] = QPen(QColor(Qt::blue), 2, Qt::SolidLine);
    curve = new StatusPenCurve(statusPens(), status, plot);
    curve->setTitle(QStringLiteral("meas"));
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    // Raw samples are not copied: the curve keeps these pointers, so x and vals must not be
    // reallocated while it is attached.
    curve->setRawSamples(x.data(), vals.data(), H);

    grid = PlotFormKit::addGrid(plot);

    if (formMode == GroupMode && sys)
        connect(sys, &Appl::signalStep, this, &PvrPlotForm::slotUpdate);
    // Fills the history at once, so the plot does not stay empty until the next step.
    if (sys)
        slotUpdate(sys->GetN());
}

void PvrPlotForm::setUpGroup()
{
    PlotFormKit::setItemFrame(plotFrame, false);
    contextMenu = new QMenu(this);
    QAction* expand =
        PlotFormKit::makeAction(this, "expand", tr("Show detailed view"), tr("Details"));
    QAction* remove =
        PlotFormKit::makeAction(this, "remove", tr("Remove from plot group"), tr("Remove"));
    connect(expand, &QAction::triggered, this, &PvrPlotForm::slotExpand);
    connect(remove, &QAction::triggered, this, &PvrPlotForm::slotRemoveFromGroup);
    contextMenu->addAction(expand);
    contextMenu->addSeparator();
    contextMenu->addAction(remove);

    nameLabel->setFocusProxy(this);
    plotFrame->setFocusProxy(this);
    installEventFilter(this);
    // Without a variable there is no grid, curve or scale to set up; the menu and focus handling
    // above still apply.
    if (!plotOn)
        return;
    bool a = false, s = false, xa = false, ya = false, xg = false, yg = false;
    host.getDisplaySettings(a, s, xa, ya, xg, yg);
    slotDisplaySettings(a, s, xa, ya, xg, yg);
    plot->setAxisMaxMinor(QwtPlot::yLeft, 0);
    plot->canvas()->installEventFilter(this);
    plot->setFocusProxy(this);
    plot->canvas()->setFocusProxy(this);
    plot->show();
}

void PvrPlotForm::setUpDetail()
{
    contextMenu = new QMenu(tr("Xvr Details"), this);
    QAction* back = PlotFormKit::makeAction(this, "backaction", tr("Up to group plot"), tr("Group plot"),
                                            QApplication::style()->standardIcon(QStyle::SP_ArrowUp));
    connect(back, &QAction::triggered, this, &PvrPlotForm::slotShowGroup);
    contextMenu->addAction(back);
    tools = host.addFormToolBar(tr("Pvr tools"));
    tools->setObjectName(QStringLiteral("pvr operations"));
    tools->addAction(back);
    host.addFormMenu(contextMenu);
    if (plotOn) {
        slotDisplaySettings(autoscale, spanscale, true, true, true, true);
        plot->show();
    }
}

// With H = 100, a first local fill at n = 250 starts at 151. The next call, n = 251, starts at
// 251. A jump from there to n = 400 would start at 252, but the final limit raises that to 301.
int PvrPlotForm::firstFillStep(int n) const
{
    int s;
    if (lastFilled >= 0) {
        s = lastFilled + 1;
    } else if (host.isRemoteDisplay()) {
        // The master's history reaches back to the step it announced.
        const Appl* sys = host.system();
        const int sysN = sys ? sys->GetN() : n;
        int r = host.remoteHistCountValue();
        // A negative count leaves just the system's current step to read. With H = 100 and sysN =
        // 250, r = 200 starts the fill at 200 and the older slots stay unfilled; r = 0 or r = 150
        // falls back to the full window.
        if (r < 0)
            r = sysN;
        s = (r > sysN - H && r != 0) ? r : std::max(0, n - H + 1);
    } else {
        s = std::max(0, n - H + 1);
    }
    // Never before the oldest point the arrays keep: after a jump of more
    // than a history the whole history is read anew.
    return std::max(s, n - H + 1);
}

void PvrPlotForm::slotUpdate(int n)
{
    Xvr* v = variable();
    if (!plotOn || !v || n <= lastFilled)
        return;
    const int s = firstFillStep(n);
    const int k = n - s + 1;
    // Samples already held move k slots to make room for the new ones. When k reaches H the loop
    // rewrites every slot, and a fill from step 0 finds nothing earlier to keep.
    if (s > 0 && k < H) {
        rotateArray(vals, -k);
        rotateArray(*status, -k);
    }
    for (int j = s; j <= n; ++j) {
        // With H = 100 and n = 250, step 250 goes to slot 99 and step 151 to slot 0. With n = 20,
        // step 0 lands in slot 79 and the slots before it keep status -1.
        const size_t i = size_t(H + j - n - 1);
        const smpl sample = v->Meas(j);
        vals[i] = sample.value;
        (*status)[i] = (SmplBit::ShownStatus(sample.status) & SmplBit::Good) ? 1 : 0;
    }
    // With H = 100, n = 250 and dt = 10, slot 99 gets x = 2500, which is also nowX, and slot 0
    // gets 1510. Group mode skips this and leaves nowX at 0.
    if (formMode == DetailMode) {
        // Seconds since step 0.
        for (int i = 0; i < L; ++i)
            x[size_t(i)] = double(i + n - H + 1) * dt;
        nowX = double(n) * dt;
        now->setXValue(nowX);
    }
    lastFilled = n;
    // Needed on every update, even with x unchanged: the ticks are aligned to the clock's minute.
    // It must follow the changes to x and nowX.
    setTimeAxis();
    plot->replot();
}

void PvrPlotForm::setTimeAxis()
{
    // In detail mode x counts seconds from step 0: the labels count from
    // the present's value, or they would show the clock that many seconds
    // ahead.
    if (auto* draw = dynamic_cast<TimeScaleDraw*>(plot->axisScaleDraw(QwtPlot::xBottom)))
        draw->setNowPosition(nowX);
    // Set even when the axis is hidden and the cast above gives null, since the vertical grid
    // lines follow this division.
    plot->setAxisScaleDiv(QwtPlot::xBottom, TimeScaleDraw::division(x.front(), x.back(), dt, nowX));
}

void PvrPlotForm::slotDisplaySettings(bool autoscaleOn, bool spanscaleOn, bool xAxisOn, bool yAxisOn,
                                      bool xGridOn, bool yGridOn)
{
    Xvr* v = variable();
    if (!plotOn || !v)
        return;
    autoscale = autoscaleOn;
    spanscale = spanscaleOn;
    double max = v->GetPlotMax();
    double min = v->GetPlotMin();
    // Looks at the newest sample only, not the history. With limits 0 and 100, a value of 110
    // gives a maximum of 110 + 110 * 0.2 = 132, and -10 gives a minimum of -32. The range is
    // worked out here and not in slotUpdate, so new samples don't widen it.
    if (autoscale) {
        // A sample that holds no data widens nothing (NaN).
        const double h = XvrPlotRules::scaleValue(v->Meas.Now());
        if (h < min)
            min = h - (max - h) * 0.2;
        else if (h > max)
            max = h + (h - min) * 0.2;
    }
    plot->setAxisScale(QwtPlot::yLeft, min, max);

    xAxis = xAxisOn;
    PlotFormKit::showTimeAxis(host, plot, xAxis, QTime(0, 0), dt);
    // A newly installed time draw has its present at 0, so the position and the division are set
    // again.
    setTimeAxis();

    yAxis = yAxisOn;
    if (yAxis) {
        plot->setAxisScaleDraw(QwtPlot::yLeft, new QwtScaleDraw);
        plot->setAxisScale(QwtPlot::yLeft, min, max);
    } else {
        plot->setAxisScaleDraw(QwtPlot::yLeft, new HiddenScaleDraw);
    }
    plot->enableAxis(QwtPlot::yLeft, yAxis);

    xGrid = xGridOn;
    yGrid = yGridOn;
    grid->enableX(xGrid);
    grid->enableY(yGrid);
    plot->replot();
}

bool PvrPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    const auto expand = [this] {
        if (formMode == GroupMode)
            emit expandDialog(pvrName(), KorvanGui::DtCalcPvr);
    };
    // setUpGroup installs this filter on both the form and the canvas. An event the kit handles
    // stops here; the rest go on to the base class.
    if (PlotFormKit::groupItemEvent(this, plotFrame, event, expand))
        return true;
    return pvrPlotFormBase::eventFilter(watched, event);
}

void PvrPlotForm::mouseDoubleClickEvent(QMouseEvent*)
{
    if (formMode == GroupMode)
        emit expandDialog(pvrName(), KorvanGui::DtCalcPvr);
}

void PvrPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (formMode != GroupMode || !contextMenu) {
        event->ignore(); // the detail view's own menu
        return;
    }
    event->accept();
    contextMenu->popup(PlotFormKit::contextMenuPlace(event, nameLabel, QPoint(2, 20)));
}

void PvrPlotForm::slotExpand()
{
    emit expandDialog(pvrName(), KorvanGui::DtCalcPvr);
}

void PvrPlotForm::slotRemoveFromGroup()
{
    host.requestRemoval(pvrName(), KorvanGui::DtCalcPvr);
}

void PvrPlotForm::slotShowGroup()
{
    PlotFormKit::showGroup(host, tools, contextMenu);
}
