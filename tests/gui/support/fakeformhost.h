// The forms' host without the main window: a small stand-in for FormHost
// that form tests build instead of a MainForm and hand to the forms they
// build. It answers like a window that shows the current system and no
// display group, with the window's own state in fields a test sets. What
// the forms ask of it is recorded in requests; their tool bars and menus go
// into the plain window `window` (which can also parent a form), status
// messages into its status bar. Like the main window it gives the process
// the program's look, unless told to leave it.
#pragma once

#include "formsupport.h"

#include <QMainWindow>
#include <QStringList>

class FakeFormHost : public FormHost {
public:
    // Program: the program's look, as the main window gives it; AsItIs: the
    // look the process has (for a form drawn as it was before any window
    // or host set the program's look).
    enum class Look { Program, AsItIs };
    explicit FakeFormHost(Look look = Look::Program);
    ~FakeFormHost() override;

    // Sets the level and tells the forms (the hub's userChanged), as log-on
    // does.
    void setUserLevel(KorvanGui::UserLevel level);
    // A new configuration, as far as the forms can tell: the load count
    // goes up.
    void reload() { ++loads; }

    // ---- The window's own state.
    KorvanGui::UserLevel level = KorvanGui::NoUser;
    bool opcTimed = false;
    bool linkIdle = true;
    int remoteHistCount = -1;
    // Above 0: the shown group's own history length.
    int groupHistLength = 0;
    int debugFlag = 0;
    bool groupLocked = false;
    int loads = 0;
    bool autoscale = false, spanscale = false, xAxis = false, yAxis = false, xGrid = false, yGrid = false;
    // Modal dialogs and questions running now.
    int modalDepth = 0;

    // Each request by name with its arguments: "openDetailView TC1 4",
    // "openSystemDetail", "showCurrentGroup", "addXvrsToGroup a,b",
    // "requestRemoval ctrl 2", "requestMove TC1 0 1", "setGroupChanged",
    // "setNxUpdate 5", "setHistSize 30", "applyPlotDebug",
    // "whatsThisAtCursor".
    QStringList requests;
    // The tool bars, menu bar and status bar of the forms.
    QMainWindow window;

    // ---- FormHost.
    Appl* viewedSystem() const override { return nullptr; }
    // The engine's current system (one a test made so, or the configuration
    // read last), else the first of the system table.
    Appl* system() const override;
    KorvanGui::UserLevel currentUserLevel() const override { return level; }
    bool isRunOn() const override;
    bool isRemoteDisplay() const override;
    bool isLinkIdle() const override { return linkIdle; }
    int remoteHistCountValue() const override { return remoteHistCount; }
    int stepSeconds() const override;
    int plotHistLength() const override;
    int plotDebugFlag() const override { return debugFlag; }
    void getDisplaySettings(bool& autoscale, bool& spanscale, bool& xAxis, bool& yAxis, bool& xGrid,
                            bool& yGrid) const override;
    int loadGeneration() const override { return loads; }
    bool isCurrentGroupLocked() const override { return groupLocked; }
    int execModal(QDialog& dialog) override;
    void enterModal() override { ++modalDepth; }
    void leaveModal() override { --modalDepth; }
    QToolBar* addFormToolBar(const QString& title) override;
    void removeFormToolBar(QToolBar* bar) override;
    void addFormMenu(QMenu* menu) override;
    void removeFormMenu(QMenu* menu) override;
    void showStatusMessage(const QString& text) override;
    void clearStatusMessage(const QString& text) override;
    void whatsThisAtCursor() override { requests << QStringLiteral("whatsThisAtCursor"); }
    void openDetailView(const QString& name, KorvanGui::DialogType type, QObject* asker) override;
    void openSystemDetail() override { requests << QStringLiteral("openSystemDetail"); }
    void showCurrentGroup() override { requests << QStringLiteral("showCurrentGroup"); }
    void addXvrsToGroup(const QStringList& names) override;
    void requestRemoval(const QString& name, KorvanGui::DialogType type) override;
    void requestMove(const QString& name, int row, int col) override;
    void setGroupChanged() override { requests << QStringLiteral("setGroupChanged"); }
    void setNxUpdate(int n) override;
    void setHistSize(int n) override;
    void applyPlotDebug() override { requests << QStringLiteral("applyPlotDebug"); }

    // The form that asked for the last detail view.
    QObject* lastAsker = nullptr;
};
