// The program's main window: the heartbeat of the engine (its run timer
// steps every configured system) and the window the engine calls back
// through MainFormHooks. This is the window's core; menus, log-on, display
// groups and help are added to it as they come.
#pragma once

#include "mainformbase.h"
#include "mainformhooks.h"

#include <QString>
#include <vector>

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
    // Changes the run timer's interval (0: every pass of the event loop).
    void setRunInterval(int ms);
    int runTimerInterval() const { return runInterval; }
    QTimer* runTimerObject() const { return runTimer; }

    // The pending-step count of run control: 0 idle, negative running,
    // positive that many passes left.
    int pendingStepCount() const { return pendingSteps; }
    void setPendingSteps(int n) { pendingSteps = n; }

    // MainFormHooks.
    void emitInitMenu() override;
    int addMenuItem(int parentId, const char* text, int kind) override;
    const std::vector<MenuEntry>& menuEntryList() const { return menuEntries; }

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
    // load; for now it shows the window maximised.
    void slotInitMenus();

private:
    int pendingSteps = -1;
    QTimer* runTimer = nullptr;
    int runInterval = 0;
    std::vector<MenuEntry> menuEntries;
};
