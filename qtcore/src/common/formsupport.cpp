/*
 * Forwards requests that forms emit as signals from the hub to its owning host, and pairs the
 * host's modal enter and leave calls around popup menus.
 */
#include "formsupport.h"

#include <QDialog>
#include <QMenu>
#include <QVBoxLayout>

FormHostHub::FormHostHub(FormHost& host) : host(host)
{
    // Signals by name carry the level (forms wired with SIGNAL/SLOT, spies).
    qRegisterMetaType<KorvanGui::UserLevel>("KorvanGui::UserLevel");
    qRegisterMetaType<KorvanGui::DialogType>("KorvanGui::DialogType");
}

void FormHostHub::slotExpandDialog(QString name, KorvanGui::DialogType type)
{
    // sender() is the object whose signal is being delivered, null when the slot is called
    // directly.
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

// The hub may only keep the reference here, since the host's derived part is not yet constructed.
FormHost::FormHost() : hostHub(*this) {}

FormHost::~FormHost() = default;

namespace FormSupport {

ModalScope::ModalScope(FormHost& host) : host(host)
{
    host.enterModal();
}

ModalScope::~ModalScope()
{
    host.leaveModal();
}

void execMenu(FormHost& host, QMenu* menu, const QPoint& at)
{
    if (!menu)
        return;
    // Held until exec returns, which is when the menu has closed.
    ModalScope modal(host);
    menu->exec(at);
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
