#include "mainform.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "systems.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTimer>

#include <cstdlib>
#include <exception>

MainForm::MainForm()
    : mainFormBase(nullptr, nullptr, Qt::WindowFlags())
{
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    QFont font = QApplication::font();
    font.setPointSize(10);
    QApplication::setFont(font);
    connect(this, &MainForm::initMenu, this, &MainForm::slotInitMenus);
    CurMainForm = this;
}

MainForm::~MainForm()
{
    if (CurMainForm == this)
        CurMainForm = nullptr;
}

void MainForm::startRunTimer()
{
    if (!runTimer) {
        runTimer = new QTimer(this);
        connect(runTimer, &QTimer::timeout, this, &MainForm::run);
    }
    runTimer->start(100);
    runInterval = 100;
}

void MainForm::setRunInterval(int ms)
{
    runInterval = ms;
    if (runTimer)
        runTimer->setInterval(ms);
}

void MainForm::stopStepping()
{
    if (pendingSteps > 0)
        pendingSteps = 0;
}

void MainForm::run()
{
    if (pendingSteps == 0)
        return;
    if (pendingSteps > 0)
        --pendingSteps;
    // The engine reports its errors and goes on; whatever it throws all the
    // same (an allocation that failed) ends the program with a log line
    // rather than an abort, and never passes through the event loop.
    try {
        RunSystems();
    } catch (const std::exception& e) {
        stopOnFatalError(e.what());
    } catch (...) {
        stopOnFatalError("unknown exception");
    }
}

void MainForm::stopOnFatalError(const char* what)
{
    if (runTimer)
        runTimer->stop();
    pendingSteps = 0;
    LogOpen(); // it may still be open in the engine call that threw
    LogPrintf("\n*** FATAL KORVAN ERROR: %s ***\n", what);
    LogClose();
    QCoreApplication::exit(EXIT_FAILURE);
}

void MainForm::slotApplMessage(const QString&)
{
    if (isHidden())
        show();
    showMaximized();
    raise();
    activateWindow();
}

void MainForm::emitInitMenu()
{
    emit initMenu();
}

void MainForm::slotInitMenus()
{
    menuEntries.clear();
    buildSystemMenu();
    showMaximized();
}

void MainForm::buildSystemMenu()
{
    delete systemMenu; // its submenu and items with it
    systemMenu = new QMenu(tr("&System"), this);
    menuBar()->addMenu(systemMenu);
    messagesMenu = systemMenu->addMenu(tr("Messages"));
    if (CurSystem)
        CurSystem->RegisterMessageMenus();
}

int MainForm::addMenuItem(int parentId, const char* text, int kind)
{
    QMenu* parent = nullptr;
    if (kind == MessageBoxDialogKind) {
        parent = messagesMenu;
    } else {
        // The menu item with that id that opens a submenu.
        for (QAction* a : menuBar()->findChildren<QAction*>())
            if (a->menu() && a->data().toInt() == parentId && parentId != 0)
                parent = a->menu();
    }
    if (!parent)
        return 0;
    // Engine texts are Latin-1.
    const QString name = QString::fromLatin1(text ? text : "");
    QAction* item = parent->addAction(name);
    const int id = ++lastMenuId;
    item->setData(id);
    menuEntries.push_back({id, name, kind});
    return 1;
}
