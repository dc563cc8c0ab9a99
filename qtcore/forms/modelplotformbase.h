// Designed base of the step-response plot of a model: a sunken panel with
// a header row (bold model name, bold value text) above a QwtPlot named
// "plot".
#pragma once

#include "formbase.h"
#include "ui_modelplotformbase.h"

class modelPlotFormBase
    : public FormKit::FormBase<modelPlotFormBase, QWidget, Ui::modelPlotFormBase> {
    Q_OBJECT
public:
    modelPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                      Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
