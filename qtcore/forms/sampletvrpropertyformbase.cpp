#include "sampletvrpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"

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

sampleTvrPropertyFormBase::sampleTvrPropertyFormBase(QWidget* parent, const char* name,
                                                     Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    sampleTvrPropertyFormBaseLayout =
        FormKit::vbox(this, "sampleTvrPropertyFormBaseLayout", 11, 6);

    tvrGB = FormKit::make<QTabWidget>(this, "tvrGB");
    baseTab = FormKit::make<QWidget>(tvrGB, "baseTab");
    baseTabLayout = FormKit::vbox(baseTab, "baseTabLayout", 11, 6);
    layout4 = FormKit::nestedVBox("layout4");

    layout2 = FormKit::nestedHBox("layout2");

    // Info: free texts, unit, the sampled value, when the sample was taken
    // and when it arrived; all for reading until the derived form enables
    // them.
    infoGB = FormKit::make<QGroupBox>(baseTab, "infoGB");
    FormKit::setSizePolicy(infoGB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    QGridLayout* g = infoGBLayout;
    text2TL = label(infoGB, "text2TL", 6);
    g->addWidget(text2TL, 1, 0);
    unitTL = label(infoGB, "unitTL", 6);
    g->addWidget(unitTL, 2, 0);
    measTL = label(infoGB, "measTL", 6);
    g->addWidget(measTL, 3, 0);
    text1LE = lineEdit(infoGB, "text1LE");
    text1LE->setEnabled(false);
    FormKit::setFrame(text1LE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(text1LE, 0, 1, 1, 4);
    text2LE = lineEdit(infoGB, "text2LE");
    text2LE->setEnabled(false);
    FormKit::setFrame(text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
    g->addWidget(text2LE, 1, 1, 1, 4);
    text1TL = label(infoGB, "text1TL", 6);
    g->addWidget(text1TL, 0, 0);
    sampleTimeLE = lineEdit(infoGB, "sampleTimeLE");
    sampleTimeLE->setEnabled(false);
    sampleTimeLE->setMaximumSize(90, QWIDGETSIZE_MAX);
    g->addWidget(sampleTimeLE, 2, 4);
    recievedTimeLE = lineEdit(infoGB, "recievedTimeLE");
    recievedTimeLE->setEnabled(false);
    recievedTimeLE->setMaximumSize(90, QWIDGETSIZE_MAX);
    g->addWidget(recievedTimeLE, 3, 4);
    unitLE = lineEdit(infoGB, "unitLE");
    unitLE->setEnabled(false);
    unitLE->setMaximumSize(70, QWIDGETSIZE_MAX);
    FormKit::setFrame(unitLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(unitLE, 2, 1);
    measLE = lineEdit(infoGB, "measLE", Qt::AlignRight);
    measLE->setEnabled(false);
    measLE->setMaximumSize(70, QWIDGETSIZE_MAX);
    measLE->setReadOnly(true);
    g->addWidget(measLE, 3, 1);
    sampleTimeTL = label(infoGB, "sampleTimeTL");
    g->addWidget(sampleTimeTL, 2, 3);
    recievedTimeTL = label(infoGB, "recievedTimeTL");
    g->addWidget(recievedTimeTL, 3, 3);
    layout2->addWidget(infoGB);

    // Plot info: autoscale, the vertical axis and the precision.
    plotInfoGB = FormKit::make<QGroupBox>(baseTab, "plotInfoGB");
    FormKit::setSizePolicy(plotInfoGB, QSizePolicy::Preferred, QSizePolicy::Preferred);
    plotInfoGB->setMaximumSize(140, QWIDGETSIZE_MAX);
    plotInfoGBLayout = FormKit::groupLayout<QGridLayout>(plotInfoGB);
    g = plotInfoGBLayout;
    autoScaleCB = FormKit::make<QCheckBox>(plotInfoGB, "autoScaleCB");
    g->addWidget(autoScaleCB, 0, 0, 1, 2);
    plotMaxLE = lineEdit(plotInfoGB, "plotMaxLE", Qt::AlignRight);
    g->addWidget(plotMaxLE, 1, 1);
    plotMaxTL = label(plotInfoGB, "plotMaxTL");
    g->addWidget(plotMaxTL, 1, 0);
    nfixTL = label(plotInfoGB, "nfixTL");
    g->addWidget(nfixTL, 5, 0);
    nfixSB = FormKit::make<QSpinBox>(plotInfoGB, "nfixSB");
    nfixSB->setRange(0, 6);
    g->addWidget(nfixSB, 5, 1);
    plotMinTL = label(plotInfoGB, "plotMinTL");
    g->addWidget(plotMinTL, 2, 0);
    plotMinLE = lineEdit(plotInfoGB, "plotMinLE", Qt::AlignRight);
    g->addWidget(plotMinLE, 2, 1, 2, 1);
    plotSpanTL = label(plotInfoGB, "plotSpanTL");
    g->addWidget(plotSpanTL, 3, 0, 2, 1);
    plotSpanLE = lineEdit(plotInfoGB, "plotSpanLE", Qt::AlignRight);
    g->addWidget(plotSpanLE, 4, 1);
    layout2->addWidget(plotInfoGB);
    layout2->addItem(FormKit::hSpacer(40, 20));
    layout4->addLayout(layout2);

    layout3 = FormKit::nestedHBox("layout3");

    // Sample update parameters: limits and spread that a sample must meet
    // and how it moves the variable.
    paramGB = FormKit::make<QGroupBox>(baseTab, "paramGB");
    paramGBLayout = FormKit::groupLayout<QGridLayout>(paramGB);
    g = paramGBLayout;
    highLimitTL = label(paramGB, "highLimitTL");
    g->addWidget(highLimitTL, 0, 0);
    lowLimitTL = label(paramGB, "lowLimitTL");
    g->addWidget(lowLimitTL, 1, 0);
    maxSdevTL = label(paramGB, "maxSdevTL");
    g->addWidget(maxSdevTL, 2, 0);
    sdevTimeTL = label(paramGB, "sdevTimeTL");
    g->addWidget(sdevTimeTL, 3, 0);
    rampTimeTL = label(paramGB, "rampTimeTL");
    g->addWidget(rampTimeTL, 2, 2);
    updateFracTL = label(paramGB, "updateFracTL");
    g->addWidget(updateFracTL, 1, 2);
    maxDiffTL = label(paramGB, "maxDiffTL");
    g->addWidget(maxDiffTL, 0, 2);
    highLimLE = lineEdit(paramGB, "highLimLE");
    g->addWidget(highLimLE, 0, 1);
    lowLimLE = lineEdit(paramGB, "lowLimLE");
    g->addWidget(lowLimLE, 1, 1);
    maxSdevLE = lineEdit(paramGB, "maxSdevLE");
    g->addWidget(maxSdevLE, 2, 1);
    sdevTimeLE = lineEdit(paramGB, "sdevTimeLE");
    g->addWidget(sdevTimeLE, 3, 1);
    updateFracLE = lineEdit(paramGB, "updateFracLE");
    g->addWidget(updateFracLE, 1, 3);
    rampTimeLE = lineEdit(paramGB, "rampTimeLE");
    g->addWidget(rampTimeLE, 2, 3);
    maxDiffLE = lineEdit(paramGB, "maxDiffLE");
    g->addWidget(maxDiffLE, 0, 3);
    layout3->addWidget(paramGB);

    // Manual sample: a value and how long ago it was taken.
    manualSampleGB = FormKit::make<QGroupBox>(baseTab, "manualSampleGB");
    manualSampleGBLayout = FormKit::groupLayout<QGridLayout>(manualSampleGB);
    g = manualSampleGBLayout;
    manualValueTL = label(manualSampleGB, "manualValueTL");
    g->addWidget(manualValueTL, 0, 0);
    manualSampleTimeTL = label(manualSampleGB, "manualSampleTimeTL");
    g->addWidget(manualSampleTimeTL, 1, 0);
    manualSampleLE = lineEdit(manualSampleGB, "manualSampleLE");
    g->addWidget(manualSampleLE, 0, 1);
    manualSampleTimeLE = lineEdit(manualSampleGB, "manualSampleTimeLE");
    g->addWidget(manualSampleTimeLE, 1, 1);
    manualSamplePB = FormKit::make<QPushButton>(manualSampleGB, "manualSamplePB");
    g->addWidget(manualSamplePB, 2, 1);
    layout3->addWidget(manualSampleGB);
    layout3->addItem(FormKit::hSpacer(40, 20));
    layout4->addLayout(layout3);
    layout4->addItem(FormKit::vSpacer(20, 40));
    baseTabLayout->addLayout(layout4);
    tvrGB->addTab(baseTab, QString());
    sampleTvrPropertyFormBaseLayout->addWidget(tvrGB);

    languageChange();
    FormKit::resizeToDesign(this, QSize(797, 424));

    connect(text1LE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotText2);
    connect(unitLE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotUnit);
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &sampleTvrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &sampleTvrPropertyFormBase::slotAutoscale);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotPlotMin);
    connect(plotSpanLE, &QLineEdit::returnPressed, this,
            &sampleTvrPropertyFormBase::slotPlotSpan);
    connect(manualSamplePB, &QPushButton::clicked, this,
            &sampleTvrPropertyFormBase::slotManualSample);
    for (QLineEdit* e : {highLimLE, maxDiffLE, lowLimLE, maxSdevLE, sdevTimeLE, updateFracLE,
                         rampTimeLE})
        connect(e, &QLineEdit::returnPressed, this, &sampleTvrPropertyFormBase::slotValueChanged);

    QWidget* const chain[] = {
        tvrGB,        text1LE,        text2LE,        unitLE,       measLE,     sampleTimeLE,
        recievedTimeLE, autoScaleCB,  plotMaxLE,      plotMinLE,    plotSpanLE, nfixSB,
        highLimLE,    lowLimLE,       maxSdevLE,      sdevTimeLE,   maxDiffLE,  updateFracLE,
        rampTimeLE,   manualSampleLE, manualSampleTimeLE, manualSamplePB,
    };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

sampleTvrPropertyFormBase::~sampleTvrPropertyFormBase() = default;

// Sets the texts in creation order. Of the line edits only the four Info
// fields are emptied; the sample times, parameters and the manual sample
// keep what they show. The sample groups have no help.
void sampleTvrPropertyFormBase::languageChange()
{
    auto help = [](const char* page, const char* key) {
        return FormKit::helpText(staticMetaObject, page, key);
    };

    setWindowTitle(tr("SampleTvr egenskaper"));

    infoGB->setTitle(tr("Info"));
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
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    unitLE->setText(QString());
    FormKit::setTips(unitLE, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    measLE->setText(QString());
    FormKit::setTips(measLE, tr("Måleverdi"), help("Xvr", "Meas"));
    sampleTimeTL->setText(tr("SampleTime"));
    recievedTimeTL->setText(tr("Recieved"));

    plotInfoGB->setTitle(tr("Plot info"));
    autoScaleCB->setText(tr("Autoscale"));
    FormKit::setTips(plotMaxLE, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    plotMaxTL->setText(tr("PlotMax"));
    FormKit::setTips(plotMaxTL, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    nfixTL->setText(tr("Nfix"));
    FormKit::setTips(nfixTL, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    FormKit::setTips(nfixSB, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    plotMinTL->setText(tr("PlotMin"));
    FormKit::setTips(plotMinTL, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    FormKit::setTips(plotMinLE, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    plotSpanTL->setText(tr("PlotSpan"));
    FormKit::setTips(plotSpanTL, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));
    FormKit::setTips(plotSpanLE, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));

    paramGB->setTitle(tr("Sample update parameters"));
    highLimitTL->setText(tr("HighLimit"));
    lowLimitTL->setText(tr("LowLimit"));
    maxSdevTL->setText(tr("MaxSdev"));
    sdevTimeTL->setText(tr("SdevTime"));
    rampTimeTL->setText(tr("RampTime"));
    updateFracTL->setText(tr("UpdateFrac"));
    maxDiffTL->setText(tr("MaxDiff"));

    manualSampleGB->setTitle(tr("Manual sample"));
    manualValueTL->setText(tr("Value"));
    manualSampleTimeTL->setText(tr("SampleTime"));
    // The sample is stored at the current time less the entered time.
    FormKit::setTips(manualSampleTimeTL, tr("Sample inserted in now-SampleTime"), QString());
    manualSamplePB->setText(tr("Add sample"));
    FormKit::setTabLabel(tvrGB, baseTab, tr("&Basis"));
}

void sampleTvrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void sampleTvrPropertyFormBase::slotText1()
{
    FormKit::notImplemented(staticMetaObject, "slotText1()");
}

void sampleTvrPropertyFormBase::slotText2()
{
    FormKit::notImplemented(staticMetaObject, "slotText2()");
}

void sampleTvrPropertyFormBase::slotUnit()
{
    FormKit::notImplemented(staticMetaObject, "slotUnit()");
}

void sampleTvrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void sampleTvrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void sampleTvrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void sampleTvrPropertyFormBase::slotAutoscale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoscale(bool)");
}

void sampleTvrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}

void sampleTvrPropertyFormBase::slotManualSample()
{
    FormKit::notImplemented(staticMetaObject, "slotManualSample()");
}

void sampleTvrPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}
