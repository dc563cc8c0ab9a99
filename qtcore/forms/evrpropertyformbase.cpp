#include "evrpropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"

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

evrPropertyFormBase::evrPropertyFormBase(QWidget* parent, const char* name, Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    evrPropertyFormBaseLayout = FormKit::vbox(this, "evrPropertyFormBaseLayout", 11, 6);

    evrTW = FormKit::make<QTabWidget>(this, "evrTW");
    baseTab = FormKit::make<QWidget>(evrTW, "baseTab");
    baseTabLayout = FormKit::vbox(baseTab, "baseTabLayout", 11, 6);

    layout2 = FormKit::nestedHBox("layout2");

    // Info: free texts, unit and the estimate, all shown for reading only
    // until the derived form enables them.
    infoGB = FormKit::make<QGroupBox>(baseTab, "infoGB");
    FormKit::setSizePolicy(infoGB, QSizePolicy::Fixed, QSizePolicy::Fixed);
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    QGridLayout* g = infoGBLayout;
    measTL = label(infoGB, "measTL", 6);
    g->addWidget(measTL, 3, 0);
    measLE = lineEdit(infoGB, "measLE", Qt::AlignRight);
    measLE->setEnabled(false);
    measLE->setMaximumSize(70, QWIDGETSIZE_MAX);
    FormKit::setFrame(measLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    measLE->setReadOnly(true);
    g->addWidget(measLE, 3, 1, 1, 2);
    unitTL = label(infoGB, "unitTL", 6);
    g->addWidget(unitTL, 2, 0);
    text2TL = label(infoGB, "text2TL", 6);
    g->addWidget(text2TL, 1, 0);
    text2LE = lineEdit(infoGB, "text2LE");
    text2LE->setEnabled(false);
    FormKit::setFrame(text2LE, FormKit::FrameShape::StyledPanel, QFrame::Sunken);
    g->addWidget(text2LE, 1, 1, 1, 3);
    text1TL = label(infoGB, "text1TL", 6);
    g->addWidget(text1TL, 0, 0);
    text1LE = lineEdit(infoGB, "text1LE");
    text1LE->setEnabled(false);
    g->addWidget(text1LE, 0, 1, 1, 3);
    unitLE = lineEdit(infoGB, "unitLE");
    unitLE->setEnabled(false);
    unitLE->setMaximumSize(70, QWIDGETSIZE_MAX);
    FormKit::setFrame(unitLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    g->addWidget(unitLE, 2, 1);
    g->addItem(FormKit::hSpacer(200, 20), 2, 2, 1, 2);
    g->addItem(FormKit::hSpacer(40, 20), 3, 3);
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
    nfixSB = FormKit::make<QSpinBox>(plotInfoGB, "nfixSB");
    nfixSB->setRange(0, 6);
    g->addWidget(nfixSB, 4, 1);
    nfixTL = label(plotInfoGB, "nfixTL");
    g->addWidget(nfixTL, 4, 0);
    plotMinTL = label(plotInfoGB, "plotMinTL");
    g->addWidget(plotMinTL, 2, 0);
    plotMinLE = lineEdit(plotInfoGB, "plotMinLE", Qt::AlignRight);
    g->addWidget(plotMinLE, 2, 1);
    plotSpanLE = lineEdit(plotInfoGB, "plotSpanLE", Qt::AlignRight);
    g->addWidget(plotSpanLE, 3, 1);
    plotSpanTL = label(plotInfoGB, "plotSpanTL");
    g->addWidget(plotSpanTL, 3, 0);
    layout2->addWidget(plotInfoGB);

    // User input: the box and the value are greyed until the derived form
    // allows user input; the bounds are always editable.
    userInputGB = FormKit::make<QGroupBox>(baseTab, "userInputGB");
    userInputGB->setMaximumSize(200, QWIDGETSIZE_MAX);
    userInputGBLayout = FormKit::groupLayout<QGridLayout>(userInputGB);
    g = userInputGBLayout;
    usermeasLE = lineEdit(userInputGB, "usermeasLE", Qt::AlignRight);
    usermeasLE->setEnabled(false);
    g->addWidget(usermeasLE, 0, 1);
    userinputCB = FormKit::make<QCheckBox>(userInputGB, "userinputCB");
    userinputCB->setEnabled(false);
    g->addWidget(userinputCB, 0, 0);
    minInputLE = lineEdit(userInputGB, "minInputLE", Qt::AlignRight);
    g->addWidget(minInputLE, 2, 1);
    maxInputLE = lineEdit(userInputGB, "maxInputLE", Qt::AlignRight);
    g->addWidget(maxInputLE, 1, 1);
    maxInputTL = label(userInputGB, "maxInputTL");
    g->addWidget(maxInputTL, 1, 0);
    minInputTL = label(userInputGB, "minInputTL");
    g->addWidget(minInputTL, 2, 0);
    layout2->addWidget(userInputGB);
    layout2->addItem(FormKit::hSpacer(40, 20));
    baseTabLayout->addLayout(layout2);
    baseTabLayout->addItem(FormKit::vSpacer(20, 170));
    evrTW->addTab(baseTab, QString());
    evrPropertyFormBaseLayout->addWidget(evrTW);

    languageChange();
    FormKit::resizeToDesign(this, QSize(797, 418));

    connect(text1LE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotText1);
    connect(text2LE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotText2);
    connect(unitLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotUnit);
    connect(nfixSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &evrPropertyFormBase::slotNfix);
    connect(autoScaleCB, &QCheckBox::toggled, this, &evrPropertyFormBase::slotAutoscale);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotPlotMax);
    connect(plotMinLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotPlotMin);
    connect(userinputCB, &QCheckBox::clicked, this, &evrPropertyFormBase::slotUserInput);
    connect(usermeasLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotUserMeas);
    connect(plotSpanLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotPlotSpan);
    connect(maxInputLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotMaxInput);
    connect(minInputLE, &QLineEdit::returnPressed, this, &evrPropertyFormBase::slotMinInput);

    QWidget* const chain[] = {
        evrTW,      text1LE, text2LE,     unitLE,      measLE,     autoScaleCB, plotMaxLE,
        plotMinLE, plotSpanLE, nfixSB, userinputCB, usermeasLE, maxInputLE, minInputLE,
    };
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

evrPropertyFormBase::~evrPropertyFormBase() = default;

// Sets the texts in creation order. Of the line edits only the four Info
// fields are emptied. The user-input widgets have no help of their own.
void evrPropertyFormBase::languageChange()
{
    auto help = [](const char* page, const char* key) {
        return FormKit::helpText(staticMetaObject, page, key);
    };

    setWindowTitle(tr("Evr egenskaper"));

    infoGB->setTitle(tr("Info"));
    measTL->setText(tr("Meas"));
    FormKit::setTips(measTL, tr("Måleverdi"), help("Xvr", "Meas"));
    measLE->setText(QString());
    FormKit::setTips(measLE, tr("Måleverdi"), help("Xvr", "Meas"));
    unitTL->setText(tr("Unit"));
    FormKit::setTips(unitTL, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    text2LE->setText(QString());
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"), help("cell", "Text2"));
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    text1LE->setText(QString());
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"), help("cell", "Text1"));
    unitLE->setText(QString());
    FormKit::setTips(unitLE, tr("Enhet (maks 8 tegn)"), help("Xvr", "Unit"));

    plotInfoGB->setTitle(tr("Plot info"));
    autoScaleCB->setText(tr("Autoscale"));
    FormKit::setTips(plotMaxLE, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    plotMaxTL->setText(tr("PlotMax"));
    FormKit::setTips(plotMaxTL, tr("Vertikalaksens maksimumsverdi."), help("Xvr", "PlotMax"));
    FormKit::setTips(nfixSB, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    nfixTL->setText(tr("Nfix"));
    FormKit::setTips(nfixTL, tr("Nøyaktighet"), help("Xvr", "Nfix"));
    plotMinTL->setText(tr("PlotMin"));
    FormKit::setTips(plotMinTL, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    FormKit::setTips(plotMinLE, tr("Vertikalaksens minimumsverdi"), help("Xvr", "PlotMin"));
    FormKit::setTips(plotSpanLE, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));
    plotSpanTL->setText(tr("PlotSpan"));
    FormKit::setTips(plotSpanTL, tr("Område rundt gjeldende plotteverdi som skal vises"),
                     help("Xvr", "PlotSpan"));

    userInputGB->setTitle(tr("User input"));
    userinputCB->setText(tr("UserInput"));
    maxInputTL->setText(tr("MaxInput"));
    minInputTL->setText(tr("MinInput"));
    FormKit::setTabLabel(evrTW, baseTab, tr("&Basis"));
}

void evrPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void evrPropertyFormBase::slotText1()
{
    FormKit::notImplemented(staticMetaObject, "slotText1()");
}

void evrPropertyFormBase::slotText2()
{
    FormKit::notImplemented(staticMetaObject, "slotText2()");
}

void evrPropertyFormBase::slotUnit()
{
    FormKit::notImplemented(staticMetaObject, "slotUnit()");
}

void evrPropertyFormBase::slotPlotMin()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMin()");
}

void evrPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void evrPropertyFormBase::slotNfix(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNfix(int)");
}

void evrPropertyFormBase::slotAutoscale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoscale(bool)");
}

void evrPropertyFormBase::slotUserInput()
{
    FormKit::notImplemented(staticMetaObject, "slotUserInput()");
}

void evrPropertyFormBase::slotUserMeas()
{
    FormKit::notImplemented(staticMetaObject, "slotUserMeas()");
}

void evrPropertyFormBase::slotPlotSpan()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotSpan()");
}

void evrPropertyFormBase::slotMinInput()
{
    FormKit::notImplemented(staticMetaObject, "slotMinInput()");
}

void evrPropertyFormBase::slotMaxInput()
{
    FormKit::notImplemented(staticMetaObject, "slotMaxInput()");
}
