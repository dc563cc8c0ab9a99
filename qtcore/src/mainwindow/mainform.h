// The program's main window: the heartbeat of the engine (its run timer
// steps every configured system) and the window the engine calls back
// through MainFormHooks. It holds run control (the "&Run" menu), save and
// exit, the link state of a remote display with its watchdog, the help
// viewer and the documentation profile. Log-on, the object menus and the
// display groups fill the virtual build steps of slotInitMenus. The forms
// reach it only through FormHost (formsupport.h), which it implements.
#pragma once

#include "formsupport.h"
#include "guigroup.h"
#include "korvangui.h"
#include "mainformbase.h"
#include "mainformhooks.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Appl;
class BaseAppl;
class HelpClient;
class MyWhatsThis;
class QAction;
class QActionGroup;
class QDialog;
class QLabel;
class QMenu;
class QStackedWidget;
class QFrame;
class QTimer;
class QToolBar;
class node;

class MainForm : public mainFormBase, public MainFormHooks, public FormHost {
    Q_OBJECT
public:
    // What an object menu item stands for: its KorvanGui::DialogType, the
    // object's name, the item's id and, for the entries that act on a whole
    // application, the application's name.
    struct MenuEntry {
        int kind = 0;
        QStringList names;
        int id = 0;
        QString text;
    };

    // Builds the window and installs it as CurMainForm and as the forms'
    // host. The window stays hidden until the first configuration load
    // (slotInitMenus).
    MainForm();
    ~MainForm() override;

    // The system the window shows (the first one loaded, or the one the
    // operator chose); before the window shows one, the one in the engine
    // call that is running, else the first of the system table (null before
    // it exists). The forms' answer to FormHost::system().
    Appl* system() const override;
    // Shows another system of the table: its menus, groups, caption and
    // title take the window's place. Run control stays as it is.
    void showSystem(Appl* sys);
    // The main window (null while there is none, as in engine tests).
    static MainForm* instance();

    // ---- Run control.
    // Creates the run timer, connects it to run() and starts it at 100 ms.
    void startRunTimer();
    int runTimerInterval() const { return runInterval; }
    QTimer* runTimerObject() const { return runTimer; }
    // The pending-step count: 0 idle, negative running, positive that many
    // passes left. Setting it starts the run timer, or stops it at 0.
    int pendingStepCount() const { return pendingSteps; }
    void setPendingSteps(int n);
    // The run timer ticks while steps are pending, and always for a system
    // paced by its OPC schedule and for a remote display (unless its link
    // is idle: idleLinkSockets); otherwise it is stopped, so that an idle
    // window costs no processor time.
    bool runTimerNeeded() const;
    // The run timer's period: the step interval, or the link pace.
    int runTimerPeriod() const;
    // The sockets the window waits on instead of ticking: every system
    // that needs ticks is a remote display or peer engine (which steps when
    // its master's messages arrive) whose link is idle
    // (TcipLink::IdleSocket), and no other system runs or has link
    // objects. Empty when the run timer must tick.
    std::vector<int> idleLinkSockets() const;
    // Whether the window sleeps until one of those sockets is readable.
    bool isWaitingOnLinks() const { return !linkNotifiers.empty(); }
    // "RunOn=" of the system is set, or the OPC client paces the steps.
    bool isRunOn() const override;
    // The system holds a remote link: this is a remote display.
    bool isRemoteDisplay() const override;
    // "Nsecs=" truncated toward zero (0 without a system).
    int stepSeconds() const override;

    // ---- MainFormHooks.
    void emitInitMenu() override;
    // The forms of the groups and the detail view go (retireForm) when the
    // system shown is the one whose objects go.
    void releaseSystem(Appl* sys) override;
    // The engine's registration of an item (a Latin-1 text): addMenuItem
    // below; 1 when made, else 0.
    int addMenuItem(int parentId, const char* text, int kind) override;

