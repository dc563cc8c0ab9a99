// Log-on: the starting level of a configuration, the "&Logon" menu with its
// password question, "MaxLogon=", the remote display's "&File" gating, and
// that no password text is ever logged or shown.
#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "parm.h"
#include "passworddialog.h"
#include "tciplink.h"
#include "windowfixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sstream>

namespace {

class NullLink : public TcipLink {
public:
    // Nothing goes out and the buffers are left alone; 1 is returned for every call. The tests use
    // the link only to make the system look like a remote display.
    int Send(const char*, char*, int) override { return 1; }
};

class Logon : public LoadedWindow {
protected:
    // A link is a local object of its test and is gone when this runs, so the system must drop the
    // pointer before the base class takes it down. The retry pause is static, shared by all
    // dialogs, and is set to 2000 again for the next test.
    void TearDown() override
    {
        if (Systems[0].root)
            Systems[0].root->remoteLink = nullptr;
        PasswordDialog::setRetryPause(2000);
        LoadedWindow::TearDown();
    }
    // The items run from "Log off" at 0 to "Root" at 4, so the index of the checked item is the
    // level itself. -1 means that no item is checked.
    static int Checked(MainForm& form)
    {
        const QList<QAction*> items = form.logonMenuObject()->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isChecked())
                return i;
        return -1;
    }
    // The engine's side of the level, to be compared with the window's. The values expected below
    // are 17 shifted left by level - 1: User 17, Operator 34, Manager 68, Root 136; logged off is
    // 0.
    static int Mask() { return Systems[0].root->GetLogOn(); }
    // Chooses the item; a dialog that opens is recorded and cancelled.
    static QString Choose(MainForm& form, int level)
    {
        QString caption;
        // Must be armed before the trigger: a modal dialog keeps trigger() from returning until it
        // is closed. If none opens, the caption stays empty, which is how the callers check that
        // no question was asked.
        const QPointer<QObject> waiting = OnNextModal([&caption](QWidget* w) {
            caption = w->windowTitle();
            static_cast<QDialog*>(w)->reject();
        });
        form.logonMenuObject()->actions()[level]->trigger();
        StopWaiting(waiting); // a dialog that never came
        return caption;
    }
    // Types each text into the password dialog in turn and presses OK,
    // closing the warning box of a wrong one (its caption and text are
    // kept); the dialog is cancelled when the texts run out.
    void Answer(const QStringList& typed)
    {
        // The texts are captured by value because the function runs later, when the dialog opens
        // and Answer() has long returned. Call Answer() before the trigger that opens the dialog.
        OnNextModal([this, typed](QWidget* w) {
            auto* dialog = qobject_cast<PasswordDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            captions << dialog->windowTitle();
            for (const QString& text : typed) {
                // A right password closes the dialog, so the texts after it are not typed.
                if (!dialog->isVisible())
                    return;
                dialog->passwordLE->setText(text);
                // The warning box opens inside click() and holds it up until closed, so its
                // handler has to be waiting before the button is pressed.
                const QPointer<QObject> waiting = OnNextModal([this](QWidget* box) {
                    auto* message = qobject_cast<QMessageBox*>(box);
                    ASSERT_NE(message, nullptr);
                    // Caption and text are kept as one string, parted by "|", so a single
                    // comparison checks both.
                    warnings << message->windowTitle() + QLatin1Char('|') + message->text();
                    message->accept();
                });
                dialog->buttonOk->click();
                StopWaiting(waiting); // no warning for the right one
            }
            if (dialog->isVisible())
                dialog->reject();
        });
    }

    QStringList captions;
    QStringList warnings;
};

// The level User has no password here, which makes it the starting level in the tests that use
// these lines.
const char* const Passwords = "RootPwd= \"Rt0x9q\"\nMngrPwd= \"Mg7kw\"\nOperPwd= \"Op3zz\"\n";

} // namespace

