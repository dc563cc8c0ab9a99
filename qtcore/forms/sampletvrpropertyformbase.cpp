/*
 * Builds the lab-sample form and connects its widgets to virtual slots, which the derived form
 * overrides. Connecting comes after build() and finish(), so setup itself triggers no slot.
 */
#include "sampletvrpropertyformbase.h"

sampleTvrPropertyFormBase::sampleTvrPropertyFormBase(QWidget* parent, const char* name,
                                                     Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    connect(text1LE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotText2);
    connect(unitLE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotUnit);
    // plotInfoGroup can drop its precision row and leave nfixSB null. This form needs the row:
    // connect() with a null sender warns and connects nothing.
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &sampleTvrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &sampleTvrPropertyFormBase::slotAutoscale);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotPlotMin);
    connect(plotSpanLE, &QLineEdit::returnPressed, this,
            &sampleTvrPropertyFormBase::slotPlotSpan);
    connect(manualSamplePB, &QPushButton::clicked, this,
            &sampleTvrPropertyFormBase::slotManualSample);
    // The shared slot gets no argument, and Return is needed for each field: an edit that is
    // merely left is not reported.
    for (QLineEdit* e : {highLimLE, maxDiffLE, lowLimLE, maxSdevLE, sdevTimeLE, updateFracLE,
                         rampTimeLE})
        connect(e, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotValueChanged);
}

// Of the line edits the .ui file empties only the four Info fields; the
// sample times, parameters and the manual sample keep what they show. The
// sample groups have no help.
void sampleTvrPropertyFormBase::languageChange()
{
    retranslate();
}

// Supplies the info and plot slots connected above that have no written body here; slotPlotSpan()
// is declared apart from them, so it has its own.
FORMKIT_INFO_PLOT_SLOT_BODIES(sampleTvrPropertyFormBase)

void sampleTvrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}

void sampleTvrPropertyFormBase::slotManualSample()
{
    notImplemented("slotManualSample()");
}

void sampleTvrPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}
