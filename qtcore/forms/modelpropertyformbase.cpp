/*
 * Builds the model property form and routes Return in its line edits to virtual slots that only
 * report until a derived form overrides them. Connections follow finish(), so signals emitted
 * while the form is being built reach none of these slots.
 */
#include "modelpropertyformbase.h"

modelPropertyFormBase::modelPropertyFormBase(QWidget* parent, const char* name,
                                             Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    using F = modelPropertyFormBase;
    // Only Return reports an edit; leaving the field does not. With a validator set, QLineEdit
    // holds the signal back until the text is acceptable.
    connect(lag1LE, &QLineEdit::returnPressed, this, &F::slotLag1);
    connect(lag2LE, &QLineEdit::returnPressed, this, &F::slotLag2);
    connect(lead1LE, &QLineEdit::returnPressed, this, &F::slotLead1);
    connect(nModlLE, &QLineEdit::returnPressed, this, &F::slotNmodl);
    connect(delayLE, &QLineEdit::returnPressed, this, &F::slotDelay);
    // These ten fields share a slot without arguments, so an override must read the fields or ask
    // sender() which one it was.
    for (QLineEdit* edit : {aTextLE, bTextLE, cTextLE, text1LE, text2LE, filtFactorLE,
                            firsmoothLE, arxNuLE, arxNyLE, arxNdLE})
        connect(edit, &QLineEdit::returnPressed, this, &F::slotValueChanged);
    connect(amplLE, &QLineEdit::returnPressed, this, &F::slotAmpl);
}

void modelPropertyFormBase::languageChange()
{
    retranslate();
}

void modelPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}

void modelPropertyFormBase::slotLag1()
{
    notImplemented("slotLag1()");
}

void modelPropertyFormBase::slotLag2()
{
    notImplemented("slotLag2()");
}

void modelPropertyFormBase::slotLead1()
{
    notImplemented("slotLead1()");
}

void modelPropertyFormBase::slotNmodl()
{
    notImplemented("slotNmodl()");
}

void modelPropertyFormBase::slotDelay()
{
    notImplemented("slotDelay()");
}

void modelPropertyFormBase::slotAmpl()
{
    notImplemented("slotAmpl()");
}
