#include "formsupport.h"

#include "globals.h"
#include "systems.h"

#include <QDialog>
#include <QMenu>
#include <QVBoxLayout>

namespace {

FormHost* installedHost = nullptr;

} // namespace

FormHostHub::FormHostHub(FormHost& host) : host(host)
{
    // Signals by name carry the level (forms wired with SIGNAL/SLOT, spies).
    qRegisterMetaType<KorvanGui::UserLevel>("KorvanGui::UserLevel");
    qRegisterMetaType<KorvanGui::DialogType>("KorvanGui::DialogType");
}

void FormHostHub::slotExpandDialog(QString name, KorvanGui::DialogType type)
{
    host.openDetailView(name, type, sender());
}

void FormHostHub::slotExpandSystem()
{
    host.openSystemDetail();
}

void FormHostHub::slotAddXvrsToGroup(const QStringList& names)
{
    host.addXvrsToGroup(names);
}

FormHost::FormHost() : hostHub(*this) {}

FormHost::~FormHost()
{
    if (installedHost == this)
        installedHost = nullptr;
}

namespace FormSupport {

FormHost* host()
{
    return installedHost;
}

FormHost* setHost(FormHost* host)
{
    FormHost* previous = installedHost;
    installedHost = host;
    return previous;
}

Appl* system()
{
    // Once the window shows a system, that one: with several systems in the
    // table, whichever of them the engine stepped last is not the one whose
    // menus, groups and forms are on the screen.
    if (installedHost)
        if (Appl* shown = installedHost->viewedSystem())
            return shown;
    return CurSystem ? CurSystem : Systems[0].root;
}

int loadGeneration()
{
    return installedHost ? installedHost->loadGeneration() : -1;
}

int execDialog(QDialog& dialog)
{
    return installedHost ? installedHost->execModal(dialog) : dialog.exec();
}

ModalScope::ModalScope(FormHost* host) : host(host)
{
    if (host)
        host->enterModal();
}

ModalScope::~ModalScope()
{
    if (host)
        host->leaveModal();
}

void execMenu(QMenu* menu, const QPoint& at)
{
    if (!menu)
        return;
    ModalScope modal;
    menu->exec(at);
}

void requestRemoval(const QString& name, KorvanGui::DialogType type)
{
    if (installedHost)
        installedHost->requestRemoval(name, type);
}

void stackDetailView(QWidget* view, QWidget* plot, QWidget* properties)
{
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plot);
    layout->addWidget(properties);
}

} // namespace FormSupport
