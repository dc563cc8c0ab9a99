#include "mainform.h"

#include "systems.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTimer>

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

void MainForm::run()
{
    if (pendingSteps == 0)
        return;
    if (pendingSteps > 0)
        --pendingSteps;
    RunSystems();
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
    showMaximized();
}

int MainForm::addMenuItem(int parentId, const char* text, int kind)
{
    // The entry is remembered with an id of its own, so that choosing the
    // item can open the object's detail view once the menus show them.
    (void)parentId;
    const int id = int(menuEntries.size()) + 1;
    menuEntries.push_back({id, QString::fromLatin1(text ? text : ""), kind});
    return 1;
}
