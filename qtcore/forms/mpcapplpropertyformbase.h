// Designed base of the property form of an MPC application. The first tab
// holds the free texts, horizon lengths, switches and solver settings, the
// second the settings used with a physical (non-linear) process model.
// Every editable field reports through slotValueChanged(); the two OpenFlag
// radio buttons share an exclusive button group and report their release
// through slotOpenFlagChanged(). The horizon fields are disabled displays.
#pragma once

#include "formbase.h"
#include "ui_mpcapplpropertyformbase.h"

class mpcApplPropertyFormBase
    : public FormKit::FormBase<mpcApplPropertyFormBase, QWidget, Ui::mpcApplPropertyFormBase> {
    Q_OBJECT
public:
    mpcApplPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotValueChanged();
    virtual void slotOpenFlagChanged();
};
