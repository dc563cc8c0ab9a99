// Designed base of the status panel of an application in a display group:
// the application's name, a small change button, the state text and a
// group-status table of two rows ("Desired", "Final") by eight columns.
// The table only shows: it is disabled and read-only, without scroll bars.
#pragma once

#include "formbase.h"
#include "ui_applplotformbase.h"

class applPlotFormBase
    : public FormKit::FormBase<applPlotFormBase, QWidget, Ui::applPlotFormBase> {
    Q_OBJECT
public:
    applPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                     Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotChangeClicked();
};
