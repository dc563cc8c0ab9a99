#include "mainform.h"

#include "formfit.h"
#include "xvrplotform.h"

#include "appl.h"
#include "displaylayout.h"
#include "globals.h"
#include "helpclient.h"
#include "helpprofile.h"
#include "logfile.h"
#include "matrixmodelplot.h"
#include "mywhatsthis.h"
#include "systems.h"
#include "tciplink.h"
#include <ostream>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <exception>

namespace {

// Small drawn icons of the window and the two probe toggles.
QIcon DrawnIcon(const QColor& colour, bool probe)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (probe) {
        p.setPen(QPen(colour, 2));
        p.drawLine(8, 1, 8, 15);
        p.setBrush(colour);
        p.drawEllipse(QPointF(8, 8), 3, 3);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(1, 1, 14, 14, 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygon({QPoint(3, 11), QPoint(7, 6), QPoint(10, 9), QPoint(13, 4)}));
    }
    return QIcon(pixmap);
}

// The folder of the configuration file (the first argument) with its
// separator, "/" or "\"; empty when the name has none.
QString ConfigurationFolder()
{
    const QString name = QString::fromLocal8Bit(Systems[0].cnfgName ? Systems[0].cnfgName : "");
    const int at = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return at < 0 ? QString() : QDir::fromNativeSeparators(name.left(at + 1));
}

} // namespace

