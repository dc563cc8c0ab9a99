// Designed base of the display-group settings dialog: grid and axis check
// boxes, an exclusive group of three scaling check boxes (at most one on),
// the history length and the curve pen width. OK calls slotOk(); Cancel
// rejects.
#pragma once

#include "formbase.h"
#include "ui_groupsettingsdialogbase.h"

class groupSettingsDialogBase
    : public FormKit::FormBase<groupSettingsDialogBase, QDialog, Ui::groupSettingsDialogBase> {
    Q_OBJECT
public:
    groupSettingsDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                            bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotOk();
};
