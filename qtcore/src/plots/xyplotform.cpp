/*
 * Draws y against x for one plot item and keeps the moving parts current. The form's constructor
 * sets the axes and turns each known child into a fixed curve, an object curve or a trace; from
 * then on the system's step signal runs slotUpdate, which updates traces and object curves and
 * replots once. Traces and object curves lend Qwt pointers into their own vectors instead of
 * copies, so a change in those vectors shows at the next replot, and a vector that may have been
 * reallocated must be handed over again.
 */
#include "xyplotform.h"

#include "appl.h"
#include "globals.h"
#include "layoutplot.h"
#include "logfile.h"
#include "plotcompat.h"
#include "plotcurves.h"
#include "plotformkit.h"
#include "vector.h"
#include "xvr.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <algorithm>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>
#include <qwt_symbol.h>
#include <string>

namespace {

// The most points a trail keeps ("HistSize=").
constexpr int MaxTrail = 100000;

std::string NameOf(const node* obj)
{
    // Name() needs a non-const node. A null object or null name becomes an empty string, since
    // std::string must not be built from a null pointer.
    const char* name = obj ? const_cast<node*>(obj)->Name() : nullptr;
    return name ? name : "";
}

QPen CurvePen(int color, int width)
{
    return QPen(PlotFormKit::curveColor(color), width, Qt::SolidLine);
}

double Current(Xvr* v)
{
    return v->Meas.Now().value;
}

} // namespace

// ---------------------------------------------------------------------------
// XyTrace

XyTrace::XyTrace(const DynPoint* point, QwtPlot* plot, Appl* sys) : plot(plot)
{
    const int size = point->GetHistSize();
    // Limits the configured size to 0..MaxTrail, so -5 gives 0 and 250000 gives 100000. With 0 the
    // marker is still drawn, without a trail.
    n = std::min(std::max(size, 0), MaxTrail);
    if (n != size)
        LogLineAnyTime("** XYPlot DynPoint " + NameOf(point) + ": HistSize= " + std::to_string(size) +
                       " out of 0.." + std::to_string(MaxTrail) + ", " + std::to_string(n) + " points kept **");
    const std::string xName = point->GetXXvr();
    const std::string yName = point->GetYXvr();
    xVar = sys ? dynamic_cast<Xvr*>(sys->FindXvr(xName.c_str())) : nullptr;
    yVar = sys ? dynamic_cast<Xvr*>(sys->FindXvr(yName.c_str())) : nullptr;
    if (!xVar || !yVar) {
        // Only one name is logged: the x name if x is missing, even when y is missing too.
        LogLineAnyTime("** XYPlot DynPoint " + NameOf(point) + ": no variable " + (xVar ? yName : xName) +
                       ", the point is not drawn **");
        // A half-found pair is dropped as a whole. The curve stays null, which is what isValid and
        // update test.
        xVar = yVar = nullptr;
        return;
    }
    const QColor colour = PlotFormKit::curveColor(point->GetColor());
    const double x0 = Current(xVar), y0 = Current(yVar);

    curve = new QwtPlotCurve(QStringLiteral("id"));
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    // The whole trail starts at the current position, so no line is drawn from some other place
    // while it fills up.
    x.assign(size_t(n), x0);
    y.assign(size_t(n), y0);
    curve->setPen(CurvePen(point->GetColor(), point->GetWidth()));
    // Qwt keeps these pointers and does not copy the values. From here on x and y must keep their
    // size, and update changes them in place.
    curve->setRawSamples(x.data(), y.data(), n);
    curve->attach(plot);

    const QString text = QString::fromLatin1(point->GetText().c_str());
    marker = new QwtPlotMarker(text);
    marker->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    // The marker takes ownership of the symbol.
    marker->setSymbol(new QwtSymbol(PlotCompat::symbolStyle(PlotCompat::OldSymbol::Cross), QBrush(colour),
                                    QPen(colour, 0), QSize(12, 12)));
    marker->setLinePen(QPen(colour, 4));
    QwtText label(text);
    label.setColor(colour);
    marker->setLabel(label);
    marker->setLabelAlignment(Qt::AlignTop);
    marker->setValue(x0, y0);
    marker->attach(plot);
}

