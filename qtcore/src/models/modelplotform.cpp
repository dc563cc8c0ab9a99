/*
 * Draws the three responses of a step model as curves over time and lets the operator redraw the
 * candidate with the mouse. refresh() copies the model's vectors into a, b and c; the curves point
 * straight into these and into x, so a change in place shows at the next replot, while a resize
 * must be followed by showPoints(). Canvas events come in through eventFilter() and reach the
 * press, move and release slots. These share the flag dragging: while it is set, refresh() leaves
 * the candidate and the value axis alone, and the release hands the candidate to the model.
 */
#include "modelplotform.h"

#include "appl.h"
#include "formkit.h"
#include "formsupport.h"
#include "plotformkit.h"
#include "plotscales.h"
#include "stepmodl.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_scale_div.h>

ModelPlotForm::ModelPlotForm(FormHost& host, StepModl* model, int groupFlag, QWidget* parent, const char* name)
    : modelPlotFormBase(parent, name), host(host), model(model), group(groupFlag)
{
    languageChange();

    plot->setMinimumSize(50, 50);
    PlotFormKit::setUpCanvas(plot);

    zeroLine = PlotFormKit::addZeroLine(plot, 1);

    const auto makeCurve = [this](const char* title, const QPen& pen) {
        auto* curve = new QwtPlotCurve(QLatin1String(title));
        curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
        curve->setPen(pen);
        curve->attach(plot);
        return curve;
    };
    cCurve = makeCurve("cmodel", QPen(Qt::blue, 2, Qt::SolidLine));
    bCurve = makeCurve("bmodel", QPen(Qt::black, 2, Qt::SolidLine));
    aCurve = makeCurve("amodel", QPen(Qt::magenta, 2, Qt::SolidLine));

    grid = PlotFormKit::addGrid(plot);

    if (Appl* sys = host.system())
        connect(sys, &Appl::signalStep, this, &ModelPlotForm::slotUpdate);
    // The canvas's mouse events reach the mouse slots (Qwt 6.1 has no
    // mouse signals of its own); in a group the filter also expands.
    plot->canvas()->installEventFilter(this);

    // Needs the curves and the grid made above. The set-up of either mode follows, and one replot
    // then draws the result.
    refresh();
    if (group == GroupMode)
        setUpGroup();
    else
        setUpDetail();
    plot->replot();
}

ModelPlotForm::~ModelPlotForm() = default;

void ModelPlotForm::languageChange()
{
    modelPlotFormBase::languageChange();
    nameLabel->setText(modelName());
    nameLabel->setToolTip(QString::fromLatin1(model ? model->GetText1() : ""));
    valueLabel->setText(QString::number(model ? model->GetGain() : 0.0, 'g', 2));
}

QString ModelPlotForm::modelName() const
{
    return QString::fromLatin1(model ? model->Name() : "");
}

int ModelPlotForm::stepSeconds() const
{
    const Appl* sys = host.system();
    return sys ? sys->GetNsecs() : 0;
}

QwtPlotCurve* ModelPlotForm::curve(char which) const
{
    switch (which) {
    case 'a': return aCurve;
    case 'b': return bCurve;
    case 'c': return cCurve;
    default: return nullptr;
    }
}

void ModelPlotForm::showPoints(QwtPlotCurve* target, const std::vector<double>& values, int count)
{
    // The curve keeps both pointers, so count must not pass the end of either vector: with 60
    // values but 40 points in x, 40 are drawn.
    count = std::max(0, std::min({count, int(values.size()), int(x.size())}));
    target->setRawSamples(x.data(), values.data(), count);
}

void ModelPlotForm::refresh()
{
    if (!model)
        return;
    valueLabel->setText(QString::number(model->GetGain(), 'g', 2));

    const Appl* sys = host.system();
    const int s = stepSeconds();
    // Below one coefficient nothing is shown (the model length comes from
    // the configuration or the property form).
    n = std::max(0, sys ? sys->GetNmodl() : 0);
    x.resize(size_t(n));
    // Summed in 64 bits, as length times step can exceed an int. A step of 30 s puts the points at
    // 0, 30, 60 and so on.
    long long t = 0;
    for (int i = 0; i < n; ++i, t += s)
        x[size_t(i)] = double(t);
    // An empty span (one coefficient, or steps shorter than a second)
    // still gets an axis one second wide.
    const double end = n > 0 ? x.back() : 0.0;
    // The grid's lines at the ticks the axis labels (not at the library's
    // own round numbers).
    plot->setAxisScaleDiv(QwtPlot::xBottom, ElapsedTimeScaleDraw::division(0.0, end > 0.0 ? end : 1.0, s));

    const auto fill = [this](const FVector& from, std::vector<double>& to, QwtPlotCurve* target) {
        to.resize(size_t(from.Size()));
        for (int i = 0; i < from.Size(); ++i)
            to[size_t(i)] = double(from[i]);
        showPoints(target, to, from.Size());
    };
    // The candidate being drawn is the operator's until the release.
    if (!dragging)
        fill(model->C, c, cCurve);
    fill(model->B, b, bCurve);
    fill(model->A, a, aCurve);
    if (model->A.Size() > 0)
        aCurve->setPen(QPen(model->IsChanged() ? Qt::red : Qt::magenta, 2, Qt::SolidLine));

    // The range is renewed during a drag too, because slotMouseMoved() takes one end of the axis
    // from it. Just the axis itself waits, so that the scale does not jump under the mouse. A flat
    // response has no span: 3 to 3 becomes 3 to 4.
    model->CalcPlotRange();
    if (!dragging) {
        const double low = model->GetPlotMin();
        const double high = model->GetPlotMax();
        plot->setAxisScale(QwtPlot::yLeft, low, high > low ? high : low + 1.0);
    }
}

