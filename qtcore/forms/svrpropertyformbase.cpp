/*
 * Builds the two-way variable form and connects its info and plot fields to virtual slots once
 * build() and finish() are done. Fields report on Return, the spin box and autoscale box on every
 * change of value.
 */
#include "svrpropertyformbase.h"

svrPropertyFormBase::svrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    // measLE is connected to nothing.
    connect(text1LE, &QLineEdit::returnPressed, this, &svrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &svrPropertyFormBase::slotText2);
    connect(unitLE, &QLineEdit::returnPressed, this, &svrPropertyFormBase::slotUnit);
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &svrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &svrPropertyFormBase::slotAutoscale);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &svrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &svrPropertyFormBase::slotPlotMin);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &svrPropertyFormBase::slotPlotSpan);
}

void svrPropertyFormBase::languageChange()
{
    retranslate();
}

// The argument must be this class's name, since the macro defines its members; slotPlotSpan() is
// written out below.
FORMKIT_INFO_PLOT_SLOT_BODIES(svrPropertyFormBase)

void svrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}
