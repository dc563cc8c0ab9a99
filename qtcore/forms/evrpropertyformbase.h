// Designed base of the estimated-variable property form: one page with the
// info and plot groups and the user input (a value typed by the operator
// in place of the estimate, with its bounds). The derived form fills the
// fields from its variable, switches the user input on and off, checks a
// typed value against its bounds and overrides every slot.
//
// The user-input box reports user clicks only (clicked); the autoscale box
// reports every change of its state, also one made by program (toggled).
#pragma once

#include "formbase.h"
#include "infogroup.h"
#include "infoplotslots.h"
#include "plotinfogroup.h"
#include "ui_evrpropertyformbase.h"

class evrPropertyFormBase
    : public FormKit::FormBase<evrPropertyFormBase, QWidget, Ui::evrPropertyFormBase,
                               Ui::infoGroup, Ui::plotInfoGroup> {
    Q_OBJECT
public:
    evrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    FORMKIT_INFO_PLOT_SLOTS
    virtual void slotUserInput();
    virtual void slotUserMeas();
    virtual void slotPlotSpan();
    virtual void slotMinInput();
    virtual void slotMaxInput();
};
