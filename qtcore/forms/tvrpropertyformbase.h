// Designed base of the trend variable property form: one page with the info
// group (texts, unit, measured value) and the plot group. The two-way
// form's base (svrpropertyformbase.h) shows the same design under its own
// names, caption and height. The derived form fills the fields from its
// variable and overrides every slot; measLE is connected to nothing.
#pragma once

#include "formbase.h"
#include "infogroup.h"
#include "infoplotslots.h"
#include "plotinfogroup.h"
#include "ui_tvrpropertyformbase.h"

class tvrPropertyFormBase
    : public FormKit::FormBase<tvrPropertyFormBase, QWidget, Ui::tvrPropertyFormBase,
                               Ui::infoGroup, Ui::plotInfoGroup> {
    Q_OBJECT
public:
    tvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                        Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    FORMKIT_INFO_PLOT_SLOTS
    virtual void slotPlotSpan();
};
