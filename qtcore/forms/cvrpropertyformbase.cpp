/*
 * Builds a large property form and connects its widgets to slots that here only report
 * notImplemented. Setpoint, high and low each have a check box and a field with slots of their
 * own, as do the plot settings and the buttons. The remaining text fields share slotValueChanged.
 * Connections are made after build and finish, so signals raised during those two calls do not
 * reach the slots through them.
 */
#include "cvrpropertyformbase.h"

cvrPropertyFormBase::cvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    // clicked comes from the user's action and not from setChecked, so showing a stored state in
    // these boxes does not call the slots.
    connect(setpointCB, &QCheckBox::clicked, this, &cvrPropertyFormBase::slotSetpointClicked);
    connect(setpointLE, &QLineEdit::returnPressed, this,
            &cvrPropertyFormBase::slotSetpointReturnPressed);
    connect(highCB, &QCheckBox::clicked, this, &cvrPropertyFormBase::slotHighClicked);
    connect(highLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotHighReturnPressed);
    connect(lowCB, &QCheckBox::clicked, this, &cvrPropertyFormBase::slotLowClicked);
    connect(lowLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotLowReturnPressed);
    // Unlike clicked, toggled is also emitted when setChecked changes the state, so filling in the
    // form from code can reach slotAutoScale.
    connect(autoScaleCB, &QCheckBox::toggled, this, &cvrPropertyFormBase::slotAutoScale);
    // QOverload picks the int signal where valueChanged is overloaded. It is emitted for setValue
    // too, whenever the number really changes.
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &cvrPropertyFormBase::slotNfix);
    connect(text1LE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotValueChanged);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotPlotMin);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotPlotMax);
    // These fields share one slot without arguments, so the slot cannot tell from its call which
    // field was confirmed. A field added here reports on Return like the others.
    for (QLineEdit* e : {highPriorityLE, setpointPriorityLE, lowPriorityLE, highPnltyLE, fulfLE,
                         lowPnltyLE, setpTrefLE, biasTFiltLE, biasTPredLE, spanLE, maxChgLE,
                         text2LE, unitLE, highLimitLE, lowLimitLE, consTfiltLE, badCntLimLE})
        connect(e, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotValueChanged);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotPlotSpan);
    connect(fulfRescaleLE, &QLineEdit::returnPressed, this,
            &cvrPropertyFormBase::slotValueChanged);
    connect(relxParamPB, &QPushButton::clicked, this, &cvrPropertyFormBase::slotRelxParamClicked);
    connect(keepTargetsCB, &QCheckBox::clicked, this,
            &cvrPropertyFormBase::slotKeepTargetsClicked);
    connect(evalPntPB, &QPushButton::clicked, this, &cvrPropertyFormBase::slotEvalPntClicked);
}

void cvrPropertyFormBase::languageChange()
{
    // Must run before the two calls below, so that the empty tips are what remains after a
    // language change.
    retranslate();
    // This form's design empties the group table's tips (the shared group
    // leaves them to the form).
    groupTable->setToolTip(QString());
    groupTable->setWhatsThis(QString());
}

void cvrPropertyFormBase::slotLowReturnPressed()
{
    notImplemented("slotLowReturnPressed()");
}

void cvrPropertyFormBase::slotLowClicked()
{
    notImplemented("slotLowClicked()");
}

void cvrPropertyFormBase::slotSetpointClicked()
{
    notImplemented("slotSetpointClicked()");
}

void cvrPropertyFormBase::slotHighReturnPressed()
{
    notImplemented("slotHighReturnPressed()");
}

void cvrPropertyFormBase::slotSetpointReturnPressed()
{
    notImplemented("slotSetpointReturnPressed()");
}

void cvrPropertyFormBase::slotHighClicked()
{
    notImplemented("slotHighClicked()");
}

void cvrPropertyFormBase::slotTabPageChanged()
{
    notImplemented("slotTabPageChanged()");
}

void cvrPropertyFormBase::slotPlotMin()
{
    notImplemented("slotPlotMin()");
}

void cvrPropertyFormBase::slotPlotMax()
{
    notImplemented("slotPlotMax()");
}

void cvrPropertyFormBase::slotAutoScale(bool)
{
    notImplemented("slotAutoScale(bool)");
}

void cvrPropertyFormBase::slotNfix(int)
{
    notImplemented("slotNfix(int)");
}

void cvrPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}

void cvrPropertyFormBase::slotPropertyValueChanged()
{
    notImplemented("slotPropertyValueChanged()");
}

void cvrPropertyFormBase::slotPlotSpan()
{
    notImplemented("slotPlotSpan()");
}

void cvrPropertyFormBase::slotRelxParamClicked()
{
    notImplemented("slotRelxParamClicked()");
}

void cvrPropertyFormBase::slotKeepTargetsClicked()
{
    notImplemented("slotKeepTargetsClicked()");
}

void cvrPropertyFormBase::slotEvalPntClicked()
{
    notImplemented("slotEvalPntClicked()");
}
