// The variable change dialogs on a loaded system: what each kind shows,
// the validation of a confirmed row, when OK may be pressed, and what the
// change log receives.
#include "cvr.h"
#include "dvr.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "mvr.h"
#include "pictures.h"
#include "tvr.h"
#include "xvrchangedialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>

namespace {

const char* const Variables = R"(Mvr: Reflux
Mode= TRACKING
Nfix= 3
Meas= 1.95
HighOn= 2.1
IvOn= 1.9
LowOn= 1.8
Cvr: TopComp
Mode= ACTIVE
Nfix= 2
Meas= 95.5
SetPntOn= 96
HighOn= 98
Dvr: FeedFlow
Nfix= 2
Meas= 2.45
DmmyAppl: monitor
Nhist= 20
Npred= 0
Nstep= 1
Evr: Lab
Nfix= 2
UserInput= ON
UserMeas= 96.25
MinInput= 90
MaxInput= 100
Evr: Analyser
UserInput= OFF
)";

class ChangeDialogs : public LoadedForms {
protected:
    void SetUp() override
    {
        LoadedForms::SetUp();
        Load(std::string("ChngLogOn= ON\n") + ControllerHead + Variables);
        // The configuration cannot make a Dvr active; a peer's update can.
        Var<Dvr>("FeedFlow")->Mode = XvrMode::ACTIVE;
    }
    template <class T>
    static T* Var(const char* name)
    {
        T* var = Variable<T>(name);
        EXPECT_NE(var, nullptr) << name;
        return var;
    }
    // Types the text into the edit and presses Return; the text of the
    // information box that answers (closed at once), or "" when none came.
    static QString Enter(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        return BoxAnswering([edit] { QTest::keyClick(edit, Qt::Key_Return); });
    }
    std::string ChangeLog() { return ReadTextFile(dir.Path("plant.chg")); }
    // Clicks OK; the text of the information box that answers (closed at
    // once), or "" when none came.
    static QString PressOk(XvrChangeDialog& dlg)
    {
        return BoxAnswering([&dlg] { dlg.okButton->click(); });
    }
};

} // namespace

TEST_F(ChangeDialogs, EachKindShowsItsCaptionRowsAndMode)
{
    auto mvr = XvrChangeDialog::forVariable(host, Var<Xvr>("Reflux"), &host.window);
    ASSERT_TRUE(mvr);
    EXPECT_EQ(mvr->windowTitle(), QStringLiteral(" Reflux: Change"));
    EXPECT_EQ(mvr->spIvTL->text(), QStringLiteral("Iv"));
    EXPECT_EQ(mvr->highLE->text(), QStringLiteral("2.100"));
    EXPECT_EQ(mvr->spIvLE->text(), QStringLiteral("1.900"));
    EXPECT_EQ(mvr->lowLE->text(), QStringLiteral("1.800"));
    EXPECT_EQ(mvr->measLE->text(), QStringLiteral("1.950"));
    EXPECT_EQ(mvr->maxChangeLE->text(), QStringLiteral("off"));
    EXPECT_FALSE(mvr->limitOn);
    EXPECT_TRUE(mvr->stateTrack->isChecked());
    EXPECT_FALSE(mvr->okButton->isEnabled());
    // Read-only values stay black.
    EXPECT_EQ(mvr->measLE->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));
    // A language change keeps the kind's texts.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(mvr.get(), &change);
    EXPECT_EQ(mvr->spIvTL->text(), QStringLiteral("Iv"));
    EXPECT_EQ(mvr->windowTitle(), QStringLiteral(" Reflux: Change"));

    Var<Cvr>("TopComp")->MaxChg = 1.5f;
    auto cvr = XvrChangeDialog::forVariable(host, Var<Xvr>("TopComp"), &host.window);
    EXPECT_EQ(cvr->spIvTL->text(), QStringLiteral("SetPnt"));
    EXPECT_EQ(cvr->maxChangeLE->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(cvr->stateActive->isChecked());
    // The low limit is off: its row is hidden, the others stay.
    EXPECT_TRUE(cvr->lowLE->isHidden());
    EXPECT_TRUE(cvr->lowTL->isHidden());
    EXPECT_FALSE(cvr->highLE->isHidden());
    EXPECT_FALSE(cvr->spIvLE->isHidden());

    // An active Dvr: no mode button on, only Off and Tracking offered.
    auto dvr = XvrChangeDialog::forVariable(host, Var<Xvr>("FeedFlow"), &host.window);
    EXPECT_TRUE(dvr->controlTargetsGB->isHidden());
    EXPECT_TRUE(dvr->stateActive->isHidden());
    EXPECT_TRUE(dvr->maxChangeLE->isHidden());
    EXPECT_FALSE(dvr->stateOff->isChecked() || dvr->stateTrack->isChecked() || dvr->stateActive->isChecked());
    EXPECT_EQ(dvr->measLE->text(), QStringLiteral("2.45"));

    auto evr = XvrChangeDialog::forVariable(host, Var<Xvr>("Lab"), &host.window);
    EXPECT_EQ(evr->spIvTL->text(), QStringLiteral("Value="));
    EXPECT_TRUE(evr->spIvLE->isEnabled());
    EXPECT_TRUE(evr->highLE->isHidden());
    EXPECT_TRUE(evr->lowLE->isHidden());
    EXPECT_TRUE(evr->desiredStateGB->isHidden());
    EXPECT_EQ(evr->spIvLE->text(), evr->measLE->text());
    // Without user input the value cannot be typed.
    EXPECT_FALSE(XvrChangeDialog::forVariable(host, Var<Xvr>("Analyser"), &host.window)->spIvLE->isEnabled());

    EXPECT_FALSE(XvrChangeDialog::forVariable(host, nullptr, &host.window));
}

