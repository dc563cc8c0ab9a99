// Designed base of the X-Y plot: a sunken panel with the bold plot name
// above a QwtPlot named "plot".
#pragma once

#include "formbase.h"
#include "ui_xyplotformbase.h"

class xyPlotFormBase
    : public FormKit::FormBase<xyPlotFormBase, QWidget, Ui::xyPlotFormBase> {
    Q_OBJECT
public:
    xyPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                   Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
