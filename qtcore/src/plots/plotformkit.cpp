/*
 * Gives plot forms their shared frame, key, menu, axis and line handling as free functions that
 * keep no state of their own. Events of a group item enter at groupItemEvent, which changes the
 * frame, calls expand or posts a context-menu event; contextMenuPlace turns such an event into a
 * screen position. What must last sits in the plot or in pointers passed by reference, which
 * showGroup clears and showValueAxis sets and clears. trendAxis fills the x values so that 0 is
 * the present, where setNowLine puts its line.
 */
#include "plotformkit.h"

#include "appl.h"
#include "formkit.h"
#include "guicolors.h"
#include "layoutplot.h"
#include "formsupport.h"
#include "plotmarkers.h"
#include "plotscales.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>

namespace PlotFormKit {

void setItemFrame(QFrame* frame, bool focused)
{
    FormKit::setFrame(frame, FormKit::FrameShape::TabWidgetPanel, focused ? QFrame::Sunken : QFrame::Raised);
    frame->setLineWidth(2);
}

bool isEnterKey(const QEvent* event)
{
    // The type is tested before the cast, since another event need not be a QKeyEvent; key
    // releases do not count.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

void postKeyboardContextMenu(QWidget* form)
{
    // The event queue takes ownership and deletes the event after delivery, so it must come from
    // the heap. Reason Other makes contextMenuPlace use the anchor, not this 0,0.
    QCoreApplication::postEvent(form, new QContextMenuEvent(QContextMenuEvent::Other, QPoint(0, 0)));
}

bool groupItemEvent(QWidget* form, QFrame* frame, QEvent* event, const std::function<void()>& expand)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick: expand(); return true;
    case QEvent::KeyPress:
        if (isEnterKey(event)) {
            postKeyboardContextMenu(form);
            return true;
        }
        break;
    // Focus changes only restyle the frame and end in false, so the caller can still let the
    // widget handle them.
    case QEvent::FocusIn: setItemFrame(frame, true); break;
    case QEvent::FocusOut: setItemFrame(frame, false); break;
    default: break;
    }
    return false;
}

QPoint contextMenuPlace(const QContextMenuEvent* event, const QWidget* anchor, const QPoint& anchorPoint)
{
    if (event->reason() == QContextMenuEvent::Mouse)
        return event->globalPos() - QPoint(5, 0);
    return anchor->mapToGlobal(anchorPoint);
}

QPoint contextMenuPlace(const QContextMenuEvent* event, QMenu* menu, QAction* active, const QWidget* anchor,
                        const QPoint& anchorPoint)
{
    const QPoint at = contextMenuPlace(event, anchor, anchorPoint);
    if (event->reason() != QContextMenuEvent::Mouse || !active)
        return at;
    // The entries' real heights (they depend on font and style), rather
    // than a fixed height per entry.
    menu->ensurePolished();
    // actionGeometry is in the menu's own coordinates, so the centre is the distance from the
    // menu's top: an entry at y 40 and 20 high has its centre at 49, and the menu opens 49 pixels
    // higher.
    return at - QPoint(0, menu->actionGeometry(active).center().y());
}

QAction* makeAction(QObject* parent, const char* name, const QString& text, const QString& menuText)
{
    auto* action = new QAction(menuText, parent);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(text);
    action->setStatusTip(text);
    return action;
}

QAction* makeAction(QObject* parent, const char* name, const QString& text, const QString& menuText,
                    const QIcon& icon)
{
    QAction* action = makeAction(parent, name, text, menuText);
    action->setIcon(icon);
    return action;
}

void showGroup(FormHost& host, QPointer<QToolBar>& tools, QMenu*& menu)
{
    // A QPointer turns null when its tool bar is destroyed elsewhere; the plain menu pointer does
    // not, so it must be null or valid on entry.
    if (tools) {
        tools->hide();
        host.removeFormToolBar(tools);
        tools->deleteLater();
        tools = nullptr;
    }
    if (menu) {
        host.removeFormMenu(menu);
        menu->deleteLater();
        menu = nullptr;
    }
    host.showCurrentGroup();
}

