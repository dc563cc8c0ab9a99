#include "systempropertyformbase.h"

#include "formhelp.h"
#include "formkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <iterator>

namespace {

// A display field the operator cannot edit: disabled, fixed size, at most
// 50 pixels wide, right aligned.
void makeReadout(QLineEdit* edit)
{
    edit->setEnabled(false);
    FormKit::setSizePolicy(edit, QSizePolicy::Fixed, QSizePolicy::Fixed);
    edit->setMaximumSize(QSize(50, 32767));
    edit->setAlignment(Qt::AlignRight);
}

}  // namespace

systemPropertyFormBase::systemPropertyFormBase(QWidget* parent, const char* name,
                                               Qt::WindowFlags fl)
    : QWidget(parent, fl)
{
    FormKit::nameForm(this, name, staticMetaObject);
    systemPropertyFormBaseLayout = FormKit::vbox(this, "systemPropertyFormBaseLayout", 3, 0);

    frame9 = FormKit::make<QFrame>(this, "frame9");
    FormKit::setFrame(frame9, FormKit::FrameShape::StyledPanel, QFrame::Raised);
    frame9Layout = FormKit::vbox(frame9, "frame9Layout", 11, 6);

    // First row: free texts, step length and counter; the user levels.
    layout4 = FormKit::nestedHBox("layout4");

    infoGB = FormKit::make<QGroupBox>(frame9, "infoGB");
    infoGBLayout = FormKit::groupLayout<QGridLayout>(infoGB);
    text1TL = FormKit::make<QLabel>(infoGB, "text1TL");
    infoGBLayout->addWidget(text1TL, 0, 0);
    text2TL = FormKit::make<QLabel>(infoGB, "text2TL");
    infoGBLayout->addWidget(text2TL, 1, 0);
    text1LE = FormKit::make<QLineEdit>(infoGB, "text1LE");
    FormKit::setFrame(text1LE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    text1LE->setAlignment(Qt::AlignLeft);
    infoGBLayout->addWidget(text1LE, 0, 1, 1, 2);
    text2LE = FormKit::make<QLineEdit>(infoGB, "text2LE");
    text2LE->setAlignment(Qt::AlignLeft);
    infoGBLayout->addWidget(text2LE, 1, 1, 1, 2);
    deltaTTL = FormKit::make<QLabel>(infoGB, "deltaTTL");
    infoGBLayout->addWidget(deltaTTL, 2, 0);
    nTL = FormKit::make<QLabel>(infoGB, "nTL");
    infoGBLayout->addWidget(nTL, 3, 0);
    infoGBLayout->addItem(FormKit::hSpacer(469, 20), 2, 2);
    deltaTLE = FormKit::make<QLineEdit>(infoGB, "deltaTLE");
    makeReadout(deltaTLE);
    infoGBLayout->addWidget(deltaTLE, 2, 1);
    currNLE = FormKit::make<QLineEdit>(infoGB, "currNLE");
    makeReadout(currNLE);
    infoGBLayout->addWidget(currNLE, 3, 1);
    infoGBLayout->addItem(FormKit::hSpacer(469, 20), 3, 2);
    layout4->addWidget(infoGB);

    userInfoGB = FormKit::make<QGroupBox>(frame9, "userInfoGB");
    userInfoGB->setMaximumSize(QSize(200, 32767));
    userInfoGBLayout = FormKit::groupLayout<QGridLayout>(userInfoGB);
    maxLogonTL = FormKit::make<QLabel>(userInfoGB, "maxLogonTL");
    userInfoGBLayout->addWidget(maxLogonTL, 1, 0);
    logOnTL = FormKit::make<QLabel>(userInfoGB, "logOnTL");
    userInfoGBLayout->addWidget(logOnTL, 0, 0);
    maxLogonLE = FormKit::make<QLineEdit>(userInfoGB, "maxLogonLE");
    maxLogonLE->setEnabled(false);
    maxLogonLE->setAlignment(Qt::AlignLeft);
    userInfoGBLayout->addWidget(maxLogonLE, 1, 1);
    logOnLE = FormKit::make<QLineEdit>(userInfoGB, "logOnLE");
    logOnLE->setEnabled(false);
    FormKit::setFrame(logOnLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    logOnLE->setAlignment(Qt::AlignLeft);
    userInfoGBLayout->addWidget(logOnLE, 0, 1);
    layout4->addWidget(userInfoGB);
    layout4->addItem(FormKit::hSpacer(40, 20));
    frame9Layout->addLayout(layout4);

    // Second row: configuration sizes, miscellaneous, the debug groups.
    layout2 = FormKit::nestedHBox("layout2");

    configurationGB = FormKit::make<QGroupBox>(frame9, "configurationGB");
    configurationGB->setMaximumSize(QSize(140, 32767));
    configurationGBLayout = FormKit::groupLayout<QGridLayout>(configurationGB);
    npredTL = FormKit::make<QLabel>(configurationGB, "npredTL");
    configurationGBLayout->addWidget(npredTL, 1, 0);
    nmodlTL = FormKit::make<QLabel>(configurationGB, "nmodlTL");
    configurationGBLayout->addWidget(nmodlTL, 2, 0);
    nhistTL = FormKit::make<QLabel>(configurationGB, "nhistTL");
    configurationGBLayout->addWidget(nhistTL, 0, 0);
    nsecsTL = FormKit::make<QLabel>(configurationGB, "nsecsTL");
    configurationGBLayout->addWidget(nsecsTL, 3, 0);
    nxupdTL = FormKit::make<QLabel>(configurationGB, "nxupdTL");
    configurationGBLayout->addWidget(nxupdTL, 4, 0);
    nxupdSB = FormKit::make<QSpinBox>(configurationGB, "nxupdSB");
    nxupdSB->setRange(1, 100);
    nxupdSB->setValue(1);
    configurationGBLayout->addWidget(nxupdSB, 4, 1);
    nhistLE = FormKit::make<QLineEdit>(configurationGB, "nhistLE");
    nhistLE->setEnabled(false);
    nhistLE->setAlignment(Qt::AlignRight);
    configurationGBLayout->addWidget(nhistLE, 0, 1);
    npredLE = FormKit::make<QLineEdit>(configurationGB, "npredLE");
    npredLE->setEnabled(false);
    npredLE->setAlignment(Qt::AlignRight);
    configurationGBLayout->addWidget(npredLE, 1, 1);
    nmodlLE = FormKit::make<QLineEdit>(configurationGB, "nmodlLE");
    nmodlLE->setEnabled(true);
    nmodlLE->setAlignment(Qt::AlignRight);
    configurationGBLayout->addWidget(nmodlLE, 2, 1);
    nstepLE = FormKit::make<QLineEdit>(configurationGB, "nstepLE");
    nstepLE->setEnabled(false);
    nstepLE->setAlignment(Qt::AlignRight);
    configurationGBLayout->addWidget(nstepLE, 3, 1);
    layout2->addWidget(configurationGB);

    divTL = FormKit::make<QGroupBox>(frame9, "divTL");
    divTL->setMaximumSize(QSize(200, 32767));
    divTLLayout = FormKit::groupLayout<QGridLayout>(divTL);
    plotMaxTL = FormKit::make<QLabel>(divTL, "plotMaxTL");
    divTLLayout->addWidget(plotMaxTL, 3, 0);
    eventCB = FormKit::make<QCheckBox>(divTL, "eventCB");
    eventCB->setEnabled(false);
    divTLLayout->addWidget(eventCB, 1, 0, 1, 2);
    changeLogCB = FormKit::make<QCheckBox>(divTL, "changeLogCB");
    changeLogCB->setEnabled(false);
    divTLLayout->addWidget(changeLogCB, 0, 0, 1, 2);
    terrTL = FormKit::make<QLabel>(divTL, "terrTL");
    divTLLayout->addWidget(terrTL, 2, 0);
    TErrLE = FormKit::make<QLineEdit>(divTL, "TErrLE");
    TErrLE->setEnabled(false);
    FormKit::setFrame(TErrLE, FormKit::FrameShape::LineEditPanel, QFrame::Sunken);
    TErrLE->setAlignment(Qt::AlignRight);
    divTLLayout->addWidget(TErrLE, 2, 1);
    plotMaxLE = FormKit::make<QLineEdit>(divTL, "plotMaxLE");
    plotMaxLE->setAlignment(Qt::AlignRight);
    divTLLayout->addWidget(plotMaxLE, 3, 1);
    histSizeSB = FormKit::make<QSpinBox>(divTL, "histSizeSB");
    histSizeSB->setMaximum(10000);
    FormKit::setLineStep(histSizeSB, 60);
    divTLLayout->addWidget(histSizeSB, 4, 1);
    histSizeTL = FormKit::make<QLabel>(divTL, "histSizeTL");
    divTLLayout->addWidget(histSizeTL, 4, 0);
    layout2->addWidget(divTL);

    // The debug switches are independent check boxes: not exclusive.
    masterDebugBG = new FormKit::ButtonGroup(frame9, "masterDebugBG", false);
    masterDebugBGLayout = FormKit::groupLayout<QGridLayout>(masterDebugBG);
    masterDebugPlotCB = masterDebugBG->make<QCheckBox>("masterDebugPlotCB");
    masterDebugBGLayout->addWidget(masterDebugPlotCB, 0, 0, 1, 2);
    debugNRLE = FormKit::make<QLineEdit>(masterDebugBG, "debugNRLE");
    FormKit::setSizePolicy(debugNRLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    debugNRLE->setMaximumSize(QSize(60, 32767));
    debugNRLE->setAlignment(Qt::AlignRight);
    masterDebugBGLayout->addWidget(debugNRLE, 3, 1);
    debugNRTL = FormKit::make<QLabel>(masterDebugBG, "debugNRTL");
    masterDebugBGLayout->addWidget(debugNRTL, 3, 0);
    masterDebugFileCB = masterDebugBG->make<QCheckBox>("masterDebugFileCB");
    masterDebugBGLayout->addWidget(masterDebugFileCB, 1, 0, 1, 2);
    masterDebugDataChangeCB = masterDebugBG->make<QCheckBox>("masterDebugDataChangeCB");
    masterDebugBGLayout->addWidget(masterDebugDataChangeCB, 2, 0, 1, 2);
    layout2->addWidget(masterDebugBG);

    remoteDebugBG = new FormKit::ButtonGroup(frame9, "remoteDebugBG", false);
    remoteDebugBG->setMaximumSize(QSize(120, 32767));
    remoteDebugBGLayout = FormKit::groupLayout<QVBoxLayout>(remoteDebugBG);
    remoteDebugPlotCB = remoteDebugBG->make<QCheckBox>("remoteDebugPlotCB");
    remoteDebugBGLayout->addWidget(remoteDebugPlotCB);
    remoteDebugDataChangeCB = remoteDebugBG->make<QCheckBox>("remoteDebugDataChangeCB");
    remoteDebugBGLayout->addWidget(remoteDebugDataChangeCB);
    layout2->addWidget(remoteDebugBG);
    layout2->addItem(FormKit::hSpacer(40, 20));
    frame9Layout->addLayout(layout2);

    // Third row: the display-group lock table, ten groups to a row.
    layout10 = FormKit::nestedHBox("layout10");
    displayGroupLocking = FormKit::make<QGroupBox>(frame9, "displayGroupLocking");
    FormKit::setSizePolicy(displayGroupLocking, QSizePolicy::Minimum, QSizePolicy::Minimum);
    displayGroupLockingLayout = FormKit::groupLayout<QVBoxLayout>(displayGroupLocking);
    groupLockTable = new FormKit::Table(displayGroupLocking, "groupLockTable");
    groupLockTable->addLabelledRow(tr("1-10"));
    groupLockTable->addLabelledRow(tr("11-20"));
    groupLockTable->addLabelledRow(tr("21-30"));
    groupLockTable->addLabelledRow(tr("31-40"));
    FormKit::setSizePolicy(groupLockTable, QSizePolicy::Minimum, QSizePolicy::Minimum);
    groupLockTable->setRowCount(4);
    groupLockTable->setColumnCount(10);
    groupLockTable->setSelectionMode(QAbstractItemView::SingleSelection);
    displayGroupLockingLayout->addWidget(groupLockTable);
    displayGroupLockingLayout->addItem(FormKit::vSpacer(20, 40));
    layout10->addWidget(displayGroupLocking);
    layout10->addItem(FormKit::hSpacer(250, 20));
    frame9Layout->addLayout(layout10);
    frame9Layout->addItem(FormKit::vSpacer(20, 40));
    systemPropertyFormBaseLayout->addWidget(frame9);

    languageChange();
    FormKit::resizeToDesign(this, QSize(855, 601));

    // slotAutoscale(bool), slotNModel() and slotDebugLevel() are left for
    // the derived form to connect where it needs them.
    connect(text2LE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    connect(nxupdSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &systemPropertyFormBase::slotNxUpdate);
    connect(plotMaxLE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotPlotMax);
    connect(text1LE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    connect(masterDebugBG, &FormKit::ButtonGroup::clicked, this,
            &systemPropertyFormBase::slotMasterDebugClicked);
    connect(remoteDebugBG, &FormKit::ButtonGroup::clicked, this,
            &systemPropertyFormBase::slotRemoteDebugClicked);
    connect(debugNRLE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    connect(nmodlLE, &QLineEdit::returnPressed, this, &systemPropertyFormBase::slotValueChanged);
    // Operator edits only: the derived form fills the cells without
    // reporting each of them back as a change.
    connect(groupLockTable, &FormKit::Table::valueChanged, this,
            &systemPropertyFormBase::slotGroupLockChanged);
    connect(histSizeSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &systemPropertyFormBase::slotHistSize);

    QWidget* const chain[] = {text1LE,           text2LE,           deltaTLE,
                              currNLE,           changeLogCB,       eventCB,
                              TErrLE,            plotMaxLE,         nhistLE,
                              npredLE,           nmodlLE,           nstepLE,
                              nxupdSB,           logOnLE,           maxLogonLE,
                              masterDebugPlotCB, masterDebugFileCB, masterDebugDataChangeCB,
                              debugNRLE,         remoteDebugPlotCB, remoteDebugDataChangeCB,
                              groupLockTable};
    for (std::size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

systemPropertyFormBase::~systemPropertyFormBase() = default;

void systemPropertyFormBase::languageChange()
{
    setWindowTitle(tr("Systeminfo"));
    FormKit::clearTips(this);
    FormKit::clearTips(frame9);

    infoGB->setTitle(tr("Info"));
    FormKit::clearTips(infoGB);
    text1TL->setText(tr("Text1"));
    FormKit::setTips(text1TL, tr("Fritekst nivå 1 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text1"));
    text2TL->setText(tr("Text2"));
    FormKit::setTips(text2TL, tr("Fritekst niva 2 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text2"));
    FormKit::setTips(text1LE, tr("Fritekst nivå 1 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text1"));
    FormKit::setTips(text2LE, tr("Fritekst niva 2 for dokumentasjon"),
                     FormKit::helpText(staticMetaObject, "cell", "Text2"));
    deltaTTL->setText(tr("deltaT"));
    FormKit::clearTips(deltaTTL);
    nTL->setText(tr("N"));
    FormKit::setTips(nTL, tr("Samplingsteller"), FormKit::helpText(staticMetaObject, "system", "N"));
    FormKit::clearTips(deltaTLE);
    FormKit::clearTips(currNLE);

    userInfoGB->setTitle(tr("User Info"));
    FormKit::clearTips(userInfoGB);
    maxLogonTL->setText(tr("MaxLogon"));
    FormKit::setTips(maxLogonTL, tr("Maksium tillatte påloggingsnivå"),
                     FormKit::helpText(staticMetaObject, "system", "MaxLogon"));
    logOnTL->setText(tr("Logon"));
    FormKit::clearTips(logOnTL);
    FormKit::setTips(maxLogonLE, tr("Maksium tillatte påloggingsnivå"),
                     FormKit::helpText(staticMetaObject, "system", "MaxLogon"));
    FormKit::setTips(logOnLE, tr("Påloggingsnivå"),
                     FormKit::helpText(staticMetaObject, "system", "LogOn"));

    configurationGB->setTitle(tr("Configuration"));
    FormKit::clearTips(configurationGB);
    npredTL->setText(tr("nPred"));
    FormKit::clearTips(npredTL);
    nmodlTL->setText(tr("nModl"));
    FormKit::clearTips(nmodlTL);
    nhistTL->setText(tr("nHist"));
    FormKit::clearTips(nhistTL);
    nsecsTL->setText(tr("nSecs"));
    FormKit::clearTips(nsecsTL);
    nxupdTL->setText(tr("nXupdt"));
    FormKit::clearTips(nxupdTL);
    FormKit::setTips(nxupdSB, tr("Frekvens for oppdatering av brukergrensesnitt ( n = pr sample )"),
                     FormKit::helpText(staticMetaObject, "system", "Nxupd"));
    FormKit::setTips(nhistLE,
                     tr("Størrelsen på bufferet som lagrer historiske data (angitt i antall samplinger)"),
                     FormKit::helpText(staticMetaObject, "Application", "Nhist"));
    FormKit::setTips(npredLE, tr("Størrelsen på den predikerte horisonten (i antall samplinger)"),
                     FormKit::helpText(staticMetaObject, "Application", "Npred"));
    FormKit::setTips(nmodlLE, tr("Antall samplinger i modellplott"),
                     FormKit::helpText(staticMetaObject, "system", "Nmodl"));
    FormKit::setTips(nstepLE, tr("Beregningsfrekvens angitt i antal beregninger per systemsample"),
                     FormKit::helpText(staticMetaObject, "Application", "Nstep"));

    divTL->setTitle(tr("Div"));
    FormKit::clearTips(divTL);
    plotMaxTL->setText(tr("PlotMax"));
    FormKit::setTips(plotMaxTL, tr("Vertikalaksens maksimumsverdi."),
                     FormKit::helpText(staticMetaObject, "Xvr", "PlotMax"));
    eventCB->setText(tr("Event"));
    FormKit::clearTips(eventCB);
    changeLogCB->setText(tr("ChangeLog"));
    FormKit::clearTips(changeLogCB);
    terrTL->setText(tr("Terr"));
    FormKit::clearTips(terrTL);
    FormKit::clearTips(TErrLE);
    FormKit::setTips(plotMaxLE, tr("Vertikalaksens maksimumsverdi."),
                     FormKit::helpText(staticMetaObject, "Xvr", "PlotMax"));
    FormKit::clearTips(histSizeSB);
    histSizeTL->setText(tr("HistSize"));
    FormKit::clearTips(histSizeTL);

    masterDebugBG->setTitle(tr("Master debug"));
    FormKit::clearTips(masterDebugBG);
    masterDebugPlotCB->setText(tr("Alg->Plot"));
    FormKit::clearTips(masterDebugPlotCB);
    FormKit::setTips(debugNRLE, tr("Antall samplinger pr loggefil"),
                     FormKit::helpText(staticMetaObject, "system", "DebugNR"));
    debugNRTL->setText(tr("Samples pr file"));
    FormKit::clearTips(debugNRTL);
    masterDebugFileCB->setText(tr("Alg->File"));
    FormKit::clearTips(masterDebugFileCB);
    masterDebugDataChangeCB->setText(tr("Data logging"));
    FormKit::clearTips(masterDebugDataChangeCB);

    remoteDebugBG->setTitle(tr("Remote debug"));
    FormKit::clearTips(remoteDebugBG);
    remoteDebugPlotCB->setText(tr("Alg->Plot"));
    FormKit::clearTips(remoteDebugPlotCB);
    remoteDebugDataChangeCB->setText(tr("Data logging"));
    FormKit::clearTips(remoteDebugDataChangeCB);

    displayGroupLocking->setTitle(tr("Display group locking"));
    FormKit::clearTips(displayGroupLocking);
    groupLockTable->setRowLabel(0, tr("1-10"));
    groupLockTable->setRowLabel(1, tr("11-20"));
    groupLockTable->setRowLabel(2, tr("21-30"));
    groupLockTable->setRowLabel(3, tr("31-40"));
    FormKit::clearTips(groupLockTable);
}

void systemPropertyFormBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QWidget::changeEvent(e);
}

void systemPropertyFormBase::slotAutoscale(bool)
{
    FormKit::notImplemented(staticMetaObject, "slotAutoscale(bool)");
}

void systemPropertyFormBase::slotValueChanged()
{
    FormKit::notImplemented(staticMetaObject, "slotValueChanged()");
}

void systemPropertyFormBase::slotNModel()
{
    FormKit::notImplemented(staticMetaObject, "slotNModel()");
}

void systemPropertyFormBase::slotNxUpdate(int)
{
    FormKit::notImplemented(staticMetaObject, "slotNxUpdate(int)");
}

void systemPropertyFormBase::slotPlotMax()
{
    FormKit::notImplemented(staticMetaObject, "slotPlotMax()");
}

void systemPropertyFormBase::slotDebugLevel()
{
    FormKit::notImplemented(staticMetaObject, "slotDebugLevel()");
}

void systemPropertyFormBase::slotMasterDebugClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotMasterDebugClicked()");
}

void systemPropertyFormBase::slotRemoteDebugClicked()
{
    FormKit::notImplemented(staticMetaObject, "slotRemoteDebugClicked()");
}

void systemPropertyFormBase::slotGroupLockChanged(int, int)
{
    FormKit::notImplemented(staticMetaObject, "slotGroupLockChanged(int,int)");
}

void systemPropertyFormBase::slotHistSize(int)
{
    FormKit::notImplemented(staticMetaObject, "slotHistSize(int)");
}
