// What the plot forms share as items of a display group and in detail
// views: the focus frame, Return opening the context menu, the context
// menu's place, the actions of their menus and tool bars, and the pen
// colours of the configuration.
#pragma once

#include <QColor>
#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <functional>
#include <vector>

class AxisLabelMarker;
class FormHost;
class QAction;
class QTime;
class QContextMenuEvent;
class QEvent;
class QFrame;
class QIcon;
class QMenu;
class QObject;
class QWidget;
class QwtPlot;
class QwtPlotGrid;
class QwtPlotMarker;

namespace PlotFormKit {

// The frame of a group item: a raised tab-widget panel of line width 2,
// sunken while the item has the keyboard focus (the designs' styles 43 and
// 59).
void setItemFrame(QFrame* frame, bool focused);

// Return or Enter pressed.
bool isEnterKey(const QEvent* event);

// Posts a context-menu event from the keyboard (reason Other, at 0,0) to
// the form, so that Return opens the menu as a right click does.
void postKeyboardContextMenu(QWidget* form);

// What every plot in a display group does with the events of its watched
// widgets: a double click expands it (expand), Return opens its context
// menu, and the focus shows in its frame. True when the event is used up.
bool groupItemEvent(QWidget* form, QFrame* frame, QEvent* event, const std::function<void()>& expand);

// Where a context menu opens: a mouse request at the pointer moved 5
// pixels left; a keyboard request at the global position of the anchor's
// point.
QPoint contextMenuPlace(const QContextMenuEvent* event, const QWidget* anchor, const QPoint& anchorPoint);

// The same with the menu's active entry under the pointer: a mouse request
// moves the menu up by the entries above it, so that the pointer rests in
// the middle of the active entry; without one as above.
QPoint contextMenuPlace(const QContextMenuEvent* event, QMenu* menu, QAction* active, const QWidget* anchor,
                        const QPoint& anchorPoint);

// An action of a form's menu or tool bar: menu text (what the menu shows),
// text (its tool tip and status text) and object name.
QAction* makeAction(QObject* parent, const char* name, const QString& text, const QString& menuText);
QAction* makeAction(QObject* parent, const char* name, const QString& text, const QString& menuText,
                    const QIcon& icon);

// Back from a detail view to the group: the form's tool bar and menu leave
// the main window now and are deleted once the action that called this has
// returned (it may sit in either); both pointers are cleared. Then the main
// window (host) shows its current group.
void showGroup(FormHost& host, QPointer<QToolBar>& tools, QMenu*& menu);

// The canvas every plot form starts from: no automatic replot (the form
// replots once its data are in), the light-grey background, the arrow
// cursor.
void setUpCanvas(QwtPlot* plot);

// A grid on the plot, both directions off until the display settings turn
// them on.
QwtPlotGrid* addGrid(QwtPlot* plot);

// The vertical "now" line at x = 0, black and 2 wide; y places its label.
void setNowLine(QwtPlotMarker* marker, double y);

// A horizontal black line at 0, width pixels wide.
QwtPlotMarker* addZeroLine(QwtPlot* plot, int width);

// The time axis of a trend plot, from the main window (host) and its
// system: H history steps (at least 1), P prediction steps (at least 0), dt
// seconds a step (at least 1), L = max(H + P - 1, H) points at
// x = (i - H + 1) * dt, 0 at the present.
void trendAxis(const FormHost& host, int& H, int& P, int& dt, int& L, std::vector<double>& x);

// The time axis at the bottom shown with clock labels from start, steps
// of dt seconds, at the clock of the system the window (host) shows; or
// hidden.
void showTimeAxis(const FormHost& host, QwtPlot* plot, bool on, const QTime& start, int dt);

// The value axis of a trend plot: in a display group its tick values
// inside the canvas (marker, made on first use), in a detail view the
// axis itself; off, hidden and the marker removed.
void showValueAxis(QwtPlot* plot, bool on, bool groupMode, AxisLabelMarker*& marker);

// Hands a mouse press, move or release on a plot's canvas to the form's
// slotMousePressed, slotMouseMoved or slotMouseReleased (the plot library
// has no mouse signals of its own).
template <class Form>
void forwardCanvasMouse(Form* form, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: form->slotMousePressed(*static_cast<QMouseEvent*>(event)); break;
    case QEvent::MouseMove: form->slotMouseMoved(*static_cast<QMouseEvent*>(event)); break;
    case QEvent::MouseButtonRelease: form->slotMouseReleased(*static_cast<QMouseEvent*>(event)); break;
    default: break;
    }
}

// The pen colour of a "Color=" value: 0 black, 1 blue, 2 green, 3 red,
// 4 yellow, 5 magenta; any other value black.
QColor curveColor(int index);

} // namespace PlotFormKit