void ModelPlotForm::slotUpdate()
{
    refresh();
    plot->replot();
}

void ModelPlotForm::setUpGroup()
{
    bool autoscale = false, spanscale = false, xa = false, ya = false, xg = false, yg = false;
    host.getDisplaySettings(autoscale, spanscale, xa, ya, xg, yg);
    slotDisplaySettings(autoscale, spanscale, xa, ya, xg, yg);
    PlotFormKit::setItemFrame(plotFrame, false);

    contextMenu = new QMenu(this);
    QAction* expand = PlotFormKit::makeAction(this, "expand", tr("Show detailed view"), tr("Details"));
    QAction* remove = PlotFormKit::makeAction(this, "remove", tr("Remove from plot group"), tr("Remove"));
    connect(expand, &QAction::triggered, this, &ModelPlotForm::slotExpand);
    connect(remove, &QAction::triggered, this, &ModelPlotForm::slotRemoveFromGroup);
    contextMenu->addAction(expand);
    contextMenu->addSeparator();
    contextMenu->addAction(remove);

    // Focus meant for a child goes to the form, whose own focus and key events then reach
    // eventFilter() through the filter installed below.
    for (QWidget* w : {static_cast<QWidget*>(nameLabel), static_cast<QWidget*>(valueLabel),
                       static_cast<QWidget*>(plot), plot->canvas(), static_cast<QWidget*>(plotFrame)})
        w->setFocusProxy(this);
    installEventFilter(this);
}

void ModelPlotForm::setUpDetail()
{
    slotXAxis(true);
    slotYAxis(true);
    slotXGrid(true);
    slotYGrid(true);
    FormKit::setFrame(plotFrame, FormKit::FrameShape::GroupBoxPanel, QFrame::Sunken);
}

void ModelPlotForm::slotDisplaySettings(bool, bool, bool xAxisOn, bool yAxisOn, bool xGridOn, bool yGridOn)
{
    slotXAxis(xAxisOn);
    slotYAxis(yAxisOn);
    slotXGrid(xGridOn);
    slotYGrid(yGridOn);
    plot->replot();
}

void ModelPlotForm::slotXAxis(bool on)
{
    xAxis = on;
    // The plot owns its scale draw and deletes the one it replaces, so each call makes a new one.
    if (on)
        plot->setAxisScaleDraw(QwtPlot::xBottom, new ElapsedTimeScaleDraw(stepSeconds()));
    else
        plot->setAxisScaleDraw(QwtPlot::xBottom, new HiddenScaleDraw);
    plot->enableAxis(QwtPlot::xBottom, on);
}

void ModelPlotForm::slotYAxis(bool on)
{
    yAxis = on;
    if (on)
        plot->setAxisScaleDraw(QwtPlot::yLeft, new QwtScaleDraw);
    else
        plot->setAxisScaleDraw(QwtPlot::yLeft, new HiddenScaleDraw);
    plot->enableAxis(QwtPlot::yLeft, on);
}

void ModelPlotForm::slotXGrid(bool on)
{
    xGrid = on;
    grid->enableX(on);
}

void ModelPlotForm::slotYGrid(bool on)
{
    yGrid = on;
    grid->enableY(on);
}

int ModelPlotForm::indexAt(const QMouseEvent& e) const
{
    const int s = stepSeconds();
    if (s < 1)
        return 0;
    // Coefficient i covers the time from i steps up to i + 1 steps: at 60 s a step, 150 s gives
    // 2.5, hence 2. The negated test below sends a NaN to 0 as well, and the upper bound keeps the
    // conversion within an int.
    const double t = std::trunc(plot->invTransform(QwtPlot::xBottom, e.pos().x()) / s);
    // Left of x = 0 is the first coefficient; far right is past any end.
    if (!(t > 0.0))
        return 0;
    return t < 1e9 ? int(t) : 1000000000;
}

double ModelPlotForm::valueAt(const QMouseEvent& e) const
{
    return plot->invTransform(QwtPlot::yLeft, e.pos().y());
}

