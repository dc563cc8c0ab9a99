// Designed base of the dialog that picks curves to remove from a
// multi-variable plot: a prompt, a two-column list of the curves (filled
// by the derived dialog) and OK/Cancel. OK calls slotOK(); Cancel rejects.
#pragma once

#include "formbase.h"
#include "ui_multixvrcurvedialogbase.h"

class multiXvrCurveDialogBase
    : public FormKit::FormBase<multiXvrCurveDialogBase, QDialog, Ui::multiXvrCurveDialogBase> {
    Q_OBJECT
public:
    multiXvrCurveDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                            bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotOK();
};
