// What the engine calls of the main window. The GUI's main window implements
// it and installs itself in CurMainForm; without a GUI (engine tests, a system
// that is only stepped) CurMainForm is null and the calls are skipped.
//
// While the window rebuilds its system menu (after emitInitMenu) it asks the
// current system to register its message boxes: Appl::RegisterMessageMenus,
// which runs draw type 32 over the root's "Mssgs" list, so that every box
// calls addMenuItem(0, its name, MessageBoxDialogKind).
//
// The plant and peer connections report through the run-control and link
// hooks: the OPC client sets the run interval and the OPC-paced flag, the
// TCP/IP link the link state, the time of the last data, the history
// progress and the view-only state, and the data-file playback stops the run.
#pragma once

class Appl;

// Dialog kind of a message box's menu item: the window puts it into the
// "Messages" submenu of the system menu, whatever the parent id.
constexpr int MessageBoxDialogKind = 10;

// States of the remote-display link the window shows.
namespace ConnectStatus {
constexpr int Loaded = 0;
constexpr int Connecting = 1;
constexpr int Broken = 2;
constexpr int Refreshing = 3;
constexpr int ViewOnly = 4;
// Reported by the window's own watchdog: the master's step data stay away,
// and came back.
constexpr int MissingUpdates = 5;
constexpr int UpdatesRestored = 6;
} // namespace ConnectStatus

class MainFormHooks {
public:
    virtual ~MainFormHooks() = default;
    // Asks the window to rebuild its menus, display groups and geometry
    // from the current system.
    virtual void emitInitMenu() = 0;
    // Inserts a menu item that opens the detail view of an object of the
    // given dialog kind; returns 1 when inserted, else 0.
    virtual int addMenuItem(int parentId, const char* text, int kind) = 0;
    // The system's objects are about to go (a reload from the master, a
    // start again, the system deleted): every form that shows them lets go
    // of them now, before any of them is deleted. The rebuild follows with
    // emitInitMenu.
    virtual void releaseSystem(Appl* sys) = 0;

    // ---- Run control.
    // Stores the run timer's interval and changes the running timer to it
    // (0: every pass of the event loop).
    virtual void setRunInterval(int ms) = 0;
    // An OPC clock paces the stepping: the run menu offers no interval and
    // stepping is continuous.
    virtual void setOpcTimed(bool on) = 0;
    // Ends a counted run (a positive pending-step count becomes 0);
    // continuous stepping goes on.
    virtual void stopStepping() = 0;
    // Ends any run, counted or continuous: no further steps until the
    // operator starts the run again.
    virtual void stopRun() = 0;
    // A run command of a remote display (Appl::RunControl): sets the
    // pending-step count as the "&Run" menu does, count steps from now
    // (INT_MAX: until stopped; 0: stop). A window without run control
    // (continuous stepping, OPC pacing) keeps its run.
    virtual void runSteps(int count) = 0;

    // ---- Remote-display link.
    // Shows the link state (ConnectStatus) and starts the watchdog.
    virtual void setConnectStatus(int status) = 0;
    // The master's data arrived now (the watchdog's reference).
    virtual void setLastUpdate() = 0;
    // The step of the history record just received (history progress).
    virtual void setRemoteHistCount(int count) = 0;
    // The master lets this display only look.
    virtual void setViewOnly(bool on) = 0;
};

extern MainFormHooks* CurMainForm;
