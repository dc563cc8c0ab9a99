#include "statedialogbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QPushButton>
#include <QRadioButton>

stateDialogBase::stateDialogBase(QWidget* parent, const char* name, bool modal,
                                 Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    setSizeGripEnabled(false);
    stateDialogBaseLayout = FormKit::vbox(this, "stateDialogBaseLayout", 11, 6);

    // One state at a time: the group is exclusive.
    stateGroup = new FormKit::ButtonGroup(this, "stateGroup", true);
    stateGroup->setEnabled(true);
    stateGroupLayout = FormKit::groupLayout<QVBoxLayout>(stateGroup);
    stateOff = stateGroup->make<QRadioButton>("stateOff");
    stateGroupLayout->addWidget(stateOff);
    stateTrack = stateGroup->make<QRadioButton>("stateTrack");
    stateTrack->setEnabled(true);
    stateGroupLayout->addWidget(stateTrack);
    stateAdv = stateGroup->make<QRadioButton>("stateAdv");
    stateGroupLayout->addWidget(stateAdv);
    stateActive = stateGroup->make<QRadioButton>("stateActive");
    stateGroupLayout->addWidget(stateActive);
    stateDialogBaseLayout->addWidget(stateGroup);

    layout4 = FormKit::nestedHBox("layout4");
    buttonOk = FormKit::make<QPushButton>(this, "buttonOk");
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    layout4->addWidget(buttonOk);
    buttonCancel = FormKit::make<QPushButton>(this, "buttonCancel");
    buttonCancel->setAutoDefault(true);
    layout4->addWidget(buttonCancel);
    stateDialogBaseLayout->addLayout(layout4);

    languageChange();
    FormKit::resizeToDesign(this, QSize(196, 182));

    connect(buttonOk, &QPushButton::clicked, this, &stateDialogBase::accept);
    connect(buttonCancel, &QPushButton::clicked, this, &stateDialogBase::reject);
}

stateDialogBase::~stateDialogBase() = default;

void stateDialogBase::languageChange()
{
    setWindowTitle(tr("Change state"));
    FormKit::clearTips(this);
    stateGroup->setTitle(tr("Desired state"));
    FormKit::clearTips(stateGroup);
    stateOff->setText(tr("Off"));
    FormKit::clearTips(stateOff);
    stateTrack->setText(tr("Tracking"));
    FormKit::clearTips(stateTrack);
    stateAdv->setText(tr("Advisory"));
    FormKit::clearTips(stateAdv);
    stateActive->setText(tr("Active"));
    FormKit::clearTips(stateActive);
    buttonOk->setText(tr("&OK"));
    // The design has no accelerator on OK: clear the one the "&O" gives.
    FormKit::setAccel(buttonOk, QKeySequence(QString()));
    FormKit::clearTips(buttonOk);
    buttonCancel->setText(tr("&Cancel"));
    FormKit::setAccel(buttonCancel, QKeySequence(tr("Alt+C")));
    FormKit::clearTips(buttonCancel);
}

void stateDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}