TEST_F(ChangeDialogs, ReturnValidatesTheRowAgainstMaxChg)
{
    const QString range = QStringLiteral("Illegal value: Value must be float within legal range, 2.10 +- ");
    const struct {
        float maxChg;
        const char* typed;
        const char* said; // "" accepted; "*" the range message
        double value;
        const char* engine; // a number out of the window: the engine's words
    } cases[] = {
        {2.0f, "4.1", "", 4.1, nullptr},  // the upper edge of the window
        {2.0f, "0,1", "", 0.1, nullptr},  // the lower edge, with a decimal comma
        {2.0f, "4.11", "*2", 0,           // just outside
         "HighOn= 4.11 of Reflux differs from 2.1 by more than MaxChg= 2, not changed"},
        {2.0f, "abc", "*2", 0, nullptr},
        {0.0f, "1000", "*0", 0, // 0: no change, as the engine has it
         "HighOn= 1000 of Reflux differs from 2.1 by more than MaxChg= 0, not changed"},
        {0.0f, "2.1", "", 2.1, nullptr},
        {0.0f, "x", "*0", 0, nullptr},
        {-1.0f, "-50", "", -50, nullptr}, // no limit
        {-1.0f, "1.2.3", "Illegal value: Value must be float", 0, nullptr},
        {-1.0f, "1e308", "Illegal value: Value must be float", 0, nullptr}, // more than a float holds
        {0.0f, "-3.5e38", "*0", 0, nullptr},
    };
    Mvr* reflux = Var<Mvr>("Reflux");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        reflux->MaxChg = c.maxChg;
        MvrChangeDialog dlg(host, reflux, &host.window);
        dlg.show();
        const std::vector<std::string> before = Messages();
        const QString said = Enter(dlg.highLE, QString::fromLatin1(c.typed));
        // A refusal by the engine's rule leaves its trace as the engine's
        // own do: one log line, one message.
        if (c.engine) {
            EXPECT_EQ(LogLines(c.engine), 1);
            ASSERT_FALSE(Messages().empty());
            EXPECT_EQ(Messages().back(), std::string("ERROR for MmbrUpdt: ") + c.engine);
        } else {
            EXPECT_EQ(Messages(), before);
        }
        if (c.said[0] == '*') {
            EXPECT_EQ(said, range + QString::fromLatin1(c.said + 1));
        } else {
            EXPECT_EQ(said, QString::fromLatin1(c.said));
        }
        const bool accepted = c.said[0] == 0;
        EXPECT_EQ(dlg.highChanged, accepted);
        EXPECT_EQ(dlg.okButton->isEnabled(), accepted);
        if (accepted) {
            EXPECT_DOUBLE_EQ(dlg.newHigh, c.value);
            EXPECT_EQ(dlg.highLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        } else {
            EXPECT_EQ(dlg.highLE->selectedText(), dlg.highLE->text());
        }
    }
}

