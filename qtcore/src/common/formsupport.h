// What the object forms need of the main window.
//
// The forms reach the window only through FormHost, as the engine reaches
// it only through MainFormHooks: the main window implements it and hands
// itself to every form it builds (each form's constructor takes its host
// and passes it on to the forms and dialogs it builds in turn); the forms'
// tests hand them a stand-in. Its notices to the forms (the user level, the
// probes) and the forms' requests that travel as signals (a detail view,
// variables for the group) go through the host's FormHostHub, so that a
// form connects to the same object whichever window implements the host.
#pragma once

#include "bffr.h"
#include "korvangui.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

class Appl;
class FormHost;
class QDialog;
class QMenu;
class QToolBar;
class QWidget;

// The host's signals and the slots through which a form's signals reach
// the host (for forms wired by name: SIGNAL/SLOT).
class FormHostHub : public QObject {
    Q_OBJECT
public:
    explicit FormHostHub(FormHost& host);

signals:
    // The operator's user level changed.
    void userChanged(KorvanGui::UserLevel level);
    // The two probes of the trend plots: on or off, and the step a plot
    // moved one to (every plot of the group follows; the plot that moved
    // it hears it too). A plot connects its probePos and probe2Pos here.
    void probeActive(bool on);
    void probePos(int pos);
    void probe2Active(bool on);
    void probe2Pos(int pos);

public slots:
    // FormHost::openDetailView (the sender asking), openSystemDetail and
    // addXvrsToGroup.
    void slotExpandDialog(QString name, KorvanGui::DialogType type);
    void slotExpandSystem();
    void slotAddXvrsToGroup(const QStringList& names);

private:
    FormHost& host;
};

class FormHost {
public:
    FormHost();
    virtual ~FormHost();
    FormHost(const FormHost&) = delete;
    FormHost& operator=(const FormHost&) = delete;

    // The host's signals and request slots; it lives as long as the host.
    FormHostHub* hub() { return &hostHub; }

    // ---- State the forms read.
    // The system whose menus, groups and forms the window shows; null
    // before it shows one and after that one went.
    virtual Appl* viewedSystem() const = 0;
    // The system the forms show, and their only way to it: viewedSystem(),
    // else the one the host falls back on (the main window: the engine's
    // current system, else the first of the system table); null when there
    // is none. A form never reads the engine's current system itself: with
    // several systems, the one the engine stepped last need not be the one
    // on the screen.
    virtual Appl* system() const = 0;
    virtual KorvanGui::UserLevel currentUserLevel() const = 0;
    // The system steps on its own ("RunOn=", or paced by OPC).
    virtual bool isRunOn() const = 0;
    // The system is a remote display of a master.
    virtual bool isRemoteDisplay() const = 0;
    // No link activity to wait for (loaded, or no remote link).
    virtual bool isLinkIdle() const = 0;
    // The step of the history record a remote display received last; -1
    // before the first.
    virtual int remoteHistCountValue() const = 0;
    // "Nsecs=" truncated toward zero (0 without a system).
    virtual int stepSeconds() const = 0;
    // The history length of the plots: "Nhist=", or the shown group's own.
    virtual int plotHistLength() const = 0;
    // The plot debug flag (0 or 1) of the system.
    virtual int plotDebugFlag() const = 0;
    // The display group's plot settings for a new plot.
    virtual void getDisplaySettings(bool& autoscale, bool& spanscale, bool& xAxis, bool& yAxis, bool& xGrid,
                                    bool& yGrid) const = 0;
    // The configuration count: a form that holds engine pointers compares
    // it to the count it was built at.
    virtual int loadGeneration() const = 0;
    // The display group shown is locked (its items stay where they are).
    virtual bool isCurrentGroupLocked() const = 0;

    // ---- Modal dialogs: a configuration load while one runs rebuilds the
    // window only after the last one has ended.
    virtual int execModal(QDialog& dialog) = 0;
    virtual void enterModal() = 0;
    virtual void leaveModal() = 0;

    // ---- The window's bars: a detail form's tool bar (made by the host,
    // titled title) and its menu in the menu bar, taken back when the form
    // returns to its group.
    virtual QToolBar* addFormToolBar(const QString& title) = 0;
    virtual void removeFormToolBar(QToolBar* bar) = 0;
    virtual void addFormMenu(QMenu* menu) = 0;
    virtual void removeFormMenu(QMenu* menu) = 0;
    // Shows the text in the status bar for 5 s.
    virtual void showStatusMessage(const QString& text) = 0;
    // Clears the status bar when it still shows the text.
    virtual void clearStatusMessage(const QString& text) = 0;
    // Shows the What's-this text of the widget under the cursor, one
    // event-loop turn later (the What's-this button's mode has ended then).
    virtual void whatsThisAtCursor() = 0;

    // ---- Requests of the forms.
    // The detail view of an object in place of the group; asker is the
    // form that asked (a group plot follows what the view changes), or null.
    virtual void openDetailView(const QString& name, KorvanGui::DialogType type, QObject* asker) = 0;
    // The system's detail view in place of the group.
    virtual void openSystemDetail() = 0;
    // Back from a detail view to the current display group.
    virtual void showCurrentGroup() = 0;
    // The named variables join the current display group.
    virtual void addXvrsToGroup(const QStringList& names) = 0;
    // The item leaves the current group, one event-loop turn later (its
    // menu has closed by then).
    virtual void requestRemoval(const QString& name, KorvanGui::DialogType type) = 0;
    // The item moves into the 0-based cell of the group's grid, one
    // event-loop turn later.
    virtual void requestMove(const QString& name, int row, int col) = 0;
    // The current group is rebuilt from its layout on its next activation.
    virtual void setGroupChanged() = 0;
    // The system form's settings: the plots' refresh interval, the groups'
    // history length, and the plot debug flag handed to every plot shown.
    virtual void setNxUpdate(int n) = 0;
    virtual void setHistSize(int n) = 0;
    virtual void applyPlotDebug() = 0;

private:
    FormHostHub hostHub;
};

namespace FormSupport {

// The current sample of an engine history; one never allocated reads as a
// bad sample of value 0.
inline smpl currentSample(bffr& history)
{
    return history.HasData() ? history.Now() : smpl();
}

// The host's guard for a modal question of a form's own (a message box, a
// popup menu) while it lives: a configuration reload waits for it. A
// dialog runs through FormHost::execModal instead.
class ModalScope {
public:
    explicit ModalScope(FormHost& host);
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    FormHost& host;
};
// Runs the popup menu at the global point, under the same guard.
void execMenu(FormHost& host, QMenu* menu, const QPoint& at);

// A detail view's layout: the plot form on top, the property form below,
// without margins or spacing.
void stackDetailView(QWidget* view, QWidget* plot, QWidget* properties);

} // namespace FormSupport
