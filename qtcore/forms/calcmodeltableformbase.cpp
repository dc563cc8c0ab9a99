/*
 * Builds the calculation model's list form and hands Return and context menu requests on its list
 * to virtual slots, which only report notImplemented until overridden.
 */
#include "calcmodeltableformbase.h"

calcModelTableFormBase::calcModelTableFormBase(QWidget* parent, const char* name,
                                               Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    // The columns neither sort nor resize.
    calcpvrLV->fixColumns();
    finish();

    // Connecting a virtual slot calls the override of the derived form, which need not connect
    // again.
    connect(calcpvrLV, &FormKit::ListView::returnPressed, this,
            &calcModelTableFormBase::slotReturnPressed);
    connect(calcpvrLV, &FormKit::ListView::contextMenuRequested, this,
            &calcModelTableFormBase::slotcontextMenu);
}

void calcModelTableFormBase::languageChange()
{
    retranslate();
}

void calcModelTableFormBase::slotReturnPressed(QTreeWidgetItem*)
{
    notImplemented("slotReturnPressed(QListViewItem*)");
}

void calcModelTableFormBase::slotcontextMenu(QTreeWidgetItem*, const QPoint&, int)
{
    notImplemented("slotcontextMenu(QListViewItem*,const QPoint&,int)");
}
