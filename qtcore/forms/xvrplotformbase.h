// Designed base of the trend plot of one variable: a sunken panel with a
// header row (bold name, second text, change button, state text) above a
// QwtPlot named "plot" that takes all extra room.
#pragma once

#include "formbase.h"
#include "ui_xvrplotformbase.h"

class xvrPlotFormBase
    : public FormKit::FormBase<xvrPlotFormBase, QWidget, Ui::xvrPlotFormBase> {
    Q_OBJECT
public:
    xvrPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotChangeClicked();
};
