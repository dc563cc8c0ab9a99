#include "xvrchangedialogbase.h"

#include "formfit.h"
#include "formhelp.h"
#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

xvrChangeDialogBase::xvrChangeDialogBase(QWidget* parent, const char* name, bool modal,
                                         Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    FormKit::setSizePolicy(this, QSizePolicy::Preferred, QSizePolicy::Preferred);
    xvrChangeDialogBaseLayout = FormKit::vbox(this, "xvrChangeDialogBaseLayout", 11, 6);

    // Measurement and largest allowed change: shown, never edited.
    layout6 = FormKit::nestedHBox("layout6");
    measTL = FormKit::make<QLabel>(this, "measTL");
    layout6->addWidget(measTL);
    measLE = FormKit::make<QLineEdit>(this, "measLE");
    measLE->setEnabled(false);
    FormKit::setSizePolicy(measLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    measLE->setMaximumWidth(60);
    FormKit::setFrame(measLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    measLE->setAlignment(Qt::AlignRight);
    layout6->addWidget(measLE);
    maxChangeTL = FormKit::make<QLabel>(this, "maxChangeTL");
    layout6->addWidget(maxChangeTL);
    maxChangeLE = FormKit::make<QLineEdit>(this, "maxChangeLE");
    maxChangeLE->setEnabled(false);
    maxChangeLE->setMinimumSize(40, 0);
    maxChangeLE->setMaximumWidth(50);
    layout6->addWidget(maxChangeLE);
    layout6->addItem(FormKit::hSpacer(20, 20));
    xvrChangeDialogBaseLayout->addLayout(layout6, 0);

    layout4 = FormKit::nestedHBox("layout4");
    controlTargetsGB = FormKit::make<QGroupBox>(this, "controlTargetsGB");
    controlTargetsGBLayout = FormKit::groupLayout<QGridLayout>(controlTargetsGB);
    highTL = FormKit::make<QLabel>(controlTargetsGB, "highTL");
    controlTargetsGBLayout->addWidget(highTL, 0, 0);
    highLE = FormKit::make<QLineEdit>(controlTargetsGB, "highLE");
    FormKit::setFrame(highLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    highLE->setAlignment(Qt::AlignRight);
    controlTargetsGBLayout->addWidget(highLE, 0, 1);
    spIvTL = FormKit::make<QLabel>(controlTargetsGB, "spIvTL");
    controlTargetsGBLayout->addWidget(spIvTL, 1, 0);
    spIvLE = FormKit::make<QLineEdit>(controlTargetsGB, "spIvLE");
    spIvLE->setAlignment(Qt::AlignRight);
    controlTargetsGBLayout->addWidget(spIvLE, 1, 1);
    lowLE = FormKit::make<QLineEdit>(controlTargetsGB, "lowLE");
    lowLE->setAlignment(Qt::AlignRight);
    controlTargetsGBLayout->addWidget(lowLE, 2, 1);
    lowTL = FormKit::make<QLabel>(controlTargetsGB, "lowTL");
    controlTargetsGBLayout->addWidget(lowTL, 2, 0);
    // The limits and the set point are typed here: each field is at least
    // as wide as a signed five-digit value with one decimal needs at the
    // running font (the layout would squeeze the fields to a few digits).
    for (QLineEdit* edit : {highLE, spIvLE, lowLE})
        edit->setMinimumWidth(FormKit::lineEditSizeFor(edit, QStringLiteral("-10000.0")).width());
    layout4->addWidget(controlTargetsGB);

    // One state at a time: the radio buttons get the ids 0, 1, 2 and the
    // group is exclusive. None is on until the derived dialog sets one.
    desiredStateGB = new FormKit::ButtonGroup(this, "desiredStateGB", true);
    desiredStateGB->setEnabled(true);
    desiredStateGBLayout = FormKit::groupLayout<QGridLayout>(desiredStateGB);
    stateOff = desiredStateGB->make<QRadioButton>("stateOff");
    desiredStateGBLayout->addWidget(stateOff, 0, 0);
    stateTrack = desiredStateGB->make<QRadioButton>("stateTrack");
    stateTrack->setEnabled(true);
    desiredStateGBLayout->addWidget(stateTrack, 1, 0);
    stateActive = desiredStateGB->make<QRadioButton>("stateActive");
    desiredStateGBLayout->addWidget(stateActive, 2, 0);
    layout4->addWidget(desiredStateGB);
    xvrChangeDialogBaseLayout->addLayout(layout4, 0);

    // No default button, also not when the dialog is shown: Return in a
    // value field only reaches the field's own slot.
    layout10 = FormKit::nestedHBox("layout10");
    okButton = FormKit::make<QPushButton>(this, "okButton");
    okButton->setAutoDefault(false);
    okButton->setDefault(false);
    layout10->addWidget(okButton);
    cancelButton = FormKit::make<QPushButton>(this, "cancelButton");
    cancelButton->setAutoDefault(false);
    layout10->addWidget(cancelButton);
    xvrChangeDialogBaseLayout->addLayout(layout10, 0);

    languageChange();
    FormKit::resizeToDesign(this, QSize(240, 187));

    connect(okButton, &QPushButton::clicked, this, &xvrChangeDialogBase::slotOk);
    connect(highLE, &QLineEdit::returnPressed, this, &xvrChangeDialogBase::slotHigh);
    connect(spIvLE, &QLineEdit::returnPressed, this, &xvrChangeDialogBase::slotSpIv);
    connect(lowLE, &QLineEdit::returnPressed, this, &xvrChangeDialogBase::slotLow);
    // The button id is dropped: the derived dialog reads the checked button.
    connect(desiredStateGB, &FormKit::ButtonGroup::clicked, this,
            &xvrChangeDialogBase::slotModeChanged);
    connect(cancelButton, &QPushButton::clicked, this, &xvrChangeDialogBase::reject);

    setTabOrder(highLE, spIvLE);
    setTabOrder(spIvLE, lowLE);
    setTabOrder(lowLE, stateOff);
    setTabOrder(stateOff, stateTrack);
    setTabOrder(stateTrack, stateActive);
    setTabOrder(stateActive, okButton);
    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, measLE);
}

xvrChangeDialogBase::~xvrChangeDialogBase() = default;

void xvrChangeDialogBase::languageChange()
{
    const QString measHelp = FormKit::helpText(staticMetaObject, "Xvr", "Meas");
    const QString highHelp = FormKit::helpText(staticMetaObject, "Xvr", "High");
    const QString lowHelp = FormKit::helpText(staticMetaObject, "Xvr", "Low");

    setWindowTitle(tr("Change Xvr controls"));
    FormKit::clearTips(this);
    measTL->setText(tr("Meas"));
    FormKit::setTips(measTL, tr("Måleverdi"), measHelp);
    FormKit::setTips(measLE, tr("Måleverdi"), measHelp);
    maxChangeTL->setText(tr("Max change"));
    FormKit::clearTips(maxChangeTL);
    FormKit::clearTips(maxChangeLE);
    controlTargetsGB->setTitle(tr("Control targets"));
    FormKit::clearTips(controlTargetsGB);
    highTL->setText(tr("High"));
    FormKit::setTips(highTL, tr("Høygrense"), highHelp);
    FormKit::setTips(highLE, tr("Høygrense"), highHelp);
    spIvTL->setText(tr("SetPnt/Iv"));
    FormKit::clearTips(spIvTL);
    FormKit::clearTips(spIvLE);
    FormKit::setTips(lowLE, tr("Lavgrense"), lowHelp);
    lowTL->setText(tr("Low"));
    FormKit::setTips(lowTL, tr("Lavgrense"), lowHelp);
    desiredStateGB->setTitle(tr("Desired state"));
    FormKit::clearTips(desiredStateGB);
    stateOff->setText(tr("Off"));
    FormKit::clearTips(stateOff);
    stateTrack->setText(tr("Tracking"));
    FormKit::clearTips(stateTrack);
    stateActive->setText(tr("Active"));
    FormKit::clearTips(stateActive);
    okButton->setText(tr("&OK"));
    FormKit::clearTips(okButton);
    cancelButton->setText(tr("Cancel"));
    FormKit::clearTips(cancelButton);
}

void xvrChangeDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}

void xvrChangeDialogBase::slotOk()
{
    FormKit::notImplemented(staticMetaObject, "slotOk()");
}

void xvrChangeDialogBase::slotHigh()
{
    FormKit::notImplemented(staticMetaObject, "slotHigh()");
}

void xvrChangeDialogBase::slotSpIv()
{
    FormKit::notImplemented(staticMetaObject, "slotSpIv()");
}

void xvrChangeDialogBase::slotLow()
{
    FormKit::notImplemented(staticMetaObject, "slotLow()");
}

void xvrChangeDialogBase::slotModeChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotModeChanged()");
}

void xvrChangeDialogBase::slotCancel()
{
    FormKit::notImplemented(staticMetaObject, "slotCancel()");
}
