#include "applpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

applPropertyFormBase::applPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    applPropertyFormBaseLayout = FormKit::vbox(this, "applPropertyFormBaseLayout", 3, 0);

    frame12 = FormKit::make<QFrame>(this, "frame12");
    FormKit::setFrame(frame12, FormKit::FrameShape::StyledPanel, QFrame::Raised);
    frame12Layout = FormKit::vbox(frame12, "frame12Layout", 11, 6);
    layout7 = FormKit::nestedHBox("layout7");

    infoGB = FormKit::make<QGroupBox>(frame12, "infoGB");
    infoGB->setMaximumSize(QSize(500, 32767));
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    text1TL = FormKit::make<QLabel>(infoGB, "text1TL");
    infoGBLayout->addWidget(text1TL, 0, 0);
    text1LE = FormKit::make<QLineEdit>(infoGB, "text1LE");
    FormKit::setFrame(text1LE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    text1LE->setAlignment(Qt::AlignLeft);
    infoGBLayout->addWidget(text1LE, 0, 1, 1, 4);
    text2TL = FormKit::make<QLabel>(infoGB, "text2TL");
    infoGBLayout->addWidget(text2TL, 1, 0);
    text2LE = FormKit::make<QLineEdit>(infoGB, "text2LE");
    text2LE->setAlignment(Qt::AlignLeft);
    infoGBLayout->addWidget(text2LE, 1, 1, 1, 4);
    nHistTL = FormKit::make<QLabel>(infoGB, "nHistTL");
    infoGBLayout->addWidget(nHistTL, 2, 0);
    nPredTL = FormKit::make<QLabel>(infoGB, "nPredTL");
    infoGBLayout->addWidget(nPredTL, 3, 0);
    infoGBLayout->addItem(FormKit::hSpacer(290, 20), 2, 4);
    infoGBLayout->addItem(FormKit::hSpacer(280, 20), 3, 4);
    nStepLE = FormKit::make<QLineEdit>(infoGB, "nStepLE");
    nStepLE->setEnabled(false);
    nStepLE->setMaximumSize(QSize(100, 32767));
    nStepLE->setAlignment(Qt::AlignRight);
    infoGBLayout->addWidget(nStepLE, 2, 3);
    masterCB = FormKit::make<QCheckBox>(infoGB, "masterCB");
    masterCB->setMaximumSize(QSize(100, 32767));
    infoGBLayout->addWidget(masterCB, 3, 2, 1, 2);
    nStepTL = FormKit::make<QLabel>(infoGB, "nStepTL");
    infoGBLayout->addWidget(nStepTL, 2, 2);
    nHistLE = FormKit::make<QLineEdit>(infoGB, "nHistLE");
    nHistLE->setEnabled(false);
    nHistLE->setMaximumSize(QSize(100, 32767));
    nHistLE->setAlignment(Qt::AlignRight);
    infoGBLayout->addWidget(nHistLE, 2, 1);
    nPredLE = FormKit::make<QLineEdit>(infoGB, "nPredLE");
    nPredLE->setEnabled(false);
    nPredLE->setMaximumSize(QSize(100, 32767));
    nPredLE->setAlignment(Qt::AlignRight);
    infoGBLayout->addWidget(nPredLE, 3, 1);
    layout7->addWidget(infoGB);

    // No layout: the PRBS widgets keep their places whatever the form's size.
    prbsGB = FormKit::make<QGroupBox>(frame12, "prbsGB");
    prbsGB->setMaximumSize(QSize(100, 32767));
    prbsGenCB = FormKit::make<QCheckBox>(prbsGB, "prbsGenCB");
    prbsGenCB->setGeometry(QRect(11, 20, 78, 19));
    prbsTavgTL = FormKit::make<QLabel>(prbsGB, "prbsTavgTL");
    prbsTavgTL->setGeometry(QRect(11, 45, 30, 20));
    prbsN0TL = FormKit::make<QLabel>(prbsGB, "prbsN0TL");
    prbsN0TL->setGeometry(QRect(11, 71, 30, 20));
    prbsTavgLE = FormKit::make<QLineEdit>(prbsGB, "prbsTavgLE");
    prbsTavgLE->setGeometry(QRect(47, 45, 42, 20));
    prbsTavgLE->setAlignment(Qt::AlignRight);
    prbsN0LE = FormKit::make<QLineEdit>(prbsGB, "prbsN0LE");
    prbsN0LE->setGeometry(QRect(47, 71, 42, 20));
    prbsN0LE->setAlignment(Qt::AlignRight);
    layout7->addWidget(prbsGB);
    layout7->addItem(FormKit::hSpacer(130, 20));
    frame12Layout->addLayout(layout7);
    frame12Layout->addItem(FormKit::vSpacer(20, 40));
    applPropertyFormBaseLayout->addWidget(frame12);

    languageChange();
    FormKit::resizeToDesign(this, QSize(772, 348));

    connect(text1LE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotText2);
    connect(prbsGenCB, &QCheckBox::clicked, this, &applPropertyFormBase::slotPrbsGen);
    connect(prbsTavgLE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotPrbsTavg);
    connect(prbsN0LE, &QLineEdit::returnPressed, this, &applPropertyFormBase::slotPrbsN0);
    connect(masterCB, &QCheckBox::clicked, this, &applPropertyFormBase::slotMasterSwitch);

    setTabOrder(text1LE, text2LE);
    setTabOrder(text2LE, nHistLE);
    setTabOrder(nHistLE, nStepLE);
    setTabOrder(nStepLE, nPredLE);
    setTabOrder(nPredLE, masterCB);
}

