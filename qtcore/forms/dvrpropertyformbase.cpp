/*
 * Builds the widget tree and routes the signals of its fields to virtual slots. The connections
 * name the slots of this class but call them virtually, so an override in a derived form runs
 * without a connection of its own. A slot left as it is here only gives a warning.
 */
#include "dvrpropertyformbase.h"

dvrPropertyFormBase::dvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    // Sets the widget pointers, so it must come before any use of a field.
    build(name);
    // Calls this class's languageChange(), as no derived override is reachable during
    // construction. Connecting afterwards keeps these slots out of it.
    finish();

    // Only the Return or Enter key emits returnPressed; setText() or leaving the field does not.
    connect(text1LE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(text2LE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(unitLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    // A setValue() that changes the number also arrives here.
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &dvrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &dvrPropertyFormBase::slotAutoscale);
    connect(deasLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotDeas);
    connect(spanLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotPlotMin);
    connect(deasCB, &QCheckBox::clicked, this, &dvrPropertyFormBase::slotDeasClicked);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotPlotSpan);
}

// Of the line edits the .ui file empties only the four Info fields; the
// others keep what the derived form shows. Widgets without a tool tip of
// their own keep whatever the derived form gave them.
void dvrPropertyFormBase::languageChange()
{
    retranslate();
}

void dvrPropertyFormBase::slotPlotMin()
{
    notImplemented("slotPlotMin()");
}

void dvrPropertyFormBase::slotNfix(int)
{
    notImplemented("slotNfix(int)");
}

void dvrPropertyFormBase::slotAutoscale(bool)
{
    notImplemented("slotAutoscale(bool)");
}

void dvrPropertyFormBase::slotDeas()
{
    notImplemented("slotDeas()");
}

void dvrPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}

void dvrPropertyFormBase::slotPlotMax()
{
    notImplemented("slotPlotMax()");
}

// The new state is not passed on; an override reads it from deasCB.
void dvrPropertyFormBase::slotDeasClicked()
{
    notImplemented("slotDeasClicked()");
}

void dvrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}