MainForm::MainForm() : mainFormBase(nullptr, nullptr, Qt::WindowFlags())
{
    KorvanGui::SetProgramLook();

    // The stack is the one central widget for good: the group frame and the
    // detail views take turns in it (setCentralWidget would delete the
    // widget it replaces). It lies in a scroll area: a group or a detail
    // view that needs more room than the screen has scrolls, rather than
    // growing the window past the screen's edge.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("centralScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    stack = new QStackedWidget(scroll);
    stack->setObjectName(QStringLiteral("centralStack"));
    groupFrame = new QFrame(stack);
    groupFrame->setObjectName(QStringLiteral("groupFrame"));
    stack->addWidget(groupFrame);
    scroll->setWidget(stack);
    setWindowIcon(DrawnIcon(QColor(0, 90, 170), false));
    setCentralWidget(scroll);

    groupToolBar = new QToolBar(tr("Group tools"), this);
    groupToolBar->setObjectName(QStringLiteral("Group operations"));
    addToolBar(groupToolBar);
    // The two probe toggles, switched off.
    const auto probe = [this](const QColor& colour, const char* name, void (FormHostHub::*signal)(bool)) {
        auto* action = new QAction(DrawnIcon(colour, true), tr("Probe"), this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(tr("Probe on/off"));
        action->setCheckable(true);
        connect(action, &QAction::toggled, hub(), signal);
        groupToolBar->addAction(action);
        return action;
    };
    probeAction = probe(Qt::red, "probeaction", &FormHostHub::probeActive);
    probe2Action = probe(Qt::blue, "probe2action", &FormHostHub::probe2Active);
    groupToolBar->addWidget(new MyWhatsThisButton(*this, groupToolBar, "my own button"));

    connect(this, &MainForm::initMenu, this, &MainForm::slotInitMenus);
    connect(this, &MainForm::connectStatusChanged, this, &MainForm::slotSetConnectStatus);
    connect(this, &MainForm::activateGroup, this, &MainForm::slotDisplayGroupActivated);
    connect(this, &MainForm::userChanged, hub(), &FormHostHub::userChanged);
    // Shift+F1 reaches the window through its own filter.
    installEventFilter(this);

    CurMainForm = this;
    lastRefresh = now();
    pendingSteps = -1;
    startAssistant();
    designedSize = size();
}

MainForm::~MainForm()
{
    if (CurMainForm == this)
        CurMainForm = nullptr;
}

Appl* MainForm::viewedSystem() const
{
    return shownSystem;
}

Appl* MainForm::system() const
{
    // Once the window shows a system, that one: with several systems in the
    // table, whichever of them the engine stepped last is not the one whose
    // menus, groups and forms are on the screen.
    if (shownSystem)
        return shownSystem;
    return CurSystem ? CurSystem : Systems[0].root;
}

MainForm* MainForm::instance()
{
    return dynamic_cast<MainForm*>(CurMainForm);
}

bool MainForm::isRunOn() const
{
    const Appl* sys = system();
    return (sys && sys->RunOn != 0) || opcTimed;
}

bool MainForm::isRemoteDisplay() const
{
    const Appl* sys = system();
    return sys && sys->IsRemoteDisplay();
}

int MainForm::stepSeconds() const
{
    const Appl* sys = system();
    return sys ? sys->GetNsecs() : 0;
}

// ---------------------------------------------------------------------------
// Run control

void MainForm::startRunTimer()
{
    if (!runTimer) {
        runTimer = new QTimer(this);
        runTimer->setObjectName(QStringLiteral("runTimer"));
        connect(runTimer, &QTimer::timeout, this, &MainForm::run);
    }
    runTimer->start(100);
    runInterval = 100;
    updateRunTimer();
}

void MainForm::setRunInterval(int ms)
{
    runInterval = ms;
    // A stopped timer keeps the interval for its next start; a running one
    // takes the period the run state gives.
    if (!runTimer)
        return;
    const bool active = runTimer->isActive();
    runTimer->setInterval(ms);
    if (active)
        updateRunTimer();
}

void MainForm::setPendingSteps(int n)
{
    pendingSteps = n;
    updateRunTimer();
}

void MainForm::setOpcTimed(bool on)
{
    opcTimed = on;
    updateRunTimer();
}

void MainForm::stopStepping()
{
    if (pendingSteps > 0)
        pendingSteps = 0;
    updateRunTimer();
}

void MainForm::stopRun()
{
    pendingSteps = 0;
    updateRunTimer();
}

bool MainForm::runTimerNeeded() const
{
    // A system paced by its OPC schedule waits for the tag on every tick, and
    // a remote display reads its master's messages on every tick: both step
    // by themselves. A stopped system with link objects serves them at a
    // modest pace. Anything else ticks only while steps are pending.
    return !halted && (pendingSteps != 0 || opcTimed || isRemoteDisplay() || HasLinkObjects());
}

int MainForm::runTimerPeriod() const
{
    // Only link passes to run: every LinkPassMs, whatever the step
    // interval (a stopped master a minute apart still takes its displays'
    // log-ons and sends their history), and soon while a backlog flows.
    if (pendingSteps == 0 && !opcTimed && !isRemoteDisplay())
        return linkBacklog ? int(BacklogPassMs) : int(LinkPassMs);
    if (linkBacklog && linkTicksBetweenSteps())
        return BacklogPassMs;
    // A step held back for lagging peers is tried again soon, not after a
    // whole step interval; a master's connections are served between its
    // steps.
    if (stepHeld || linkTicksBetweenSteps())
        return std::min(runInterval, int(LinkPassMs));
    return runInterval;
}

bool MainForm::linkTicksBetweenSteps() const
{
    // A master stepping at a long interval sends its displays' history and
    // models, and takes their log-ons, at the pace their sockets take them,
    // not one turn a step.
    if (pendingSteps == 0 || opcTimed || isRemoteDisplay() || runInterval <= LinkPassMs)
        return false;
    for (const SystemSlot& entry : Systems)
        if (entry.root && entry.cnfgName && entry.root->masterLink)
            return true;
    return false;
}

bool MainForm::stepIsDue()
{
    // On the ticks between steps only the link objects run. The first step
    // of a run comes a step interval after its start, each later one a
    // step interval after the last was due (a late tick does not shift the
    // steps after it, nor are missed ones made up); a tick a little early
    // counts.
    if (pendingSteps == 0 || !linkTicksBetweenSteps()) {
        stepDue = -1;
        return true;
    }
    if (!runClock.isValid())
        runClock.start();
    const qint64 now = runClock.elapsed();
    if (stepDue < 0) {
        stepDue = now + runInterval - LinkPassMs;
        return false;
    }
    if (now < stepDue - 10)
        return false;
    stepDue = now - stepDue < runInterval ? stepDue + runInterval : now + runInterval;
    return true;
}

std::vector<int> MainForm::idleLinkSockets() const
{
    std::vector<int> sockets;
    if (halted || opcTimed)
        return {};
    for (const SystemSlot& entry : Systems) {
        if (!entry.cnfgName && !entry.root)
            continue;
        // A system being made or deleted, or a master serving its
        // connections: the timer ticks.
        if (!entry.root || !entry.cnfgName || entry.root->masterLink)
            return {};
        node* links = entry.root->xmsgs ? entry.root->xmsgs->First() : nullptr;
        // A system that steps by itself needs the timer while it runs; a
        // remote display or peer engine steps when its master's messages
        // arrive, running or not.
        if (!entry.root->IsRemoteDisplay()) {
            if (links || pendingSteps != 0)
                return {};
            continue;
        }
        // Its only link object the display's or peer's own, and that one
        // idle.
        for (node* n = links; n; n = n->Next())
            if (n != entry.root->remoteLink)
                return {};
        const int socket = entry.root->remoteLink ? entry.root->remoteLink->IdleSocket() : -1;
        if (socket < 0)
            return {};
        sockets.push_back(socket);
    }
    return sockets;
}

void MainForm::updateRunTimer()
{
    if (!runTimer)
        return;
    // Idle, the timer stops: at 0 ms it would otherwise fire on every pass
    // of the event loop and keep a core busy doing nothing.
    if (!runTimerNeeded()) {
        runTimer->stop();
        linkNotifiers.clear();
        linkNotifierSockets.clear();
        return;
    }
    // A remote display or peer engine with nothing arriving sleeps as a
    // stopped window does: a pass runs when its master sends (or the link
    // closes), not on every tick.
    const std::vector<int> sockets = idleLinkSockets();
    if (!sockets.empty()) {
        runTimer->stop();
        if (sockets != linkNotifierSockets) {
            linkNotifiers.clear();
            for (int socket : sockets) {
                auto notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
                connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
                    // Quiet until the pass has read: the bytes stay
                    // readable until then. The pass runs next in the
                    // event loop, whenever the last one ran: not inside
                    // this signal, since the pass may reload the system,
                    // and the rebuild replaces the notifiers.
                    for (auto& n : linkNotifiers)
                        n->setEnabled(false);
                    linkReadable = true;
                    QMetaObject::invokeMethod(this, &MainForm::run, Qt::QueuedConnection);
                });
                linkNotifiers.push_back(std::move(notifier));
            }
            linkNotifierSockets = sockets;
        }
        for (auto& n : linkNotifiers)
            n->setEnabled(true);
        return;
    }
    linkNotifiers.clear();
    linkNotifierSockets.clear();
    const int period = runTimerPeriod();
    if (!runTimer->isActive() || runTimer->interval() != period)
        runTimer->start(period);
}

