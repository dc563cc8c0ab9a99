// Designed base of the property form of the simple applications (the dummy
// application and the PRBS excitation experiment): free texts, history and
// prediction lengths, the master switch and the PRBS settings. The PRBS
// group has no layout: its widgets keep fixed places inside it.
#pragma once

#include "formbase.h"
#include "ui_applpropertyformbase.h"

class applPropertyFormBase
    : public FormKit::FormBase<applPropertyFormBase, QWidget, Ui::applPropertyFormBase> {
    Q_OBJECT
public:
    applPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                         Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotText1();
    virtual void slotText2();
    virtual void slotMasterSwitch();
    virtual void slotPrbsGen();
    virtual void slotPrbsTavg();
    virtual void slotPrbsN0();
};
