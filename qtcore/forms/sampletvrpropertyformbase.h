// Designed base of the lab-sample trend variable property form: one page
// with the info group (texts, unit, value, time of the sample and of its
// arrival), the plot group, the parameters that govern how lab samples
// update the variable and an entry for a manual sample. The derived form
// fills the fields from its variable, writes changed parameters, enters
// manual samples and overrides every slot.
//
// The seven parameter fields share slotValueChanged(); the derived form
// tells them apart by the sender. A manual sample is entered only with its
// button: Return in its two fields reaches no slot.
#pragma once

#include "formbase.h"
#include "infoplotslots.h"
#include "plotinfogroup.h"
#include "ui_sampletvrpropertyformbase.h"

class sampleTvrPropertyFormBase
    : public FormKit::FormBase<sampleTvrPropertyFormBase, QWidget, Ui::sampleTvrPropertyFormBase,
                               Ui::plotInfoGroup> {
    Q_OBJECT
public:
    sampleTvrPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                              Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    FORMKIT_INFO_PLOT_SLOTS
    virtual void slotPlotSpan();
    virtual void slotManualSample();
    virtual void slotValueChanged();
};
