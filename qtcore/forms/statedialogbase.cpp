/*
 * Builds the state dialog and wires its buttons; exec() then returns Accepted for OK and Rejected
 * for Cancel or Escape.
 */
#include "statedialogbase.h"

stateDialogBase::stateDialogBase(QWidget* parent, const char* name, bool modal,
                                 Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    finish();

    connect(buttonOk, &QPushButton::clicked, this, &stateDialogBase::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &stateDialogBase::reject);
}

void stateDialogBase::languageChange()
{
    retranslate();
}

