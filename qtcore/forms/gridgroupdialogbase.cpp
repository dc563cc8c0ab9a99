#include "gridgroupdialogbase.h"

#include "formkit.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

gridGroupDialogBase::gridGroupDialogBase(QWidget* parent, const char* name, bool modal,
                                         Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    gridGroupDialogBaseLayout = FormKit::grid(this, "gridGroupDialogBaseLayout", 11, 6);

    layout7 = FormKit::nestedHBox("layout7");
    okButton = FormKit::make<QPushButton>(this, "okButton");
    layout7->addWidget(okButton);
    cancelButton = FormKit::make<QPushButton>(this, "cancelButton");
    layout7->addWidget(cancelButton);
    gridGroupDialogBaseLayout->addLayout(layout7, 3, 0, 1, 2);

    rowsTL = FormKit::make<QLabel>(this, "rowsTL");
    gridGroupDialogBaseLayout->addWidget(rowsTL, 0, 0);
    columnsTL = FormKit::make<QLabel>(this, "columnsTL");
    gridGroupDialogBaseLayout->addWidget(columnsTL, 1, 0);

    rowsSB = FormKit::make<QSpinBox>(this, "rowsSB");
    rowsSB->setRange(1, 10);
    rowsSB->setValue(3);
    gridGroupDialogBaseLayout->addWidget(rowsSB, 0, 1);
    colsSB = FormKit::make<QSpinBox>(this, "colsSB");
    colsSB->setRange(1, 7);
    colsSB->setValue(3);
    gridGroupDialogBaseLayout->addWidget(colsSB, 1, 1);

    clearGroupCB = FormKit::make<QCheckBox>(this, "clearGroupCB");
    gridGroupDialogBaseLayout->addWidget(clearGroupCB, 2, 0, 1, 2);

    languageChange();
    FormKit::resizeToDesign(this, QSize(194, 133));

    connect(cancelButton, &QPushButton::clicked, this, &gridGroupDialogBase::reject);
    connect(okButton, &QPushButton::clicked, this, &gridGroupDialogBase::accept);
}

gridGroupDialogBase::~gridGroupDialogBase() = default;

void gridGroupDialogBase::languageChange()
{
    setWindowTitle(tr("Grid displaygroup"));
    FormKit::clearTips(this);
    okButton->setText(tr("&Ok"));
    FormKit::setAccel(okButton, QKeySequence(tr("Alt+O")));
    FormKit::clearTips(okButton);
    cancelButton->setText(tr("&Cancel"));
    FormKit::setAccel(cancelButton, QKeySequence(tr("Alt+C")));
    FormKit::clearTips(cancelButton);
    rowsTL->setText(tr("Rows"));
    FormKit::clearTips(rowsTL);
    columnsTL->setText(tr("Columns"));
    FormKit::clearTips(columnsTL);
    FormKit::clearTips(rowsSB);
    FormKit::clearTips(colsSB);
    clearGroupCB->setText(tr("Clear group"));
    FormKit::clearTips(clearGroupCB);
}

void gridGroupDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}
