/*
 * Sets up the manipulated-variable form and routes its widget signals to virtual slots. The
 * constructor runs build() and finish() first and connects afterwards, so value changes made
 * during setup reach no slot. Because the connected members are virtual, a signal runs the derived
 * form's override; the bodies here just pass their own signature to notImplemented().
 * languageChange() renews the texts and then clears the tips of two widgets.
 */
#include "mvrpropertyformbase.h"

mvrPropertyFormBase::mvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    connect(ivCB, &QCheckBox::clicked, this, &mvrPropertyFormBase::slotIvClicked);
    // toggled() carries the new state, but slotLowClicked() takes no argument, so Qt drops it and
    // an override has to read lowCB itself.
    connect(lowCB, &QCheckBox::toggled, this, &mvrPropertyFormBase::slotLowClicked);
    // returnPressed() needs the Return or Enter key: text that is edited and then left by Tab or
    // mouse reaches no slot.
    connect(lowLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotLowReturnPressed);
    connect(highLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotHighReturnPressed);
    connect(highCB, &QCheckBox::toggled, this, &mvrPropertyFormBase::slotHighClicked);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotPlotMin);
    connect(autoScaleCB, &QCheckBox::toggled, this, &mvrPropertyFormBase::slotAutoScale);
    connect(mvrTW, QOverload<QWidget*>::of(&FormKit::TabWidget::currentChanged), this,
            &mvrPropertyFormBase::slotTabPageChanged);
    connect(ivLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotIvReturnPressed);
    // nFixSB is not the nfixSB of the plot group, which is null once its precision row is taken
    // out. A setValue() that changes the number also emits this signal.
    connect(nFixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &mvrPropertyFormBase::slotNfix);
    // These thirteen fields and the three PRBS fields below share one slot without arguments, so
    // an override must use sender() to find the edited field.
    for (QLineEdit* e : {fulfReScaleLE, priceLE, maxUpLE, maxDnLE, movePnltyLE, ivPrioLE, ivRocLE,
                         fulfLE, spanLE, maxChgLE, text1LE, text2LE, unitLE})
        connect(e, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotValueChanged);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotPlotSpan);
    for (QLineEdit* e : {prbsMaxUpLE, prbsMaxDownLE, prbsTavgLE})
        connect(e, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotValueChanged);
    connect(prbsActiveCB, &QCheckBox::clicked, this, &mvrPropertyFormBase::slotPrbsActive);
    connect(blockingPB, &QPushButton::clicked, this, &mvrPropertyFormBase::slotBlockingClicked);
    connect(deasLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotDeas);
    connect(deasCB, &QCheckBox::clicked, this, &mvrPropertyFormBase::slotDeasClicked);
}

void mvrPropertyFormBase::languageChange()
{
    // This has to come before the clearing loop, or a tip set by the retranslation would stay.
    retranslate();
    // This form's design empties the tips of the group table and of the
    // autoscale box (the shared groups leave them to the form).
    for (QWidget* w : {static_cast<QWidget*>(groupTable), static_cast<QWidget*>(autoScaleCB)}) {
        w->setToolTip(QString());
        w->setWhatsThis(QString());
    }
}

void mvrPropertyFormBase::slotLowReturnPressed()
{
    notImplemented("slotLowReturnPressed()");
}

// Runs on toggled(), so an override that changes lowCB with setChecked() is entered again; setting
// the state it already has emits nothing.
void mvrPropertyFormBase::slotLowClicked()
{
    notImplemented("slotLowClicked()");
}

void mvrPropertyFormBase::slotPlotMin()
{
    notImplemented("slotPlotMin()");
}

void mvrPropertyFormBase::slotPlotMax()
{
    notImplemented("slotPlotMax()");
}

void mvrPropertyFormBase::slotHighReturnPressed()
{
    notImplemented("slotHighReturnPressed()");
}

void mvrPropertyFormBase::slotIvReturnPressed()
{
    notImplemented("slotIvReturnPressed()");
}

void mvrPropertyFormBase::slotHighClicked()
{
    notImplemented("slotHighClicked()");
}

void mvrPropertyFormBase::slotAutoScale(bool)
{
    notImplemented("slotAutoScale(bool)");
}

void mvrPropertyFormBase::slotTabPageChanged()
{
    notImplemented("slotTabPageChanged()");
}

void mvrPropertyFormBase::slotNfix(int)
{
    notImplemented("slotNfix(int)");
}

void mvrPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}

void mvrPropertyFormBase::slotIvClicked()
{
    notImplemented("slotIvClicked()");
}

void mvrPropertyFormBase::slotDeasClicked()
{
    notImplemented("slotDeasClicked()");
}

void mvrPropertyFormBase::slotDeas()
{
    notImplemented("slotDeas()");
}

void mvrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}

void mvrPropertyFormBase::slotPrbsActive()
{
    notImplemented("slotPrbsActive()");
}

void mvrPropertyFormBase::slotBlockingClicked()
{
    notImplemented("slotBlockingClicked()");
}