void setUpCanvas(QwtPlot* plot)
{
    plot->setAutoReplot(false);
    plot->setCanvasBackground(guiLightGrey);
    plot->canvas()->setCursor(Qt::ArrowCursor);
}

QwtPlotGrid* addGrid(QwtPlot* plot)
{
    auto* grid = new QwtPlotGrid;
    grid->enableX(false);
    grid->enableY(false);
    grid->attach(plot);
    return grid;
}

void showTimeAxis(const FormHost& host, QwtPlot* plot, bool on, const QTime& start, int dt)
{
    if (on) {
        // The host outlives its forms' plots.
        const auto terr = [&host] {
            // Looked up at each call instead of captured once, so the labels follow the system
            // shown at that moment; 0 without one.
            const Appl* sys = host.system();
            return sys ? sys->GetTerr() : 0;
        };
        plot->setAxisScaleDraw(QwtPlot::xBottom, new TimeScaleDraw(start, dt, terr));
    } else {
        plot->setAxisScaleDraw(QwtPlot::xBottom, new HiddenScaleDraw);
    }
    plot->enableAxis(QwtPlot::xBottom, on);
}

void showValueAxis(QwtPlot* plot, bool on, bool groupMode, AxisLabelMarker*& marker)
{
    if (on && groupMode) {
        if (!marker) {
            // The marker gets the address of the plot's own scale division, so each draw reads the
            // ticks in force then. A non-null marker also tells later calls that the group set-up
            // is done.
            marker = new AxisLabelMarker(plot, &plot->axisScaleDiv(QwtPlot::yLeft));
            plot->setAxisScaleDraw(QwtPlot::yLeft, new HiddenScaleDraw);
        }
    } else if (on) {
        plot->setAxisScaleDraw(QwtPlot::yLeft, new ValueScaleDraw);
    } else {
        plot->setAxisScaleDraw(QwtPlot::yLeft, new HiddenScaleDraw);
        if (marker) {
            marker->detach();
            delete marker;
            marker = nullptr;
        }
    }
    plot->enableAxis(QwtPlot::yLeft, on && !groupMode);
}

void setNowLine(QwtPlotMarker* marker, double y)
{
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setXAxis(QwtPlot::xBottom);
    marker->setValue(0.0, y);
    marker->setLinePen(QPen(Qt::black, 2, Qt::SolidLine));
}

QwtPlotMarker* addZeroLine(QwtPlot* plot, int width)
{
    auto* line = new QwtPlotMarker(QString());
    line->setLineStyle(QwtPlotMarker::HLine);
    line->setLinePen(QPen(Qt::black, width, Qt::SolidLine));
    line->setYValue(0.0);
    line->attach(plot);
    return line;
}

void trendAxis(const FormHost& host, int& H, int& P, int& dt, int& L, std::vector<double>& x)
{
    const Appl* sys = host.system();
    // A history holds at least the present; a step shorter than a second
    // is drawn one second wide rather than collapsing the axis.
    H = std::max(host.plotHistLength(), 1);
    P = std::max(sys ? sys->GetNpred() : 0, 0);
    dt = std::max(host.stepSeconds(), 1);
    // With H = 3, P = 2 and dt = 10, L is 4 and x is -20, -10, 0, 10: index H - 1 is the present.
    // With P = 0, H + P - 1 would cut the present off, hence the lower bound H.
    L = std::max(H + P - 1, H);
    x.resize(size_t(L));
    for (int i = 0; i < L; ++i)
        x[size_t(i)] = double(i - H + 1) * dt;
}

QColor curveColor(int index)
{
    switch (index) {
    case CurveColor::Blue: return Qt::blue;
    case CurveColor::Green: return Qt::green;
    case CurveColor::Red: return Qt::red;
    case CurveColor::Yellow: return Qt::yellow;
    case CurveColor::Magenta: return Qt::magenta;
    default: return Qt::black;
    }
}

} // namespace PlotFormKit
