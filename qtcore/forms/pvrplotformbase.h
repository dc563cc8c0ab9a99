// Designed base of the plot of a calculated variable: a sunken panel with
// the bold name in a header row above a QwtPlot named "plot".
#pragma once

#include "formbase.h"
#include "ui_pvrplotformbase.h"

class pvrPlotFormBase
    : public FormKit::FormBase<pvrPlotFormBase, QWidget, Ui::pvrPlotFormBase> {
    Q_OBJECT
public:
    pvrPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                    Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
