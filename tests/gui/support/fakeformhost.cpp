/*
 * Answers the forms from two sources: the engine's globals, looked up afresh on each call, and
 * plain fields that a test sets. The engine-backed answers go through system() and cope with a
 * null result, so forms can query the host before a configuration has been read. Requests for
 * views, moves, removals or new sizes are not carried out but appended to one list as text, so a
 * test can compare both their arguments and their order.
 */
#include "fakeformhost.h"

#include "appl.h"
#include "globals.h"
#include "systems.h"

#include <QDialog>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

FakeFormHost::FakeFormHost(Look look)
{
    if (look == Look::Program)
        KorvanGui::SetProgramLook();
}

FakeFormHost::~FakeFormHost() = default;

void FakeFormHost::setUserLevel(KorvanGui::UserLevel to)
{
    // Stored before the signal goes out, so a slot that asks currentUserLevel() already gets the
    // new level.
    level = to;
    emit hub()->userChanged(to);
}

Appl* FakeFormHost::system() const
{
    return CurSystem ? CurSystem : Systems[0].root;
}

bool FakeFormHost::isRunOn() const
{
    const Appl* sys = system();
    // opcTimed alone makes this true, even with no system loaded.
    return (sys && sys->RunOn != 0) || opcTimed;
}

bool FakeFormHost::isRemoteDisplay() const
{
    const Appl* sys = system();
    return sys && sys->IsRemoteDisplay();
}

int FakeFormHost::stepSeconds() const
{
    const Appl* sys = system();
    return sys ? sys->GetNsecs() : 0;
}

int FakeFormHost::plotHistLength() const
{
    const Appl* sys = system();
    // The group's length wins over the system's: 30 here with a system's 20 gives 30, while 0
    // gives 20, or 0 without a system.
    return groupHistLength > 0 ? groupHistLength : sys ? sys->GetNhist() : 0;
}

void FakeFormHost::getDisplaySettings(bool& a, bool& s, bool& xa, bool& ya, bool& xg, bool& yg) const
{
    a = autoscale;
    s = spanscale;
    xa = xAxis;
    ya = yAxis;
    xg = xGrid;
    yg = yGrid;
}

int FakeFormHost::execModal(QDialog& dialog)
{
    FormSupport::ModalScope modal(*this);
    return dialog.exec();
}

QToolBar* FakeFormHost::addFormToolBar(const QString& title)
{
    return window.addToolBar(title);
}

void FakeFormHost::removeFormToolBar(QToolBar* bar)
{
    // Qt only hides the bar and takes it out of the layout; it does not delete it.
    window.removeToolBar(bar);
}

void FakeFormHost::addFormMenu(QMenu* menu)
{
    window.menuBar()->addMenu(menu);
}

void FakeFormHost::removeFormMenu(QMenu* menu)
{
    window.menuBar()->removeAction(menu->menuAction());
}

void FakeFormHost::showStatusMessage(const QString& text)
{
    window.statusBar()->showMessage(text, 5000);
}

void FakeFormHost::clearStatusMessage(const QString& text)
{
    // Clears only the caller's own text, so a newer message from another form stays.
    if (window.statusBar()->currentMessage() == text)
        window.statusBar()->clearMessage();
}

void FakeFormHost::openDetailView(const QString& name, KorvanGui::DialogType type, QObject* asker)
{
    lastAsker = asker;
    requests << QStringLiteral("openDetailView %1 %2").arg(name).arg(int(type));
}

void FakeFormHost::addXvrsToGroup(const QStringList& names)
{
    // An empty list still leaves an entry, the request's name with a trailing space.
    requests << QStringLiteral("addXvrsToGroup ") + names.join(QLatin1Char(','));
}

void FakeFormHost::requestRemoval(const QString& name, KorvanGui::DialogType type)
{
    requests << QStringLiteral("requestRemoval %1 %2").arg(name).arg(int(type));
}

void FakeFormHost::requestMove(const QString& name, int row, int col)
{
    requests << QStringLiteral("requestMove %1 %2 %3").arg(name).arg(row).arg(col);
}

void FakeFormHost::setNxUpdate(int n)
{
    requests << QStringLiteral("setNxUpdate %1").arg(n);
}

void FakeFormHost::setHistSize(int n)
{
    requests << QStringLiteral("setHistSize %1").arg(n);
}
