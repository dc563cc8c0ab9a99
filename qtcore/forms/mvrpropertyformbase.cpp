#include "mvrpropertyformbase.h"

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
#include <iterator>

using FormKit::lineEdit;
using FormKit::label;
using FormKit::checkBox;

mvrPropertyFormBase::mvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    setMinimumSize(0, 0);
    mvrPropertyFormBaseLayout = FormKit::vbox(this, "mvrPropertyFormBaseLayout", 11, 6);

    mvrTW = new FormKit::TabWidget(this, "mvrTW");
    mvrTW->setFocusPolicy(Qt::StrongFocus);

    // ------------------------------------------------ page "Base parameters"
    basePage = FormKit::make<QWidget>(mvrTW, "basePage");
    basePageLayout = FormKit::vbox(basePage, "basePageLayout", 11, 6);

    layout8 = FormKit::nestedHBox("layout8");

    // Control targets: high limit, ideal value and low limit, each with its
    // box; the boxes show the state and are greyed out until the derived
    // form enables them.
    controlTargetsGB = FormKit::make<QGroupBox>(basePage, "controlTargetsGB");
    controlTargetsGBLayout = FormKit::groupLayout<QGridLayout>(controlTargetsGB);
    QGridLayout* g = controlTargetsGBLayout;
    highLE = lineEdit(controlTargetsGB, "highLE", Qt::AlignRight);
    FormKit::setSizePolicy(highLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    FormKit::setFrame(highLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(highLE, 0, 1);
    highCB = checkBox(controlTargetsGB, "highCB", false, true);
    FormKit::setSizePolicy(highCB, QSizePolicy::Minimum, QSizePolicy::Fixed);
    g->addWidget(highCB, 0, 0);
    ivCB = checkBox(controlTargetsGB, "ivCB", false, true);
    FormKit::setSizePolicy(ivCB, QSizePolicy::Minimum, QSizePolicy::Fixed);
    g->addWidget(ivCB, 1, 0);
    ivLE = lineEdit(controlTargetsGB, "ivLE", Qt::AlignRight);
    FormKit::setSizePolicy(ivLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    g->addWidget(ivLE, 1, 1);
    lowLE = lineEdit(controlTargetsGB, "lowLE", Qt::AlignRight);
    FormKit::setSizePolicy(lowLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    g->addWidget(lowLE, 2, 1);
    lowCB = checkBox(controlTargetsGB, "lowCB", false, true);
    FormKit::setSizePolicy(lowCB, QSizePolicy::Minimum, QSizePolicy::Fixed);
    g->addWidget(lowCB, 2, 0);
    layout8->addWidget(controlTargetsGB);

    // Tuning parameters.
    controlInfoGroup = FormKit::make<QGroupBox>(basePage, "controlInfoGroup");
    controlInfoGroupLayout = FormKit::groupLayout<QGridLayout>(controlInfoGroup);
    g = controlInfoGroupLayout;
    maxUpTL = label(controlInfoGroup, "maxUpTL");
    g->addWidget(maxUpTL, 0, 0);
    maxDnTL = label(controlInfoGroup, "maxDnTL");
    g->addWidget(maxDnTL, 1, 0);
    maxUpLE = lineEdit(controlInfoGroup, "maxUpLE", Qt::AlignRight);
    g->addWidget(maxUpLE, 0, 1);
    maxDnLE = lineEdit(controlInfoGroup, "maxDnLE", Qt::AlignRight);
    g->addWidget(maxDnLE, 1, 1);
    movePnltyLE = lineEdit(controlInfoGroup, "movePnltyLE", Qt::AlignRight);
    g->addWidget(movePnltyLE, 2, 1);
    movePnltyTL = label(controlInfoGroup, "movePnltyTL");
    g->addWidget(movePnltyTL, 2, 0);
    ivPrioTL = label(controlInfoGroup, "ivPrioTL");
    g->addWidget(ivPrioTL, 0, 2);
    ivPrioLE = lineEdit(controlInfoGroup, "ivPrioLE", Qt::AlignRight);
    g->addWidget(ivPrioLE, 0, 3);
    ivRocLE = lineEdit(controlInfoGroup, "ivRocLE", Qt::AlignRight);
    g->addWidget(ivRocLE, 1, 3);
    IvRocTL = label(controlInfoGroup, "IvRocTL");
    g->addWidget(IvRocTL, 1, 2);
    fulfLE = lineEdit(controlInfoGroup, "fulfLE", Qt::AlignRight);
    g->addWidget(fulfLE, 2, 3);
    fulfTL = label(controlInfoGroup, "fulfTL");
    g->addWidget(fulfTL, 2, 2);
    wUpHiCB = checkBox(controlInfoGroup, "wUpHiCB", false, false);
    g->addWidget(wUpHiCB, 0, 4, 1, 2);
    wUpLoCB = checkBox(controlInfoGroup, "wUpLoCB", false, false);
    g->addWidget(wUpLoCB, 1, 4, 1, 2);
    maxChgLE = lineEdit(controlInfoGroup, "maxChgLE", Qt::AlignRight);
    g->addWidget(maxChgLE, 3, 5);
    spanTL = label(controlInfoGroup, "spanTL");
    g->addWidget(spanTL, 2, 4);
    spanLE = lineEdit(controlInfoGroup, "spanLE", Qt::AlignRight);
    g->addWidget(spanLE, 2, 5);
    maxChgTL = label(controlInfoGroup, "maxChgTL");
    g->addWidget(maxChgTL, 3, 4);
    layout8->addWidget(controlInfoGroup);

    // PRBS excitation of this variable.
    prbsGB = FormKit::make<QGroupBox>(basePage, "prbsGB");
    prbsGB->setMaximumSize(200, QWIDGETSIZE_MAX);
    prbsGBLayout = FormKit::groupLayout<QGridLayout>(prbsGB);
    g = prbsGBLayout;
    prbsMaxUpTL = label(prbsGB, "prbsMaxUpTL");
    g->addWidget(prbsMaxUpTL, 0, 0);
    prbsMaxDownTL = label(prbsGB, "prbsMaxDownTL");
    g->addWidget(prbsMaxDownTL, 1, 0);
    prbsMaxDownLE = lineEdit(prbsGB, "prbsMaxDownLE");
    g->addWidget(prbsMaxDownLE, 1, 1);
    prbsMaxUpLE = lineEdit(prbsGB, "prbsMaxUpLE");
    g->addWidget(prbsMaxUpLE, 0, 1);
    prbsTavgLE = lineEdit(prbsGB, "prbsTavgLE");
    prbsTavgLE->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    g->addWidget(prbsTavgLE, 0, 3);
    prbsTavgTL = label(prbsGB, "prbsTavgTL");
    g->addWidget(prbsTavgTL, 0, 2);
    prbsNswTL = label(prbsGB, "prbsNswTL");
    g->addWidget(prbsNswTL, 1, 2);
    prbsNswLE = lineEdit(prbsGB, "prbsNswLE", Qt::AlignRight);
    prbsNswLE->setEnabled(false);
    prbsNswLE->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    g->addWidget(prbsNswLE, 1, 3);
    prbsActiveCB = FormKit::make<QCheckBox>(prbsGB, "prbsActiveCB");
    g->addWidget(prbsActiveCB, 2, 0, 1, 2);
    layout8->addWidget(prbsGB);
    layout8->addItem(FormKit::hSpacer(40, 20));
    basePageLayout->addLayout(layout8);

    layout9 = FormKit::nestedHBox("layout9");

    // Info: free texts, unit and the measured value.
    infoGB = FormKit::make<QGroupBox>(basePage, "infoGB");
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    g = infoGBLayout;
    text1TL = label(infoGB, "text1TL", 6);
    g->addWidget(text1TL, 0, 0);
    text2TL = label(infoGB, "text2TL", 6);
    g->addWidget(text2TL, 1, 0);
    unitTL = label(infoGB, "unitTL", 6);
    g->addWidget(unitTL, 2, 0);
    measTL = label(infoGB, "measTL", 6);
    g->addWidget(measTL, 3, 0);
    g->addItem(FormKit::hSpacer(241, 20), 2, 2);
    g->addItem(FormKit::hSpacer(241, 20), 3, 2);
    unitLE = lineEdit(infoGB, "unitLE");
    unitLE->setEnabled(true);
    FormKit::setFrame(unitLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(unitLE, 2, 1);
    measLE = lineEdit(infoGB, "measLE", Qt::AlignRight);
    measLE->setEnabled(false);
    g->addWidget(measLE, 3, 1);
    text1LE = lineEdit(infoGB, "text1LE");
    g->addWidget(text1LE, 0, 1, 1, 2);
    text2LE = lineEdit(infoGB, "text2LE");
    FormKit::setFrame(text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
    g->addWidget(text2LE, 1, 1, 1, 2);
    layout9->addWidget(infoGB);

    // Plot info: autoscale and the vertical axis.
    plotInfoGB = FormKit::make<QGroupBox>(basePage, "plotInfoGB");
    plotInfoGB->setMaximumSize(140, QWIDGETSIZE_MAX);
    plotInfoGBLayout = FormKit::groupLayout<QGridLayout>(plotInfoGB);
    g = plotInfoGBLayout;
    autoScaleCB = FormKit::make<QCheckBox>(plotInfoGB, "autoScaleCB");
    g->addWidget(autoScaleCB, 0, 0, 1, 2);
    plotMaxTL = label(plotInfoGB, "plotMaxTL", 6);
    g->addWidget(plotMaxTL, 1, 0);
    plotMaxLE = lineEdit(plotInfoGB, "plotMaxLE", Qt::AlignRight);
    g->addWidget(plotMaxLE, 1, 1);
    plotMinTL = label(plotInfoGB, "plotMinTL", 6);
    g->addWidget(plotMinTL, 2, 0);
    plotMinLE = lineEdit(plotInfoGB, "plotMinLE", Qt::AlignRight);
    g->addWidget(plotMinLE, 2, 1);
    plotSpanLE = lineEdit(plotInfoGB, "plotSpanLE", Qt::AlignRight);
    g->addWidget(plotSpanLE, 3, 1);
    plotSpanTL = label(plotInfoGB, "plotSpanTL", 6);
    g->addWidget(plotSpanTL, 3, 0);
    layout9->addWidget(plotInfoGB);
    layout9->addItem(FormKit::hSpacer(130, 20));
    basePageLayout->addLayout(layout9);
    basePageLayout->addItem(FormKit::vSpacer(20, 37));
    mvrTW->addTab(basePage, QString());

    // ------------------------------- page "Application engineer parameters"
    advansedPage = FormKit::make<QWidget>(mvrTW, "advansedPage");
    advansedPageLayout = FormKit::vbox(advansedPage, "advansedPageLayout", 11, 6);

    // Group membership: one column per display group, rows "Member" and
    // "Critical"; the derived form fills and reads the cells.
    groupMembershipGB = FormKit::make<QGroupBox>(advansedPage, "groupMembershipGB");
    groupMembershipGBLayout = FormKit::groupLayout<QHBoxLayout>(groupMembershipGB);
    groupTable = FormKit::groupMembershipTable(groupMembershipGB, tr("Member"), tr("Critical"));
    groupMembershipGBLayout->addWidget(groupTable);
    advansedPageLayout->addWidget(groupMembershipGB);

    layout12 = FormKit::nestedHBox("layout12");

    // Calculated status: no layout, every widget at its fixed place.
    calcStatusGB = FormKit::make<QGroupBox>(advansedPage, "calcStatusGB");
    calcStatusGB->setMaximumSize(130, QWIDGETSIZE_MAX);
    ivFiltLE = lineEdit(calcStatusGB, "ivFiltLE", Qt::AlignRight);
    ivFiltLE->setGeometry(65, 20, 54, 20);
    ivFiltLE->setEnabled(false);
    ivFiltCB = checkBox(calcStatusGB, "ivFiltCB", false, false);
    ivFiltCB->setGeometry(11, 20, 48, 19);
    deasLE = lineEdit(calcStatusGB, "deasLE", Qt::AlignRight);
    deasLE->setGeometry(65, 173, 54, 20);
    deasLE->setEnabled(false);
    measTM = label(calcStatusGB, "measTM");
    measTM->setGeometry(11, 147, 48, 20);
    limitStatTL = label(calcStatusGB, "limitStatTL");
    limitStatTL->setGeometry(11, 46, 48, 20);
    meas2LE = lineEdit(calcStatusGB, "meas2LE", Qt::AlignRight);
    meas2LE->setGeometry(65, 147, 54, 20);
    meas2LE->setEnabled(false);
    windupHigh2CB = checkBox(calcStatusGB, "windupHigh2CB", false, false);
    windupHigh2CB->setGeometry(11, 97, 108, 19);
    windupLow2CB = checkBox(calcStatusGB, "windupLow2CB", false, false);
    windupLow2CB->setGeometry(11, 122, 108, 19);
    limitStatLE = lineEdit(calcStatusGB, "limitStatLE", Qt::AlignRight);
    limitStatLE->setGeometry(65, 46, 54, 20);
    limitStatLE->setEnabled(false);
    ctrlExternCB = checkBox(calcStatusGB, "ctrlExternCB", false, false);
    ctrlExternCB->setGeometry(11, 72, 108, 19);
    deasCB = FormKit::make<QCheckBox>(calcStatusGB, "deasCB");
    deasCB->setGeometry(11, 173, 48, 19);
    layout12->addWidget(calcStatusGB);

    // Configuration: precision, deviation-penalty weighting, price and the
    // move blocking behind the "..." button.
    configurationGB = FormKit::make<QGroupBox>(advansedPage, "configurationGB");
    configurationGB->setMaximumSize(150, QWIDGETSIZE_MAX);
    configurationGBLayout = FormKit::groupLayout<QGridLayout>(configurationGB);
    g = configurationGBLayout;
    nfixTL = label(configurationGB, "nfixTL");
    g->addWidget(nfixTL, 0, 0);
    priceTL = label(configurationGB, "priceTL");
    g->addWidget(priceTL, 2, 0);
    fulfReScaleTL = label(configurationGB, "fulfReScaleTL");
    g->addWidget(fulfReScaleTL, 1, 0);
    fulfReScaleLE = lineEdit(configurationGB, "fulfReScaleLE", Qt::AlignRight);
    g->addWidget(fulfReScaleLE, 1, 1, 1, 2);
    priceLE = lineEdit(configurationGB, "priceLE", Qt::AlignRight);
    g->addWidget(priceLE, 2, 1, 1, 2);
    nFixSB = FormKit::make<QSpinBox>(configurationGB, "nFixSB");
    nFixSB->setMaximum(6);
    g->addWidget(nFixSB, 0, 1, 1, 2);
    blockingPB = FormKit::make<QPushButton>(configurationGB, "blockingPB");
    blockingPB->setMinimumSize(15, 20);
    blockingPB->setMaximumSize(15, 20);
    g->addWidget(blockingPB, 3, 2);
    blockingTL = label(configurationGB, "blockingTL");
    g->addWidget(blockingTL, 3, 0);
    blockingLE = lineEdit(configurationGB, "blockingLE");
    blockingLE->setEnabled(false);
    g->addWidget(blockingLE, 3, 1);
    layout12->addWidget(configurationGB);
    layout12->addItem(FormKit::hSpacer(40, 20));
    advansedPageLayout->addLayout(layout12);
    advansedPageLayout->addItem(FormKit::vSpacer(20, 38));
    mvrTW->addTab(advansedPage, QString());
    mvrPropertyFormBaseLayout->addWidget(mvrTW);

    languageChange();
    FormKit::resizeToDesign(this, QSize(859, 888));

    connect(ivCB, &QCheckBox::clicked, this, &mvrPropertyFormBase::slotIvClicked);
    connect(lowCB, &QCheckBox::toggled, this, &mvrPropertyFormBase::slotLowClicked);
    connect(lowLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotLowReturnPressed);
    connect(highLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotHighReturnPressed);
    connect(highCB, &QCheckBox::toggled, this, &mvrPropertyFormBase::slotHighClicked);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotPlotMin);
    connect(autoScaleCB, &QCheckBox::toggled, this, &mvrPropertyFormBase::slotAutoScale);
    connect(mvrTW, QOverload<QWidget*>::of(&FormKit::TabWidget::currentChanged), this,
            &mvrPropertyFormBase::slotTabPageChanged);
    connect(ivLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotIvReturnPressed);
    connect(nFixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &mvrPropertyFormBase::slotNfix);
    for (QLineEdit* e : {fulfReScaleLE, priceLE, maxUpLE, maxDnLE, movePnltyLE, ivPrioLE, ivRocLE,
                         fulfLE, spanLE, maxChgLE, text1LE, text2LE, unitLE})
        connect(e, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotValueChanged);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotPlotSpan);
    for (QLineEdit* e : {prbsMaxUpLE, prbsMaxDownLE, prbsTavgLE})
        connect(e, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotValueChanged);
    connect(prbsActiveCB, &QCheckBox::clicked, this, &mvrPropertyFormBase::slotPrbsActive);
    connect(blockingPB, &QPushButton::clicked, this, &mvrPropertyFormBase::slotBlockingClicked);
    connect(deasLE, &QLineEdit::returnPressed, this, &mvrPropertyFormBase::slotDeas);
    connect(deasCB, &QCheckBox::clicked, this, &mvrPropertyFormBase::slotDeasClicked);

    QWidget* const chain[] = {
        mvrTW, highCB, highLE, ivCB, ivLE, lowCB, lowLE,
        maxUpLE, maxDnLE, movePnltyLE, ivPrioLE, ivRocLE, fulfLE, wUpHiCB, wUpLoCB, spanLE,
        maxChgLE,
        text1LE, text2LE, unitLE, measLE,
        autoScaleCB, plotMaxLE, plotMinLE, plotSpanLE,
        prbsMaxUpLE, prbsMaxDownLE, prbsActiveCB, prbsTavgLE, prbsNswLE,
        groupTable,
        ivFiltCB, ivFiltLE, limitStatLE, ctrlExternCB, windupHigh2CB, windupLow2CB, meas2LE,
        deasCB, deasLE,
        nFixSB, fulfReScaleLE, priceLE, blockingLE, blockingPB,
    };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

mvrPropertyFormBase::~mvrPropertyFormBase() = default;

void mvrPropertyFormBase::languageChange()
{
    auto help = [](const char* page, const char* key) {
        return FormKit::helpText(staticMetaObject, page, key);
    };

    setWindowTitle(tr("Mvr Egenskaper"));
    setWindowIconText(QString());
    FormKit::clearTips(mvrTW);

    controlTargetsGB->setTitle(tr("Control targets"));
    FormKit::setTips(highLE, tr("Høygrense"), help("Xvr", "High"));
    highCB->setText(tr("High"));
    FormKit::setTips(highCB, tr("Høygrense"), help("Xvr", "High"));
    ivCB->setText(tr("Iv"));
    FormKit::setTips(ivCB, tr("Ønsket pådrag (idealverdi)"), help("Mvr", "Iv"));
    ivLE->setText(QString());
    FormKit::setTips(ivLE, tr("Ønsket pådrag (idealverdi)"), help("Mvr", "Iv"));
    FormKit::setTips(lowLE, tr("Lavgrense"), help("Xvr", "Low"));
    lowCB->setText(tr("Low"));
    FormKit::setTips(lowCB, tr("Lavgrense"), help("Xvr", "Low"));

    // Some labels are named differently from the keywords whose help their
    // fields show ("MaxDown" and MaxDn, "MovePenalty" and MovePnlty, "IvROC"
    // and IvRoc); the help sits on the fields.
    controlInfoGroup->setTitle(tr("Tuning parameters"));
    maxUpTL->setText(tr("MaxUp"));
    FormKit::setTips(maxUpTL, tr("Maksimal røkning i pådrag per sampling"), help("Mvr", "MaxUp"));
    maxDnTL->setText(tr("MaxDown"));
    FormKit::clearTips(maxDnTL);
    FormKit::setTips(maxUpLE, tr("Maksimal røkning i pådrag per sampling"), help("Mvr", "MaxUp"));
    FormKit::setTips(maxDnLE, tr("Maksimal reduksjon i pådrag per sampling"),
                     help("Mvr", "MaxDn"));
    FormKit::setTips(movePnltyLE, tr("Straff på endring i pådrag"), help("Mvr", "MovePnlty"));
    movePnltyTL->setText(tr("MovePenalty"));
    FormKit::clearTips(movePnltyTL);
    ivPrioTL->setText(tr("IvPrio"));
    FormKit::setTips(ivPrioTL, tr("Hvor mye det å oppnå idealverdien skal prioriters"),
                     help("Mvr", "IvPrio"));
    FormKit::setTips(ivPrioLE, tr("Hvor mye det å oppnå idealverdien skal prioriters"),
                     help("Mvr", "IvPrio"));
    FormKit::setTips(ivRocLE, tr("Rampehastighet mot idealverdi"), help("Mvr", "IvRoc"));
    IvRocTL->setText(tr("IvROC"));
    FormKit::clearTips(IvRocTL);
    FormKit::setTips(fulfLE, tr("Straff på avvik fra ønsket verdi"), help("Mvr", "Fulf"));
    fulfTL->setText(tr("Fulf"));
    FormKit::setTips(fulfTL, tr("Straff på avvik fra ønsket verdi"), help("Mvr", "Fulf"));
    wUpHiCB->setText(tr("WindupHigh"));
    FormKit::setTips(wUpHiCB, tr("Øvre metning i underliggende systemer"), help("Mvr", "WUpHi"));
    wUpLoCB->setText(tr("WindupLow"));
    FormKit::setTips(wUpLoCB, tr("Nedre metning i underliggende systemer"), help("Mvr", "WUpLo"));
    maxChgLE->setText(QString());
    FormKit::setTips(maxChgLE, tr("Maks tillatt inntastet endring av parameter"),
                     help("Xvr", "MaxChg"));
    spanTL->setText(tr("Span"));
    FormKit::setTips(spanTL, tr("Skalering"), help("Xvr", "Span"));
    FormKit::setTips(spanLE, tr("Skalering"), help("Xvr", "Span"));
    maxChgTL->setText(tr("MaxChg"));
    FormKit::setTips(maxChgTL, tr("Maks tillatt inntastet endring av parameter"),
                     help("Xvr", "MaxChg"));

    prbsGB->setTitle(tr("PRBS"));
    prbsMaxUpTL->setText(tr("MaxUp"));
    FormKit::setTips(prbsMaxUpTL, tr("Maksimal røkning i pådrag per sampling"),
                     help("Mvr", "MaxUp"));
    prbsMaxDownTL->setText(tr("MaxDown"));
    FormKit::clearTips(prbsMaxDownTL);
    FormKit::clearTips(prbsMaxDownLE);
    FormKit::clearTips(prbsMaxUpLE);
    FormKit::setTips(prbsTavgLE, tr("Gjennomsnittlig antall samplinger mellom hvert sprang"),
                     help("Mvr", "PrbsTavg"));
    prbsTavgTL->setText(tr("Tavg"));
    FormKit::clearTips(prbsTavgTL);
    prbsNswTL->setText(tr("Nsw"));
    FormKit::clearTips(prbsNswTL);
    FormKit::setTips(prbsNswLE, tr("Antall beregnede sprangendringer"), help("Mvr", "PrbsNsw"));
    prbsActiveCB->setText(tr("Active"));
    FormKit::setTips(prbsActiveCB, tr("??"), help("Mvr", "PrbsActive"));

    infoGB->setTitle(tr("Info"));
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    unitTL->setText(tr("Unit"));
    FormKit::setTips(unitTL, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    measTL->setText(tr("Meas"));
    FormKit::setTips(measTL, tr("Måleverdi"), help("Xvr", "Meas"));
    unitLE->setText(QString());
    FormKit::setTips(unitLE, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    measLE->setText(QString());
    FormKit::setTips(measLE, tr("Måleverdi"), help("Xvr", "Meas"));
    text1LE->setText(QString());
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    text2LE->setText(QString());
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));

    plotInfoGB->setTitle(tr("Plot info"));
    autoScaleCB->setText(tr("Autoscale"));
    FormKit::clearTips(autoScaleCB);
    plotMaxTL->setText(tr("PlotMax"));
    FormKit::setTips(plotMaxTL, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    FormKit::setTips(plotMaxLE, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    plotMinTL->setText(tr("PlotMin"));
    FormKit::setTips(plotMinTL, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    FormKit::setTips(plotMinLE, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    FormKit::setTips(plotSpanLE, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));
    plotSpanTL->setText(tr("PlotSpan"));
    FormKit::setTips(plotSpanTL, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));
    FormKit::setTabLabel(mvrTW, basePage, tr("Base parameters"));

    groupMembershipGB->setTitle(tr("Group membership"));
    groupTable->setRowLabel(0, tr("Member"));
    groupTable->setRowLabel(1, tr("Critical"));
    FormKit::clearTips(groupTable);

    calcStatusGB->setTitle(tr("Calcs/Status"));
    FormKit::setTips(ivFiltLE, tr("Lineær tilnærming mot idelaverdi"), help("Mvr", "IvFilt"));
    ivFiltCB->setText(tr("IvFilt"));
    FormKit::setTips(ivFiltCB, tr("Lineær tilnærming mot idelaverdi"), help("Mvr", "IvFilt"));
    FormKit::setTips(deasLE, tr("Manuelt pådrag"), help("Mvr", "Deas"));
    measTM->setText(tr("Meas"));
    FormKit::setTips(measTM, tr("Måleverdi"), help("Xvr", "Meas"));
    limitStatTL->setText(tr("LimitStat"));
    FormKit::setTips(limitStatTL, tr("Årsak til begrenset bruk av Mvr"), help("Mvr", "LimitStat"));
    FormKit::clearTips(meas2LE);
    windupHigh2CB->setText(tr("WUpHi"));
    FormKit::clearTips(windupHigh2CB);
    windupLow2CB->setText(tr("WUpLo"));
    FormKit::clearTips(windupLow2CB);
    FormKit::setTips(limitStatLE, tr("Årsak til begrenset bruk av Mvr"), help("Mvr", "LimitStat"));
    ctrlExternCB->setText(tr("CtrlExtern"));
    FormKit::clearTips(ctrlExternCB);
    deasCB->setText(tr("Deas"));
    FormKit::setTips(deasCB, tr("Manuelt pådrag"), help("Mvr", "Deas"));

    configurationGB->setTitle(tr("Configuration"));
    nfixTL->setText(tr("Nfix"));
    FormKit::setTips(nfixTL, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    priceTL->setText(tr("Price"));
    FormKit::setTips(priceTL, tr("Lineær kostnad på pådragsbruk"), help("Mvr", "Price"));
    fulfReScaleTL->setText(tr("FulfReScale"));
    FormKit::setTips(fulfReScaleTL, tr("Vekting av avviksstraff"), help("Mvr", "FulfReScale"));
    FormKit::setTips(fulfReScaleLE, tr("Vekting av avviksstraff"), help("Mvr", "FulfReScale"));
    FormKit::setTips(priceLE, tr("Lineær kostnad på pådragsbruk"), help("Mvr", "Price"));
    FormKit::clearTips(nFixSB);
    // The blocking widgets keep whatever tips the derived form gives them.
    blockingPB->setText(tr("..."));
    blockingTL->setText(tr("Blocking"));
    blockingLE->setText(tr("size= n"));
    FormKit::setTabLabel(mvrTW, advansedPage, tr("Application engineer parameters"));
}

void mvrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void mvrPropertyFormBase::slotLowReturnPressed()
{
    FormKit::notImplemented(staticMetaObject, "slotLowReturnPressed()");
}

void mvrPropertyFormBase::slotLowClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotLowClicked()");
}

void mvrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void mvrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void mvrPropertyFormBase::slotHighReturnPressed()
{
    FormKit::notImplemented(staticMetaObject, "slotHighReturnPressed()");
}

void mvrPropertyFormBase::slotIvReturnPressed()
{
    FormKit::notImplemented(staticMetaObject, "slotIvReturnPressed()");
}

void mvrPropertyFormBase::slotHighClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotHighClicked()");
}

void mvrPropertyFormBase::slotAutoScale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoScale(bool)");
}

void mvrPropertyFormBase::slotTabPageChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotTabPageChanged()");
}

void mvrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void mvrPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}

void mvrPropertyFormBase::slotIvClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotIvClicked()");
}

void mvrPropertyFormBase::slotDeasClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotDeasClicked()");
}

void mvrPropertyFormBase::slotDeas()
{
    FormKit::notImplemented(staticMetaObject, "slotDeas()");
}

void mvrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}

void mvrPropertyFormBase::slotPrbsActive()
{
    FormKit::notImplemented(staticMetaObject, "slotPrbsActive()");
}

void mvrPropertyFormBase::slotBlockingClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotBlockingClicked()");
}
