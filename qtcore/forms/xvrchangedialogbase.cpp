#include "xvrchangedialogbase.h"

#include "formfit.h"

xvrChangeDialogBase::xvrChangeDialogBase(QWidget* parent, const char* name, bool modal,
                                         Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    // The limits and the set point are typed here: each field is at least
    // as wide as a signed five-digit value with one decimal needs at the
    // running font (the layout would squeeze the fields to a few digits).
    for (QLineEdit* edit : {highLE, spIvLE, lowLE})
        edit->setMinimumWidth(FormKit::lineEditSizeFor(edit, QStringLiteral("-10000.0")).width());
    finish();

    connect(okButton, &QPushButton::clicked, this, &xvrChangeDialogBase::slotOk);
    connect(highLE, &QLineEdit::returnPressed, this, &xvrChangeDialogBase::slotHigh);
    connect(spIvLE, &QLineEdit::returnPressed, this, &xvrChangeDialogBase::slotSpIv);
    connect(lowLE, &QLineEdit::returnPressed, this, &xvrChangeDialogBase::slotLow);
    // The button id is dropped: the derived dialog reads the checked button.
    connect(desiredStateGB, &FormKit::ButtonGroup::clicked, this,
            &xvrChangeDialogBase::slotModeChanged);
    connect(cancelButton, &QPushButton::clicked, this, &xvrChangeDialogBase::reject);
}

void xvrChangeDialogBase::languageChange()
{
    retranslate();
}

void xvrChangeDialogBase::slotOk()
{
    notImplemented("slotOk()");
}

void xvrChangeDialogBase::slotHigh()
{
    notImplemented("slotHigh()");
}

void xvrChangeDialogBase::slotSpIv()
{
    notImplemented("slotSpIv()");
}

void xvrChangeDialogBase::slotLow()
{
    notImplemented("slotLow()");
}

void xvrChangeDialogBase::slotModeChanged()
{
    notImplemented("slotModeChanged()");
}

void xvrChangeDialogBase::slotCancel()
{
    notImplemented("slotCancel()");
}