    // ---- Menu registration and the menu entries.
    // A new popup titled name: appended to the menu bar with parentId 0 or
    // when no item has that id, else a submenu of that item's popup.
    // Records an entry (kind 0, which activation ignores); returns the new
    // item's id.
    int addMenu(const char* name, int parentId);
    // A new popup titled name appended to the popup of the item parentId;
    // no entry. 0 when no item has that id.
    int addSubMenu(int parentId, const QString& name, int unused = 0);
    // Kind 10 (a message box) goes into "Messages" whatever the parent id;
    // any other kind into the popup of the item parentId. Records the entry
    // {kind, name, id, ""}; false, making nothing, without that parent.
    bool addMenuItem(int parentId, const QString& name, int kind);
    const std::vector<MenuEntry>& menuEntryList() const { return menuEntries; }
    // The first entry with that item id; null when none.
    const MenuEntry* findMenuEntry(int id) const;
    // The item with that id anywhere in the menu bar's tree; null when none.
    QAction* findMenuItem(int id) const;
    // A new unique item id: negative, never -1 (the "no group" mark of the
    // display groups), never reused while the window lives.
    int newMenuId() { return --lastMenuId; }
    // Changes the run timer's interval (0: every pass of the event loop).
    void setRunInterval(int ms) override;
    void setOpcTimed(bool on) override;
    bool isOpcTimed() const { return opcTimed; }
    // A counted run ends; continuous stepping goes on.
    void stopStepping() override;
    // Any run ends (the data-file playback is exhausted).
    void stopRun() override;
    // A remote display's run command: the pending-step count as the "&Run"
    // menu sets it, on a window that has run control.
    void runSteps(int count) override;
    // Reports the link state through connectStatusChanged.
    void setConnectStatus(int status) override;
    int connectStatusValue() const { return connectStatus; }
    void setLastUpdate() override { lastUpdate = now(); }
    QDateTime lastUpdateTime() const { return lastUpdate; }
    void setRemoteHistCount(int count) override { remoteHistCount = count; }
    int remoteHistCountValue() const override { return remoteHistCount; }
    void setViewOnly(bool on) override { viewOnly = on; }
    bool isViewOnly() const { return viewOnly; }
    // No link activity to wait for: loading finished, or no remote link.
    bool isLinkIdle() const override { return connectStatus == ConnectStatus::Loaded; }

    // ---- Link state and watchdog.
    // The text, display time (ms, 0 until replaced) and whether the status
    // bar turns blue or red (else the application's colours) of a status.
    struct StatusLook {
        QString text;
        int msecs;
        QColor background; // invalid: the application's colours
    };
    static StatusLook statusLook(int status);
    QTimer* watchdogTimerObject() const { return watchdogTimer; }
    // The clock of the link times (tests set their own).
    void setClock(std::function<QDateTime()> clock) { clockFn = std::move(clock); }
    QDateTime lastRefreshTime() const { return lastRefresh; }

    // ---- Menus built by this window.
    void buildSystemMenu();
    QMenu* systemMenuObject() const { return systemMenu; }
    QMenu* messagesMenuObject() const { return messagesMenu; }
    QMenu* runMenuObject() const { return runMenu; }
    QMenu* fileMenuObject() const { return fileMenu; }
    QMenu* localFileMenuObject() const { return localFileMenu; }
    QMenu* helpMenuObject() const { return helpMenu; }
    QMenu* logonMenuObject() const { return logonMenu; }
    QMenu* toolsMenuObject() const { return toolsMenu; }
    QMenu* groupMenuObject() const { return groupMenu; }
    QMenu* groupSubMenuObject() const { return groupSubMenu; }
    QToolBar* groupToolBarObject() const { return groupToolBar; }
    QLabel* titleLabelObject() const { return titleLabel; }
    QStackedWidget* centralStack() const { return stack; }
    QFrame* groupFrameObject() const { return groupFrame; }

    // ---- User level (log-on sets it).
    KorvanGui::UserLevel currentUserLevel() const override { return userLevel; }
    // Sets the level, re-gates the menus and emits userChanged; the
    // engine's "LogOn=" is log-on's business (slotLogonChanged).
    void setUserLevel(KorvanGui::UserLevel level);
    // Failed log-ons of a level since its last success.
    int failedLogons(int level) const { return level >= 0 && level <= 4 ? failures[level] : 0; }

