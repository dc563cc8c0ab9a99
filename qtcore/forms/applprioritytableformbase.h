// Designed base of an MPC application's control priority table: the
// application's name over a bold six-column list, one row per item. Return
// on a row and the context menu over the list reach the derived table.
#pragma once

#include "formbase.h"
#include "ui_applprioritytableformbase.h"

class QPoint;
class QTreeWidgetItem;

class applPriorityTableFormBase
    : public FormKit::FormBase<applPriorityTableFormBase, QWidget, Ui::applPriorityTableFormBase> {
    Q_OBJECT
public:
    applPriorityTableFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                              Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotReturnPressed(QTreeWidgetItem*);
    virtual void slotcontextMenu(QTreeWidgetItem*, const QPoint&, int);
};
