// Designed base of the dialog in which an operator picks the desired state
// of an application: four exclusive radio buttons with the ids 0 to 3 (off,
// tracking, advisory, active) and OK/Cancel, which go straight to accept()
// and reject(). The derived dialog sets the starting button and reads the
// chosen one (stateGroup->group()->checkedId()) after the dialog closes.
#pragma once

#include "formbase.h"
#include "ui_statedialogbase.h"

class stateDialogBase
    : public FormKit::FormBase<stateDialogBase, QDialog, Ui::stateDialogBase> {
    Q_OBJECT
public:
    stateDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                    bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
};
