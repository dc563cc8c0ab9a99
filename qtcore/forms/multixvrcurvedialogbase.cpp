/*
 * Builds the curve dialog, fixes its list headers and connects its two buttons. The list must
 * exist before its columns are set, so that step follows build().
 */
#include "multixvrcurvedialogbase.h"

multiXvrCurveDialogBase::multiXvrCurveDialogBase(QWidget* parent, const char* name,
                                                 bool modal, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    setModal(modal);
    build(name);
    // Neither header sorts; the name column keeps the width of its contents.
    curveList->setColumnClickable(0, false);
    curveList->setColumnResizable(0, false);
    // Column 1 is not made unresizable, unlike column 0.
    curveList->setColumnClickable(1, false);
    finish();

    // OK does not close the dialog by itself; an override of slotOK() has to call accept().
    connect(okPB, &QPushButton::clicked, this, &multiXvrCurveDialogBase::slotOK);
    connect(pushButton10, &QPushButton::clicked, this, &multiXvrCurveDialogBase::reject);
}

void multiXvrCurveDialogBase::languageChange()
{
    retranslate();
}

void multiXvrCurveDialogBase::slotOK()
{
    notImplemented("slotOK()");
}
