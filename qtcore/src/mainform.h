// The program's main window: the heartbeat of the engine (its run timer
// steps every configured system) and the window the engine calls back
// through MainFormHooks. This is the window's core; menus, log-on, display
// groups and help are added to it as they come.
#pragma once

#include "mainformbase.h"
#include "mainformhooks.h"

#include <QDateTime>
#include <QString>
#include <vector>

class QMenu;
class QTimer;

class MainForm : public mainFormBase, public MainFormHooks {
    Q_OBJECT
public:
    // What an object menu item stands for.
    struct MenuEntry {
        int id;
        QString text;
        int kind;
    };

    // Builds the window and installs it as CurMainForm.
    MainForm();
    ~MainForm() override;

    // Creates the run timer, connects it to run() and starts it at 100 ms.
    void startRunTimer();
    int runTimerInterval() const { return runInterval; }
    QTimer* runTimerObject() const { return runTimer; }

    // The pending-step count of run control: 0 idle, negative running,
    // positive that many passes left.
    int pendingStepCount() const { return pendingSteps; }
    void setPendingSteps(int n) { pendingSteps = n; }

    // MainFormHooks.
    void emitInitMenu() override;
    // Kind 10 (a message box) goes into the "Messages" submenu whatever the
    // parent id; any other kind under the menu item with that id. Returns 1
    // when the item was made and recorded, 0 when its parent does not exist.
    int addMenuItem(int parentId, const char* text, int kind) override;
    const std::vector<MenuEntry>& menuEntryList() const { return menuEntries; }
    // Changes the run timer's interval (0: every pass of the event loop).
    void setRunInterval(int ms) override;
    void setOpcTimed(bool on) override { opcTimed = on; }
    bool isOpcTimed() const { return opcTimed; }
    void stopStepping() override;
    void stopRun() override { pendingSteps = 0; }
    // The link state, the time of the master's last data, the history
    // progress and the view-only state are kept for the window's link
    // display and watchdog.
    void setConnectStatus(int status) override { connectStatus = status; }
    int connectStatusValue() const { return connectStatus; }
    void setLastUpdate() override { lastUpdate = QDateTime::currentDateTime(); }
    QDateTime lastUpdateTime() const { return lastUpdate; }
    void setRemoteHistCount(int count) override { remoteHistCount = count; }
    int remoteHistCountValue() const { return remoteHistCount; }
    void setViewOnly(bool on) override { viewOnly = on; }
    bool isViewOnly() const { return viewOnly; }

    // Rebuilds the "&System" menu with its "Messages" submenu and has the
    // current system register its message boxes there.
    void buildSystemMenu();
    QMenu* systemMenuObject() const { return systemMenu; }
    QMenu* messagesMenuObject() const { return messagesMenu; }

signals:
    void initMenu();

public slots:
    // One tick of the run timer: a pass of the scheduler as the pending-step
    // count allows.
    void run();
    // Brings the window up (a later start of the program asked for it); the
    // text is not used.
    void slotApplMessage(const QString& text);
    // Rebuilds the window from the current system after a configuration
    // load: the menus (entries of the previous configuration are dropped),
    // then the window is shown maximised.
    void slotInitMenus();

private:
    // Stops the run timer, logs the error and ends the event loop with a
    // failure status.
    void stopOnFatalError(const char* what);

    int pendingSteps = -1;
    QTimer* runTimer = nullptr;
    int runInterval = 0;
    bool opcTimed = false;
    int connectStatus = ConnectStatus::Loaded;
    QDateTime lastUpdate;
    int remoteHistCount = -1;
    bool viewOnly = false;
    std::vector<MenuEntry> menuEntries;
    int lastMenuId = 0;
    QMenu* systemMenu = nullptr;
    QMenu* messagesMenu = nullptr;
};
