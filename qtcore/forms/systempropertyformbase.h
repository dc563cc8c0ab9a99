// Designed base of the system settings form: the free texts, step length
// and counter of one system, the log-on levels, history, prediction and
// model-plot sizes, the update interval of the operator interface, the
// common plot maximum, the history size, the debug switches of a master
// and of a remote display, and the table that locks display groups.
//
// The debug check boxes sit in two button groups that are NOT exclusive:
// each box is an independent switch, and a click on any of them reports
// through the group's slot. The lock table has a cell per display group:
// row r, column c stands for group 10 r + c + 1; the derived form fills it.
#pragma once

#include "formbase.h"
#include "ui_systempropertyformbase.h"

class systemPropertyFormBase
    : public FormKit::FormBase<systemPropertyFormBase, QWidget, Ui::systemPropertyFormBase> {
    Q_OBJECT
public:
    systemPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags fl = Qt::WindowFlags());

public slots:
    virtual void slotAutoscale(bool);

protected slots:
    void languageChange() override;
    virtual void slotValueChanged();
    virtual void slotNModel();
    virtual void slotNxUpdate(int);
    virtual void slotPlotMax();
    virtual void slotDebugLevel();
    virtual void slotMasterDebugClicked();
    virtual void slotRemoteDebugClicked();
    virtual void slotGroupLockChanged(int, int);
    virtual void slotHistSize(int);
};