void MainForm::runSteps(int count)
{
    if (runMenu) {
        pendingSteps = std::max(0, count);
        updateRunTimer();
    }
}

void MainForm::run()
{
    // Between the steps of a master at a long interval: a link pass.
    const bool due = stepIsDue();
    const bool linkOnly = pendingSteps != 0 && !stepHeld && !due;
    const bool counted = !linkOnly && pendingSteps > 0;
    if (counted)
        --pendingSteps;
    const int left = pendingSteps;
    // The engine reports its errors and goes on; whatever it throws all the
    // same (an allocation that failed) ends the program with a log line
    // rather than an abort, and never passes through the event loop.
    try {
        if (linkOnly) {
            linkBacklog = RunLinkPasses();
        } else if (left == 0 && !counted) {
            // While stopped, a master still serves its connections (a
            // display's run command reaches it), at a modest pace, or
            // soon while a backlog flows. (A tick of the timer may come a
            // little early.)
            if (linkReadable || linkBacklog || !lastLinkPass.isValid() || lastLinkPass.elapsed() >= LinkPassMs - 10) {
                linkReadable = false;
                lastLinkPass.start();
                linkBacklog = RunLinkPasses();
            }
        } else {
            linkBacklog = false;
            // A step held back for lagging peers is made on a later pass: it
            // does not count, unless a command changed the run meanwhile.
            stepHeld = RunSystems() > 0;
            if (stepHeld && counted && pendingSteps == left)
                ++pendingSteps;
        }
    } catch (const std::exception& e) {
        stopOnFatalError(e.what());
    } catch (...) {
        stopOnFatalError("unknown exception");
    }
    // Between passes the system shown is the engine's current one,
    // whichever system the pass stepped last, for the engine's sake: the
    // histories the forms read count their steps by it, and the operator's
    // changes act on it. (Which system that is, the forms ask the window.)
    if (shownSystem)
        CurSystem = shownSystem;
    else if (showing)
        showNextSystem();
    // Whatever the pass changed (the last counted step, a load, a stop from
    // the engine, a step handed back to be tried again) decides whether the
    // timer goes on.
    updateRunTimer();
}

void MainForm::stopOnFatalError(const char* what)
{
    halted = true;
    if (runTimer)
        runTimer->stop();
    pendingSteps = 0;
    LogOpen(); // it may still be open in the engine call that threw
    LogPrintf("\n*** FATAL KORVAN ERROR: %s ***\n", what);
    LogClose();
    QCoreApplication::exit(EXIT_FAILURE);
}