TEST_F(ChangeDialogs, OkSendsTheModeFirstAndOnlyConfirmedRows)
{
    Mvr* reflux = Var<Mvr>("Reflux");
    MvrChangeDialog dlg(host, reflux, &host.window);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(Enter(dlg.lowLE, QStringLiteral("1.7")), QString());
    EXPECT_EQ(Enter(dlg.highLE, QStringLiteral("2.2")), QString());
    EXPECT_TRUE(dlg.okButton->hasFocus());
    dlg.spIvLE->setText(QStringLiteral("1.85")); // never confirmed
    dlg.stateActive->click();
    EXPECT_TRUE(dlg.modeChanged);
    // Return on the focused OK button.
    QTest::keyClick(dlg.okButton, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(reflux->GetMode(), XvrMode::ACTIVE);
    EXPECT_FLOAT_EQ(reflux->High.Now().value, 2.2);
    EXPECT_FLOAT_EQ(reflux->Low.Now().value, 1.7);
    EXPECT_FLOAT_EQ(reflux->Iv.Now().value, 1.9);

    const std::string log = ChangeLog();
    const size_t mode = log.find("Reflux.Mode= ACTIVE");
    const size_t high = log.find("Reflux.HighOn= 2.2");
    const size_t low = log.find("Reflux.LowOn= 1.7");
    ASSERT_NE(mode, std::string::npos) << log;
    ASSERT_NE(high, std::string::npos) << log;
    ASSERT_NE(low, std::string::npos) << log;
    EXPECT_LT(mode, high);
    EXPECT_LT(high, low);
    EXPECT_EQ(log.find("Reflux.IvOn= 1.85"), std::string::npos);
}

TEST_F(ChangeDialogs, CancelAndAnUnchangedOkSendNothing)
{
    Cvr* top = Var<Cvr>("TopComp");
    const std::string before = ChangeLog();
    {
        CvrChangeDialog dlg(host, top, &host.window);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("97")), QString());
        QTest::keyClick(dlg.cancelButton, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.isVisible());
    }
    {
        // A reload while the dialog is open: OK sends nothing.
        CvrChangeDialog dlg(host, top, &host.window);
        EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("97")), QString());
        host.reload();
        EXPECT_FALSE(dlg.isCurrent());
        dlg.okButton->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_FLOAT_EQ(top->SetPnt.Now().value, 96.0);
    EXPECT_EQ(ChangeLog(), before);
}

TEST_F(ChangeDialogs, DvrModeAndEvrValue)
{
    Dvr* feed = Var<Dvr>("FeedFlow");
    {
        DvrChangeDialog dlg(host, feed, &host.window);
        dlg.okButton->setEnabled(true);
        dlg.okButton->click(); // no mode clicked
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(feed->GetMode(), XvrMode::ACTIVE);
    }
    {
        DvrChangeDialog dlg(host, feed, &host.window);
        dlg.stateOff->click();
        EXPECT_TRUE(dlg.okButton->isEnabled());
        dlg.okButton->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(feed->GetMode(), XvrMode::STOPPED);
    }

    // Any number is confirmed; the engine keeps it within the input range
    // when OK sends it. A word is refused at once, with the range.
    Evr* lab = Var<Evr>("Lab");
    EvrChangeDialog dlg(host, lab, &host.window);
    dlg.show();
    EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("n/a")),
              QString::fromUtf8("Illegal value: UserInput må være flyttall, min= 90, max= 100"));
    EXPECT_FALSE(dlg.okButton->isEnabled());
    EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("100.5")), QString());
    const QString refused =
        QStringLiteral("Illegal value: UserMeas= 100.5 of Lab out of range 90 to 100, not changed");
    EXPECT_EQ(PressOk(dlg), refused);
    EXPECT_TRUE(dlg.isVisible()) << "open for a correction";
    EXPECT_EQ(dlg.spIvLE->selectedText(), QStringLiteral("100.5"));
    EXPECT_FLOAT_EQ(lab->UserMeas, 96.25f);
    EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("90")), QString()); // the bound itself
    EXPECT_EQ(PressOk(dlg), QString());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(lab->UserMeas, 90.0f);
    EXPECT_NE(ChangeLog().find("Lab.UserMeas= 90\""), std::string::npos);
    EXPECT_EQ(ChangeLog().find("Lab.UserMeas= 100.5"), std::string::npos);
}

