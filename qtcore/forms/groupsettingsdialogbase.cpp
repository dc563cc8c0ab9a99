/*
 * Builds the settings dialog through FormBase, then connects its two buttons.
 */
#include "groupsettingsdialogbase.h"

groupSettingsDialogBase::groupSettingsDialogBase(QWidget* parent, const char* name,
                                                 bool modal, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    finish();

    connect(cancelButton, &QPushButton::clicked, this, &groupSettingsDialogBase::reject);
    // slotOk() is virtual, so this one connection also reaches the override of a derived dialog.
    connect(okButton, &QPushButton::clicked, this, &groupSettingsDialogBase::slotOk);
}

void groupSettingsDialogBase::languageChange()
{
    retranslate();
}

void groupSettingsDialogBase::slotOk()
{
    notImplemented("slotOk()");
}