TEST_F(Logon, WithoutPasswordsStartsAtRootWithAWarningAndSwitchesWithoutAQuestion)
{
    MainForm form;
    // Connected before the load, so that the signal for the starting level is counted too.
    QSignalSpy changed(&form, &MainForm::userChanged);
    Load(form, "ChngLogOn= OFF\n");
    EXPECT_EQ(Texts(form.logonMenuObject()), (QStringList{"Log off", "User", "Operator", "Manager", "Root"}));
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Root);
    EXPECT_EQ(Checked(form), 4);
    EXPECT_EQ(Mask(), 136);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<KorvanGui::UserLevel>(), KorvanGui::Root);
    const std::string log = dir.LogText();
    const std::string warning = "** No passwords configured: every user starts at level Root **";
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    // The first and the last place found are the same only when the line occurs once.
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "one line per load";

    const struct {
        int item;
        int level;
        int mask;
    } steps[] = {{2, 2, 34}, {1, 1, 17}, {0, 0, 0}, {4, 4, 136}, {4, 4, 136}};
    // Root stands twice at the end: choosing the level already held still gives one signal and
    // leaves level, mark and mask as they are.
    for (const auto& s : steps) {
        changed.clear();
        EXPECT_EQ(Choose(form, s.item), QString()) << "no dialog";
        EXPECT_EQ(form.currentUserLevel(), s.level);
        EXPECT_EQ(Checked(form), s.level);
        EXPECT_EQ(Mask(), s.mask);
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0][0].value<KorvanGui::UserLevel>(), s.level);
    }
    // An id outside 0..4 logs off; it never becomes a level above Root.
    form.slotLogonChanged(7);
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::NoUser);
    EXPECT_EQ(Mask(), 0);
    form.slotLogonChanged(-2);
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::NoUser);
}

TEST_F(Logon, MaxLogonCapsTheStartAndDisablesTheLevelsAbove)
{
    MainForm form;
    Load(form, "ChngLogOn= OFF\nMaxLogon= OPER\n");
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Operator);
    EXPECT_EQ(Mask(), 34);
    QStringList enabled;
    for (QAction* a : form.logonMenuObject()->actions())
        enabled << (a->isEnabled() ? a->text() : QStringLiteral("-"));
    EXPECT_EQ(enabled, (QStringList{"Log off", "User", "Operator", "-", "-"}));
    QSignalSpy changed(&form, &MainForm::userChanged);
    // The slot is called directly, since a disabled item cannot be triggered. Level 4 is a valid
    // id above the cap, so the request is ignored and Operator stays; an id outside 0..4 would log
    // off instead.
    form.slotLogonChanged(4); // as a disabled item's id would
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Operator);
    EXPECT_EQ(Checked(form), 2);
    EXPECT_EQ(Mask(), 34);
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(Logon, APasswordLevelAsksAndOnlyTheExactPasswordSwitches)
{
    MainForm form;
    Load(form, std::string("ChngLogOn= ON\n") + Passwords);
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::User) << "the highest level without a password";
    EXPECT_EQ(dir.LogText().find("No passwords configured"), std::string::npos);
    // Connected after the load, so the start at User is not counted and the one signal expected
    // below is that of the log-on as Manager.
    QSignalSpy changed(&form, &MainForm::userChanged);

    // Wrong (letter case), then right.
    Answer({"mg7KW", "Mg7kw"});
    form.logonMenuObject()->actions()[3]->trigger();
    EXPECT_EQ(captions, QStringList{"Logon as Manager"});
    EXPECT_EQ(warnings, QStringList{"Wrong password|The password was wrong, remember case"});
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Manager);
    EXPECT_EQ(Checked(form), 3);
    EXPECT_EQ(Mask(), 68);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<KorvanGui::UserLevel>(), KorvanGui::Manager);
    EXPECT_EQ(form.failedLogons(3), 0) << "reset by the success";
    EXPECT_NE(dir.LogText().find("** Logon as Manager refused: wrong password, 1 failed attempt **"),
              std::string::npos);

    // Wrong twice, then Cancel: nothing changes, nothing is emitted; the
    // failures are counted across dialogs of the level.
    changed.clear();
    captions.clear();
    // Two failures in this dialog, then one more in the next, where the empty text counts as a
    // wrong password: 2 + 1 gives the 3 expected below. The second dialog does not start again at
    // 0.
    Answer({"x", "rt0x9q"});
    form.logonMenuObject()->actions()[4]->trigger();
    Answer({""});
    form.logonMenuObject()->actions()[4]->trigger();
    EXPECT_EQ(captions, (QStringList{"Logon as Root", "Logon as Root"}));
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Manager);
    EXPECT_EQ(Checked(form), 3) << "the check mark goes back";
    EXPECT_EQ(Mask(), 68);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(form.failedLogons(4), 3);
    EXPECT_NE(dir.LogText().find("** Logon as Root refused: wrong password, 3 failed attempts **"),
              std::string::npos);

    // "Log off" never asks.
    EXPECT_EQ(Choose(form, 0), QString());
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::NoUser);
    EXPECT_EQ(Mask(), 0);

    // The log says who held which level from when: the start, each log-on
    // taken and the log-off, nothing for a refused or cancelled one.
    std::vector<std::string> held;
    std::istringstream lines(dir.LogText());
    // rfind() with position 0 tests whether the line starts with that text. The refusals start
    // with "** " and so fall out. Each line is cut at " (", or kept whole if it has none.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Logon as ", 0) == 0 || line.rfind("Log off", 0) == 0)
            held.push_back(line.substr(0, line.find(" (")));
    EXPECT_EQ(held, (std::vector<std::string>{"Logon as User at start in system plant at step 0",
                                              "Logon as Manager in system plant at step 0",
                                              "Log off in system plant at step 0"}));

    // No password text anywhere: the log, the change log, the status bar,
    // any widget or menu item.
    std::string files = dir.LogText() + ReadTextFile(dir.Path("plant.chg"));
    QStringList shown{form.statusBar()->currentMessage()};
    // This takes in hidden widgets and those of other windows, not just the children of the form,
    // so a dialog left behind with its text would be found.
    for (QWidget* w : QApplication::allWidgets()) {
        shown << w->windowTitle() << w->toolTip();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            shown << e->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            shown << l->text();
        for (QAction* a : w->actions())
            shown << a->text();
    }
    const std::string texts = shown.join(QLatin1Char('\n')).toStdString();
    // The wrong texts typed above are looked for as well: a near miss tells almost as much as the
    // password.
    for (const char* secret : {"Rt0x9q", "Mg7kw", "Op3zz", "mg7KW", "rt0x9q"}) {
        EXPECT_EQ(files.find(secret), std::string::npos) << secret;
        EXPECT_EQ(texts.find(secret), std::string::npos) << secret;
    }
}