TEST_F(ChangeDialogs, TheWindowsEdgeIsTakenAndARefusalAtOkKeepsTheDialogOpen)
{
    Cvr* top = Var<Cvr>("TopComp");
    top->SetSetPntOn(96.3);
    top->SetMaxChg(0.1);
    CvrChangeDialog dlg(host, top, &host.window);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const char* const beyond = "SetPntOn= 96.19 of TopComp differs from 96.3 by more than MaxChg= 0.1, not changed";
    EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("96.19")),
              QStringLiteral("Illegal value: Value must be float within legal range, 96.30 +- 0.1"));
    EXPECT_EQ(LogLines(beyond), 1);
    EXPECT_EQ(Enter(dlg.spIvLE, QStringLiteral("96.2")), QString()); // the edge
    EXPECT_EQ(Enter(dlg.highLE, QStringLiteral("98.1")), QString());
    // Meanwhile the high limit moves: the confirmed 98.1 is now beyond
    // the window. OK sends both; the engine takes the set point and
    // refuses the limit, and the dialog stays open with its reason.
    top->SetHighOn(97.95);
    const char* const moved = "HighOn= 98.1 of TopComp differs from 97.95 by more than MaxChg= 0.1, not changed";
    EXPECT_EQ(PressOk(dlg), QStringLiteral("Illegal value: ") + QString::fromLatin1(moved));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(host.window.statusBar()->currentMessage(), QString::fromLatin1(moved));
    EXPECT_EQ(LogLines(moved), 1);
    EXPECT_EQ(Messages().back(), std::string("ERROR for MmbrUpdt: ") + moved);
    EXPECT_FLOAT_EQ(top->SetPnt.Now().value, 96.2f);
    EXPECT_FLOAT_EQ(top->High.Now().value, 97.95f);
    EXPECT_EQ(dlg.highLE->selectedText(), QStringLiteral("98.1"));
    // OK again with nothing new confirmed: the set point sent once, and
    // the dialog closes as taken.
    EXPECT_EQ(PressOk(dlg), QString());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const std::string log = ChangeLog();
    const size_t first = log.find("TopComp.SetPntOn= 96.2\"");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("TopComp.SetPntOn= 96.2\"", first + 1), std::string::npos);
    EXPECT_EQ(log.find("TopComp.HighOn= 98.1"), std::string::npos);
}

// Every text shows whole in the program's look; the Cvr dialog with a high
// limit being edited is the picture change-dialog.png. A number typed after
// the dialog opened at its fixed size, wider than its field (Return, then
// the field left), shows whole too: the dialog grows with it as it fits
// when it opens, the field inside its edge, no mark.
TEST_F(ChangeDialogs, EveryTextShowsWhole)
{
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    Var<Cvr>("TopComp")->MaxChg = 1.5f;
    for (const char* name : {"Reflux", "TopComp", "FeedFlow", "Lab"}) {
        auto dlg = XvrChangeDialog::forVariable(host, Var<Xvr>(name), &host.window);
        dlg->fixOpeningSize();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(dlg.get()), QStringList()) << name;
        if (QLatin1String(name) == QLatin1String("TopComp")) {
            dlg->highLE->setText(QStringLiteral("97.5"));
            dlg->highLE->setAlignment(Qt::AlignLeft); // being edited
            EXPECT_TRUE(Pictures::save(dlg->grab(), QStringLiteral("change-dialog.png")));
        }
        for (QLineEdit* e : {dlg->highLE, dlg->spIvLE, dlg->lowLE}) {
            if (!e->isVisible() || !e->isEnabled())
                continue;
            SCOPED_TRACE(std::string(name) + " " + e->objectName().toStdString());
            for (const char* typed : {"123456789012345678", "-123456789.123456"}) {
                dlg->activateWindow();
                e->setFocus();
                Enter(e, QString::fromLatin1(typed));
                e->clearFocus();
                settle();
                if (!FormKit::numberText(e->text()))
                    continue;
                EXPECT_TRUE(FormKit::showsWhole(e)) << e->text().toStdString();
                EXPECT_FALSE(FormKit::showsOverflowMark(e));
                // Not cut by the dialog's edge (nor by its group box).
                QRect seen = e->rect();
                for (QWidget* w = e; !w->isWindow(); w = w->parentWidget())
                    seen = seen.translated(w->pos()) & w->parentWidget()->rect();
                EXPECT_EQ(seen.size(), e->size()) << e->text().toStdString();
                EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()) << "the size stays fixed";
            }
        }
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(dlg.get()), QStringList()) << name;
    }
}
