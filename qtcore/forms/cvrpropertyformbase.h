// Designed base of the controlled-variable property form: two tab pages
// ("Base parameters" and "Application engineer parameters") with grids of
// line edits, check boxes and labels per group box, the group-membership
// table (two rows by 31 display groups) and the precision spin box. The
// derived form fills the fields from its variable, applies the edits and
// overrides the slots; slotTabPageChanged() and slotPropertyValueChanged()
// are declared for it but connected to nothing here.
#pragma once

#include "formbase.h"
#include "infogroup.h"
#include "membershipgroup.h"
#include "plotinfogroup.h"
#include "ui_cvrpropertyformbase.h"

class cvrPropertyFormBase
    : public FormKit::FormBase<cvrPropertyFormBase, QWidget, Ui::cvrPropertyFormBase,
                               Ui::infoGroup, Ui::plotInfoGroup, Ui::membershipGroup> {
    Q_OBJECT
public:
    // The precision is on the advanced page: the plot group has no row of
    // its own for it.
    using Ui::cvrPropertyFormBase::nfixSB;
    using Ui::cvrPropertyFormBase::nfixTL;

    cvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotLowReturnPressed();
    virtual void slotLowClicked();
    virtual void slotSetpointClicked();
    virtual void slotHighReturnPressed();
    virtual void slotSetpointReturnPressed();
    virtual void slotHighClicked();
    virtual void slotTabPageChanged();
    virtual void slotPlotMin();
    virtual void slotPlotMax();
    virtual void slotAutoScale(bool);
    virtual void slotNfix(int);
    virtual void slotValueChanged();
    virtual void slotPropertyValueChanged();
    virtual void slotPlotSpan();
    virtual void slotRelxParamClicked();
    virtual void slotKeepTargetsClicked();
    virtual void slotEvalPntClicked();
};
