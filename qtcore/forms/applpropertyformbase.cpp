/*
 * Builds the property form and connects its fields and check boxes to virtual slots, one per
 * widget, which only report notImplemented until a derived form overrides them.
 */
#include "applpropertyformbase.h"

applPropertyFormBase::applPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    // A line edit reports on Return, not on each key typed.
    connect(text1LE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotText2);
    // clicked is not emitted by setChecked, so code that fills in the box does not trigger the
    // slot.
    connect(prbsGenCB, &QCheckBox::clicked, this, &applPropertyFormBase::slotPrbsGen);
    connect(prbsTavgLE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotPrbsTavg);
    connect(prbsN0LE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotPrbsN0);
    connect(masterCB, &QCheckBox::clicked, this, &applPropertyFormBase::slotMasterSwitch);
}

void applPropertyFormBase::languageChange()
{
    retranslate();
}

void applPropertyFormBase::slotText1()
{
    notImplemented("slotText1()");
}

void applPropertyFormBase::slotText2()
{
    notImplemented("slotText2()");
}

void applPropertyFormBase::slotMasterSwitch()
{
    notImplemented("slotMasterSwitch()");
}

void applPropertyFormBase::slotPrbsGen()
{
    notImplemented("slotPrbsGen()");
}

void applPropertyFormBase::slotPrbsTavg()
{
    notImplemented("slotPrbsTavg()");
}

void applPropertyFormBase::slotPrbsN0()
{
    notImplemented("slotPrbsN0()");
}
