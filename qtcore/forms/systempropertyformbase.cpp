/*
 * Builds the system settings form and routes its edits to virtual slots that the derived form
 * overrides. Text fields report on Return, spin boxes on each change of value, and the debug
 * groups and lock table through their own signals. The connections follow build() and finish(), so
 * setup triggers none of these slots.
 */
#include "systempropertyformbase.h"

systemPropertyFormBase::systemPropertyFormBase(QWidget* parent, const char* name,
                                               Qt::WindowFlags fl)
    : FormBase(parent, fl)
{
    build(name);
    finish();

    // slotAutoscale(bool), slotNModel() and slotDebugLevel() are left for
    // the derived form to connect where it needs them.
    connect(text2LE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    // Also fires when the program calls setValue() with a new number, so a derived form that fills
    // the box gets its own value back unless it blocks the signals.
    connect(nxupdSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &systemPropertyFormBase::slotNxUpdate);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotPlotMax);
    connect(text1LE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    // The slot takes no argument, so an override has to read the boxes to learn which switch
    // changed.
    connect(masterDebugBG, &FormKit::ButtonGroup::clicked, this,
            &systemPropertyFormBase::slotMasterDebugClicked);
    connect(remoteDebugBG, &FormKit::ButtonGroup::clicked, this,
            &systemPropertyFormBase::slotRemoteDebugClicked);
    connect(debugNRLE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    // nmodlLE reports to slotValueChanged() like text1LE, text2LE and debugNRLE, not to
    // slotNModel(); an override tells the four apart by sender().
    connect(nmodlLE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    // Operator edits only: the derived form fills the cells without
    // reporting each of them back as a change.
    connect(groupLockTable, &FormKit::Table::valueChanged, this,
            &systemPropertyFormBase::slotGroupLockChanged);
    connect(histSizeSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &systemPropertyFormBase::slotHistSize);
}

void systemPropertyFormBase::languageChange()
{
    retranslate();
}

void systemPropertyFormBase::slotAutoscale(bool)
{
    notImplemented("slotAutoscale(bool)");
}

void systemPropertyFormBase::slotValueChanged()
{
    notImplemented("slotValueChanged()");
}

void systemPropertyFormBase::slotNModel()
{
    notImplemented("slotNModel()");
}

void systemPropertyFormBase::slotNxUpdate(int)
{
    notImplemented("slotNxUpdate(int)");
}

void systemPropertyFormBase::slotPlotMax()
{
    notImplemented("slotPlotMax()");
}

void systemPropertyFormBase::slotDebugLevel()
{
    notImplemented("slotDebugLevel()");
}

void systemPropertyFormBase::slotMasterDebugClicked()
{
    notImplemented("slotMasterDebugClicked()");
}

void systemPropertyFormBase::slotRemoteDebugClicked()
{
    notImplemented("slotRemoteDebugClicked()");
}

// By the table's numbering, the cell in row 2, column 3 stands for group 10 * 2 + 3 + 1 = 24, and
// the first cell for group 1.
void systemPropertyFormBase::slotGroupLockChanged(int, int)
{
    notImplemented("slotGroupLockChanged(int,int)");
}

void systemPropertyFormBase::slotHistSize(int)
{
    notImplemented("slotHistSize(int)");
}
