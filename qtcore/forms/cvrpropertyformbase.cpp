#include "cvrpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <iterator>

using FormKit::lineEdit;
using FormKit::label;
using FormKit::checkBox;

cvrPropertyFormBase::cvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setMinimumSize(0, 0);
    cvrPropertyFormBaseLayout = FormKit::vbox(this, "cvrPropertyFormBaseLayout", 11, 6);

    cvrTW = FormKit::make<QTabWidget>(this, "cvrTW");
    cvrTW->setFocusPolicy(Qt::StrongFocus);

    // ------------------------------------------------ page "Base parameters"
    basePage = FormKit::make<QWidget>(cvrTW, "basePage");
    basePageLayout = FormKit::vbox(basePage, "basePageLayout", 11, 6);

    layout7 = FormKit::nestedHBox("layout7");

    // Control targets: the high limit, set point and low limit, each with
    // its box.
    GroupBox2 = FormKit::make<QGroupBox>(basePage, "GroupBox2");
    GroupBox2Layout = FormKit::groupLayout<QGridLayout>(GroupBox2);

    highLE = lineEdit(GroupBox2, "highLE", Qt::AlignRight);
    FormKit::setSizePolicy(highLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    highLE->setMinimumSize(50, 0);
    highLE->setMaximumSize(60, QWIDGETSIZE_MAX);
    FormKit::setFrame(highLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    GroupBox2Layout->addWidget(highLE, 0, 1);

    highCB = checkBox(GroupBox2, "highCB", true, true);
    FormKit::setSizePolicy(highCB, QSizePolicy::Minimum, QSizePolicy::Fixed);
    GroupBox2Layout->addWidget(highCB, 0, 0);

    lowLE = lineEdit(GroupBox2, "lowLE", Qt::AlignRight);
    FormKit::setSizePolicy(lowLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    lowLE->setMaximumSize(60, QWIDGETSIZE_MAX);
    GroupBox2Layout->addWidget(lowLE, 2, 1);

    lowCB = checkBox(GroupBox2, "lowCB", false, true);
    FormKit::setSizePolicy(lowCB, QSizePolicy::Minimum, QSizePolicy::Fixed);
    GroupBox2Layout->addWidget(lowCB, 2, 0);

    setpointCB = checkBox(GroupBox2, "setpointCB", false, true);
    FormKit::setSizePolicy(setpointCB, QSizePolicy::Minimum, QSizePolicy::Fixed);
    GroupBox2Layout->addWidget(setpointCB, 1, 0);

    setpointLE = lineEdit(GroupBox2, "setpointLE", Qt::AlignRight);
    FormKit::setSizePolicy(setpointLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    setpointLE->setMinimumSize(50, 0);
    setpointLE->setMaximumSize(60, QWIDGETSIZE_MAX);
    GroupBox2Layout->addWidget(setpointLE, 1, 1);
    layout7->addWidget(GroupBox2);

    // Tuning parameters: priorities (columns 0-1), penalties (2-3),
    // filters, scaling and change limit (4-5).
    controlInfoGroup = FormKit::make<QGroupBox>(basePage, "controlInfoGroup");
    controlInfoGroupLayout = FormKit::groupLayout<QGridLayout>(controlInfoGroup);
    QGridLayout* g = controlInfoGroupLayout;

    highPriorityLE = lineEdit(controlInfoGroup, "highPriorityLE", Qt::AlignRight);
    g->addWidget(highPriorityLE, 0, 1);
    highPrioTL = label(controlInfoGroup, "highPrioTL", 0);
    g->addWidget(highPrioTL, 0, 0);
    lowPrioTL = label(controlInfoGroup, "lowPrioTL");
    g->addWidget(lowPrioTL, 2, 0);
    lowPriorityLE = lineEdit(controlInfoGroup, "lowPriorityLE", Qt::AlignRight);
    g->addWidget(lowPriorityLE, 2, 1);
    setpointPriorityLE = lineEdit(controlInfoGroup, "setpointPriorityLE", Qt::AlignRight);
    g->addWidget(setpointPriorityLE, 1, 1);
    setPntPrioTL = label(controlInfoGroup, "setPntPrioTL");
    setPntPrioTL->setAlignment(Qt::AlignVCenter);
    g->addWidget(setPntPrioTL, 1, 0);
    fulfTL = label(controlInfoGroup, "fulfTL");
    g->addWidget(fulfTL, 1, 2);
    setpTrefTL = label(controlInfoGroup, "setpTrefTL", 0);
    g->addWidget(setpTrefTL, 0, 4);
    highPnltyTL = label(controlInfoGroup, "highPnltyTL");
    g->addWidget(highPnltyTL, 0, 2);
    lowPnltyTL = label(controlInfoGroup, "lowPnltyTL");
    g->addWidget(lowPnltyTL, 2, 2);
    biasTFiltTL = label(controlInfoGroup, "biasTFiltTL");
    g->addWidget(biasTFiltTL, 1, 4);
    highPnltyLE = lineEdit(controlInfoGroup, "highPnltyLE", Qt::AlignRight);
    g->addWidget(highPnltyLE, 0, 3);
    fulfLE = lineEdit(controlInfoGroup, "fulfLE", Qt::AlignRight);
    g->addWidget(fulfLE, 1, 3);
    lowPnltyLE = lineEdit(controlInfoGroup, "lowPnltyLE", Qt::AlignRight);
    g->addWidget(lowPnltyLE, 2, 3);
    biasTPredTL = label(controlInfoGroup, "biasTPredTL");
    g->addWidget(biasTPredTL, 2, 4);
    spanTL = label(controlInfoGroup, "spanTL", 0);
    g->addWidget(spanTL, 3, 4);
    maxChgTL = label(controlInfoGroup, "maxChgTL", 0);
    g->addWidget(maxChgTL, 4, 4);
    spanLE = lineEdit(controlInfoGroup, "spanLE", Qt::AlignRight);
    g->addWidget(spanLE, 3, 5);
    maxChgLE = lineEdit(controlInfoGroup, "maxChgLE", Qt::AlignRight);
    g->addWidget(maxChgLE, 4, 5);
    biasTPredLE = lineEdit(controlInfoGroup, "biasTPredLE", Qt::AlignRight);
    g->addWidget(biasTPredLE, 2, 5);
    biasTFiltLE = lineEdit(controlInfoGroup, "biasTFiltLE", Qt::AlignRight);
    g->addWidget(biasTFiltLE, 1, 5);
    setpTrefLE = lineEdit(controlInfoGroup, "setpTrefLE");  // the one left-aligned field
    g->addWidget(setpTrefLE, 0, 5);
    layout7->addWidget(controlInfoGroup);
    layout7->addItem(FormKit::hSpacer(50, 20));
    basePageLayout->addLayout(layout7);

    layout9 = FormKit::nestedHBox("layout9");

    // Info: free texts, unit and the measured value.
    GroupBox3 = FormKit::make<QGroupBox>(basePage, "GroupBox3");
    GroupBox3Layout = FormKit::groupLayout<QGridLayout>(GroupBox3);
    GroupBox3Layout->addItem(FormKit::hSpacer(241, 20), 2, 2);
    GroupBox3Layout->addItem(FormKit::hSpacer(241, 20), 3, 2);
    unitLE = lineEdit(GroupBox3, "unitLE");
    unitLE->setEnabled(true);
    FormKit::setFrame(unitLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    GroupBox3Layout->addWidget(unitLE, 2, 1);
    measLE = lineEdit(GroupBox3, "measLE");
    measLE->setEnabled(false);
    GroupBox3Layout->addWidget(measLE, 3, 1);
    text1LE = lineEdit(GroupBox3, "text1LE");
    GroupBox3Layout->addWidget(text1LE, 0, 1, 1, 2);
    text2LE = lineEdit(GroupBox3, "text2LE");
    FormKit::setFrame(text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
    GroupBox3Layout->addWidget(text2LE, 1, 1, 1, 2);
    text1TL = label(GroupBox3, "text1TL", 6);
    GroupBox3Layout->addWidget(text1TL, 0, 0);
    unitTL = label(GroupBox3, "unitTL", 6);
    GroupBox3Layout->addWidget(unitTL, 2, 0);
    text2TL = label(GroupBox3, "text2TL", 6);
    GroupBox3Layout->addWidget(text2TL, 1, 0);
    measTL = label(GroupBox3, "measTL", 6);
    GroupBox3Layout->addWidget(measTL, 3, 0);
    layout9->addWidget(GroupBox3);

    // Plot info: autoscale and the vertical axis.
    GroupBox1 = FormKit::make<QGroupBox>(basePage, "GroupBox1");
    GroupBox1->setMaximumSize(140, QWIDGETSIZE_MAX);
    GroupBox1Layout = FormKit::groupLayout<QGridLayout>(GroupBox1);
    autoCB = FormKit::make<QCheckBox>(GroupBox1, "autoCB");
    GroupBox1Layout->addWidget(autoCB, 0, 0, 1, 2);
    plotMaxLE = lineEdit(GroupBox1, "plotMaxLE", Qt::AlignRight);
    GroupBox1Layout->addWidget(plotMaxLE, 1, 1);
    plotMaxTL = label(GroupBox1, "plotMaxTL", 6);
    GroupBox1Layout->addWidget(plotMaxTL, 1, 0);
    plotMinLE = lineEdit(GroupBox1, "plotMinLE", Qt::AlignRight);
    GroupBox1Layout->addWidget(plotMinLE, 2, 1);
    plotMinTL = label(GroupBox1, "plotMinTL", 6);
    GroupBox1Layout->addWidget(plotMinTL, 2, 0);
    plotSpanTL = label(GroupBox1, "plotSpanTL", 6);
    GroupBox1Layout->addWidget(plotSpanTL, 3, 0);
    plotSpanLE = lineEdit(GroupBox1, "plotSpanLE", Qt::AlignRight);
    GroupBox1Layout->addWidget(plotSpanLE, 3, 1);
    layout9->addWidget(GroupBox1);
    layout9->addItem(FormKit::hSpacer(130, 20));
    basePageLayout->addLayout(layout9);
    basePageLayout->addItem(FormKit::vSpacer(20, 66));
    cvrTW->addTab(basePage, QString());

    // ------------------------------- page "Application engineer parameters"
    advansedPage = FormKit::make<QWidget>(cvrTW, "advansedPage");
    advansedPageLayout = FormKit::vbox(advansedPage, "advansedPageLayout", 11, 6);

    // Group membership: one column per display group, rows "Member" and
    // "Critical"; the derived form fills and reads the cells.
    groupBox7 = FormKit::make<QGroupBox>(advansedPage, "groupBox7");
    groupBox7Layout = FormKit::groupLayout<QHBoxLayout>(groupBox7);
    groupTable = FormKit::groupMembershipTable(groupBox7, tr("Member"), tr("Critical"));
    groupBox7Layout->addWidget(groupTable);
    advansedPageLayout->addWidget(groupBox7);

    layout28 = FormKit::nestedHBox("layout28");

    // Configuration: limits for relaxation, filters, horizons and the
    // vector parameters behind the "..." buttons.
    groupBox13 = FormKit::make<QGroupBox>(advansedPage, "groupBox13");
    groupBox13->setMinimumSize(280, 0);
    groupBox13->setMaximumSize(280, QWIDGETSIZE_MAX);
    groupBox13Layout = FormKit::groupLayout<QGridLayout>(groupBox13);
    g = groupBox13Layout;

    nfixTL = label(groupBox13, "nfixTL");
    g->addWidget(nfixTL, 0, 3);
    evalDTLE = lineEdit(groupBox13, "evalDTLE", Qt::AlignRight);
    evalDTLE->setEnabled(false);
    g->addWidget(evalDTLE, 2, 4, 1, 2);
    evalDTTL = label(groupBox13, "evalDTTL");
    g->addWidget(evalDTTL, 2, 3);
    nevalLE = lineEdit(groupBox13, "nevalLE", Qt::AlignRight);
    nevalLE->setEnabled(false);
    g->addWidget(nevalLE, 3, 4, 1, 2);
    desHorzLE = lineEdit(groupBox13, "desHorzLE", Qt::AlignRight);
    desHorzLE->setEnabled(false);
    g->addWidget(desHorzLE, 1, 4, 1, 2);
    consTfiltLE = lineEdit(groupBox13, "consTfiltLE");
    g->addWidget(consTfiltLE, 2, 1, 1, 2);
    lowLimitLE = lineEdit(groupBox13, "lowLimitLE", Qt::AlignRight);
    g->addWidget(lowLimitLE, 1, 1, 1, 2);
    badCntLimLE = lineEdit(groupBox13, "badCntLimLE");
    g->addWidget(badCntLimLE, 3, 1, 1, 2);
    consTfiltTL = label(groupBox13, "consTfiltTL");
    g->addWidget(consTfiltTL, 2, 0);
    highLimitLE = lineEdit(groupBox13, "highLimitLE", Qt::AlignRight);
    g->addWidget(highLimitLE, 0, 1, 1, 2);
    badCntLimTL = label(groupBox13, "badCntLimTL");
    g->addWidget(badCntLimTL, 3, 0);
    fulfRescaleLE = lineEdit(groupBox13, "fulfRescaleLE");
    g->addWidget(fulfRescaleLE, 4, 1, 1, 2);
    fulfRescaleTL = label(groupBox13, "fulfRescaleTL");
    g->addWidget(fulfRescaleTL, 4, 0);
    highLimitTL = label(groupBox13, "highLimitTL");
    g->addWidget(highLimitTL, 0, 0);
    RelxParamTL = label(groupBox13, "RelxParamTL");
    g->addWidget(RelxParamTL, 5, 0);
    lowLimitTL = label(groupBox13, "lowLimitTL");
    g->addWidget(lowLimitTL, 1, 0);
    nfixSB = FormKit::make<QSpinBox>(groupBox13, "nfixSB");
    nfixSB->setRange(0, 6);
    FormKit::setLineStep(nfixSB, 1);
    g->addWidget(nfixSB, 0, 4, 1, 2);
    desHorzTL = label(groupBox13, "desHorzTL");
    g->addWidget(desHorzTL, 1, 3);
    integCB = checkBox(groupBox13, "integCB", false, false);
    g->addWidget(integCB, 6, 3, 1, 3);
    transformLE = lineEdit(groupBox13, "transformLE");
    transformLE->setEnabled(false);
    g->addWidget(transformLE, 5, 4, 1, 2);
    transformTL = label(groupBox13, "transformTL");
    g->addWidget(transformTL, 5, 3);
    nevalTL = label(groupBox13, "nevalTL");
    g->addWidget(nevalTL, 3, 3);
    keepTargetsCB = checkBox(groupBox13, "keepTargetsCB", true, false);
    g->addWidget(keepTargetsCB, 6, 0, 1, 3);
    relxParamLE = lineEdit(groupBox13, "relxParamLE");
    relxParamLE->setEnabled(false);
    relxParamLE->setMaximumSize(200, QWIDGETSIZE_MAX);
    g->addWidget(relxParamLE, 5, 1);
    EvalPntTL = label(groupBox13, "EvalPntTL");
    g->addWidget(EvalPntTL, 4, 3);
    relxParamPB = FormKit::make<QPushButton>(groupBox13, "relxParamPB");
    relxParamPB->setMinimumSize(15, 20);
    relxParamPB->setMaximumSize(15, 20);
    g->addWidget(relxParamPB, 5, 2);
    evalPntPB = FormKit::make<QPushButton>(groupBox13, "evalPntPB");
    FormKit::setSizePolicy(evalPntPB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    evalPntPB->setMinimumSize(15, 20);
    evalPntPB->setMaximumSize(15, 20);
    g->addWidget(evalPntPB, 4, 5);
    evalPntLE = lineEdit(groupBox13, "evalPntLE");
    evalPntLE->setEnabled(false);
    g->addWidget(evalPntLE, 4, 4);
    layout28->addWidget(groupBox13);

    // Calculations: values the engine computes, shown read-only.
    groupBox7_2 = FormKit::make<QGroupBox>(advansedPage, "groupBox7_2");
    groupBox7_2->setMinimumSize(140, 0);
    groupBox7_2->setMaximumSize(140, QWIDGETSIZE_MAX);
    groupBox7_2Layout = FormKit::groupLayout<QGridLayout>(groupBox7_2);
    g = groupBox7_2Layout;
    auto display = [this](const char* name) {
        QLineEdit* e = lineEdit(groupBox7_2, name, Qt::AlignRight);
        e->setEnabled(false);
        return e;
    };
    setpointFiltLE = display("setpointFiltLE");
    g->addWidget(setpointFiltLE, 1, 1);
    highFiltLE = display("highFiltLE");
    g->addWidget(highFiltLE, 0, 1);
    nhorzLE = display("nhorzLE");
    g->addWidget(nhorzLE, 5, 1);
    lowFiltLE = display("lowFiltLE");
    g->addWidget(lowFiltLE, 2, 1);
    meas2LE = display("meas2LE");
    g->addWidget(meas2LE, 3, 1);
    measTM = label(groupBox7_2, "measTM");
    g->addWidget(measTM, 3, 0);
    nomValTL = label(groupBox7_2, "nomValTL");
    g->addWidget(nomValTL, 4, 0);
    nomValLE = display("nomValLE");
    g->addWidget(nomValLE, 4, 1);
    nhorzTL = label(groupBox7_2, "nhorzTL");
    g->addWidget(nhorzTL, 5, 0);
    lowFiltTL = label(groupBox7_2, "lowFiltTL");
    g->addWidget(lowFiltTL, 2, 0);
    setPntFiltTL = label(groupBox7_2, "setPntFiltTL");
    g->addWidget(setPntFiltTL, 1, 0);
    highFiltTL = label(groupBox7_2, "highFiltTL");
    g->addWidget(highFiltTL, 0, 0);
    layout28->addWidget(groupBox7_2);
    layout28->addItem(FormKit::hSpacer(312, 20));
    advansedPageLayout->addLayout(layout28);
    advansedPageLayout->addItem(FormKit::vSpacer(20, 40));
    cvrTW->addTab(advansedPage, QString());
    cvrPropertyFormBaseLayout->addWidget(cvrTW);

    languageChange();
    FormKit::resizeToDesign(this, QSize(859, 891));

    connect(setpointCB, &QCheckBox::clicked, this, &cvrPropertyFormBase::slotSetpointClicked);
    connect(setpointLE, &QLineEdit::returnPressed, this,
            &cvrPropertyFormBase::slotSetpointReturnPressed);
    connect(highCB, &QCheckBox::clicked, this, &cvrPropertyFormBase::slotHighClicked);
    connect(highLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotHighReturnPressed);
    connect(lowCB, &QCheckBox::clicked, this, &cvrPropertyFormBase::slotLowClicked);
    connect(lowLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotLowReturnPressed);
    connect(autoCB, &QCheckBox::toggled, this, &cvrPropertyFormBase::slotAutoScale);
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &cvrPropertyFormBase::slotNfix);
    connect(text1LE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotValueChanged);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotPlotMin);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &cvrPropertyFormBase::slotPlotMax);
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

    QWidget* const chain[] = {
        cvrTW, highCB, highLE, setpointCB, setpointLE, lowCB, lowLE,
        highPriorityLE, setpointPriorityLE, lowPriorityLE, highPnltyLE, fulfLE, lowPnltyLE,
        setpTrefLE, biasTFiltLE, biasTPredLE, spanLE, maxChgLE,
        text1LE, text2LE, unitLE, measLE,
        autoCB, plotMaxLE, plotMinLE, plotSpanLE,
        groupTable,
        highLimitLE, lowLimitLE, consTfiltLE, badCntLimLE, fulfRescaleLE, relxParamLE,
        relxParamPB, keepTargetsCB, nfixSB, desHorzLE, evalDTLE, nevalLE, evalPntLE, evalPntPB,
        transformLE, integCB,
        highFiltLE, setpointFiltLE, lowFiltLE, meas2LE, nomValLE, nhorzLE,
    };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

cvrPropertyFormBase::~cvrPropertyFormBase() = default;

void cvrPropertyFormBase::languageChange()
{
    auto help = [](const char* page, const char* key) {
        return FormKit::helpText(staticMetaObject, page, key);
    };

    setWindowTitle(tr("Cvr Egenskaper"));
    setWindowIconText(QString());
    FormKit::clearTips(cvrTW);

    GroupBox2->setTitle(tr("Control targets"));
    FormKit::setTips(highLE, tr("Høygrense"), help("Xvr", "High"));
    highCB->setText(tr("High"));
    FormKit::setTips(highCB, tr("Høygrense"), help("Xvr", "High"));
    FormKit::setTips(lowLE, tr("Lavgrense"), help("Xvr", "Low"));
    lowCB->setText(tr("Low"));
    FormKit::setTips(lowCB, tr("Lavgrense"), help("Xvr", "Low"));
    setpointCB->setText(tr("SetPnt"));
    FormKit::clearTips(setpointCB);
    setpointLE->setText(QString());
    FormKit::clearTips(setpointLE);

    controlInfoGroup->setTitle(tr("Tuning parameters"));
    FormKit::clearTips(highPriorityLE);
    highPrioTL->setText(tr("HighPrio"));
    FormKit::setTips(highPrioTL, tr("Høygrenseprioritet"), help("Cvr", "HighPrio"));
    lowPrioTL->setText(tr("LowPrio"));
    FormKit::setTips(lowPrioTL, tr("Lavgrenseprioritet"), help("Cvr", "LowPrio"));
    FormKit::clearTips(lowPriorityLE);
    FormKit::clearTips(setpointPriorityLE);
    setPntPrioTL->setText(tr("SetPntPrio"));
    FormKit::setTips(setPntPrioTL, tr("Settpunktsprioritet"), help("Cvr", "SetPntPrio"));
    fulfTL->setText(tr("Fulf"));
    FormKit::setTips(fulfTL, tr("Straff på avvik fra ønsket verdi"), help("Mvr", "Fulf"));
    setpTrefTL->setText(tr("Setpt. Tref"));
    FormKit::clearTips(setpTrefTL);
    highPnltyTL->setText(tr("HighPenalty"));
    FormKit::clearTips(highPnltyTL);
    lowPnltyTL->setText(tr("LowPenalty"));
    FormKit::clearTips(lowPnltyTL);
    biasTFiltTL->setText(tr("Bias TFilt"));
    FormKit::clearTips(biasTFiltTL);
    FormKit::setTips(highPnltyLE, tr("Straff på overskridelse av høygrense"),
                     help("Cvr", "HighPnlty"));
    FormKit::setTips(fulfLE, tr("Straff på avvik fra ønsket verdi"), help("Mvr", "Fulf"));
    FormKit::setTips(lowPnltyLE, QString(), help("Cvr", "LowPnlty"));
    biasTPredTL->setText(tr("Bias TPred"));
    FormKit::clearTips(biasTPredTL);
    spanTL->setText(tr("Span"));
    FormKit::setTips(spanTL, tr("Skalering"), help("Xvr", "Span"));
    maxChgTL->setText(tr("MaxChg"));
    FormKit::setTips(maxChgTL, tr("Maks tillatt inntastet endring av parameter"),
                     help("Xvr", "MaxChg"));
    FormKit::setTips(spanLE, tr("Skalering"), help("Xvr", "Span"));
    maxChgLE->setText(QString());
    FormKit::setTips(maxChgLE, tr("Maks tillatt inntastet endring av parameter"),
                     help("Xvr", "MaxChg"));
    FormKit::clearTips(biasTPredLE);
    FormKit::clearTips(biasTFiltLE);
    FormKit::setTips(setpTrefLE, tr("Settpunktsendringsfilter"), help("Cvr", "SetpTref"));

    GroupBox3->setTitle(tr("Info"));
    unitLE->setText(QString());
    FormKit::setTips(unitLE, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    measLE->setText(QString());
    FormKit::setTips(measLE, tr("Måleverdi"), help("Xvr", "Meas"));
    text1LE->setText(QString());
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    text2LE->setText(QString());
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    unitTL->setText(tr("Unit"));
    FormKit::setTips(unitTL, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    measTL->setText(tr("Meas"));
    FormKit::setTips(measTL, tr("Måleverdi"), help("Xvr", "Meas"));

    GroupBox1->setTitle(tr("Plot info"));
    autoCB->setText(tr("Autoscale"));
    FormKit::setTips(autoCB, tr("Autoskalering på/av"), help("Xvr", "Auto"));
    FormKit::setTips(plotMaxLE, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    plotMaxTL->setText(tr("PlotMax"));
    FormKit::setTips(plotMaxTL, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    FormKit::setTips(plotMinLE, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    plotMinTL->setText(tr("PlotMin"));
    FormKit::setTips(plotMinTL, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    plotSpanTL->setText(tr("PlotSpan"));
    FormKit::setTips(plotSpanTL, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));
    FormKit::setTips(plotSpanLE, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));
    FormKit::setTabLabel(cvrTW, basePage, tr("Base parameters"));

    groupBox7->setTitle(tr("Group membership"));
    groupTable->setRowLabel(0, tr("Member"));
    groupTable->setRowLabel(1, tr("Critical"));
    FormKit::clearTips(groupTable);

    groupBox13->setTitle(tr("Configuration"));
    nfixTL->setText(tr("Nfix"));
    FormKit::setTips(nfixTL, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    FormKit::setTips(evalDTLE, tr("Antall samplinger som ikke brukes"), help("Cvr", "EvalDT"));
    evalDTTL->setText(tr("EvalDT"));
    FormKit::setTips(evalDTTL, tr("Antall samplinger som ikke brukes"), help("Cvr", "EvalDT"));
    FormKit::setTips(nevalLE, tr("Antall predefinerte evalueringspunkt"), help("Cvr", "Neval"));
    FormKit::setTips(desHorzLE, tr("Ønsket reguleringshorisont"), help("Cvr", "DesHorz"));
    FormKit::clearTips(consTfiltLE);
    FormKit::setTips(lowLimitLE, QString(), help("Cvr", "LowLimit"));
    FormKit::setTips(badCntLimLE, tr("Antall tillatte BAD-verdier før variabelen stoppes."),
                     help("Cvr", "BadCntLim"));
    consTfiltTL->setText(tr("Cons Tfilt"));
    FormKit::clearTips(consTfiltTL);
    FormKit::setTips(highLimitLE, tr("Relaksjon av grenser"), help("Cvr", "HighLimit"));
    badCntLimTL->setText(tr("BadCntLim"));
    FormKit::setTips(badCntLimTL, tr("Antall tillatte BAD-verdier før variabelen stoppes."),
                     help("Cvr", "BadCntLim"));
    fulfRescaleTL->setText(tr("FulfRescale"));
    FormKit::clearTips(fulfRescaleTL);
    highLimitTL->setText(tr("HighLimit"));
    FormKit::setTips(highLimitTL, tr("Relaksjon av grenser"), help("Cvr", "HighLimit"));
    RelxParamTL->setText(tr("RelxParam"));
    FormKit::clearTips(RelxParamTL);
    lowLimitTL->setText(tr("LowLimit"));
    FormKit::setTips(lowLimitTL, QString(), help("Cvr", "LowLimit"));
    FormKit::setTips(nfixSB, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    desHorzTL->setText(tr("DesHorz"));
    FormKit::setTips(desHorzTL, tr("Ønsket reguleringshorisont"), help("Cvr", "DesHorz"));
    integCB->setText(tr("Integrating variable"));
    FormKit::setTips(integCB, tr("Integrerende variabel"), help("Cvr", "Integ"));
    FormKit::clearTips(transformLE);
    transformTL->setText(tr("Transform"));
    FormKit::clearTips(transformTL);
    nevalTL->setText(tr("Neval"));
    FormKit::setTips(nevalTL, tr("Antall predefinerte evalueringspunkt"), help("Cvr", "Neval"));
    keepTargetsCB->setText(tr("KeepTargets"));
    FormKit::clearTips(keepTargetsCB);
    relxParamLE->setText(tr("size= n"));
    FormKit::clearTips(relxParamLE);
    // The evaluation points are documented under Neval.
    EvalPntTL->setText(tr("EvalPnt"));
    FormKit::setTips(EvalPntTL, tr("Antall predefinerte evalueringspunkt"), help("Cvr", "Neval"));
    relxParamPB->setText(tr("..."));
    FormKit::clearTips(relxParamPB);
    evalPntPB->setText(tr("..."));
    FormKit::clearTips(evalPntPB);
    evalPntLE->setText(tr("size= n"));
    FormKit::clearTips(evalPntLE);

    groupBox7_2->setTitle(tr("Calculations"));
    FormKit::clearTips(setpointFiltLE);
    FormKit::setTips(highFiltLE, tr("Filtrering av høygrense"), help("Cvr", "HighFilt"));
    FormKit::setTips(nhorzLE, tr("Historisk horisont"), help("Cvr", "Nhorz"));
    FormKit::setTips(lowFiltLE, tr("Filtrert lavgrense"), help("Cvr", "LowFilt"));
    FormKit::clearTips(meas2LE);
    measTM->setText(tr("Meas"));
    FormKit::setTips(measTM, tr("Måleverdi"), help("Xvr", "Meas"));
    nomValTL->setText(tr("NomVal"));
    FormKit::setTips(nomValTL, tr("Nominell modellverdi"), help("Cvr", "NomVal"));
    FormKit::setTips(nomValLE, tr("Nominell modellverdi"), help("Cvr", "NomVal"));
    nhorzTL->setText(tr("Nhorz"));
    FormKit::setTips(nhorzTL, tr("Historisk horisont"), help("Cvr", "Nhorz"));
    lowFiltTL->setText(tr("LowFilt"));
    FormKit::setTips(lowFiltTL, tr("Filtrert lavgrense"), help("Cvr", "LowFilt"));
    setPntFiltTL->setText(tr("SetPntFilt"));
    FormKit::setTips(setPntFiltTL, tr("Filtrert endring av settpunkt"),
                     help("Cvr", "SetPntFilt"));
    highFiltTL->setText(tr("HighFilt"));
    FormKit::setTips(highFiltTL, tr("Filtrering av høygrense"), help("Cvr", "HighFilt"));
    FormKit::setTabLabel(cvrTW, advansedPage, tr("Application engineer parameters"));
}

void cvrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void cvrPropertyFormBase::slotLowReturnPressed()
{
    FormKit::notImplemented(staticMetaObject, "slotLowReturnPressed()");
}

void cvrPropertyFormBase::slotLowClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotLowClicked()");
}

void cvrPropertyFormBase::slotSetpointClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotSetpointClicked()");
}

void cvrPropertyFormBase::slotHighReturnPressed()
{
    FormKit::notImplemented(staticMetaObject, "slotHighReturnPressed()");
}

void cvrPropertyFormBase::slotSetpointReturnPressed()
{
    FormKit::notImplemented(staticMetaObject, "slotSetpointReturnPressed()");
}

void cvrPropertyFormBase::slotHighClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotHighClicked()");
}

void cvrPropertyFormBase::slotTabPageChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotTabPageChanged()");
}

void cvrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void cvrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void cvrPropertyFormBase::slotAutoScale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoScale(bool)");
}

void cvrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void cvrPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}

void cvrPropertyFormBase::slotPropertyValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotPropertyValueChanged()");
}

void cvrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}

void cvrPropertyFormBase::slotRelxParamClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotRelxParamClicked()");
}

void cvrPropertyFormBase::slotKeepTargetsClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotKeepTargetsClicked()");
}

void cvrPropertyFormBase::slotEvalPntClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotEvalPntClicked()");
}