void ModelPlotForm::slotMousePressed(const QMouseEvent& e)
{
    if (group != DetailMode || e.button() != Qt::LeftButton || !model)
        return;
    const int k = int(c.size());
    // Nothing to grab without a candidate, a shown coefficient or a
    // time axis to place the mouse on.
    if (k < 1 || n < 1 || stepSeconds() < 1)
        return;
    const int i = indexAt(e);
    // Index k, one past the end, is accepted so that a drag can begin by extending the candidate.
    // The press is then measured against the last value: with 5 coefficients, a press at index 5
    // must be near c[4]. Nothing is stored yet; a move at that index appends.
    if (i > k)
        return;
    const double reference = i < k ? c[size_t(i)] : c[size_t(k - 1)];
    const double pixel = plot->transform(QwtPlot::yLeft, reference);
    if (!(std::fabs(e.pos().y() - pixel) < GrabPixels))
        return;
    if (i < k)
        c[size_t(i)] = valueAt(e);
    plot->canvas()->setCursor(Qt::CrossCursor);
    dragging = true;
    plot->replot();
}

void ModelPlotForm::slotMouseMoved(const QMouseEvent& e)
{
    const int k = int(c.size());
    if (!dragging || k < 1 || n < 1)
        return;
    const int i = std::min(indexAt(e), n - 1);
    const double v = valueAt(e);
    // With 10 coefficients, moving onto index 8 drops index 9; index 8 is now the last and takes
    // the mouse's value at the next move. Index 10 appends. An index beyond that, from a fast
    // move, changes nothing, as it would leave a gap.
    if (i == k - 2) {
        c.resize(size_t(k - 1));
        showPoints(cCurve, c, i + 1);
    } else if (i == k) {
        c.push_back(v);
        showPoints(cCurve, c, i + 1);
    } else if (i < k) {
        c[size_t(i)] = v;
        const QwtScaleDiv& scale = plot->axisScaleDiv(QwtPlot::yLeft);
        // The axis reaches a tenth beyond the value: 20 over a limit of 15 sets the upper end to
        // 22. The other end comes from the model's plot range.
        if (v > scale.upperBound())
            plot->setAxisScale(QwtPlot::yLeft, model->GetPlotMin(), 1.1 * v);
        else if (v < scale.lowerBound())
            plot->setAxisScale(QwtPlot::yLeft, 1.1 * v, model->GetPlotMax());
    }
    plot->replot();
}

void ModelPlotForm::pinAndSmooth(std::vector<double>& c, int i, double v)
{
    const int k = int(c.size());
    if (i < 0 || i >= k)
        return;
    c[size_t(i)] = v;
    // With k = 9 and i = 4, g is 3 and m runs from 1 to 6 without 4. The limits keep m - 1 and m +
    // 1 inside the vector and leave the first and last coefficients unsmoothed. Below three
    // coefficients g is 0 and just the pinned value changes.
    const int g = k / 3;
    if (g < 1)
        return;
    const int from = std::max(1, i - g);
    const int to = std::min(k - 1, i + g);
    for (int pass = 0; pass < SmoothPasses; ++pass)
        for (int m = from; m < to; ++m)
            if (m != i)
                c[size_t(m)] = (2.0 * c[size_t(m)] + c[size_t(m + 1)] + c[size_t(m - 1)]) / 4.0;
}

void ModelPlotForm::slotMouseReleased(const QMouseEvent& e)
{
    if (!dragging)
        return;
    // Cleared before the model is updated, so that a refresh set off by the update takes the
    // candidate from the model again.
    dragging = false;
    plot->canvas()->setCursor(Qt::ArrowCursor);
    const int k = int(c.size());
    if (k < 1 || !model)
        return;
    // The size stays the same, so the curve's pointers still hold and the replot shows the
    // smoothed values. A release past the last coefficient pins and smooths nothing, but the
    // candidate is handed over all the same.
    pinAndSmooth(c, indexAt(e), valueAt(e));
    // Through the member update, so that the change log records it.
    model->SetCmodl(c);
    plot->replot();
    emit modelChange();
}

bool ModelPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    // Forwarding does not end the handling: in a group the same event may still expand the item,
    // and otherwise it goes on to the base class.
    if (watched == plot->canvas())
        PlotFormKit::forwardCanvasMouse(this, event);
    if (group == GroupMode) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick: slotExpand(); return true;
        case QEvent::KeyPress:
            if (PlotFormKit::isEnterKey(event)) {
                slotExpand();
                return true;
            }
            break;
        case QEvent::FocusIn: PlotFormKit::setItemFrame(plotFrame, true); return true;
        case QEvent::FocusOut: PlotFormKit::setItemFrame(plotFrame, false); return true;
        default: break;
        }
    }
    return modelPlotFormBase::eventFilter(watched, event);
}

void ModelPlotForm::mouseDoubleClickEvent(QMouseEvent*)
{
    if (group == GroupMode)
        slotExpand();
}

void ModelPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    if (group != GroupMode || !contextMenu) {
        event->ignore(); // the detail view's own menu
        return;
    }
    event->accept();
    contextMenu->popup(PlotFormKit::contextMenuPlace(event, nameLabel, QPoint(2, 20)));
}

void ModelPlotForm::slotExpand()
{
    emit expandDialog(modelName(), KorvanGui::DtModel);
}

void ModelPlotForm::slotRemoveFromGroup()
{
    // The form does not remove itself; it names the model to the host and leaves the removal to
    // it.
    host.requestRemoval(modelName(), KorvanGui::DtModel);
}
