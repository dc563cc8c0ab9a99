/*
 * Builds the priority list form and routes Return and context menu requests on its list to two
 * virtual slots, which only report notImplemented until a derived form overrides them.
 */
#include "applprioritytableformbase.h"

applPriorityTableFormBase::applPriorityTableFormBase(QWidget* parent, const char* name,
                                                     Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    // The columns neither sort nor resize.
    xvrLV->fixColumns();
    finish();

    // The slots are virtual, so an override is reached through these connections without
    // connecting again.
    connect(xvrLV, &FormKit::ListView::contextMenuRequested, this,
            &applPriorityTableFormBase::slotcontextMenu);
    connect(xvrLV, &FormKit::ListView::returnPressed, this,
            &applPriorityTableFormBase::slotReturnPressed);
}

void applPriorityTableFormBase::languageChange()
{
    retranslate();
}

void applPriorityTableFormBase::slotReturnPressed(QTreeWidgetItem*)
{
    notImplemented("slotReturnPressed(QListViewItem*)");
}

void applPriorityTableFormBase::slotcontextMenu(QTreeWidgetItem*, const QPoint&, int)
{
    notImplemented("slotcontextMenu(QListViewItem*,const QPoint&,int)");
}
