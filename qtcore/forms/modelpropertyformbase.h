// Designed base of the property form of a single-input, single-output
// step-response model: the linked variables, scale and plot length (Info),
// the size and text of the A, B and C coefficient sets, the transfer-
// function data a model can be generated from (gain, two lags, lead,
// delay; fixed positions, no layout) and the identification settings.
// Return in the gain, lag, lead, delay and plot-length fields calls the
// field's own slot; in the other editable fields slotValueChanged(). The
// disabled fields stand in the tab order; the focus passes them by.
#pragma once

#include "formbase.h"
#include "ui_modelpropertyformbase.h"

class modelPropertyFormBase
    : public FormKit::FormBase<modelPropertyFormBase, QWidget, Ui::modelPropertyFormBase> {
    Q_OBJECT
public:
    modelPropertyFormBase(QWidget* parent = nullptr, const char* name = nullptr,
                          Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotValueChanged();
    virtual void slotLag1();
    virtual void slotLag2();
    virtual void slotLead1();
    virtual void slotNmodl();
    virtual void slotDelay();
    virtual void slotAmpl();
};