void MainForm::buildRunMenu()
{
    runMenu = new QMenu(tr("&Run"), this);
    runMenu->setObjectName(QStringLiteral("runMenu"));
    const struct {
        const char* text;
        int id;
        KorvanGui::UserLevel from;
    } items[] = {
        {"Stop", 0, KorvanGui::NoUser},
        {"Single step", 1, KorvanGui::Operator},
        {"10 steps", 10, KorvanGui::Operator},
        {"100 steps", 100, KorvanGui::Operator},
        {"1000 steps", 1000, KorvanGui::Operator},
        {"n steps...", 1001, KorvanGui::Operator},
        {"Run", INT_MAX, KorvanGui::Operator},
        {"Step interval", 42, KorvanGui::Operator},
    };
    for (const auto& item : items) {
        QAction* action = runMenu->addAction(tr(item.text));
        action->setData(item.id);
        gate(action, item.from);
    }
    QMenu* events = runMenu->addMenu(tr("Events"));
    gate(events->menuAction(), KorvanGui::Operator);
    QAction* eventAction = events->addAction(tr("Active"));
    eventAction->setObjectName(QStringLiteral("eventaction"));
    eventAction->setToolTip(tr("Simulate with events from config file"));
    eventAction->setCheckable(true);
    const Appl* sys = system();
    eventAction->setChecked(sys && sys->IsEventOn());
    connect(eventAction, &QAction::toggled, this, &MainForm::slotEventToggled);
    connect(runMenu, &QMenu::triggered, this, [this, eventAction](QAction* action) {
        if (action != eventAction)
            slotRunCommand(action->data().toInt());
    });
    menuBar()->addMenu(runMenu);
}

void MainForm::slotRunCommand(int id)
{
    int value = 0;
    if (id == 1001) {
        if (askInt(tr("Step n"), tr("Enter steps to run:"), 100, 0, 10000, 10, &value))
            pendingSteps = value;
    } else if (id == 42) {
        if (askInt(tr("Step interval"), tr("Time between steps (sec):"), runInterval / 1000, 0, 60, 1, &value))
            setRunInterval(value * 1000);
    } else {
        pendingSteps = id;
    }
    updateRunTimer();
}

bool MainForm::askInt(const QString& caption, const QString& label, int value, int min, int max, int step,
                      int* result)
{
    bool ok = false;
    ModalScope modal(*this);
    const int v = QInputDialog::getInt(this, caption, label, value, min, max, step, &ok);
    if (ok)
        *result = v;
    return ok;
}

void MainForm::slotEventToggled(bool on)
{
    // Through the member update, so that the change log records it.
    if (Appl* sys = system())
        sys->SetEventOn(on);
}

// ---------------------------------------------------------------------------
// Rebuild after a configuration load

void MainForm::emitInitMenu()
{
    emit initMenu();
}

void MainForm::slotInitMenus()
{
    // The system whose configuration was just read: the one in the engine
    // call that announced it.
    Appl* loaded = CurSystem ? CurSystem : Systems[0].root;
    if (shownSystem && loaded && loaded != shownSystem) {
        // Another system of the process: the window stays on the system it
        // shows, and the new one joins the choice of systems. What the
        // shown system's forms hold is untouched, so the load count stays.
        buildSystemChoice();
        return;
    }
    ++loads;
    if (modalDepth > 0) {
        // A dialog's nested event loop is running: the menus, entries and
        // groups it may have come from stay until it has ended.
        rebuildDeferred = true;
        deferredSystem = loaded;
        return;
    }
    shownSystem = loaded;
    showing = loaded != nullptr;
    rebuildMenus(true);
}

void MainForm::enterModal()
{
    ++modalDepth;
}

void MainForm::leaveModal()
{
    if (--modalDepth > 0 || !rebuildDeferred)
        return;
    // After the caller has finished with what it holds.
    QTimer::singleShot(0, this, [f = this] {
        if (!f->rebuildDeferred || f->modalDepth > 0)
            return;
        f->rebuildDeferred = false;
        Appl* sys = f->deferredSystem ? f->deferredSystem.data() : f->system();
        f->deferredSystem = nullptr;
        f->shownSystem = sys;
        f->showing = sys != nullptr;
        CurSystemScope current(sys);
        f->rebuildMenus(true);
    });
}

int MainForm::execModal(QDialog& dialog)
{
    ModalScope modal(*this);
    return dialog.exec();
}

void MainForm::showSystem(Appl* sys)
{
    if (!sys || sys == shownSystem)
        return;
    shownSystem = sys;
    showing = true;
    CurSystem = sys;
    rebuildMenus(false);
}

void MainForm::showNextSystem()
{
    // The system shown has been deleted (its configuration name was
    // cleared): nothing of it may stay on the screen. The window shows the
    // first system left in the table, or no system.
    showing = false;
    Appl* next = nullptr;
    for (const SystemSlot& entry : Systems)
        if (entry.root && entry.cnfgName) {
            next = entry.root;
            break;
        }
    if (modalDepth > 0) {
        rebuildDeferred = true;
        deferredSystem = next;
        return;
    }
    shownSystem = next;
    showing = next != nullptr;
    CurSystem = next;
    rebuildMenus(false);
}

