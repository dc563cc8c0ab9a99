// Designed base of the disturbance-variable property form: the page "Base
// parameters" with the scaling, plot and info groups, and the page
// "Application engineer parameters" with the group-membership table (two
// rows by 31 display groups), the manual value and the precision. The
// derived form fills the fields from its variable, puts check items into
// the group table and overrides every slot.
//
// The manual-value box reports user clicks only (clicked); the autoscale
// box reports every change of its state, also one made by program
// (toggled). text1LE, text2LE, unitLE and spanLE share slotValueChanged();
// the derived form tells them apart by the sender.
#pragma once

#include "formbase.h"
#include "infogroup.h"
#include "membershipgroup.h"
#include "plotinfogroup.h"
#include "ui_dvrpropertyformbase.h"

class dvrPropertyFormBase
    : public FormKit::FormBase<dvrPropertyFormBase, QWidget, Ui::dvrPropertyFormBase,
                               Ui::infoGroup, Ui::plotInfoGroup, Ui::membershipGroup> {
    Q_OBJECT
public:
    // The precision is with the manual value: the plot group has no row of
    // its own for it.
    using Ui::dvrPropertyFormBase::nfixSB;
    using Ui::dvrPropertyFormBase::nfixTL;

    dvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotPlotMin();
    virtual void slotNfix(int);
    virtual void slotAutoscale(bool);
    virtual void slotDeas();
    virtual void slotValueChanged();
    virtual void slotPlotMax();
    virtual void slotDeasClicked();
    virtual void slotPlotSpan();
};
