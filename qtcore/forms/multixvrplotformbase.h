// Designed base of the multi-variable plot: a sunken panel with a header
// row (bold name and a second text) above a QwtPlot named "plot".
// slotChangeClicked() is declared for the derived plot but nothing in the
// form is connected to it.
#pragma once

#include "formbase.h"
#include "ui_multixvrplotformbase.h"

class multiXvrPlotFormBase
    : public FormKit::FormBase<multiXvrPlotFormBase, QWidget, Ui::multiXvrPlotFormBase> {
    Q_OBJECT
public:
    multiXvrPlotFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                         Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotChangeClicked();
};
