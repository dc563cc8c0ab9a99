/*
 * Builds the log-on dialog and connects its two buttons.
 */
#include "passworddialogbase.h"

passwordDialogBase::passwordDialogBase(QWidget* parent, const char* name, bool modal,
                                       Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    finish();

    // OK goes to slotOk() rather than accept(), so the click alone does not close the dialog.
    connect(buttonOk, &QPushButton::clicked, this, &passwordDialogBase::slotOk);
    connect(buttonCancel, &QPushButton::clicked, this, &passwordDialogBase::reject);
}

void passwordDialogBase::languageChange()
{
    retranslate();
}

void passwordDialogBase::slotOk()
{
    notImplemented("slotOk()");
}