void MainForm::rebuildMenus(bool load)
{
    Appl* sys = system();
    if (sys && sys->GetFontSize() > 0) {
        QFont font = QApplication::font();
        font.setPointSize(sys->GetFontSize());
        QApplication::setFont(font);
        setFont(font);
    }
    applyWindowBounds();
    showTitle();
    // The caption names the group shown (showInitialGroup); until one is,
    // the program, and with several systems the system shown.
    if (programCaption.isNull())
        programCaption = windowTitle();
    setWindowTitle(systemCount() > 1 && sys ? programCaption + QStringLiteral(" - ") + systemName(sys)
                                            : programCaption);

    // Every menu of the bar goes with its submenus and items; entries of
    // the previous configuration never answer an activation.
    const QList<QAction*> bar = menuBar()->actions();
    menuBar()->clear();
    for (QAction* a : bar)
        delete a->menu();
    gates.clear();
    fileMenu = localFileMenu = helpMenu = runMenu = nullptr;
    systemMenu = messagesMenu = logonMenu = toolsMenu = groupMenu = groupSubMenu = nullptr;
    logonGroup = nullptr;
    std::fill(std::begin(logonItems), std::end(logonItems), nullptr);
    menuEntries.clear();
    // The forms of the groups go with them: they point into the system that
    // was there before. No modal dialog is open here: those retired under
    // one go now.
    clearGroupFrame();
    dropDetailView();
    for (QPointer<QWidget>& form : retiredForms)
        if (form)
            form->deleteLater();
    retiredForms.clear();
    groups.clear();
    currentGroup = -1;

    if (isRemoteDisplay())
        buildLocalFileMenu();
    buildFileMenu();
    // Run control belongs to the process (one pass steps every system): a
    // load sets it, showing another system leaves it as it is.
    if (!isRemoteDisplay() && isRunOn() && !opcTimed) {
        if (load)
            pendingSteps = 0;
        buildRunMenu();
    } else if (load) {
        pendingSteps = -1;
    }
    buildSystemMenu();
    buildGroupMenu();
    buildApplMenus();
    buildPropertyMenus();
    buildLogonMenu();
    buildToolsMenu();
    buildHelpMenu();
    applyGates();

    buildGroups();
    showInitialGroup();
    if (sys)
        setNxUpdate(sys->GetNxupd());
    // Steps as fast as the event loop allows while they are pending. A
    // system paced by its OPC schedule keeps its interval: it only looks on
    // each tick whether its clock reported a new period, and at 0 ms that
    // look would keep a core busy between periods.
    if (load && !isRemoteDisplay() && isRunOn() && !opcTimed)
        setRunInterval(0);
    updateRunTimer();
    emit userChanged(userLevel);
}

void MainForm::applyWindowBounds()
{
    const Appl* sys = system();
    minX = sys ? sys->GetMinXPos() : 0;
    minY = sys ? sys->GetMinYPos() : 0;
    maxX = sys ? sys->GetMaxXPos() : 0;
    maxY = sys ? sys->GetMaxYPos() : 0;
    boundsSet = minX > 0 || minY > 0 || maxX > 0 || maxY > 0;
    if (!boundsSet) {
        // A window manager maximises it. Where none does (none runs, or it
        // ignores the request), the window first shown takes the available
        // area less the widest common title bar and borders, not the few
        // hundred pixels its design asks for; a size given before it is
        // shown stays.
        if (isHidden() && size() == designedSize) {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            const FormKit::WindowDecoration frame = FormKit::windowDecoration(this);
            resize(std::max(minimumWidth(), area.width() - 2 * frame.border),
                   std::max(minimumHeight(), area.height() - frame.titleHeight - frame.border));
            move(area.topLeft());
        }
        showMaximized();
        return;
    }
    QRect area = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    if (minX > 0)
        area.setLeft(minX);
    if (minY > 0)
        area.setTop(minY);
    if (maxX > 0)
        area.setWidth(maxX - area.left());
    if (maxY > 0)
        area.setHeight(maxY - area.top());
    const int border = geometry().left() - frameGeometry().left();
    const int title = geometry().top() - frameGeometry().top();
    setMaximumSize(std::max(0, area.width() - 2 * border), std::max(0, area.height() - border - title));
    showMaximized();
    move(area.topLeft());
}