TEST_F(Logon, LogsOnByKeyboardAlone)
{
    // The operator types the password and presses Return: no mouse. Typed
    // text must reach the password field, and Return must not submit an
    // empty password (a failed attempt that counts towards the pause).
    MainForm form;
    Load(form, std::string("ChngLogOn= OFF\n") + Passwords);
    ASSERT_NE(form.currentUserLevel(), KorvanGui::Manager);
    bool focused = false;
    OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<PasswordDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Qt gives keyboard focus to the active window only, so the keys must wait for it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        focused = dialog->focusWidget() == dialog->passwordLE;
        QWindow* window = dialog->windowHandle();
        // The keys are sent to the window and not to the field, so Qt hands them to whatever has
        // the focus. Sent to passwordLE directly, they would arrive even with the focus elsewhere.
        for (const char c : std::string("Mg7kw"))
            QTest::keyClick(window, c);
        const QPointer<QObject> waiting = OnNextModal([this](QWidget* box) {
            warnings << box->windowTitle();
            static_cast<QDialog*>(box)->accept();
        });
        // Return has to reach the OK button with the typed text. Were it taken as a wrong
        // password, the box would be closed by the handler above and its caption kept for the last
        // check.
        QTest::keyClick(window, Qt::Key_Return);
        StopWaiting(waiting); // no warning for the right password
        if (dialog->isVisible())
            dialog->reject();
    });
    form.logonMenuObject()->actions()[KorvanGui::Manager]->trigger();
    EXPECT_TRUE(focused) << "the password field has the focus when the dialog opens";
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Manager);
    EXPECT_EQ(form.failedLogons(KorvanGui::Manager), 0);
    EXPECT_EQ(warnings, QStringList());
}