void XyTrace::update()
{
    if (!curve)
        return;
    const double xn = Current(xVar), yn = Current(yVar);
    marker->setValue(xn, yn);
    // Without a trail only the marker moves; x[0] would be outside the empty vector.
    if (n < 1)
        return;
    // One place toward the end: the oldest point drops out.
    rotateArray(x, 1);
    // Both arrays turn by the same amount, so each index still pairs an x with its own y.
    rotateArray(y, 1);
    // After the turn the front slot holds the oldest point, which is overwritten: a trail of 5, 4,
    // 3 with the new value 6 becomes 6, 5, 4.
    x[0] = xn;
    y[0] = yn;
}

// ---------------------------------------------------------------------------
// XyObjectCurve

XyObjectCurve::XyObjectCurve(const DynCurve* item, QwtPlot* plot, Appl* sys) : plot(plot)
{
    const std::string path = item->GetObjId();
    node* obj = sys ? sys->Find(path.c_str()) : nullptr;
    if (!obj) {
        LogLineAnyTime("** XYPlot DynCurve " + NameOf(item) + ": no object " + path + " **");
        return;
    }
    // Only the vectors' addresses are kept, so the object must keep both vectors alive as long as
    // this curve is updated.
    xVector = obj->CurveX(item->GetType());
    yVector = obj->CurveY(item->GetType());
    if (!xVector || !yVector) {
        LogLineAnyTime("** XYPlot DynCurve " + NameOf(item) + ": " + path + " offers no curve **");
        xVector = yVector = nullptr;
        return;
    }
    curve = new QwtPlotCurve(QStringLiteral("id"));
    curve->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    curve->setPen(CurvePen(item->GetColor(), item->GetWidth()));
    curve->attach(plot);
    // Reads the vectors at once, so that the curve has points before the first step.
    update();
}

void XyObjectCurve::update()
{
    if (!curve)
        return;
    // The object may resize either vector between steps: read only the
    // points both have now.
    const int n = std::min(xVector->Size(), yVector->Size());
    x.resize(size_t(n));
    y.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        x[size_t(i)] = (*xVector)[i];
        y[size_t(i)] = (*yVector)[i];
    }
    // Handed over on every update, because resize may have moved the storage and the number of
    // points may differ.
    curve->setRawSamples(x.data(), y.data(), n);
}

// ---------------------------------------------------------------------------
// XYPlotForm

XYPlotForm::XYPlotForm(FormHost& host, const XYPlot* item, int mode, QWidget* parent, const char* name)
    : xyPlotFormBase(parent, name), host(host), formMode(mode)
{
    itemName = QString::fromLatin1(NameOf(item).c_str());
    // The plot is captioned by its "Title="; without one, by its kind.
    const QString title = item ? QString::fromLatin1(item->GetTitle().c_str()).trimmed() : QString();
    nameLabel->setText(title.isEmpty() ? QStringLiteral("XYPlot:") : title);

    setMinimumSize(50, 50);
    plot->setMinimumSize(50, 50);
    PlotFormKit::setUpCanvas(plot);

    Appl* sys = host.system();
    if (sys)
        connect(sys, &Appl::signalStep, this, &XYPlotForm::slotUpdate);

    if (item) {
        // A fixed scale turns off Qwt's autoscaling for the axis, so points outside the configured
        // range stay out of view.
        plot->setAxisScale(QwtPlot::xBottom, item->GetXMin(), item->GetXMax());
        plot->setAxisScale(QwtPlot::yLeft, item->GetYMin(), item->GetYMax());
        plot->setAxisTitle(QwtPlot::xBottom, QString::fromLatin1(item->GetXTitle().c_str()));
        plot->setAxisTitle(QwtPlot::yLeft, QString::fromLatin1(item->GetYTitle().c_str()));
        for (CurveItem* child : item->GetChildren()) {
            // A child of none of the three kinds adds nothing. A trace or object curve that failed
            // to set up stays in its list, where its update returns at once.
            if (auto* c = dynamic_cast<const Curve*>(child))
                addFixedCurve(c);
            else if (auto* d = dynamic_cast<const DynCurve*>(child))
                curveList.emplace_back(new XyObjectCurve(d, plot, sys));
            else if (auto* p = dynamic_cast<const DynPoint*>(child))
                traceList.emplace_back(new XyTrace(p, plot, sys));
        }
    }

    if (formMode == GroupMode) {
        // Focus given to the label, frame or canvas goes to the form itself, whose own event
        // filter then marks the frame and handles the Enter key.
        nameLabel->setFocusProxy(this);
        plotFrame->setFocusProxy(this);
        plot->canvas()->setFocusProxy(this);
        installEventFilter(this);
        PlotFormKit::setItemFrame(plotFrame, false);
        contextMenu = new QMenu(this);
    } else {
        tools = host.addFormToolBar(tr("Application tools"));
        tools->setObjectName(QStringLiteral("appl operations"));
        contextMenu = new QMenu(this);
    }
    slotUpdate();
}