    // ---- Modal dialogs.
    // Runs the dialog modally. The engine steps on inside it; a
    // configuration load in that time rebuilds the menus only after the
    // last modal dialog has ended, so that no menu, entry or group a dialog
    // came from is deleted under it.
    int execModal(QDialog& dialog) override;
    // The same guard for a modal question of its own (QInputDialog, ...)
    // while it lives: enterModal and leaveModal.
    using ModalScope = FormSupport::ModalScope;
    void enterModal() override;
    void leaveModal() override;
    bool isModalOpen() const { return modalDepth > 0; }
    // Counts the configuration loads (rebuilds asked for) and the releases
    // of the system shown, so that a caller can tell after a modal dialog
    // whether what it holds is still current.
    int loadGeneration() const override { return loads; }

    // ---- Display groups.
    std::vector<std::unique_ptr<GuiGroup>>& groupList() { return groups; }
    int currentGroupId() const { return currentGroup; }
    // The group shown (whose menu id is the current one); null when none.
    GuiGroup* currentGroupObject() const;
    GuiGroup* findGroup(int menuId) const;
    void setGroupChanged() override { groupChanged = true; }
    bool isGroupChanged() const { return groupChanged; }
    // The view shown in place of the group frame (also while hidden by
    // slotShowMultiPlot); null when none.
    QWidget* detailViewObject() const { return detailView; }

    // ---- FormHost: what the forms and plots ask of the window.
    // The system shown (null before the first and after it went).
    Appl* viewedSystem() const override;
    bool isCurrentGroupLocked() const override;
    // Sets the trend plots' refresh interval and the system's "Nxupd=".
    void setNxUpdate(int n) override;
    // Every group's history length.
    void setHistSize(int n) override;
    // "Nhist=", or the current group's history length when that is above 0
    // and not above "Nhist=".
    int plotHistLength() const override;
    // Bit 1 of "DebugOn=" on a remote display, of "DebugON=" otherwise.
    int plotDebugFlag() const override;
    // Hands plotDebugFlag to every plot below the group frame that offers
    // the slot setDebugFlag(int).
    void applyPlotDebug() override;
    void getDisplaySettings(bool& autoscale, bool& spanscale, bool& xAxis, bool& yAxis, bool& xGrid,
                            bool& yGrid) const override;
    // A tool bar of the window and a menu of its menu bar.
    QToolBar* addFormToolBar(const QString& title) override;
    void removeFormToolBar(QToolBar* bar) override;
    void addFormMenu(QMenu* menu) override;
    void removeFormMenu(QMenu* menu) override;
    void showStatusMessage(const QString& text) override;
    void clearStatusMessage(const QString& text) override;
    // Posts Shift+F1 to the window (eventFilter).
    void whatsThisAtCursor() override;
    // The object's detail form in place of the group frame; a trend plot
    // or calculation table that asked follows what the view changes.
    void openDetailView(const QString& name, KorvanGui::DialogType type, QObject* asker) override;
    // slotExpandSystem, slotShowCurrentGroup and slotAddXvrsToGroup.
    void openSystemDetail() override;
    void showCurrentGroup() override;
    void addXvrsToGroup(const QStringList& names) override;
    // setRemoveItem, then slotRemoveDialogItem posted with a zero-time
    // single shot; setMoveItem, then slotMoveDialogItem the same way.
    void requestRemoval(const QString& name, KorvanGui::DialogType type) override;
    void requestMove(const QString& name, int row, int col) override;
    // A group item asks to leave the current group (requestRemoval): its
    // name and kind wait here until slotRemoveDialogItem, posted with a
    // zero-time single shot so that the item's menu has closed first.
    void setRemoveItem(const QString& name, KorvanGui::DialogType kind);
    QString pendingRemoveItemName() const { return pendingRemoveName; }
    int pendingRemoveItemKind() const { return pendingRemoveKind; }
    // A free cell asks to move the item of that name into its cell (0-based
    // row and column; requestMove); slotMoveDialogItem, posted the same
    // way, carries it out.
    void setMoveItem(const QString& name, int row, int col);
    QString pendingMoveItemName() const { return pendingMoveName; }
    int pendingMoveItemRow() const { return pendingMoveRow; }
    int pendingMoveItemCol() const { return pendingMoveCol; }

