/*
 * Builds the MPC application form and gathers its editable fields into two virtual slots, one for
 * the text fields and check boxes and one for the OpenFlag group. Both only report until a derived
 * form overrides them.
 */
#include "mpcapplpropertyformbase.h"

mpcApplPropertyFormBase::mpcApplPropertyFormBase(QWidget* parent, const char* name,
                                                 Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    // The horizon fields are displays and stay unconnected.
    connect(text1LE, &QLineEdit::returnPressed, this, &mpcApplPropertyFormBase::slotValueChanged);
    connect(text2LE, &QLineEdit::returnPressed, this, &mpcApplPropertyFormBase::slotValueChanged);
    // clicked() comes from the user, not from setChecked(), so filling the boxes from code does
    // not call the slot.
    for (QCheckBox* box : {masterCB, iterNewSensCB, iterOptCB, simOptimalCB, eachParamCB,
                           coldStartCB, newModlCB, doStdSolveCB, unConstrndCB})
        connect(box, &QCheckBox::clicked, this, &mpcApplPropertyFormBase::slotValueChanged);
    // The slot receives no button, so an override has to read from the group which one is on.
    connect(openFlagBG, &FormKit::ButtonGroup::released, this,
            &mpcApplPropertyFormBase::slotOpenFlagChanged);
    for (QLineEdit* edit : {relPertLE, linErrorLimLE, updateFiltLE, feasTolLE, failMaxLE, nStartLE,
                            iterQPMaxLE, iterLineMaxLE})
        connect(edit, &QLineEdit::returnPressed, this, &mpcApplPropertyFormBase::slotValueChanged);
}

void mpcApplPropertyFormBase::languageChange()
{
    retranslate();
}

void mpcApplPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}

void mpcApplPropertyFormBase::slotOpenFlagChanged()
{
    notImplemented("slotOpenFlagChanged()");
}
