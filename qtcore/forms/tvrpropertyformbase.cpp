/*
 * Builds the trend variable form and connects its info and plot fields to virtual slots after
 * build() and finish(), so that setup reaches none of them. The derived form's overrides receive
 * the signals.
 */
#include "tvrpropertyformbase.h"

tvrPropertyFormBase::tvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    // measLE is connected to nothing.
    connect(text1LE, &QLineEdit::returnPressed, this, &tvrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &tvrPropertyFormBase::slotText2);
    connect(unitLE, &QLineEdit::returnPressed, this, &tvrPropertyFormBase::slotUnit);
    // Filling the box with setValue() runs slotNfix() too when the number changes, unlike the line
    // edits, where setText() does not emit returnPressed().
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &tvrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &tvrPropertyFormBase::slotAutoscale);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &tvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &tvrPropertyFormBase::slotPlotMin);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &tvrPropertyFormBase::slotPlotSpan);
}

void tvrPropertyFormBase::languageChange()
{
    retranslate();
}

FORMKIT_INFO_PLOT_SLOT_BODIES(tvrPropertyFormBase)

void tvrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}
