// Designed base of the system plot: a sunken panel with the bold system
// name above a QwtPlot named "plot". Unlike the other plot forms it keeps
// the default focus policy: the form itself takes no keyboard focus.
#pragma once

#include "formbase.h"
#include "ui_systemplotformbase.h"

class systemPlotFormBase
    : public FormKit::FormBase<systemPlotFormBase, QWidget, Ui::systemPlotFormBase> {
    Q_OBJECT
public:
    systemPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                       Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
