// Designed base of the table of a calculation model's variables: a bold
// group box titled with the model's name around a five-column list in
// normal weight. Return on a row and the context menu over the list reach
// the derived table.
#pragma once

#include "formbase.h"
#include "ui_calcmodeltableformbase.h"

class QPoint;
class QTreeWidgetItem;

class calcModelTableFormBase
    : public FormKit::FormBase<calcModelTableFormBase, QWidget, Ui::calcModelTableFormBase> {
    Q_OBJECT
public:
    calcModelTableFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotReturnPressed(QTreeWidgetItem*);
    virtual void slotcontextMenu(QTreeWidgetItem*, const QPoint&, int);
};
