#include "vectordialogbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

vectorDialogBase::vectorDialogBase(QWidget* parent, const char* name, bool modal,
                                   Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    vectorDialogBaseLayout = FormKit::vbox(this, "vectorDialogBaseLayout", 11, 6);

    layout34 = FormKit::nestedHBox("layout34");
    vectorSizeTL = FormKit::make<QLabel>(this, "vectorSizeTL");
    layout34->addWidget(vectorSizeTL);
    vectorSizeSB = FormKit::make<QSpinBox>(this, "vectorSizeSB");
    // The maximum stays at the spin box's default of 99.
    vectorSizeSB->setMinimum(1);
    layout34->addWidget(vectorSizeSB);
    layout34->addItem(FormKit::hSpacer(40, 20));
    vectorDialogBaseLayout->addLayout(layout34);

    vectorTable = new FormKit::Table(this, "vectorTable");
    vectorTable->addLabelledColumn(tr("1 -10"));
    vectorTable->addLabelledColumn(tr("11-20"));
    vectorTable->setRowCount(10);
    vectorTable->setColumnCount(2);
    vectorDialogBaseLayout->addWidget(vectorTable);

    layout32 = FormKit::nestedHBox("layout32");
    okPB = FormKit::make<QPushButton>(this, "okPB");
    okPB->setAutoDefault(false);
    layout32->addWidget(okPB);
    cancelPB = FormKit::make<QPushButton>(this, "cancelPB");
    cancelPB->setAutoDefault(false);
    layout32->addWidget(cancelPB);
    vectorDialogBaseLayout->addLayout(layout32);

    languageChange();
    FormKit::resizeToDesign(this, QSize(257, 316));

    connect(cancelPB, &QPushButton::clicked, this, &vectorDialogBase::reject);
    connect(vectorSizeSB, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &vectorDialogBase::slotSizeChanged);
    connect(okPB, &QPushButton::clicked, this, &vectorDialogBase::accept);
}

vectorDialogBase::~vectorDialogBase() = default;

void vectorDialogBase::languageChange()
{
    setWindowTitle(tr("Vektor editor"));
    vectorSizeTL->setText(tr("Vector size"));
    vectorTable->setColumnLabel(0, tr("1 -10"));
    vectorTable->setColumnLabel(1, tr("11-20"));
    okPB->setText(tr("Ok"));
    cancelPB->setText(tr("Cancel"));
}

void vectorDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}

void vectorDialogBase::slotSizeChanged(int)
{
    FormKit::notImplemented(staticMetaObject, "slotSizeChanged(int)");
}
