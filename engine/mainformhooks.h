// What the engine calls of the main window. The GUI's main window implements
// it and installs itself in CurMainForm; without a GUI (engine tests, a system
// that is only stepped) CurMainForm is null and the calls are skipped.
//
// While the window rebuilds its system menu (after emitInitMenu) it asks the
// current system to register its message boxes: Appl::RegisterMessageMenus,
// which runs draw type 32 over the root's "Mssgs" list, so that every box
// calls addMenuItem(0, its name, MessageBoxDialogKind).
#pragma once

// Dialog kind of a message box's menu item: the window puts it into the
// "Messages" submenu of the system menu, whatever the parent id.
constexpr int MessageBoxDialogKind = 10;

class MainFormHooks {
public:
    virtual ~MainFormHooks() = default;
    // Asks the window to rebuild its menus, display groups and geometry
    // from the current system.
    virtual void emitInitMenu() = 0;
    // Inserts a menu item that opens the detail view of an object of the
    // given dialog kind; returns 1 when inserted, else 0.
    virtual int addMenuItem(int parentId, const char* text, int kind) = 0;
};

extern MainFormHooks* CurMainForm;