TEST_F(Logon, ARemoteDisplaysFileMenuFollowsTheLevelAndACancelledChange)
{
    MainForm form;
    // Manager and Root have a password, so Operator is the highest level without one and the
    // display starts there.
    Load(form, "ChngLogOn= OFF\nRootPwd= \"r1\"\nMngrPwd= \"m1\"\n");
    NullLink link;
    Systems[0].root->remoteLink = &link;
    // The link was set after the load, so the menus are built once more for the window to take up
    // its state as a remote display.
    form.emitInitMenu();
    ASSERT_TRUE(form.isRemoteDisplay());
    QAction* file = form.fileMenuObject()->menuAction();
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::Operator);
    EXPECT_FALSE(file->isEnabled());
    // With no texts the dialog is cancelled as soon as it opens. The level stays Operator and the
    // file menu must stay disabled.
    Answer({});
    form.logonMenuObject()->actions()[3]->trigger(); // cancelled
    EXPECT_FALSE(file->isEnabled());
    Answer({"m1"});
    form.logonMenuObject()->actions()[3]->trigger();
    EXPECT_TRUE(file->isEnabled());
    EXPECT_EQ(Choose(form, 2), QString());
    EXPECT_FALSE(file->isEnabled());
}

TEST_F(Logon, ARemoteDisplayChecksItsMastersPasswordsWithoutTheirText)
{
    // The master's configuration as it reaches a display that may change
    // it (a salted hash of each password) and one that may not (only which
    // levels have one): the display asks as the master would, and refuses
    // a wrong password; without the hash it refuses every one.
    for (const bool mayWrite : {true, false}) {
        SCOPED_TRACE(mayWrite);
        TearDown(); // the system of the round before
        MainForm form;
        Load(form, std::string("ChngLogOn= OFF\n") + Passwords);
        Appl* root = Systems[0].root;
        std::ostringstream init;
        // The flag decides whether the dump carries the verifiers, so it is set just for this one
        // write. The check after it covers both kinds of dump: neither may hold a password text.
        root->sendVerifiers = mayWrite;
        WriteCnfg(&init, Cnfg::PositionalDump, root);
        root->sendVerifiers = false;
        for (const char* secret : {"Rt0x9q", "Mg7kw", "Op3zz"})
            EXPECT_EQ(init.str().find(secret), std::string::npos) << secret;
        NullLink link;
        root->remoteLink = &link;
        {
            // The dump is read back as the input of a reload, which puts the display's
            // configuration in place of the one with the texts. The scopes end with this block, in
            // reverse order, so the stream outlives the input that points to it.
            std::istringstream in(init.str());
            CnfgInputScope input(&in);
            CurSystemScope current(root);
            root->Calc(CalcFlag::Reload);
        }
        QCoreApplication::processEvents(); // the menus built again
        EXPECT_EQ(root->Password(UserLevel::MNGR)[0], 0) << "no text on the display";
        EXPECT_EQ(form.currentUserLevel(), KorvanGui::User) << "the highest level without a password";
        Answer({"mg7KW", "Mg7kw"});
        form.logonMenuObject()->actions()[KorvanGui::Manager]->trigger();
        EXPECT_EQ(captions, QStringList{"Logon as Manager"});
        // With the hash only the first text is refused, for its letter case. Without it the right
        // password is refused too, which makes two warnings and leaves the level at User.
        EXPECT_EQ(warnings.size(), mayWrite ? 1 : 2);
        EXPECT_EQ(form.currentUserLevel(), mayWrite ? KorvanGui::Manager : KorvanGui::User);
        // These lists belong to the fixture and not to the round, so the second round would
        // otherwise see the entries of the first.
        captions.clear();
        warnings.clear();
        // The link ends with this round, while the system lives on until the next TearDown().
        root->remoteLink = nullptr;
    }
}

TEST_F(Logon, AReloadDuringTheDialogWaitsAndItsAnswerIsDropped)
{
    MainForm form;
    Load(form, std::string("ChngLogOn= OFF\n") + Passwords);
    QMenu* before = form.logonMenuObject();
    QSignalSpy changed(&form, &MainForm::userChanged);
    bool keptWhileOpen = false;
    OnNextModal([&](QWidget* w) {
        // The menu is in use here: its action's trigger() is still running underneath the dialog.
        // Replacing the menu now would delete it during that call, so the rebuild has to wait.
        form.emitInitMenu(); // as a remote "INIT" in a step would
        keptWhileOpen = form.logonMenuObject() == before;
        auto* dialog = static_cast<PasswordDialog*>(w);
        dialog->passwordLE->setText(QStringLiteral("Mg7kw"));
        // The password is the right one, so only the reload in between can be the reason that the
        // level does not change.
        dialog->buttonOk->click();
    });
    before->actions()[3]->trigger();
    EXPECT_TRUE(keptWhileOpen);
    EXPECT_EQ(form.currentUserLevel(), KorvanGui::User) << "the answer was for the configuration before";
    EXPECT_EQ(changed.size(), 0);
    QCoreApplication::processEvents(); // the rebuild that waited
    EXPECT_NE(form.logonMenuObject(), nullptr);
    EXPECT_EQ(Checked(form), 1);
    // The one signal comes from the rebuild, which starts the configuration afresh at User, and
    // not from the dropped answer.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].value<KorvanGui::UserLevel>(), KorvanGui::User);
}

