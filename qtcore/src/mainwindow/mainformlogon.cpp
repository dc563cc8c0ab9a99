// Log-on: the "&Logon" menu of the main window, the starting level after a
// configuration load and the change of level with its password question.
#include "mainform.h"

#include "appl.h"
#include "logfile.h"
#include "passworddialog.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QMenu>
#include <QMenuBar>

namespace {

const char* const LogonTitles[5] = {"Log off", "User", "Operator", "Manager", "Root"};

bool HasAnyPassword(const Appl& sys)
{
    for (int level = KorvanGui::User; level <= KorvanGui::Root; ++level)
        if (sys.LevelGuarded(KorvanGui::LevelMask(level)))
            return true;
    return false;
}

// Writes who holds which level from now on (never a password): "Logon as
// Operator" or "Log off", with the system, its step and the clock time.
void LogLevelHeld(Appl& sys, int level, const char* when)
{
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
    LogScope log;
    if (level == KorvanGui::NoUser)
        LogPrintf("Log off%s in system %s at step %d (%s)\n", when, sys.Name(), sys.N, now.constData());
    else
        LogPrintf("Logon as %s%s in system %s at step %d (%s)\n", KorvanGui::LevelName(level), when, sys.Name(),
                  sys.N, now.constData());
}

} // namespace

void MainForm::buildLogonMenu()
{
    Appl* sys = system();
    logonMenu = newPopup(tr("&Logon"), this);
    logonMenu->setObjectName(QStringLiteral("logonMenu"));
    logonGroup = new QActionGroup(logonMenu);
    logonGroup->setExclusive(true);
    // Levels above "MaxLogon=" are never entered from this window.
    const int maxMask = sys ? sys->GetMaxLogon() : ::UserLevel::ROOT;
    for (int level = 0; level <= 4; ++level) {
        QAction* item = logonMenu->addAction(tr(LogonTitles[level]));
        item->setCheckable(true);
        logonGroup->addAction(item);
        item->setEnabled(level == 0 || KorvanGui::LevelMask(level) <= maxMask);
        connect(item, &QAction::triggered, this, [this, level] { slotLogonChanged(level); });
        logonItems[level] = item;
    }

    // The starting level: the highest one without a password (or with its
    // log-on entry), never above "MaxLogon=".
    const int mask = sys ? sys->InitialLogOn() : 0;
    userLevel = KorvanGui::LevelOfMask(mask);
    logonItems[userLevel]->setChecked(true);
    if (sys) {
        sys->SetLogOn(mask);
        if (!HasAnyPassword(*sys)) {
            LogScope log;
            LogPrintf("** No passwords configured: every user starts at level %s **\n",
                      userLevel == KorvanGui::NoUser ? "Log off" : KorvanGui::LevelName(userLevel));
        } else {
            LogLevelHeld(*sys, userLevel, " at start");
        }
    }
    menuBar()->addMenu(logonMenu);
}

void MainForm::slotLogonChanged(int level)
{
    // An item id outside 0..4 logs off; it never becomes a level of its own.
    if (level < KorvanGui::NoUser || level > KorvanGui::Root)
        level = KorvanGui::NoUser;
    const int mask = KorvanGui::LevelMask(level);
    QPointer<Appl> sys = system();
    bool accepted = !sys || level == KorvanGui::NoUser || mask <= sys->GetMaxLogon();
    if (accepted && sys && sys->LevelGuarded(mask)) {
        const int generation = loads;
        // The system checks the text: its own password, or the verifier a
        // display's master sent.
        PasswordDialog dialog(
            level, [sys, mask](const QString& typed) { return sys && sys->CheckPassword(mask, typed); }, this);
        dialog.setFailureCounter(&failures[level]);
        accepted = execModal(dialog) == QDialog::Accepted;
        if (generation != loads || !sys)
            // The configuration was loaded again meanwhile: its rebuild
            // announces the level it starts with; this answer is for the
            // one before.
            return;
    }
    if (accepted) {
        userLevel = KorvanGui::UserLevel(level);
        if (sys) {
            sys->SetLogOn(mask);
            LogLevelHeld(*sys, userLevel, "");
        }
    }
    // The check mark stays on the level held (the group moved it already).
    if (logonItems[userLevel])
        logonItems[userLevel]->setChecked(true);
    applyGates();
    if (accepted)
        emit userChanged(userLevel);
}
