#include "multixvrcurvedialogbase.h"

#include "formkit.h"
#include "formwidgets.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

multiXvrCurveDialogBase::multiXvrCurveDialogBase(QWidget* parent, const char* name,
                                                 bool modal, Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    multiXvrCurveDialogBaseLayout =
        FormKit::vbox(this, "multiXvrCurveDialogBaseLayout", 11, 6);

    textLabel1 = FormKit::make<QLabel>(this, "textLabel1");
    multiXvrCurveDialogBaseLayout->addWidget(textLabel1);

    // Neither header sorts; the name column keeps the width of its contents.
    curveList = new FormKit::ListView(this, "curveList");
    curveList->addColumn(tr("Name"));
    curveList->setColumnClickable(0, false);
    curveList->setColumnResizable(0, false);
    curveList->addColumn(tr("Description"));
    curveList->setColumnClickable(1, false);
    multiXvrCurveDialogBaseLayout->addWidget(curveList);

    layout6 = FormKit::nestedHBox("layout6");
    // Neither button is the default, also not when it has the focus (Qt
    // makes every button of a dialog an automatic default): Return picks
    // no curves.
    okPB = FormKit::make<QPushButton>(this, "okPB");
    okPB->setAutoDefault(false);
    layout6->addWidget(okPB);
    pushButton10 = FormKit::make<QPushButton>(this, "pushButton10");
    pushButton10->setAutoDefault(false);
    layout6->addWidget(pushButton10);
    multiXvrCurveDialogBaseLayout->addLayout(layout6);

    languageChange();
    FormKit::resizeToDesign(this, QSize(385, 239));

    connect(okPB, &QPushButton::clicked, this, &multiXvrCurveDialogBase::slotOK);
    connect(pushButton10, &QPushButton::clicked, this, &multiXvrCurveDialogBase::reject);
}

multiXvrCurveDialogBase::~multiXvrCurveDialogBase() = default;

void multiXvrCurveDialogBase::languageChange()
{
    setWindowTitle(tr("Remove curves"));
    FormKit::clearTips(this);
    textLabel1->setText(tr("Select curves to remove"));
    FormKit::clearTips(textLabel1);
    curveList->setColumnText(0, tr("Name"));
    curveList->setColumnText(1, tr("Description"));
    FormKit::clearTips(curveList);
    okPB->setText(tr("&OK"));
    FormKit::setAccel(okPB, QKeySequence(tr("Alt+O")));
    FormKit::clearTips(okPB);
    pushButton10->setText(tr("&Cancel"));
    FormKit::setAccel(pushButton10, QKeySequence(tr("Alt+C")));
    FormKit::clearTips(pushButton10);
}

void multiXvrCurveDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}

void multiXvrCurveDialogBase::slotOK()
{
    FormKit::notImplemented(staticMetaObject, "slotOK()");
}
