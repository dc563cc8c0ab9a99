/*
 * Builds the vector editor and connects its buttons and size box.
 */
#include "vectordialogbase.h"

vectorDialogBase::vectorDialogBase(QWidget* parent, const char* name, bool modal,
                                   Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    finish();

    connect(cancelPB, &QPushButton::clicked, this, &vectorDialogBase::reject);
    // With keyboard tracking on, Qt's default, typing 12 can report 1 and then 12, so an override
    // may see a passing smaller size.
    connect(vectorSizeSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &vectorDialogBase::slotSizeChanged);
    connect(okPB, &QPushButton::clicked, this, &vectorDialogBase::accept);
}

void vectorDialogBase::languageChange()
{
    retranslate();
}

void vectorDialogBase::slotSizeChanged(int)
{
    notImplemented("slotSizeChanged(int)");
}