void MainForm::showTitle()
{
    const Appl* sys = system();
    QString text = QString::fromLatin1(sys ? sys->GetText1() : "");
    // An empty "Text1=" keeps the title of the same system; another
    // system's title never stands over this one.
    const bool sameSystem = titledSystem == sys;
    titledSystem = const_cast<Appl*>(sys);
    if (text.isEmpty()) {
        if (titleLabel && !sameSystem)
            titleLabel->clear();
        return;
    }
    text += QStringLiteral("  ");
    if (titleLabel) {
        titleLabel->setText(text);
        return;
    }
    groupToolBar->addSeparator();
    titleLabel = new QLabel(text, groupToolBar);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont bold = titleLabel->font();
    bold.setWeight(75);
    titleLabel->setFont(bold);
    groupToolBar->addWidget(titleLabel)->setVisible(true);
}

void MainForm::showInitialGroup()
{
    const Appl* sys = system();
    int n = sys ? sys->GetInitialGroup() : 0;
    if (n < 0)
        n = 1;
    if (n >= 1 && n <= int(groups.size()))
        slotDisplayGroupActivated(groups[size_t(n - 1)]->menuId());
}

void MainForm::setRemoveItem(const QString& name, KorvanGui::DialogType kind)
{
    pendingRemoveName = name;
    pendingRemoveKind = kind;
}

void MainForm::requestRemoval(const QString& name, KorvanGui::DialogType type)
{
    setRemoveItem(name, type);
    QTimer::singleShot(0, this, &MainForm::slotRemoveDialogItem);
}

void MainForm::slotRemoveDialogItem()
{
    if (pendingRemoveName.isEmpty())
        return;
    removeItem(pendingRemoveName, pendingRemoveKind);
    pendingRemoveName.clear();
    pendingRemoveKind = -1;
}

void MainForm::setUserLevel(KorvanGui::UserLevel level)
{
    userLevel = level;
    applyGates();
    emit userChanged(level);
}

void MainForm::gate(QAction* action, KorvanGui::UserLevel from)
{
    gates.emplace_back(action, from);
}

void MainForm::applyGates()
{
    for (const auto& g : gates)
        g.first->setEnabled(userLevel >= g.second);
}

// ---------------------------------------------------------------------------
// Menus

void MainForm::addOwnFileItems(QMenu* menu)
{
    gate(menu->addAction(tr("Save"), this, &MainForm::slotSaveAppl), KorvanGui::Operator);
    gate(menu->addAction(tr("HtmlDoc"), this, &MainForm::slotWriteHtml), KorvanGui::Operator);
    menu->addSeparator();
    menu->addAction(tr("Exit"), this, &MainForm::slotExit);
}

void MainForm::buildLocalFileMenu()
{
    localFileMenu = new QMenu(tr("&file"), this);
    addOwnFileItems(localFileMenu);
    menuBar()->addMenu(localFileMenu);
}

void MainForm::buildFileMenu()
{
    fileMenu = new QMenu(tr("&File"), this);
    if (isRemoteDisplay()) {
        fileMenu->addAction(tr("Save"), this, &MainForm::slotSaveApplOnMaster);
        gate(fileMenu->menuAction(), KorvanGui::Manager);
    } else {
        addOwnFileItems(fileMenu);
    }
    menuBar()->addMenu(fileMenu);
}

void MainForm::buildHelpMenu()
{
    helpMenu = new QMenu(tr("&Help"), this);
    helpMenu->addAction(tr("About"), this, &MainForm::slotHelpAbout);
    helpMenu->addAction(tr("Font"), this, &MainForm::slotFontChange);
    menuBar()->addMenu(helpMenu);
}

// ---------------------------------------------------------------------------
// Exit and save

void MainForm::slotExit()
{
    if (Appl* sys = system()) {
        CurSystemScope current(sys);
        LogScope log;
        sys->procs->DeleteChildren();
    }
    endProcess(0);
}

void MainForm::endProcess(int code)
{
    std::exit(code);
}

void MainForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (confirmExit())
        slotExit();
}

