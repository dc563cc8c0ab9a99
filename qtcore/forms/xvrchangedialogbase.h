// Designed base of the dialog in which an operator changes the controls of
// one variable: the measurement and largest allowed change (read only), the
// high limit, set point or ideal value and low limit, and the desired state
// (off, tracking, active as the exclusive ids 0, 1, 2). Neither button is a
// default button, so Return in a value field reaches only that field's
// slot. Cancel goes straight to reject(); slotCancel() is declared for the
// derived dialogs but connected to nothing.
#pragma once

#include "formbase.h"
#include "ui_xvrchangedialogbase.h"

class xvrChangeDialogBase
    : public FormKit::FormBase<xvrChangeDialogBase, QDialog, Ui::xvrChangeDialogBase> {
    Q_OBJECT
public:
    xvrChangeDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotOk();
    virtual void slotHigh();
    virtual void slotSpIv();
    virtual void slotLow();
    virtual void slotModeChanged();
    virtual void slotCancel();
};
