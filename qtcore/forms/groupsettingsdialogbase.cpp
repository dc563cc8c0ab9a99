#include "groupsettingsdialogbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

groupSettingsDialogBase::groupSettingsDialogBase(QWidget* parent, const char* name,
                                                 bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    groupSettingsDialogBaseLayout =
        FormKit::vbox(this, "groupSettingsDialogBaseLayout", 11, 6);

    // Grid lines and axes: four independent boxes.
    groupBox24 = FormKit::make<QGroupBox>(this, "groupBox24");
    groupBox24Layout = FormKit::groupLayout<QGridLayout>(groupBox24);
    xgridCB = FormKit::make<QCheckBox>(groupBox24, "xgridCB");
    groupBox24Layout->addWidget(xgridCB, 0, 0);
    ygridCB = FormKit::make<QCheckBox>(groupBox24, "ygridCB");
    groupBox24Layout->addWidget(ygridCB, 0, 1);
    yaxisCB = FormKit::make<QCheckBox>(groupBox24, "yaxisCB");
    groupBox24Layout->addWidget(yaxisCB, 1, 1);
    xaxisCB = FormKit::make<QCheckBox>(groupBox24, "xaxisCB");
    groupBox24Layout->addWidget(xaxisCB, 1, 0);
    groupSettingsDialogBaseLayout->addWidget(groupBox24);

    // Scaling: one mode at a time. The group of check boxes is made
    // exclusive explicitly, so turning one box on turns the others off and
    // the box that is on stays on until another is chosen.
    buttonGroup1 = new FormKit::ButtonGroup(this, "buttonGroup1", true);
    buttonGroup1Layout = FormKit::groupLayout<QVBoxLayout>(buttonGroup1);
    minmaxCB = buttonGroup1->make<QCheckBox>("minmaxCB");
    buttonGroup1Layout->addWidget(minmaxCB);
    autoscaleCB = buttonGroup1->make<QCheckBox>("autoscaleCB");
    buttonGroup1Layout->addWidget(autoscaleCB);
    spanscaleCB = buttonGroup1->make<QCheckBox>("spanscaleCB");
    buttonGroup1Layout->addWidget(spanscaleCB);
    groupSettingsDialogBaseLayout->addWidget(buttonGroup1);

    layout18 = FormKit::nestedHBox("layout18");
    HistSizeTL = FormKit::make<QLabel>(this, "HistSizeTL");
    layout18->addWidget(HistSizeTL);
    histSizeSB = FormKit::make<QSpinBox>(this, "histSizeSB");
    histSizeSB->setRange(0, 100000);
    FormKit::setLineStep(histSizeSB, 50);
    layout18->addWidget(histSizeSB);
    groupSettingsDialogBaseLayout->addLayout(layout18);

    layout19 = FormKit::nestedHBox("layout19");
    CurvePenTL = FormKit::make<QLabel>(this, "CurvePenTL");
    layout19->addWidget(CurvePenTL);
    measCurveSB = FormKit::make<QSpinBox>(this, "measCurveSB");
    measCurveSB->setRange(1, 10);
    measCurveSB->setValue(2);
    layout19->addWidget(measCurveSB);
    groupSettingsDialogBaseLayout->addLayout(layout19);

    layout7 = FormKit::nestedHBox("layout7");
    okButton = FormKit::make<QPushButton>(this, "okButton");
    layout7->addWidget(okButton);
    cancelButton = FormKit::make<QPushButton>(this, "cancelButton");
    layout7->addWidget(cancelButton);
    groupSettingsDialogBaseLayout->addLayout(layout7);

    languageChange();
    FormKit::resizeToDesign(this, QSize(194, 299));

    connect(cancelButton, &QPushButton::clicked, this, &groupSettingsDialogBase::reject);
    connect(okButton, &QPushButton::clicked, this, &groupSettingsDialogBase::slotOk);
}

groupSettingsDialogBase::~groupSettingsDialogBase() = default;

void groupSettingsDialogBase::languageChange()
{
    setWindowTitle(tr("Group settings"));
    FormKit::clearTips(this);
    // The doubled ampersand shows as one "&" and gives no shortcut.
    groupBox24->setTitle(tr("Grid && axis"));
    FormKit::clearTips(groupBox24);
    xgridCB->setText(tr("X Grid"));
    FormKit::clearTips(xgridCB);
    ygridCB->setText(tr("Y Grid"));
    FormKit::clearTips(ygridCB);
    yaxisCB->setText(tr("Y Axis"));
    FormKit::clearTips(yaxisCB);
    xaxisCB->setText(tr("X Axis"));
    FormKit::clearTips(xaxisCB);
    buttonGroup1->setTitle(tr("Scaling"));
    FormKit::clearTips(buttonGroup1);
    minmaxCB->setText(tr("PlotMin/PlotMax"));
    FormKit::clearTips(minmaxCB);
    autoscaleCB->setText(tr("Autoscale"));
    FormKit::clearTips(autoscaleCB);
    spanscaleCB->setText(tr("Spanscale"));
    FormKit::clearTips(spanscaleCB);
    HistSizeTL->setText(tr("HistSize"));
    FormKit::clearTips(HistSizeTL);
    FormKit::clearTips(histSizeSB);
    CurvePenTL->setText(tr("CurvePen"));
    FormKit::clearTips(CurvePenTL);
    FormKit::clearTips(measCurveSB);
    okButton->setText(tr("&Ok"));
    FormKit::setAccel(okButton, QKeySequence(tr("Alt+O")));
    FormKit::clearTips(okButton);
    // No accelerator of its own: "&Cancel" gives Alt+C.
    cancelButton->setText(tr("&Cancel"));
    FormKit::clearTips(cancelButton);
}

void groupSettingsDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}

void groupSettingsDialogBase::slotOk()
{
    FormKit::notImplemented(staticMetaObject, "slotOk()");
}
