#include "passworddialog.h"

#include "appl.h"
#include "formfit.h"
#include "korvangui.h"
#include "logfile.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {
int pauseMs = 2000;
}

PasswordDialog::PasswordDialog(int level, const QString& password, QWidget* parent, const char* name, bool modal,
                               Qt::WindowFlags fl)
    : PasswordDialog(
          level, [this](const QString& typed) { return samePassword(typed, expected); }, parent, name, modal, fl)
{
    expected = password;
}

PasswordDialog::PasswordDialog(int level, Check check, QWidget* parent, const char* name, bool modal,
                               Qt::WindowFlags fl)
    : passwordDialogBase(parent, name, modal, fl), check(std::move(check)), level(level)
{
    const char* levelName = KorvanGui::LevelName(level);
    setWindowTitle(*levelName ? tr("Logon as ") + QLatin1String(levelName) : tr("Unknown userlevel..."));
    // Wide enough for the level's caption.
    FormKit::fitToTexts(this);
    // The operator types at once: the password field, first in the tab
    // order, has the focus when the dialog opens (else OK, the default
    // button, took it and Return sent an empty password).
    passwordLE->setFocus();
}

PasswordDialog::~PasswordDialog()
{
    // What was typed goes with the dialog; nothing keeps it.
    passwordLE->clear();
    expected.fill(QLatin1Char(' '));
}

void PasswordDialog::setRetryPause(int ms)
{
    pauseMs = ms < 0 ? 0 : ms;
}

int PasswordDialog::retryPause()
{
    return pauseMs;
}

bool PasswordDialog::samePassword(const QString& typed, const QString& expected)
{
    return Appl::SamePassword(typed.toUtf8(), expected.toUtf8());
}

void PasswordDialog::slotOk()
{
    if (check && check(passwordLE->text())) {
        *failures = 0;
        accept();
        return;
    }
    ++*failures;
    {
        LogScope log;
        const char* levelName = KorvanGui::LevelName(level);
        LogPrintf("** Logon as %s refused: wrong password, %d failed attempt%s **\n",
                  *levelName ? levelName : "unknown level", *failures, *failures == 1 ? "" : "s");
    }
    warnWrongPassword();
    if (*failures >= FailuresBeforePause)
        pauseInput();
    passwordLE->setFocus();
}

void PasswordDialog::warnWrongPassword()
{
    QMessageBox box(QMessageBox::Information, tr("Wrong password"), tr("The password was wrong, remember case"),
                    QMessageBox::Ok);
    box.exec();
}

void PasswordDialog::pauseInput()
{
    if (pauseMs == 0)
        return;
    buttonOk->setEnabled(false);
    passwordLE->setEnabled(false);
    // A timer of the dialog's own, which goes with it: a dialog closed
    // during its pause leaves nothing to wake the event loop later.
    auto* pause = new QTimer(this);
    pause->setSingleShot(true);
    connect(pause, &QTimer::timeout, this, [this, pause] {
        buttonOk->setEnabled(true);
        passwordLE->setEnabled(true);
        passwordLE->setFocus();
        pause->deleteLater();
    });
    pause->start(pauseMs);
}
