// What the plot forms share as items of a display group and in detail
// views: the focus frame, Return opening the context menu, the context
// menu's place, the actions of their menus and tool bars, and the pen
// colours of the configuration.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QToolBar>

#include <functional>

class QAction;
class QContextMenuEvent;
class QEvent;
class QFrame;
class QIcon;
class QMenu;
class QObject;
class QWidget;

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
// window shows its current group.
void showGroup(QPointer<QToolBar>& tools, QMenu*& menu);

// The pen colour of a "Color=" value: 0 black, 1 blue, 2 green, 3 red,
// 4 yellow, 5 magenta; any other value black.
QColor curveColor(int index);

} // namespace PlotFormKit
