#include "mpcapplpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <iterator>

namespace {

// The horizon lengths are shown, not edited: disabled, at most 50 pixels
// wide, right aligned.
void makeReadout(QLineEdit* edit)
{
    edit->setEnabled(false);
    edit->setMaximumSize(QSize(50, 32767));
    edit->setAlignment(Qt::AlignRight);
}

}  // namespace

mpcApplPropertyFormBase::mpcApplPropertyFormBase(QWidget* parent, const char* name,
                                                 Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    mpcApplPropertyFormBaseLayout = FormKit::vbox(this, "mpcApplPropertyFormBaseLayout", 3, 0);

    tabWidget = new FormKit::TabWidget(this, "tabWidget");
    tabWidget->setMinimumSize(QSize(200, 0));
    tabWidget->setFocusPolicy(Qt::StrongFocus);

    // ---- Base info: free texts, horizons, switches, solver settings.
    defaultTab = FormKit::make<QWidget>(tabWidget, "defaultTab");
    defaultTabLayout = FormKit::hbox(defaultTab, "defaultTabLayout", 11, 6);

    infoTL = FormKit::make<QGroupBox>(defaultTab, "infoTL");
    infoTL->setMinimumSize(QSize(400, 0));
    infoTL->setMaximumSize(QSize(600, 32767));
    infoTLLayout = FormKit::groupLayout<QGridLayout>(infoTL);
    text1TL = FormKit::make<QLabel>(infoTL, "text1TL");
    infoTLLayout->addWidget(text1TL, 0, 0);
    masterCB = FormKit::make<QCheckBox>(infoTL, "masterCB");
    FormKit::setSizePolicy(masterCB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    infoTLLayout->addWidget(masterCB, 6, 0, 1, 2);
    coldStartCB = FormKit::make<QCheckBox>(infoTL, "coldStartCB");
    FormKit::setSizePolicy(coldStartCB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    infoTLLayout->addWidget(coldStartCB, 7, 0, 1, 2);
    text2TL = FormKit::make<QLabel>(infoTL, "text2TL");
    infoTLLayout->addWidget(text2TL, 1, 0);
    nHistTL = FormKit::make<QLabel>(infoTL, "nHistTL");
    infoTLLayout->addWidget(nHistTL, 2, 0);
    nPredTL = FormKit::make<QLabel>(infoTL, "nPredTL");
    infoTLLayout->addWidget(nPredTL, 3, 0);
    nHorzTL = FormKit::make<QLabel>(infoTL, "nHorzTL");
    infoTLLayout->addWidget(nHorzTL, 4, 0);
    nStepTL = FormKit::make<QLabel>(infoTL, "nStepTL");
    infoTLLayout->addWidget(nStepTL, 5, 0);
    text1LE = FormKit::make<QLineEdit>(infoTL, "text1LE");
    text1LE->setMinimumSize(QSize(200, 0));
    text1LE->setAlignment(Qt::AlignRight);
    infoTLLayout->addWidget(text1LE, 0, 1);
    text2LE = FormKit::make<QLineEdit>(infoTL, "text2LE");
    text2LE->setMinimumSize(QSize(200, 0));
    text2LE->setAlignment(Qt::AlignRight);
    infoTLLayout->addWidget(text2LE, 1, 1);
    nHistLE = FormKit::make<QLineEdit>(infoTL, "nHistLE");
    makeReadout(nHistLE);
    infoTLLayout->addWidget(nHistLE, 2, 1);
    nPredLE = FormKit::make<QLineEdit>(infoTL, "nPredLE");
    makeReadout(nPredLE);
    infoTLLayout->addWidget(nPredLE, 3, 1);
    nHorzLE = FormKit::make<QLineEdit>(infoTL, "nHorzLE");
    makeReadout(nHorzLE);
    infoTLLayout->addWidget(nHorzLE, 4, 1);
    nStepLE = FormKit::make<QLineEdit>(infoTL, "nStepLE");
    makeReadout(nStepLE);
    infoTLLayout->addWidget(nStepLE, 5, 1);
    defaultTabLayout->addWidget(infoTL);

    divGB = FormKit::make<QGroupBox>(defaultTab, "divGB");
    FormKit::setSizePolicy(divGB, QSizePolicy::Fixed, QSizePolicy::Preferred);
    divGBLayout = FormKit::groupLayout<QGridLayout>(divGB);
    unConstrndCB = FormKit::make<QCheckBox>(divGB, "unConstrndCB");
    FormKit::setSizePolicy(unConstrndCB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    divGBLayout->addWidget(unConstrndCB, 5, 0, 1, 2);
    doStdSolveCB = FormKit::make<QCheckBox>(divGB, "doStdSolveCB");
    FormKit::setSizePolicy(doStdSolveCB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    divGBLayout->addWidget(doStdSolveCB, 4, 0, 1, 2);
    newModlCB = FormKit::make<QCheckBox>(divGB, "newModlCB");
    FormKit::setSizePolicy(newModlCB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    divGBLayout->addWidget(newModlCB, 3, 0, 1, 2);
    nStartTL = FormKit::make<QLabel>(divGB, "nStartTL");
    divGBLayout->addWidget(nStartTL, 0, 0);
    feasTolTL = FormKit::make<QLabel>(divGB, "feasTolTL");
    divGBLayout->addWidget(feasTolTL, 2, 0);
    nStartLE = FormKit::make<QLineEdit>(divGB, "nStartLE");
    nStartLE->setMaximumSize(QSize(50, 32767));
    divGBLayout->addWidget(nStartLE, 0, 1);
    failMaxLE = FormKit::make<QLineEdit>(divGB, "failMaxLE");
    failMaxLE->setMaximumSize(QSize(50, 32767));
    divGBLayout->addWidget(failMaxLE, 1, 1);
    feasTolLE = FormKit::make<QLineEdit>(divGB, "feasTolLE");
    feasTolLE->setMaximumSize(QSize(50, 32767));
    divGBLayout->addWidget(feasTolLE, 2, 1);
    failMaxTL = FormKit::make<QLabel>(divGB, "failMaxTL");
    divGBLayout->addWidget(failMaxTL, 1, 0);
    defaultTabLayout->addWidget(divGB);
    defaultTabLayout->addItem(FormKit::hSpacer(20, 20));
    tabWidget->addTab(defaultTab, QString());

    // ---- Physical model info: settings for a non-linear process model.
    physicalTab = FormKit::make<QWidget>(tabWidget, "physicalTab");
    physicalTabLayout = FormKit::hbox(physicalTab, "physicalTabLayout", 11, 6);

    physicalModelGB = FormKit::make<QGroupBox>(physicalTab, "physicalModelGB");
    physicalModelGB->setMinimumSize(QSize(220, 0));
    physicalModelGB->setMaximumSize(QSize(300, 32767));
    physicalModelGBLayout = FormKit::groupLayout<QGridLayout>(physicalModelGB);
    eachParamCB = FormKit::make<QCheckBox>(physicalModelGB, "eachParamCB");
    physicalModelGBLayout->addWidget(eachParamCB, 0, 2);
    iterNewSensCB = FormKit::make<QCheckBox>(physicalModelGB, "iterNewSensCB");
    physicalModelGBLayout->addWidget(iterNewSensCB, 2, 2);
    iterOptCB = FormKit::make<QCheckBox>(physicalModelGB, "iterOptCB");
    physicalModelGBLayout->addWidget(iterOptCB, 1, 2);

    // One of the two: the group is exclusive.
    openFlagBG = new FormKit::ButtonGroup(physicalModelGB, "openFlagBG", true);
    openFlagBG->setMaximumSize(QSize(100, 32767));
    openFlagBGLayout = FormKit::groupLayout<QVBoxLayout>(openFlagBG);
    constMvrRB = openFlagBG->make<QRadioButton>("constMvrRB");
    openFlagBGLayout->addWidget(constMvrRB);
    optMvrRB = openFlagBG->make<QRadioButton>("optMvrRB");
    openFlagBGLayout->addWidget(optMvrRB);
    physicalModelGBLayout->addWidget(openFlagBG, 5, 0, 1, 2);

    linErrorLimTL = FormKit::make<QLabel>(physicalModelGB, "linErrorLimTL");
    physicalModelGBLayout->addWidget(linErrorLimTL, 1, 0);
    relPertLE = FormKit::make<QLineEdit>(physicalModelGB, "relPertLE");
    relPertLE->setMaximumSize(QSize(50, 32767));
    physicalModelGBLayout->addWidget(relPertLE, 0, 1);
    linErrorLimLE = FormKit::make<QLineEdit>(physicalModelGB, "linErrorLimLE");
    linErrorLimLE->setMaximumSize(QSize(50, 32767));
    physicalModelGBLayout->addWidget(linErrorLimLE, 1, 1);
    updFiltTL = FormKit::make<QLabel>(physicalModelGB, "updFiltTL");
    physicalModelGBLayout->addWidget(updFiltTL, 2, 0);
    updateFiltLE = FormKit::make<QLineEdit>(physicalModelGB, "updateFiltLE");
    updateFiltLE->setMaximumSize(QSize(50, 32767));
    physicalModelGBLayout->addWidget(updateFiltLE, 2, 1);
    iterQpMaxTL = FormKit::make<QLabel>(physicalModelGB, "iterQpMaxTL");
    physicalModelGBLayout->addWidget(iterQpMaxTL, 3, 0);
    iterQPMaxLE = FormKit::make<QLineEdit>(physicalModelGB, "iterQPMaxLE");
    iterQPMaxLE->setMaximumSize(QSize(50, 32767));
    physicalModelGBLayout->addWidget(iterQPMaxLE, 3, 1);
    iterLineMaxTL = FormKit::make<QLabel>(physicalModelGB, "iterLineMaxTL");
    physicalModelGBLayout->addWidget(iterLineMaxTL, 4, 0);
    iterLineMaxLE = FormKit::make<QLineEdit>(physicalModelGB, "iterLineMaxLE");
    iterLineMaxLE->setMaximumSize(QSize(50, 32767));
    FormKit::setFrame(iterLineMaxLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    physicalModelGBLayout->addWidget(iterLineMaxLE, 4, 1);
    relPertTL = FormKit::make<QLabel>(physicalModelGB, "relPertTL");
    physicalModelGBLayout->addWidget(relPertTL, 0, 0);
    simOptimalCB = FormKit::make<QCheckBox>(physicalModelGB, "simOptimalCB");
    physicalModelGBLayout->addWidget(simOptimalCB, 3, 2);
    physicalTabLayout->addWidget(physicalModelGB);
    physicalTabLayout->addItem(FormKit::hSpacer(180, 20));
    tabWidget->addTab(physicalTab, QString());

    mpcApplPropertyFormBaseLayout->addWidget(tabWidget);
    mpcApplPropertyFormBaseLayout->addItem(FormKit::vSpacer(20, 40));

    languageChange();
    FormKit::resizeToDesign(this, QSize(756, 290));

    // The horizon fields are displays and stay unconnected.
    connect(text1LE, &QLineEdit::returnPressed, this, &mpcApplPropertyFormBase::slotValueChanged);
    connect(text2LE, &QLineEdit::returnPressed, this, &mpcApplPropertyFormBase::slotValueChanged);
    for (QCheckBox* box : {masterCB, iterNewSensCB, iterOptCB, simOptimalCB, eachParamCB,
                           coldStartCB, newModlCB, doStdSolveCB, unConstrndCB})
        connect(box, &QCheckBox::clicked, this, &mpcApplPropertyFormBase::slotValueChanged);
    connect(openFlagBG, &FormKit::ButtonGroup::released, this,
            &mpcApplPropertyFormBase::slotOpenFlagChanged);
    for (QLineEdit* edit : {relPertLE, linErrorLimLE, updateFiltLE, feasTolLE, failMaxLE, nStartLE,
                            iterQPMaxLE, iterLineMaxLE})
        connect(edit, &QLineEdit::returnPressed, this, &mpcApplPropertyFormBase::slotValueChanged);

    QWidget* const chain[] = {tabWidget,     text1LE,      text2LE,       nHistLE,
                              nPredLE,       nHorzLE,      nStepLE,       masterCB,
                              coldStartCB,   nStartLE,     failMaxLE,     feasTolLE,
                              newModlCB,     doStdSolveCB, unConstrndCB,  relPertLE,
                              linErrorLimLE, updateFiltLE, iterQPMaxLE,   iterLineMaxLE,
                              eachParamCB,   iterOptCB,    iterNewSensCB, simOptimalCB,
                              constMvrRB,    optMvrRB};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

mpcApplPropertyFormBase::~mpcApplPropertyFormBase() = default;

void mpcApplPropertyFormBase::languageChange()
{
    setWindowTitle(tr("MPC Applikasjon"));
    FormKit::clearTips(this);
    FormKit::clearTips(tabWidget);
    FormKit::clearTips(defaultTab);

    infoTL->setTitle(tr("Info"));
    FormKit::clearTips(infoTL);
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text1"));
    masterCB->setText(tr("MasterOn"));
    FormKit::setTips(masterCB, tr("Overordnet bryter som skrur av all aktivitet i KORVAN"),
                     FormKit::helpText(staticMetaObject, "Application", "Master"));
    coldStartCB->setText(tr("ColdStart"));
    FormKit::clearTips(coldStartCB);
    text2TL->setText(tr("Text2 "));
    FormKit::clearTips(text2TL);
    nHistTL->setText(tr("nHist"));
    FormKit::clearTips(nHistTL);
    nPredTL->setText(tr("nPred"));
    FormKit::clearTips(nPredTL);
    nHorzTL->setText(tr("nHorz"));
    FormKit::clearTips(nHorzTL);
    nStepTL->setText(tr("nStep"));
    FormKit::clearTips(nStepTL);
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text1"));
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text2"));
    FormKit::clearTips(nHistLE);
    FormKit::clearTips(nPredLE);
    FormKit::clearTips(nHorzLE);
    FormKit::clearTips(nStepLE);

    divGB->setTitle(tr("Div"));
    FormKit::clearTips(divGB);
    unConstrndCB->setText(tr("UnConstrnd"));
    FormKit::setTips(unConstrndCB, tr("Deaktiverer QP-løser (ON = deaktivert)"),
                     FormKit::helpText(staticMetaObject, "Application", "UnConstrnd"));
    doStdSolveCB->setText(tr("StdSolve"));
    FormKit::setTips(doStdSolveCB, tr("Aktiverer stasjonær løsning av optimaliseringsproblemet"),
                     FormKit::helpText(staticMetaObject, "Application", "DoStdSolve"));
    newModlCB->setText(tr("NewModel"));
    FormKit::setTips(newModlCB,
                     tr("Trigger reberegning av nødvendige matriser tilhørende eksperimentell modell"),
                     FormKit::helpText(staticMetaObject, "Application", "NewModl"));
    nStartTL->setText(tr("nStart"));
    FormKit::clearTips(nStartTL);
    feasTolTL->setText(tr("FeasTol"));
    FormKit::setTips(feasTolTL, tr("Toleranse for begrensninger i optimalisering"),
                     FormKit::helpText(staticMetaObject, "Application", "FeasTol"));
    FormKit::clearTips(nStartLE);
    FormKit::setTips(failMaxLE,
                     tr("Maksimalt antall påfølgende optimaliseringsfeil før applikasjonen stopper"),
                     FormKit::helpText(staticMetaObject, "Application", "FailMax"));
    FormKit::setTips(feasTolLE, tr("Toleranse for begrensninger i optimalisering"),
                     FormKit::helpText(staticMetaObject, "Application", "FeasTol"));
    failMaxTL->setText(tr("FailMax"));
    FormKit::setTips(failMaxTL,
                     tr("Maksimalt antall påfølgende optimaliseringsfeil før applikasjonen stopper"),
                     FormKit::helpText(staticMetaObject, "Application", "FailMax"));

    FormKit::clearTips(physicalTab);
    physicalModelGB->setTitle(tr("Physical model"));
    FormKit::clearTips(physicalModelGB);
    eachParamCB->setText(tr("EachParam"));
    FormKit::setTips(eachParamCB,
                     tr("Styrer hvorvidt hver Mvr-parameter skal perturberes eller kun den første"),
                     FormKit::helpText(staticMetaObject, "Application", "EachParam"));
    iterNewSensCB->setText(tr("IterNewSens"));
    FormKit::clearTips(iterNewSensCB);
    iterOptCB->setText(tr("IterOpt"));
    FormKit::setTips(iterOptCB, tr("Iterasjonsmekanisme for applikasjon med ulineær modell"),
                     FormKit::helpText(staticMetaObject, "Application", "IterOpt"));
    openFlagBG->setTitle(tr("OpenFlag"));
    FormKit::clearTips(openFlagBG);
    constMvrRB->setText(tr("CONSTMVR"));
    FormKit::clearTips(constMvrRB);
    optMvrRB->setText(tr("OPTMVR"));
    FormKit::clearTips(optMvrRB);
    linErrorLimTL->setText(tr("LinErrorLim"));
    FormKit::clearTips(linErrorLimTL);
    FormKit::setTips(relPertLE, tr("Perturbasjonsstørrelse Mvr med ulineær modell"),
                     FormKit::helpText(staticMetaObject, "Application", "RelPert"));
    FormKit::clearTips(linErrorLimLE);
    updFiltTL->setText(tr("UpdFilt"));
    FormKit::setTips(updFiltTL, tr("Filtrerer A-matrisen til fysikalske modeller"),
                     FormKit::helpText(staticMetaObject, "Application", "UpdFilt"));
    FormKit::clearTips(updateFiltLE);
    iterQpMaxTL->setText(tr("IterQpMax"));
    FormKit::clearTips(iterQpMaxTL);
    FormKit::clearTips(iterQPMaxLE);
    iterLineMaxTL->setText(tr("IterLineMax"));
    FormKit::clearTips(iterLineMaxTL);
    FormKit::clearTips(iterLineMaxLE);
    relPertTL->setText(tr("RelPert"));
    FormKit::setTips(relPertTL, tr("Perturbasjonsstørrelse Mvr med ulineær modell"),
                     FormKit::helpText(staticMetaObject, "Application", "RelPert"));
    simOptimalCB->setText(tr("SimOptimal"));
    FormKit::clearTips(simOptimalCB);

    FormKit::setTabLabel(tabWidget, defaultTab, tr("Base info"));
    FormKit::setTabLabel(tabWidget, physicalTab, tr("Physical model info"));
}

void mpcApplPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void mpcApplPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}

void mpcApplPropertyFormBase::slotOpenFlagChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotOpenFlagChanged()");
}