applPropertyFormBase::~applPropertyFormBase() = default;

void applPropertyFormBase::languageChange()
{
    // The form and the info box carry no tool tip or help of their own.
    setWindowTitle(tr("Dmmy eller Prbs applikasjon"));
    infoGB->setTitle(tr("Info"));
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text1"));
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text1"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text2"));
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text2"));
    nHistTL->setText(tr("nHist"));
    FormKit::clearTips(nHistTL);
    nPredTL->setText(tr("nPred"));
    FormKit::clearTips(nPredTL);
    FormKit::clearTips(nStepLE);
    masterCB->setText(tr("MasterOn"));
    FormKit::setTips(masterCB, tr("Overordnet bryter som skrur av all aktivitet i KORVAN"),
                     FormKit::helpText(staticMetaObject, "Application", "Master"));
    nStepTL->setText(tr("nStep"));
    FormKit::clearTips(nStepTL);
    FormKit::clearTips(nHistLE);
    FormKit::clearTips(nPredLE);

    prbsGB->setTitle(tr("PRBS"));
    FormKit::clearTips(prbsGB);
    prbsGenCB->setText(tr("Generate"));
    FormKit::clearTips(prbsGenCB);
    prbsTavgTL->setText(tr("Tavg"));
    FormKit::clearTips(prbsTavgTL);
    prbsN0TL->setText(tr("StartN"));
    FormKit::clearTips(prbsN0TL);
    FormKit::setTips(prbsTavgLE, tr("Gjennomsnittlig antall samplinger mellom hvert sprang"),
                     FormKit::helpText(staticMetaObject, "Mvr", "PrbsTavg"));
    FormKit::clearTips(prbsN0LE);
}

void applPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void applPropertyFormBase::slotText1()
{
    FormKit::notImplemented(staticMetaObject, "slotText1()");
}

void applPropertyFormBase::slotText2()
{
    FormKit::notImplemented(staticMetaObject, "slotText2()");
}

void applPropertyFormBase::slotMasterSwitch()
{
    FormKit::notImplemented(staticMetaObject, "slotMasterSwitch()");
}

void applPropertyFormBase::slotPrbsGen()
{
    FormKit::notImplemented(staticMetaObject, "slotPrbsGen()");
}

void applPropertyFormBase::slotPrbsTavg()
{
    FormKit::notImplemented(staticMetaObject, "slotPrbsTavg()");
}

void applPropertyFormBase::slotPrbsN0()
{
    FormKit::notImplemented(staticMetaObject, "slotPrbsN0()");
}
