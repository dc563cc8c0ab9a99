/*
 * Builds the grid dialog through FormBase, then wires its two buttons. The connections come last
 * because cancelButton and okButton have to exist by then.
 */
#include "gridgroupdialogbase.h"

gridGroupDialogBase::gridGroupDialogBase(QWidget* parent, const char* name, bool modal,
                                         Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    finish();

    connect(cancelButton, &QPushButton::clicked, this, &gridGroupDialogBase::reject);
    connect(okButton, &QPushButton::clicked, this, &gridGroupDialogBase::accept);
}

void gridGroupDialogBase::languageChange()
{
    retranslate();
}