XYPlotForm::~XYPlotForm()
{
    delete tools; // the main window holds it; null when gone
}

void XYPlotForm::addFixedCurve(const Curve* item)
{
    auto* c = new QwtPlotCurve(QString::fromLatin1(NameOf(item).c_str()));
    c->setTitle(QString::fromLatin1(item->GetText().c_str()));
    c->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    c->setPen(CurvePen(item->GetColor(), item->GetWidth()));
    const FVector& xs = item->GetXPoints();
    const FVector& ys = item->GetYPoints();
    // Unequal point lists are cut to the shorter one, as for the object curves.
    const int n = std::min(xs.Size(), ys.Size());
    QVector<double> xd(n), yd(n);
    for (int i = 0; i < n; ++i) {
        xd[i] = xs[i];
        yd[i] = ys[i];
    }
    // setSamples keeps its own data, so the local vectors may go out of scope, unlike the raw
    // samples of the moving curves.
    c->setSamples(xd, yd);
    // An unknown style is only logged; the curve is attached all the same.
    if (!PlotCompat::applyCurveStyle(c, item->GetStyle(), item->GetOption()))
        LogLineAnyTime("** XYPlot Curve " + NameOf(item) + ": Style= " + std::to_string(item->GetStyle()) +
                       " Option= " + std::to_string(item->GetOption()) + " not known, drawn as lines **");
    c->attach(plot);
    // This list only refers to the curve; the plot deletes its attached items by default.
    fixedList.push_back(c);
}

void XYPlotForm::slotUpdate()
{
    for (auto& trace : traceList)
        trace->update();
    for (auto& curve : curveList)
        curve->update();
    // One replot after all the data have moved, so that a step is drawn as a whole.
    plot->replot();
}

void XYPlotForm::slotShowGroup()
{
    PlotFormKit::showGroup(host, tools, contextMenu);
}

void XYPlotForm::slotUserChanged(KorvanGui::UserLevel) {}

void XYPlotForm::slotRemoveFromGroup() {}

void XYPlotForm::slotExpandPlot() {}

bool XYPlotForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // Returning true ends the handling here, so focus events do not reach the form's own focus
    // handlers. Of the keys, only Enter is consumed.
    case QEvent::FocusIn: PlotFormKit::setItemFrame(plotFrame, true); return true;
    case QEvent::FocusOut: PlotFormKit::setItemFrame(plotFrame, false); return true;
    case QEvent::KeyPress:
        if (PlotFormKit::isEnterKey(event)) {
            PlotFormKit::postKeyboardContextMenu(this);
            return true;
        }
        break;
    default: break;
    }
    return xyPlotFormBase::eventFilter(watched, event);
}

// The empty override leaves the event accepted, so a double click is not passed on to the parent
// widget.
void XYPlotForm::mouseDoubleClickEvent(QMouseEvent*) {}

void XYPlotForm::contextMenuEvent(QContextMenuEvent* event)
{
    // An ignored event goes on to the parent widget, which may offer a menu of its own.
    if (formMode != GroupMode || !contextMenu) {
        event->ignore();
        return;
    }
    event->accept();
    // popup returns at once, so the menu has to outlive this call; it is a child of the form.
    contextMenu->popup(PlotFormKit::contextMenuPlace(event, plotFrame, QPoint(2, 2)));
}
