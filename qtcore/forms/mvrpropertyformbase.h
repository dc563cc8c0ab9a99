// Designed base of the manipulated-variable property form: two tab pages
// ("Base parameters" and "Application engineer parameters") with the
// control targets, tuning, PRBS, info and plot groups, the group-membership
// table (two rows by 31 display groups), the calculated status at fixed
// positions and the configuration group. The derived form fills the fields
// from its variable, applies the edits and overrides every slot.
//
// The high and low boxes (like the autoscale box) report every change of
// their state, also one made by program (toggled); the ideal-value, PRBS
// and manual-value boxes report user clicks only (clicked).
#pragma once

#include "formbase.h"
#include "infogroup.h"
#include "membershipgroup.h"
#include "plotinfogroup.h"
#include "ui_mvrpropertyformbase.h"

class mvrPropertyFormBase
    : public FormKit::FormBase<mvrPropertyFormBase, QWidget, Ui::mvrPropertyFormBase,
                               Ui::infoGroup, Ui::plotInfoGroup, Ui::membershipGroup> {
    Q_OBJECT
public:
    mvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotLowReturnPressed();
    virtual void slotLowClicked();
    virtual void slotPlotMin();
    virtual void slotPlotMax();
    virtual void slotHighReturnPressed();
    virtual void slotIvReturnPressed();
    virtual void slotHighClicked();
    virtual void slotAutoScale(bool);
    virtual void slotTabPageChanged();
    virtual void slotNfix(int);
    virtual void slotValueChanged();
    virtual void slotIvClicked();
    virtual void slotDeasClicked();
    virtual void slotDeas();
    virtual void slotPlotSpan();
    virtual void slotPrbsActive();
    virtual void slotBlockingClicked();
};
