// Designed base of the two-way variable property form: one page with the info
// group (texts, unit, measured value) and the plot group. It is the same
// form as tvrPropertyFormBase under another name, caption and height
// (their .ui files differ only there). The derived form fills the fields
// from its variable and overrides every slot; measLE is connected to
// nothing.
#pragma once

#include "formbase.h"
#include "infoplotslots.h"
#include "ui_svrpropertyformbase.h"

class svrPropertyFormBase
    : public FormKit::FormBase<svrPropertyFormBase, QWidget, Ui::svrPropertyFormBase> {
    Q_OBJECT
public:
    svrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    FORMKIT_INFO_PLOT_SLOTS
    virtual void slotPlotSpan();
};
