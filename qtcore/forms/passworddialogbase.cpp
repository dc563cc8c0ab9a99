#include "passworddialogbase.h"

#include "formkit.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

passwordDialogBase::passwordDialogBase(QWidget* parent, const char* name, bool modal,
                                       Qt::WindowFlags fl)
    : QDialog(parent, fl)
{
    setModal(modal);
    FormKit::nameForm(this, name, staticMetaObject);
    setSizeGripEnabled(false);

    // No layout: the widgets keep fixed geometries.
    logonLabel = FormKit::make<QLabel>(this, "logonLabel");
    logonLabel->setGeometry(QRect(11, 11, 80, 20));

    buttonOk = FormKit::make<QPushButton>(this, "buttonOk");
    buttonOk->setGeometry(QRect(11, 37, 82, 25));
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);

    buttonCancel = FormKit::make<QPushButton>(this, "buttonCancel");
    buttonCancel->setGeometry(QRect(99, 37, 91, 25));
    buttonCancel->setAutoDefault(true);

    passwordLE = FormKit::make<QLineEdit>(this, "passwordLE");
    passwordLE->setGeometry(QRect(99, 11, 91, 20));
    FormKit::setSizePolicy(passwordLE, QSizePolicy::Fixed, QSizePolicy::Fixed);
    passwordLE->setEchoMode(QLineEdit::Password);

    languageChange();
    FormKit::resizeToDesign(this, QSize(201, 75));

    connect(buttonOk, &QPushButton::clicked, this, &passwordDialogBase::slotOk);
    connect(buttonCancel, &QPushButton::clicked, this, &passwordDialogBase::reject);

    setTabOrder(passwordLE, buttonOk);
    setTabOrder(buttonOk, buttonCancel);
}

passwordDialogBase::~passwordDialogBase() = default;

void passwordDialogBase::languageChange()
{
    setWindowTitle(tr("Logon as "));
    FormKit::clearTips(this);
    logonLabel->setText(tr("Password"));
    FormKit::clearTips(logonLabel);
    buttonOk->setText(tr("&OK"));
    FormKit::clearTips(buttonOk);
    buttonCancel->setText(tr("&Cancel"));
    FormKit::clearTips(buttonCancel);
    FormKit::clearTips(passwordLE);
}

void passwordDialogBase::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(e);
}

void passwordDialogBase::slotOk()
{
    FormKit::notImplemented(staticMetaObject, "slotOk()");
}
