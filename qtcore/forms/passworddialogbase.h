// Designed base of the log-on dialog: a password field with OK and Cancel
// at fixed positions. The base only carries the widgets; the derived dialog
// appends the user level to the caption and checks the password in
// slotOk(). Nothing here logs or keeps the typed text.
#pragma once

#include "formbase.h"
#include "ui_passworddialogbase.h"

class passwordDialogBase
    : public FormKit::FormBase<passwordDialogBase, QDialog, Ui::passwordDialogBase> {
    Q_OBJECT
public:
    passwordDialogBase(QWidget* parent = nullptr, const char* name = nullptr,
                       bool modal = false, Qt::WindowFlags fl = Qt::WindowFlags());

protected slots:
    void languageChange() override;
    virtual void slotOk();
};
