#include "dvrpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <iterator>

using FormKit::lineEdit;
using FormKit::label;

dvrPropertyFormBase::dvrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    dvrPropertyFormBaseLayout = FormKit::vbox(this, "dvrPropertyFormBaseLayout", 11, 6);

    dvrTW = FormKit::make<QTabWidget>(this, "dvrTW");
    dvrTW->setFocusPolicy(Qt::StrongFocus);

    // ------------------------------------------------ page "Base parameters"
    baseTab = FormKit::make<QWidget>(dvrTW, "baseTab");
    baseTabLayout = FormKit::vbox(baseTab, "baseTabLayout", 11, 6);

    layout19 = FormKit::nestedHBox("layout19");

    // Tuning: the scaling of the variable.
    tuningTL = FormKit::make<QGroupBox>(baseTab, "tuningTL");
    tuningTL->setMaximumSize(140, QWIDGETSIZE_MAX);
    tuningTLLayout = FormKit::groupLayout<QGridLayout>(tuningTL);
    spanTL = label(tuningTL, "spanTL");
    tuningTLLayout->addWidget(spanTL, 0, 0);
    spanLE = lineEdit(tuningTL, "spanLE");
    FormKit::setFrame(spanLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    tuningTLLayout->addWidget(spanLE, 0, 1);
    layout19->addWidget(tuningTL);

    // Plot info: autoscale and the vertical axis.
    plotInfoTL = FormKit::make<QGroupBox>(baseTab, "plotInfoTL");
    FormKit::setSizePolicy(plotInfoTL, QSizePolicy::Preferred, QSizePolicy::Preferred);
    plotInfoTL->setMaximumSize(140, QWIDGETSIZE_MAX);
    plotInfoTLLayout = FormKit::groupLayout<QGridLayout>(plotInfoTL);
    QGridLayout* g = plotInfoTLLayout;
    autoscaleCB = FormKit::make<QCheckBox>(plotInfoTL, "autoscaleCB");
    g->addWidget(autoscaleCB, 0, 0, 1, 2);
    plotMaxTL = label(plotInfoTL, "plotMaxTL");
    g->addWidget(plotMaxTL, 1, 0);
    plotMaxLE = lineEdit(plotInfoTL, "plotMaxLE", Qt::AlignRight);
    g->addWidget(plotMaxLE, 1, 1);
    plotMinTL = label(plotInfoTL, "plotMinTL");
    g->addWidget(plotMinTL, 2, 0);
    plotMinLE = lineEdit(plotInfoTL, "plotMinLE", Qt::AlignRight);
    g->addWidget(plotMinLE, 2, 1);
    plotSpanLE = lineEdit(plotInfoTL, "plotSpanLE", Qt::AlignRight);
    g->addWidget(plotSpanLE, 3, 1);
    plotSpanTL = label(plotInfoTL, "plotSpanTL");
    g->addWidget(plotSpanTL, 3, 0);
    layout19->addWidget(plotInfoTL);
    layout19->addItem(FormKit::hSpacer(61, 20));
    baseTabLayout->addLayout(layout19);

    layout20 = FormKit::nestedHBox("layout20");

    // Info: free texts, unit and the measured value.
    infoGB = FormKit::make<QGroupBox>(baseTab, "infoGB");
    FormKit::setSizePolicy(infoGB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    g = infoGBLayout;
    g->addItem(FormKit::hSpacer(320, 20), 3, 2);
    g->addItem(FormKit::hSpacer(320, 20), 2, 2);
    text1TL = label(infoGB, "text1TL", 6);
    g->addWidget(text1TL, 0, 0);
    text2TL = label(infoGB, "text2TL", 6);
    g->addWidget(text2TL, 1, 0);
    unitTL = label(infoGB, "unitTL", 6);
    g->addWidget(unitTL, 2, 0);
    measTL = label(infoGB, "measTL", 6);
    g->addWidget(measTL, 3, 0);
    text1LE = lineEdit(infoGB, "text1LE");
    g->addWidget(text1LE, 0, 1, 1, 2);
    text2LE = lineEdit(infoGB, "text2LE");
    FormKit::setFrame(text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
    g->addWidget(text2LE, 1, 1, 1, 2);
    unitLE = lineEdit(infoGB, "unitLE");
    FormKit::setFrame(unitLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(unitLE, 2, 1);
    measLE = lineEdit(infoGB, "measLE");
    measLE->setEnabled(false);
    measLE->setReadOnly(true);
    g->addWidget(measLE, 3, 1);
    layout20->addWidget(infoGB);
    layout20->addItem(FormKit::hSpacer(231, 20));
    baseTabLayout->addLayout(layout20);
    baseTabLayout->addItem(FormKit::vSpacer(20, 63));
    dvrTW->addTab(baseTab, QString());

    // ------------------------------- page "Application engineer parameters"
    tab = FormKit::make<QWidget>(dvrTW, "tab");
    tabLayout = FormKit::hbox(tab, "tabLayout", 11, 6);
    layout23 = FormKit::nestedVBox("layout23");

    // Group membership: one column per display group, rows "Member" and
    // "Critical"; the derived form fills and reads the cells.
    // The box keeps the table's full designed height: at the designed form
    // size Qt 5's larger metrics leave the page a little short, and the
    // spacer below is to give way, not the table's second row.
    groupMembershipGB = FormKit::make<QGroupBox>(tab, "groupMembershipGB");
    FormKit::setSizePolicy(groupMembershipGB, QSizePolicy::Preferred, QSizePolicy::Minimum);
    groupMembershipGBLayout = FormKit::groupLayout<QVBoxLayout>(groupMembershipGB);
    groupTable = FormKit::groupMembershipTable(groupMembershipGB, tr("Member"), tr("Critical"));
    groupMembershipGBLayout->addWidget(groupTable);
    layout23->addWidget(groupMembershipGB);

    layout22 = FormKit::nestedHBox("layout22");

    // Calculation and status: the manual value (shown greyed until the
    // derived form enables it) and the precision.
    calcStatusGB = FormKit::make<QGroupBox>(tab, "calcStatusGB");
    calcStatusGB->setMaximumSize(140, QWIDGETSIZE_MAX);
    calcStatusGBLayout = FormKit::groupLayout<QGridLayout>(calcStatusGB);
    g = calcStatusGBLayout;
    deasCB = FormKit::make<QCheckBox>(calcStatusGB, "deasCB");
    g->addWidget(deasCB, 0, 0);
    nfixTL = label(calcStatusGB, "nfixTL");
    g->addWidget(nfixTL, 1, 0);
    nfixSB = FormKit::make<QSpinBox>(calcStatusGB, "nfixSB");
    nfixSB->setRange(0, 6);
    g->addWidget(nfixSB, 1, 1);
    deasLE = lineEdit(calcStatusGB, "deasLE", Qt::AlignRight);
    deasLE->setEnabled(false);
    g->addWidget(deasLE, 0, 1);
    layout22->addWidget(calcStatusGB);
    layout22->addItem(FormKit::hSpacer(120, 20));
    layout23->addLayout(layout22);
    layout23->addItem(FormKit::vSpacer(20, 150));
    tabLayout->addLayout(layout23);
    dvrTW->addTab(tab, QString());
    dvrPropertyFormBaseLayout->addWidget(dvrTW);

    languageChange();
    FormKit::resizeToDesign(this, QSize(797, 457));

    connect(text1LE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(text2LE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(unitLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &dvrPropertyFormBase::slotNfix);
    connect(autoscaleCB, &QCheckBox::toggled, this, &dvrPropertyFormBase::slotAutoscale);
    connect(deasLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotDeas);
    connect(spanLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotValueChanged);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotPlotMin);
    connect(deasCB, &QCheckBox::clicked, this, &dvrPropertyFormBase::slotDeasClicked);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &dvrPropertyFormBase::slotPlotSpan);

    QWidget* const chain[] = {
        dvrTW,   spanLE,  autoscaleCB, plotMaxLE,  plotMinLE, plotSpanLE, text1LE,
        text2LE, unitLE,  measLE,      groupTable, deasCB,    deasLE,     nfixSB,
    };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

dvrPropertyFormBase::~dvrPropertyFormBase() = default;

// Sets the texts in creation order. Of the line edits only the four Info
// fields are emptied; the others keep what the derived form shows. Widgets
// without a tool tip of their own keep whatever the derived form gave them.
void dvrPropertyFormBase::languageChange()
{
    auto help = [](const char* page, const char* key) {
        return FormKit::helpText(staticMetaObject, page, key);
    };

    setWindowTitle(tr("Dvr egenskaper"));

    tuningTL->setTitle(tr("Tuning"));
    spanTL->setText(tr("Span"));
    FormKit::setTips(spanTL, tr("Skalering"), help("Xvr", "Span"));
    FormKit::setTips(spanLE, tr("Skalering"), help("Xvr", "Span"));

    plotInfoTL->setTitle(tr("Plot info"));
    autoscaleCB->setText(tr("Autoscale"));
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

    infoGB->setTitle(tr("Info"));
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    unitTL->setText(tr("Unit"));
    FormKit::setTips(unitTL, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    measTL->setText(tr("Meas"));
    FormKit::setTips(measTL, tr("Måleverdi"), help("Xvr", "Meas"));
    text1LE->setText(QString());
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    text2LE->setText(QString());
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    unitLE->setText(QString());
    FormKit::setTips(unitLE, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    measLE->setText(QString());
    FormKit::setTips(measLE, tr("Måleverdi"), help("Xvr", "Meas"));
    FormKit::setTabLabel(dvrTW, baseTab, tr("Base parameters"));

    groupMembershipGB->setTitle(tr("Group membership"));
    groupTable->setRowLabel(0, tr("Member"));
    groupTable->setRowLabel(1, tr("Critical"));

    calcStatusGB->setTitle(tr("Calc/Status"));
    deasCB->setText(tr("Deas"));
    FormKit::setTips(deasCB, tr("Manuelt pådrag"), help("Mvr", "Deas"));
    nfixTL->setText(tr("Nfix"));
    FormKit::setTips(nfixTL, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    FormKit::setTips(nfixSB, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    FormKit::setTips(deasLE, tr("Manuelt pådrag"), help("Mvr", "Deas"));
    FormKit::setTabLabel(dvrTW, tab, tr("Application engineer parameters"));
}

void dvrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void dvrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void dvrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void dvrPropertyFormBase::slotAutoscale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoscale(bool)");
}

void dvrPropertyFormBase::slotDeas()
{
    FormKit::notImplemented(staticMetaObject, "slotDeas()");
}

void dvrPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}

void dvrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void dvrPropertyFormBase::slotDeasClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotDeasClicked()");
}

void dvrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}