TEST(PasswordDialog, CaptionsComparisonAndThePauseAfterRepeatedFailures)
{
    const struct {
        int level;
        const char* caption;
    } captions[] = {{1, "Logon as User"},      {2, "Logon as Operator"},    {3, "Logon as Manager"},
                    {4, "Logon as Root"},      {0, "Unknown userlevel..."}, {5, "Unknown userlevel..."}};
    for (const auto& c : captions)
        EXPECT_EQ(PasswordDialog(c.level, QStringLiteral("p")).windowTitle(), QLatin1String(c.caption));

    // The letter outside ASCII must equal itself but not "?": a conversion that cannot hold it
    // would put "?" in its place and let the two match. Two empty texts are equal, and a mere
    // beginning of the password is not enough.
    const struct {
        const char* typed;
        const char* expected;
        bool same;
    } compare[] = {{"abc", "abc", true}, {"abC", "abc", false}, {"ab", "abc", false},
                   {"abcd", "abc", false}, {"", "", true},     {"\xc3\xa6", "\xc3\xa6", true},
                   {"?", "\xc3\xa6", false}};
    for (const auto& c : compare)
        EXPECT_EQ(PasswordDialog::samePassword(QString::fromUtf8(c.typed), QString::fromUtf8(c.expected)), c.same)
            << c.typed << " / " << c.expected;

    // Counts the warnings instead of showing them: a real message box would hold up click() until
    // someone closed it.
    class QuietDialog : public PasswordDialog {
    public:
        using PasswordDialog::PasswordDialog;
        void warnWrongPassword() override { ++warned; }
        int warned = 0;
    };
    ScratchDir dir;
    QuietDialog dialog(3, QStringLiteral("Mg7kw"));
    int counter = 0;
    // The count is kept outside the dialog, so it can go on over several dialogs of a level. The
    // dialog adds to it through this pointer.
    dialog.setFailureCounter(&counter);
    for (int i = 1; i <= 3; ++i) {
        dialog.passwordLE->setText(QStringLiteral("wrong"));
        dialog.buttonOk->click();
        EXPECT_EQ(counter, i);
        // The button stays usable up to the failure that reaches FailuresBeforePause and is
        // disabled from that one on.
        EXPECT_EQ(dialog.buttonOk->isEnabled(), i < PasswordDialog::FailuresBeforePause) << i;
        EXPECT_EQ(dialog.passwordLE->text(), QStringLiteral("wrong")) << "the typed text stays";
    }
    EXPECT_EQ(dialog.warned, 3);
    // None of the three attempts may have accepted the dialog.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_NE(dir.LogText().find("** Logon as Manager refused: wrong password, 3 failed attempts **"),
              std::string::npos)
        << dir.LogText();
    EXPECT_EQ(dir.LogText().find("Mg7kw"), std::string::npos);
}

TEST_F(Logon, AReloadDuringTheRunMenusQuestionWaitsToo)
{
    MainForm form;
    Load(form, "ChngLogOn= OFF\n");
    QMenu* run = form.runMenuObject();
    ASSERT_NE(run, nullptr);
    bool keptWhileOpen = false;
    OnNextModal([&](QWidget* w) {
        form.emitInitMenu();
        // The same pointer alone would not do: a menu emptied for rebuilding keeps its address, so
        // its items are checked as well.
        keptWhileOpen = form.runMenuObject() == run && !run->actions().isEmpty();
        static_cast<QDialog*>(w)->reject();
    });
    // Returns only after the question has been rejected, so the rebuild that waited can run in the
    // processEvents() below.
    Item(run, QStringLiteral("n steps..."))->trigger();
    EXPECT_TRUE(keptWhileOpen);
    QCoreApplication::processEvents();
    EXPECT_NE(form.runMenuObject(), nullptr);
    EXPECT_EQ(Texts(form.runMenuObject()).size(), 9);
}