    // ---- Help.
    // Looks for the viewer ("bin" with "assistant" or "assistant.exe") and
    // the profile ("doc" with "kordoc.adp") from the folder upward (the
    // program's folder when empty) and makes the help client.
    void startAssistant(const QString& from = QString());
    HelpClient* helpClient() const { return assistant; }
    QString docDirectory() const { return docDir; }
    MyWhatsThis* whatsThisHandler() const { return whatsThis; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Also the forms' FormHostHub::userChanged.
    void userChanged(KorvanGui::UserLevel level);
    void connectStatusChanged(int status);
    void initMenu();
    void activateGroup(int id);

public slots:
    // One tick of the run timer: a pass of the scheduler as the pending-step
    // count allows.
    void run();
    // Closes every plant connection and ends the process.
    void slotExit();
    // Saves the system's state with the display groups' layout.
    void slotSaveAppl();
    // On a remote display: asks the master to save its state.
    void slotSaveApplOnMaster();
    void slotRunCommand(int id);
    void slotEventToggled(bool on);
    // Brings the window up (a later start of the program, the watchdog);
    // the text is not used.
    void slotApplMessage(const QString& text);
    // Rebuilds the window from the current system after a configuration
    // load and shows it.
    void slotInitMenus();
    void slotShowCurrentGroup();
    // Removes the item that setRemoveItem stored (removeItem) and forgets it.
    void slotRemoveDialogItem();
    // Moves the item that setMoveItem stored (moveItem) and forgets it.
    void slotMoveDialogItem();
    // "Grid...": makes the current group a fixed grid of free cells with
    // its items in them.
    void slotGridDisplayGroup();
    // A form asks for the detail view of an object: the object's detail
    // form takes the group frame's place (openDetailView, the sender asking).
    void slotExpandDialog(QString name, KorvanGui::DialogType type);
    // The system's detail view in place of the group frame.
    void slotExpandSystem();
    // Back to the group frame; a detail view is hidden and kept (a second
    // multi-variable plot joins it).
    void slotShowMultiPlot();
    // The group's model plots re-read their models.
    void slotUpdateModelPlot();
    // "Clear group": every item leaves the current group.
    void slotClearDisplayGroup();
    // "Settings...": the group settings dialog for the current group.
    void slotDisplayGroupSettings();
    void slotSetConnectStatus(int status);
    void slotWatchdog();
    // Writes the system's documentation and registers it in the profile.
    void slotWriteHtml();
    void slotHelpAbout();
    void slotFontChange();
    // Shows the display group with that menu id.
    virtual void slotDisplayGroupActivated(int id);
    // Log-on at level 0..4 (anything else logs off): asks the level's
    // password when it has one; emits userChanged when the level changed.
    void slotLogonChanged(int level);
    // An object menu item was chosen: its object joins the current group
    // (in the focused free cell of a fixed grid).
    virtual void slotMenuActivated(int id);
    // "&Tools" > "MultiXvrPlot": a new, empty multi-variable plot.
    virtual void slotAddMultiXvrPlot();
    // Adds the named variables to the current display group.
    virtual void slotAddXvrsToGroup(const QStringList& names);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Asks the exit question; true for Yes.
    virtual bool confirmExit();
    // Asks a whole number; false on Cancel.
    virtual bool askInt(const QString& caption, const QString& label, int value, int min, int max, int step,
                        int* result);
    // Ends the process (slotExit's last step).
    virtual void endProcess(int code);

    // The build steps of slotInitMenus, in menu order.
    virtual void buildLocalFileMenu();
    virtual void buildFileMenu();
    void buildRunMenu();
    // "&DisplayGroup" with its "Group" submenu (its items come with the
    // display groups).
    virtual void buildGroupMenu();
    // One menu per application, each before the last menu of the bar
    // ("&DisplayGroup"), with its variable and model submenus.
    void buildApplMenus();
    void buildXvrMenus(QMenu* menu, BaseAppl* appl);
    void buildModelMenus(QMenu* menu, BaseAppl* appl);
    // One menu per process simulator that has units with properties.
    void buildPropertyMenus();
    // "&Logon": the five levels, the starting level from the engine.
    void buildLogonMenu();
    virtual void buildToolsMenu();
    virtual void buildHelpMenu();
    // A variable's "PlotGrp=" bit: the variable becomes an item of kind
    // kind in the GUI group of that index (0-based), without a rebuild.
    virtual void addXvrToGroup(node* xvr, int kind, int group);
    // The menu's bulk adders: every variable of a kind of the application,
    // the model elements of a variable, a new model matrix.
    void addAllXvrsOfKind(const QString& application, int kind);
    void addModelItems(const QString& application, const QString& object, int kind);
    void addModelMatrixItem(const QString& application);
    // Asks for a model matrix's Cvrs and inputs; false on Cancel.
    virtual bool askModelMatrix(BaseAppl* appl, QStringList* cvrs, QStringList* inputs);
    // Runs the settings dialog of the group; true on OK.
    virtual bool askGroupSettings(GuiGroup& group);
    // Makes or fills the display groups of the configuration's
    // "DisplayGroup:" objects, after the groups of the "Grps=" names.
    virtual void buildGroups();
    // One group with its entry in the "&DisplayGroup" menu, appended to the
    // group list.
    GuiGroup* appendGroup(const QString& name);
    // The remote link's "HistSize=" on a remote display, else -1.
    int remoteHistSize() const;
    // Deletes the forms and free cells of the group frame and lays the
    // group's items out in it with its display flags.
    void showGroup(GuiGroup& group);
    void clearGroupFrame();
    // "Grid..." on a group: its fixed grid of free cells and the items that
    // fit; false (nothing changed) when the lock forbids it.
    bool applyGrid(GuiGroup& group, int rows, int cols, bool clear);
    // Moves the item of that name into the 0-based cell.
    virtual void moveItem(const QString& name, int row, int col);
    // Asks for the rows, columns and clearing of "Grid..."; false on
    // Cancel.
    virtual bool askGrid(GuiGroup& group, int* rows, int* cols, bool* clear);
    // Takes the item of that name and kind out of the current display group.
    virtual void removeItem(const QString& name, int kind);

private:
    void stopOnFatalError(const char* what);
    // Starts or stops the run timer as runTimerNeeded says.
    void updateRunTimer();
    // The window caption for the group shown.
    QString groupCaption(const GuiGroup& group) const;
    // Makes view the detail view in place of the group frame; a previous
    // detail view goes.
    void showDetailView(QWidget* view);
    // The detail view goes (later: it may be the sender of the call).
    void dropDetailView();
    // A form of the group frame or the detail view goes: cut off from every
    // signal that reaches it and from its own, hidden, and deleted from the
    // event loop (after the last modal dialog: retiredForms).
    void retireForm(QWidget* form);
    // Places an item's new form in the cell (0-based) of the group frame's
    // grid, over the free cell there.
    void placeInCell(QWidget* form, int row, int col);
    // Puts a free cell at the 0-based cell of the group frame's grid.
    void addFreeCell(int row, int col);
    // The current group when it may change, else null (a locked group
    // shows lockedMessage).
    GuiGroup* editableGroup(const QString& lockedMessage);
    // Marks the current group changed and activates it: a rebuild.
    void rebuildCurrentGroup();
    QDateTime now() const { return clockFn ? clockFn() : QDateTime::currentDateTime(); }
    void applyWindowBounds();
    void showTitle();
    void showInitialGroup();
    // The menu item enabled from the given level up.
    void gate(QAction* action, KorvanGui::UserLevel from);
    // "Save", "HtmlDoc", a separator and "Exit": the program's own.
    void addOwnFileItems(QMenu* menu);
    void applyGates();
    // The rebuild of slotInitMenus itself (load), or of showing another
    // system, which leaves run control alone.
    void rebuildMenus(bool load);
    // The items of "&System" that choose the system shown, one per system
    // of the table when there are several.
    void buildSystemChoice();
    // The system shown went: the window shows the first one left, if any.
    void showNextSystem();
    static int systemCount();
    static QString systemName(const Appl* sys);
    // Inserts an item with an entry {kind, name, its id, text} at the end
    // of the menu (before "before" when given); its activation goes to
    // slotMenuActivated.
    QAction* addEntryItem(QMenu* menu, const QString& title, int kind, const QString& name,
                          const QString& text = QString(), QAction* before = nullptr);
    // A new popup whose item has an id of its own.
    QMenu* newPopup(const QString& title, QWidget* parent);
    // Places one variable of an application menu and records it.
    void placeXvr(node* var, QMenu* kindMenu, const std::vector<QMenu*>& titleMenus);
    // Removes the title submenus that got no item.
    static void dropEmptyMenus(QMenu* kindMenu, const std::vector<QMenu*>& titleMenus);

    bool groupChanged = true;
    int pendingSteps = -1;
    // While stopped, the link objects run at most every LinkPassMs; while
    // a master runs at a longer step interval, as often between its steps.
    static constexpr int LinkPassMs = 100;
    QElapsedTimer lastLinkPass;
    // Whether the run's ticks come every LinkPassMs for the link objects,
    // a step only on the ticks at which one is due (stepDue, on the
    // runClock).
    bool linkTicksBetweenSteps() const;
    bool stepIsDue();
    QElapsedTimer runClock;
    qint64 stepDue = -1; // -1: the next tick steps
    // The last link pass cut a connection's backlog short on its budget:
    // the next comes after BacklogPassMs (the event loop runs between).
    static constexpr int BacklogPassMs = 20;
    bool linkBacklog = false;
    // The last pass held its step back for lagging peers.
    bool stepHeld = false;
    KorvanGui::UserLevel userLevel = KorvanGui::NoUser;
    QStackedWidget* stack = nullptr;
    QFrame* groupFrame = nullptr;
    QPointer<QWidget> detailView;
    QMenu* fileMenu = nullptr;
    QMenu* localFileMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QMenu* runMenu = nullptr;
    QMenu* systemMenu = nullptr;
    QMenu* messagesMenu = nullptr;
    QMenu* logonMenu = nullptr;
    QActionGroup* logonGroup = nullptr;
    QAction* logonItems[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QMenu* toolsMenu = nullptr;
    QMenu* groupMenu = nullptr;
    QMenu* groupSubMenu = nullptr;
    int failures[5] = {0, 0, 0, 0, 0};
    int modalDepth = 0;
    bool rebuildDeferred = false;
    // Forms retired under a modal dialog, deleted at the next rebuild.
    std::vector<QPointer<QWidget>> retiredForms;
    QPointer<Appl> deferredSystem;
    int loads = 0;
    QToolBar* groupToolBar = nullptr;
    QAction* probeAction = nullptr;
    QAction* probe2Action = nullptr;
    QLabel* titleLabel = nullptr;
    HelpClient* assistant = nullptr;
    MyWhatsThis* whatsThis = nullptr;
    QString docDir;
    std::function<QDateTime()> clockFn;
    QDateTime lastRefresh;
    QTimer* runTimer = nullptr;
    int runInterval = 0;
    // While the links are idle: one notifier per socket waited on, each
    // running a pass when its socket is readable.
    std::vector<std::unique_ptr<QSocketNotifier>> linkNotifiers;
    std::vector<int> linkNotifierSockets;
    bool linkReadable = false; // a waited-on socket is readable: pass now
    // A fatal engine error ended the run for good.
    bool halted = false;
    // The system the window shows (menus, groups, caption, title); null
    // before the first load and after that system has gone.
    QPointer<Appl> shownSystem;
    // Whether a system was shown (to notice that it has gone).
    bool showing = false;
    // The system whose "Text1=" the title label shows.
    QPointer<Appl> titledSystem;
    // The caption the program gave the window before the first load.
    QString programCaption;
    // What buildSystemChoice made: its separator, items and their group.
    std::vector<QPointer<QObject>> systemChoice;
    QTimer* watchdogTimer = nullptr;
    QDateTime lastUpdate;
    int connectStatus = ConnectStatus::Loaded;
    int remoteHistCount = -1;
    QString pendingRemoveName;
    int pendingRemoveKind = -1;
    QString pendingMoveName;
    int pendingMoveRow = -1;
    int pendingMoveCol = -1;
    std::vector<MenuEntry> menuEntries;
    int lastMenuId = -1; // the first id is -2
    std::vector<std::unique_ptr<GuiGroup>> groups;
    int currentGroup = -1;
    bool displayFlags[6] = {false, false, false, false, false, false};
    // The size the design gave the window, until something else sized it.
    QSize designedSize;
    bool boundsSet = false;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool opcTimed = false;
    bool viewOnly = false;
    // Menu items and the lowest level that enables each.
    std::vector<std::pair<QAction*, KorvanGui::UserLevel>> gates;
};
