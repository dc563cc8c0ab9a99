// What the object forms need of the main window, whether or not one runs
// (a form may be built without one in tests and tools).
#pragma once

#include "bffr.h"
#include "korvangui.h"

#include <QPoint>
#include <QString>

class Appl;
class MainForm;
class QDialog;
class QMenu;
class QWidget;

namespace FormSupport {

// The current sample of an engine history; one never allocated reads as a
// bad sample of value 0.
inline smpl currentSample(bffr& history)
{
    return history.HasData() ? history.Now() : smpl();
}

// The main window's configuration count; -1 without a main window. A form
// that holds engine pointers compares it to the count it was built at.
int loadGeneration();
// Runs the dialog modally; with a main window through execModal, so that a
// configuration reload waits for it.
int execDialog(QDialog& dialog);
// Runs the popup menu at the global point, under the same guard.
void execMenu(QMenu* menu, const QPoint& at);
// Records the form's removal from its group in the main window and posts
// the removal, which then runs one event-loop turn later.
void requestRemoval(const QString& name, KorvanGui::DialogType type);

// The system whose steps the forms follow: the main window's, else the
// current one (null when there is none).
Appl* stepSystem();
// A detail view's layout: the plot form on top, the property form below,
// without margins or spacing.
void stackDetailView(QWidget* view, QWidget* plot, QWidget* properties);

} // namespace FormSupport
