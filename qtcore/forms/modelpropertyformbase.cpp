#include "modelpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <cstddef>
#include <iterator>

namespace {

// A narrow, right-aligned number field.
void makeNarrow(QLineEdit* edit)
{
    edit->setMaximumWidth(50);
    edit->setAlignment(Qt::AlignRight);
}

}  // namespace

modelPropertyFormBase::modelPropertyFormBase(QWidget* parent, const char* name,
                                             Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    modelPropertyFormBaseLayout = FormKit::vbox(this, "modelPropertyFormBaseLayout", 11, 6);

    // Info: linked variables, free texts, plot length and scale.
    layout5 = FormKit::nestedHBox("layout5");
    infoGB = FormKit::make<QGroupBox>(this, "infoGB");
    FormKit::setSizePolicy(infoGB, QSizePolicy::Preferred, QSizePolicy::Preferred, 0, 1);
    infoGB->setMaximumWidth(600);
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    ivrLE = FormKit::make<QLineEdit>(infoGB, "ivrLE");
    ivrLE->setEnabled(false);
    FormKit::setFrame(ivrLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    infoGBLayout->addWidget(ivrLE, 3, 1);
    cvrLE = FormKit::make<QLineEdit>(infoGB, "cvrLE");
    cvrLE->setEnabled(false);
    FormKit::setFrame(cvrLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    infoGBLayout->addWidget(cvrLE, 2, 1);
    cvrTL = FormKit::make<QLabel>(infoGB, "cvrTL");
    infoGBLayout->addWidget(cvrTL, 2, 0);
    ivrTL = FormKit::make<QLabel>(infoGB, "ivrTL");
    infoGBLayout->addWidget(ivrTL, 3, 0);
    text2TL = FormKit::make<QLabel>(infoGB, "text2TL");
    infoGBLayout->addWidget(text2TL, 1, 0);
    text2LE = FormKit::make<QLineEdit>(infoGB, "text2LE");
    infoGBLayout->addWidget(text2LE, 1, 1, 1, 4);
    text1LE = FormKit::make<QLineEdit>(infoGB, "text1LE");
    infoGBLayout->addWidget(text1LE, 0, 1, 1, 4);
    text1TL = FormKit::make<QLabel>(infoGB, "text1TL");
    infoGBLayout->addWidget(text1TL, 0, 0);
    scaleTL = FormKit::make<QLabel>(infoGB, "scaleTL");
    infoGBLayout->addWidget(scaleTL, 3, 2);
    nModlLE = FormKit::make<QLineEdit>(infoGB, "nModlLE");
    makeNarrow(nModlLE);
    infoGBLayout->addWidget(nModlLE, 2, 3);
    nmodlTL = FormKit::make<QLabel>(infoGB, "nmodlTL");
    infoGBLayout->addWidget(nmodlTL, 2, 2);
    scaleLE = FormKit::make<QLineEdit>(infoGB, "scaleLE");
    scaleLE->setEnabled(false);
    makeNarrow(scaleLE);
    infoGBLayout->addWidget(scaleLE, 3, 3);
    infoGBLayout->addItem(FormKit::hSpacer(40, 20), 2, 4);
    infoGBLayout->addItem(FormKit::hSpacer(40, 20), 3, 4);
    layout5->addWidget(infoGB);
    layout5->addItem(FormKit::hSpacer(20, 20));
    modelPropertyFormBaseLayout->addLayout(layout5);

    // The A, B and C coefficient sets: size (shown only) and text.
    layout6 = FormKit::nestedHBox("layout6");
    groupBox7 = FormKit::make<QGroupBox>(this, "groupBox7");
    FormKit::setSizePolicy(groupBox7, QSizePolicy::Preferred, QSizePolicy::Preferred, 0, 1);
    groupBox7->setMaximumWidth(600);
    groupBox7Layout = FormKit::groupLayout<QGridLayout>(groupBox7);
    amodlTL = FormKit::make<QLabel>(groupBox7, "amodlTL");
    groupBox7Layout->addWidget(amodlTL, 0, 0);
    aSizeLE = FormKit::make<QLineEdit>(groupBox7, "aSizeLE");
    aSizeLE->setEnabled(false);
    makeNarrow(aSizeLE);
    groupBox7Layout->addWidget(aSizeLE, 0, 1);
    aTextLE = FormKit::make<QLineEdit>(groupBox7, "aTextLE");
    FormKit::setFrame(aTextLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    groupBox7Layout->addWidget(aTextLE, 0, 3);
    bmodlTL = FormKit::make<QLabel>(groupBox7, "bmodlTL");
    groupBox7Layout->addWidget(bmodlTL, 1, 0);
    bSizeLE = FormKit::make<QLineEdit>(groupBox7, "bSizeLE");
    bSizeLE->setEnabled(false);
    makeNarrow(bSizeLE);
    groupBox7Layout->addWidget(bSizeLE, 1, 1);
    bTextLE = FormKit::make<QLineEdit>(groupBox7, "bTextLE");
    groupBox7Layout->addWidget(bTextLE, 1, 3);
    cmodlTL = FormKit::make<QLabel>(groupBox7, "cmodlTL");
    groupBox7Layout->addWidget(cmodlTL, 2, 0);
    cSizeLE = FormKit::make<QLineEdit>(groupBox7, "cSizeLE");
    cSizeLE->setEnabled(false);
    makeNarrow(cSizeLE);
    groupBox7Layout->addWidget(cSizeLE, 2, 1);
    ctextTL = FormKit::make<QLabel>(groupBox7, "ctextTL");
    groupBox7Layout->addWidget(ctextTL, 2, 2);
    cTextLE = FormKit::make<QLineEdit>(groupBox7, "cTextLE");
    groupBox7Layout->addWidget(cTextLE, 2, 3);
    btextTL = FormKit::make<QLabel>(groupBox7, "btextTL");
    groupBox7Layout->addWidget(btextTL, 1, 2);
    atextTL = FormKit::make<QLabel>(groupBox7, "atextTL");
    groupBox7Layout->addWidget(atextTL, 0, 2);
    layout6->addWidget(groupBox7);
    layout6->addItem(FormKit::hSpacer(20, 20));
    modelPropertyFormBaseLayout->addLayout(layout6);

    // Model data: no layout, every child at a fixed place in the box, which
    // keeps the room to show them all.
    layout13 = FormKit::nestedHBox("layout13");
    modelDataGB = FormKit::make<QGroupBox>(this, "modelDataGB");
    struct Placed {
        QLineEdit*& edit;
        const char* name;
        int y;
    };
    const Placed fields[] = {
        {amplLE, "amplLE", 19},   {lag1LE, "lag1LE", 45},   {lag2LE, "lag2LE", 71},
        {lead1LE, "lead1LE", 97}, {delayLE, "delayLE", 123},
    };
    for (const Placed& f : fields) {
        f.edit = FormKit::make<QLineEdit>(modelDataGB, f.name);
        f.edit->setGeometry(50, f.y, 91, 20);
        f.edit->setAlignment(Qt::AlignRight);
    }
    struct PlacedLabel {
        QLabel*& label;
        const char* name;
        int y;
    };
    const PlacedLabel labels[] = {
        {amplTL, "amplTL", 19},   {lag1TL, "lag1TL", 45},   {lag2TL, "lag2TL", 71},
        {lead1TL, "lead1TL", 97}, {delayTL, "delayTL", 123},
    };
    for (const PlacedLabel& l : labels) {
        l.label = FormKit::make<QLabel>(modelDataGB, l.name);
        l.label->setGeometry(11, l.y, 33, 20);
    }
    layout13->addWidget(modelDataGB);

    // Identification settings.
    generationParamsGB = FormKit::make<QGroupBox>(this, "generationParamsGB");
    generationParamsGB->setMaximumWidth(180);
    generationParamsGBLayout = FormKit::groupLayout<QGridLayout>(generationParamsGB);
    filtFactorTL = FormKit::make<QLabel>(generationParamsGB, "filtFactorTL");
    generationParamsGBLayout->addWidget(filtFactorTL, 0, 0);
    firSmoothTL = FormKit::make<QLabel>(generationParamsGB, "firSmoothTL");
    generationParamsGBLayout->addWidget(firSmoothTL, 1, 0);
    arxNuTL = FormKit::make<QLabel>(generationParamsGB, "arxNuTL");
    generationParamsGBLayout->addWidget(arxNuTL, 2, 0);
    arxNyTL = FormKit::make<QLabel>(generationParamsGB, "arxNyTL");
    generationParamsGBLayout->addWidget(arxNyTL, 3, 0);
    arxNdTL = FormKit::make<QLabel>(generationParamsGB, "arxNdTL");
    generationParamsGBLayout->addWidget(arxNdTL, 4, 0);
    filtFactorLE = FormKit::make<QLineEdit>(generationParamsGB, "filtFactorLE");
    filtFactorLE->setAlignment(Qt::AlignRight);
    generationParamsGBLayout->addWidget(filtFactorLE, 0, 1);
    firsmoothLE = FormKit::make<QLineEdit>(generationParamsGB, "firsmoothLE");
    firsmoothLE->setAlignment(Qt::AlignRight);
    generationParamsGBLayout->addWidget(firsmoothLE, 1, 1);
    arxNuLE = FormKit::make<QLineEdit>(generationParamsGB, "arxNuLE");
    arxNuLE->setAlignment(Qt::AlignRight);
    generationParamsGBLayout->addWidget(arxNuLE, 2, 1);
    arxNyLE = FormKit::make<QLineEdit>(generationParamsGB, "arxNyLE");
    arxNyLE->setAlignment(Qt::AlignRight);
    generationParamsGBLayout->addWidget(arxNyLE, 3, 1);
    arxNdLE = FormKit::make<QLineEdit>(generationParamsGB, "arxNdLE");
    arxNdLE->setAlignment(Qt::AlignRight);
    FormKit::setFrame(arxNdLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    generationParamsGBLayout->addWidget(arxNdLE, 4, 1);
    layout13->addWidget(generationParamsGB);
    layout13->addItem(FormKit::hSpacer(116, 20));
    modelPropertyFormBaseLayout->addLayout(layout13);

    modelPropertyFormBaseLayout->addItem(FormKit::vSpacer(20, 70));

    languageChange();
    FormKit::resizeToDesign(this, QSize(676, 567));

    using F = modelPropertyFormBase;
    connect(lag1LE, &QLineEdit::returnPressed, this, &F::slotLag1);
    connect(lag2LE, &QLineEdit::returnPressed, this, &F::slotLag2);
    connect(lead1LE, &QLineEdit::returnPressed, this, &F::slotLead1);
    connect(nModlLE, &QLineEdit::returnPressed, this, &F::slotNmodl);
    connect(delayLE, &QLineEdit::returnPressed, this, &F::slotDelay);
    for (QLineEdit* edit : {aTextLE, bTextLE, cTextLE, text1LE, text2LE, filtFactorLE,
                            firsmoothLE, arxNuLE, arxNyLE, arxNdLE})
        connect(edit, &QLineEdit::returnPressed, this, &F::slotValueChanged);
    connect(amplLE, &QLineEdit::returnPressed, this, &F::slotAmpl);

    // The disabled fields stand in the chain; the focus passes them by.
    QWidget* const chain[] = {text1LE, text2LE,  cvrLE,   ivrLE,        nModlLE,     scaleLE,
                              aSizeLE, bSizeLE,  cSizeLE, aTextLE,      bTextLE,     cTextLE,
                              amplLE,  lag1LE,   lag2LE,  lead1LE,      delayLE,     filtFactorLE,
                              firsmoothLE, arxNuLE, arxNyLE, arxNdLE};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

modelPropertyFormBase::~modelPropertyFormBase() = default;

void modelPropertyFormBase::languageChange()
{
    const QString text1Tip = tr("Fritekst nivå 1 for dokumentasjon");
    // Spelled without the ring, as designed.
    const QString text2Tip = tr("Fritekst niva 2 for dokumentasjon");
    const QString text1Help = FormKit::helpText(staticMetaObject, "cell", "Text1");
    const QString text2Help = FormKit::helpText(staticMetaObject, "cell", "Text2");

    setWindowTitle(tr("Model properties"));
    // Every tool tip and What's-this help not set below is empty.
    FormKit::clearTips(this);
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->objectName().startsWith(QLatin1String("qt_")))
            FormKit::clearTips(w);

    infoGB->setTitle(tr("Info"));
    cvrTL->setText(tr("Cvr"));
    ivrTL->setText(tr("Ivr"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, text2Tip, text2Help);
    FormKit::setTips(text2LE, text2Tip, text2Help);
    FormKit::setTips(text1LE, text1Tip, text1Help);
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, text1Tip, text1Help);
    scaleTL->setText(tr("Scale"));
    nmodlTL->setText(tr("Nmodl"));
    FormKit::setTips(nmodlTL, tr("Antall samplinger i modellplott"),
                     FormKit::helpText(staticMetaObject, "system", "Nmodl"));

    groupBox7->setTitle(QString());
    amodlTL->setText(tr("Amodl"));
    bmodlTL->setText(tr("Bmodl"));
    cmodlTL->setText(tr("Cmodl"));
    atextTL->setText(tr("AText"));
    btextTL->setText(tr("BText"));
    ctextTL->setText(tr("CText"));

    modelDataGB->setTitle(tr("Model data"));
    amplTL->setText(tr("Ampl"));
    lag1TL->setText(tr("Lag1"));
    lag2TL->setText(tr("Lag2"));
    lead1TL->setText(tr("Lead1"));
    delayTL->setText(tr("Delay"));

    generationParamsGB->setTitle(tr("Generation params"));
    filtFactorTL->setText(tr("FiltFactor"));
    firSmoothTL->setText(tr("FIRSmooth"));
    arxNuTL->setText(tr("ArxNu"));
    arxNyTL->setText(tr("ArxNy"));
    arxNdTL->setText(tr("ArxNd"));
}

void modelPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void modelPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}

void modelPropertyFormBase::slotLag1()
{
    FormKit::notImplemented(staticMetaObject, "slotLag1()");
}

void modelPropertyFormBase::slotLag2()
{
    FormKit::notImplemented(staticMetaObject, "slotLag2()");
}

void modelPropertyFormBase::slotLead1()
{
    FormKit::notImplemented(staticMetaObject, "slotLead1()");
}

void modelPropertyFormBase::slotNmodl()
{
    FormKit::notImplemented(staticMetaObject, "slotNmodl()");
}

void modelPropertyFormBase::slotDelay()
{
    FormKit::notImplemented(staticMetaObject, "slotDelay()");
}

void modelPropertyFormBase::slotAmpl()
{
    FormKit::notImplemented(staticMetaObject, "slotAmpl()");
}