bool MainForm::confirmExit()
{
    ModalScope modal(*this);
    return QMessageBox::question(this, tr("Exit KORVAN"), tr("Do you really want to exit from KORVAN?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void MainForm::slotSaveAppl()
{
    Appl* sys = system();
    if (!sys)
        return;
    LayoutList<DisplayGroup> layout;
    int count = 0;
    for (const auto& group : groups) {
        if (DisplayGroup* config = group->writeConfig(sys)) {
            ++count;
            if (config->GetGroupNo() < 0)
                config->SetGroupNo(count);
            layout.Add(config);
        }
    }
    sys->SetDisplayGroups(std::move(layout));
    sys->SaveState();
}

void MainForm::slotSaveApplOnMaster()
{
    Appl* sys = system();
    if (!sys || !sys->remoteLink)
        return;
    std::ostream& out = TcipBeginMsg();
    out << " 1" << '\0';
    TcipSendMsg(sys->remoteLink, "CMND");
}

// ---------------------------------------------------------------------------
// Services of the forms and plots

QToolBar* MainForm::addFormToolBar(const QString& title)
{
    return addToolBar(title);
}

void MainForm::removeFormToolBar(QToolBar* bar)
{
    removeToolBar(bar);
}

void MainForm::addFormMenu(QMenu* menu)
{
    menuBar()->addMenu(menu);
}

void MainForm::removeFormMenu(QMenu* menu)
{
    menuBar()->removeAction(menu->menuAction());
}

void MainForm::showStatusMessage(const QString& text)
{
    statusBar()->showMessage(text, 5000);
}

void MainForm::clearStatusMessage(const QString& text)
{
    if (statusBar()->currentMessage() == text)
        statusBar()->clearMessage();
}

void MainForm::whatsThisAtCursor()
{
    QApplication::postEvent(this, new QKeyEvent(QEvent::ShortcutOverride, Qt::Key_F1, Qt::ShiftModifier, QString(),
                                                false, 1));
}

void MainForm::setNxUpdate(int n)
{
    XvrPlotForm::setNxUpdate(n);
    if (Appl* sys = system())
        sys->SetNxupd(n);
}

void MainForm::setHistSize(int n)
{
    for (const auto& group : groups)
        group->setHistLength(n);
}

int MainForm::plotHistLength() const
{
    const Appl* sys = system();
    const int nhist = sys ? sys->GetNhist() : 0;
    for (const auto& group : groups)
        if (group->menuId() == currentGroup && group->histLength() > 0 && group->histLength() <= nhist)
            return group->histLength();
    return nhist;
}

int MainForm::plotDebugFlag() const
{
    const Appl* sys = system();
    if (!sys)
        return 0;
    const int word = isRemoteDisplay() ? sys->GetDebugOn() : sys->GetDebugON();
    return (word & 2) ? 1 : 0;
}

void MainForm::applyPlotDebug()
{
    const int flag = plotDebugFlag();
    const QList<QWidget*> plots = groupFrame->findChildren<QWidget*>();
    for (int i = plots.size() - 1; i >= 0; --i)
        if (plots[i]->metaObject()->indexOfMethod("setDebugFlag(int)") >= 0)
            QMetaObject::invokeMethod(plots[i], "setDebugFlag", Q_ARG(int, flag));
}

void MainForm::getDisplaySettings(bool& autoscale, bool& spanscale, bool& xAxis, bool& yAxis, bool& xGrid,
                                  bool& yGrid) const
{
    autoscale = displayFlags[0];
    spanscale = displayFlags[1];
    xAxis = displayFlags[2];
    yAxis = displayFlags[3];
    xGrid = displayFlags[4];
    yGrid = displayFlags[5];
}

void MainForm::slotApplMessage(const QString&)
{
    if (isHidden())
        show();
    showMaximized();
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------
// Link state and watchdog

void MainForm::setConnectStatus(int status)
{
    emit connectStatusChanged(status);
}

MainForm::StatusLook MainForm::statusLook(int status)
{
    const QColor blue(Qt::blue), red(Qt::red);
    switch (status) {
    case ConnectStatus::Loaded: return {tr("Finished loading data"), 5000, QColor()};
    case ConnectStatus::Connecting: return {tr("CONNECTING - LOADING DATA"), 0, blue};
    case ConnectStatus::Broken: return {tr("CONNECTION BROKEN, CHECK KORVAN MASTER"), 0, red};
    case ConnectStatus::Refreshing: return {tr("Refreshing display, loading history"), 3000, blue};
    case ConnectStatus::ViewOnly: return {tr("RUI IS VIEW ONLY - Master rejects request from RUI"), 5000, QColor()};
    case ConnectStatus::MissingUpdates: return {tr("MISSING UPDATES, CHECK KORVAN MASTER"), 0, red};
    case ConnectStatus::UpdatesRestored: return {tr("Updates restored, ok!"), 5000, QColor()};
    default: return {QString(), 0, QColor()};
    }
}

void MainForm::slotSetConnectStatus(int status)
{
    connectStatus = status;
    const StatusLook look = statusLook(status);
    QPalette palette = QApplication::palette();
    QColor background = palette.color(QPalette::Active, QPalette::Window);
    QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    if (look.background.isValid()) {
        background = look.background;
        text = Qt::white;
    }
    bool show = !look.text.isEmpty();
    if (status == ConnectStatus::Refreshing) {
        // At most one rebuild of the group per 16 s of history messages.
        const QDateTime t = now();
        show = lastRefresh.secsTo(t) >= 16;
        if (show)
            lastRefresh = t;
    }
    if (show)
        statusBar()->showMessage(look.text, look.msecs);
    if (status == ConnectStatus::Loaded || (status == ConnectStatus::Refreshing && show)) {
        groupChanged = true;
        emit activateGroup(currentGroup);
    }
    if (status == ConnectStatus::Loaded && !isRunOn() && !watchdogTimer) {
        watchdogTimer = new QTimer(this);
        watchdogTimer->setObjectName(QStringLiteral("watchdog"));
        connect(watchdogTimer, &QTimer::timeout, this, &MainForm::slotWatchdog);
        // A step below one second is watched as a step of one second: an
        // interval of 0 would be a busy loop raising the window.
        watchdogTimer->start(std::max(1, stepSeconds()) * 5000);
    }
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
    }
    statusBar()->setAutoFillBackground(true);
    statusBar()->setPalette(palette);
}

void MainForm::slotWatchdog()
{
    const qint64 elapsed = lastUpdate.isValid() ? lastUpdate.secsTo(now()) : LLONG_MAX;
    if (elapsed > 5LL * std::max(1, stepSeconds())) {
        slotApplMessage(QStringLiteral("internal"));
        slotSetConnectStatus(ConnectStatus::MissingUpdates);
    } else if (connectStatus == ConnectStatus::MissingUpdates) {
        slotSetConnectStatus(ConnectStatus::UpdatesRestored);
    }
}

// ---------------------------------------------------------------------------
// Help

void MainForm::startAssistant(const QString& from)
{
    const QString start = from.isEmpty() ? QCoreApplication::applicationDirPath() : from;
    delete assistant;
    assistant = nullptr;
    delete whatsThis;
    whatsThis = nullptr;
    docDir.clear();
    LogScope log;
    const QString bin = HelpProfile::findUpward(start, QStringLiteral("bin"), HelpClient::viewerNames());
    if (bin.isEmpty()) {
        LogPrintf("Online documentation assistant (assistant.exe) not in path\n");
    } else {
        docDir = HelpProfile::findUpward(start, QStringLiteral("doc"), {QStringLiteral("kordoc.adp")});
        if (docDir.isEmpty()) {
            LogPrintf("Online documentation (kordoc.adp) not in path\n");
        } else {
            assistant = new HelpClient(bin, this);
            assistant->setArguments(
                {QStringLiteral("-profile"), docDir + QDir::separator() + QStringLiteral("kordoc.adp")});
            whatsThis = new MyWhatsThis(this, docDir);
            connect(whatsThis, &MyWhatsThis::linkClicked, assistant, &HelpClient::showPage);
        }
    }
}

void MainForm::slotWriteHtml()
{
    Appl* sys = system();
    if (!sys)
        return;
    const QString folder = ConfigurationFolder();
    // The model thumbnails first: the pages show them.
    MatrixModelPlot::writeThumbnails(*this, sys, folder);
    sys->WriteDocTo(QFile::encodeName(folder).constData());
    if (docDir.isEmpty())
        return;
    const QString pages = (folder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : folder) +
                          QStringLiteral("adoc/");
    QString error;
    if (!HelpProfile::registerSystem(docDir, QString::fromLatin1(sys->Name()), pages, &error)) {
        LogScope log;
        LogPrintf("** Help profile not changed: %s **\n", error.toLocal8Bit().constData());
        return;
    }
    if (assistant)
        assistant->closeAssistant();
}

bool MainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this || event->type() != QEvent::ShortcutOverride)
        return mainFormBase::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || !(key->modifiers() & Qt::ShiftModifier))
        return true;
    const QPoint at = QCursor::pos();
    QWidget* widget = QApplication::widgetAt(at);
    if (!widget)
        return true;
    const QString text = widget->whatsThis();
    if (!text.isEmpty()) {
        setFocus();
        QWhatsThis::showText(at, text, this);
    }
    return true;
}

void MainForm::slotHelpAbout()
{
    ModalScope modal(*this);
    QMessageBox::about(this, tr("About Korvan"),
                       tr("<p><b>Korvan</b></p>"
                          "<p>Model-predictive control of industrial process plants: the calculation engine, "
                          "its plant connections and the operator interface in one program.</p>"
                          "<p>Built with Qt %1 and the Qwt plot library (https://qwt.sourceforge.io).</p>")
                           .arg(QString::fromLatin1(qVersion())));
}

void MainForm::slotFontChange()
{
    if (userLevel != KorvanGui::Root)
        return;
    const QFont current = QApplication::font();
    statusBar()->showMessage(current.family() + QString::number(current.pointSize()));
    bool ok = false;
    ModalScope modal(*this);
    const QFont chosen = QFontDialog::getFont(&ok, current, this);
    if (ok)
        QApplication::setFont(chosen);
}
