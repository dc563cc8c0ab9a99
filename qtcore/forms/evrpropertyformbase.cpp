/*
 * Sets up the form in a fixed order, first widgets, then texts and size, then connections, and
 * gives each connected slot a default body that only warns. Nearly every field has a slot of its
 * own, so an override need not ask for the sender. Overrides are reached through virtual calls.
 */
#include "evrpropertyformbase.h"

evrPropertyFormBase::evrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    connect(text1LE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotText2);
    connect(unitLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotUnit);
    // QOverload picks the int signal, since Qt 5 also has a valueChanged that takes a string.
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &evrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &evrPropertyFormBase::slotAutoscale);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotPlotMin);
    connect(userinputCB, &QCheckBox::clicked, this, &evrPropertyFormBase::slotUserInput);
    connect(usermeasLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotUserMeas);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotPlotSpan);
    connect(maxInputLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotMaxInput);
    connect(minInputLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotMinInput);
}

// Of the line edits the .ui file empties only the four Info fields. The
// user-input widgets have no help of their own.
void evrPropertyFormBase::languageChange()
{
    // Runs from finish() and again on each language change, so anything added here must bear
    // repeating.
    retranslate();
}

// Supplies the bodies for the slots that FORMKIT_INFO_PLOT_SLOTS declares in the class.
FORMKIT_INFO_PLOT_SLOT_BODIES(evrPropertyFormBase)

void evrPropertyFormBase::slotUserInput()
{
    notImplemented("slotUserInput()");
}

void evrPropertyFormBase::slotUserMeas()
{
    notImplemented("slotUserMeas()");
}

void evrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}

void evrPropertyFormBase::slotMinInput()
{
    notImplemented("slotMinInput()");
}

void evrPropertyFormBase::slotMaxInput()
{
    // The signature is a plain literal, so renaming the slot means changing it too.
    notImplemented("slotMaxInput()");
}
