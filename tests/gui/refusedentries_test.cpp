// Entries the engine refuses, as the operator meets them in the forms: the
// engine's reason in the status bar, the field back at the engine's value at
// once, one line in the program's log and "ERROR for MmbrUpdt: " with the
// reason in the system's messages, nothing in the change log ("MaxChg=" 0
// allows no change, "FailMax=" not below 0, "FeasTol=" above 0, an Evr's
// value within its input range, PlotMin below PlotMax). The edges of the
// "MaxChg=" window are taken as typed. A later entry taken clears the
// refusal from the status bar.
#include "applpropertyform.h"
#include "cvr.h"
#include "cvrpropertyform.h"
#include "editfilters.h"
#include "guifixture.h"
#include "logfile.h"
#include "mvr.h"
#include "mvrpropertyform.h"
#include "sampletvrpropertyform.h"
#include "tvr.h"
#include "tvrpropertyform.h"
#include "xvrchangedialog.h"
#include "vmpcappl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const Plant = R"(FailMax= 3
FeasTol= 1e-6
Mvr: M1
MaxChg= 2
IvOn= 5
LowOn= 1
HighOn= 9
Cvr: C1
MaxChg= 2
SetPntOn= 97
LowOn= 90
HighOn= 99
Mvr: M2
MaxChg= 0.1
LowOn= 1.1
IvOn= 96
HighOn= 96.3
ExprModl: model
DmmyAppl: lab
Nhist= 20
Npred= 0
Nstep= 1
Evr: Lab
Nfix= 2
UserInput= ON
UserMeas= 96.25
MinInput= 90
MaxInput= 100
PlotMax= 100
PlotMin= 90
)";

class RefusedEntries : public LoadedForms {
protected:
    void SetUp() override
    {
        LoadedForms::SetUp();
        Load(std::string("ChngLogOn= ON\n") + ControllerHead + Plant);
        ctrl = Application<VmpcAppl>("ctrl");
        m1 = Variable<Mvr>("M1");
        c1 = Variable<Cvr>("C1");
        ASSERT_TRUE(ctrl && m1 && c1);
    }
    std::string ChangeLog() { return ReadTextFile(dir.Path("plant.chg")); }
    QString Status() const { return host.window.statusBar()->currentMessage(); }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->setAlignment(Qt::AlignLeft); // being edited
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    VmpcAppl* ctrl = nullptr;
    Mvr* m1 = nullptr;
    Cvr* c1 = nullptr;
};

} // namespace

TEST_F(RefusedEntries, AreShownAsRefusedWithTheEnginesWordsAndValue)
{
    CvrPropertyForm cvrForm(host, c1);
    MvrPropertyForm mvrForm(host, m1);
    MPCApplPropertyForm applForm(host, ctrl);
    cvrForm.slotUserChanged(KorvanGui::Root);
    mvrForm.slotUserChanged(KorvanGui::Root);
    applForm.slotUserChanged(KorvanGui::Root);
    // The operator allows no change of either variable's limits.
    Type(cvrForm.maxChgLE, "0");
    Type(mvrForm.maxChgLE, "0");
    ASSERT_EQ(c1->MaxChg, 0.0f);
    ASSERT_EQ(m1->MaxChg, 0.0f);

    const struct {
        const char* what;
        QLineEdit* edit;
        const char* typed;
        const char* reason;
        const char* shown;
    } rows[] = {
        {"set point", cvrForm.setpointLE, "97.5", "SetPntOn= 97.5 of C1 differs from 97 by more than MaxChg= 0, not changed",
         "97"},
        {"Cvr high limit", cvrForm.highLE, "98", "HighOn= 98 of C1 differs from 99 by more than MaxChg= 0, not changed",
         "99"},
        {"Cvr low limit", cvrForm.lowLE, "90,5", "LowOn= 90.5 of C1 differs from 90 by more than MaxChg= 0, not changed",
         "90"},
        {"ideal value", mvrForm.ivLE, "5.01", "IvOn= 5.01 of M1 differs from 5 by more than MaxChg= 0, not changed", "5"},
        {"Mvr low limit", mvrForm.lowLE, "0", "LowOn= 0 of M1 differs from 1 by more than MaxChg= 0, not changed", "1"},
        {"FailMax", applForm.failMaxLE, "-5", "FailMax= -5 of ctrl out of range, must be at least 0, not changed", "3"},
        {"FeasTol below 0", applForm.feasTolLE, "-1", "FeasTol= -1 of ctrl out of range, must be above 0, not changed",
         "1e-06"},
        {"FeasTol 0", applForm.feasTolLE, "0", "FeasTol= 0 of ctrl out of range, must be above 0, not changed", "1e-06"},
    };
    const std::string changes = ChangeLog();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        host.window.statusBar()->clearMessage();
        const int logged = LogLines(r.reason);
        Type(r.edit, QString::fromLatin1(r.typed));
        EXPECT_EQ(Status(), QString::fromLatin1(r.reason));
        EXPECT_EQ(r.edit->text(), QString::fromLatin1(r.shown));
        EXPECT_FALSE(LineEditFilter::isEditing(r.edit));
        EXPECT_EQ(LogLines(r.reason), logged + 1) << "one line in the log";
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(), std::string("ERROR for MmbrUpdt: ") + r.reason);
    }
    EXPECT_EQ(ChangeLog(), changes) << "nothing refused is recorded";
    EXPECT_EQ(c1->GetSetPnt(), 97.0);
    EXPECT_EQ(ctrl->GetFailMax(), 3);

    // The value it holds is no change: taken and recorded, and the last
    // refusal leaves the status bar.
    Type(cvrForm.setpointLE, "97");
    EXPECT_NE(ChangeLog().find("/Appls/ctrl/Cvrs/C1.SetPntOn= 97\""), std::string::npos) << ChangeLog();
    EXPECT_EQ(Status(), QString());
    // What else the status bar shows meanwhile stays.
    Type(applForm.failMaxLE, "-1");
    host.window.statusBar()->showMessage(QStringLiteral("CONNECTION BROKEN, CHECK KORVAN MASTER"));
    Type(applForm.failMaxLE, "4");
    EXPECT_EQ(ctrl->GetFailMax(), 4);
    EXPECT_EQ(Status(), QStringLiteral("CONNECTION BROKEN, CHECK KORVAN MASTER"));
}

TEST_F(RefusedEntries, ATextThatIsNoNumberIsRefusedAsTheValueFieldRefusesIt)
{
    // Set point, limits, ideal value and the input range's bounds: the
    // form's words, the field back at the engine's value, one line in the
    // log and the messages, nothing sent.
    CvrPropertyForm cvrForm(host, c1);
    MvrPropertyForm mvrForm(host, m1);
    EvrPropertyForm evrForm(host, Variable<Evr>("Lab"));
    cvrForm.slotUserChanged(KorvanGui::Root);
    mvrForm.slotUserChanged(KorvanGui::Root);
    evrForm.slotUserChanged(KorvanGui::Root);
    const QString limitWords = QString::fromUtf8("Ugyldig verdi, må være et flyttall innenfor tillatt område");
    const struct {
        const char* what;
        QLineEdit* edit;
        const char* typed;
        const char* said;
        const char* shown;
        QString words;
    } rows[] = {
        {"set point", cvrForm.setpointLE, "abc", "SetPntOn= abc of C1", "97", limitWords},
        {"Cvr high limit", cvrForm.highLE, "nan", "HighOn= nan of C1", "99", limitWords},
        {"ideal value", mvrForm.ivLE, "", "IvOn= (nothing) of M1", "5", limitWords},
        {"Mvr low limit", mvrForm.lowLE, "inf", "LowOn= inf of M1", "1", limitWords},
        {"MinInput", evrForm.minInputLE, "x", "MinInput= x of Lab", "90",
         QString::fromUtf8("MinInput må være flyttall")},
        {"MaxInput", evrForm.maxInputLE, "1e99", "MaxInput= 1e99 of Lab", "100",
         QString::fromUtf8("MaxInput må være flyttall")},
    };
    const std::string changes = ChangeLog();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        host.window.statusBar()->clearMessage();
        const std::string said = std::string(r.said) + ": value not readable, not changed";
        const int logged = LogLines(said);
        Type(r.edit, QString::fromLatin1(r.typed));
        EXPECT_EQ(Status(), r.words);
        EXPECT_EQ(r.edit->text(), QString::fromLatin1(r.shown)) << "the engine's value again";
        EXPECT_FALSE(LineEditFilter::isEditing(r.edit));
        EXPECT_EQ(LogLines(said), logged + 1) << "one line in the log";
        ASSERT_FALSE(Messages().empty());
        EXPECT_EQ(Messages().back(), "ERROR for MmbrUpdt: " + said);
    }
    EXPECT_EQ(ChangeLog(), changes) << "nothing sent";
    EXPECT_EQ(c1->GetSetPnt(), 97.0);
}

TEST_F(RefusedEntries, AnActivationTheEngineRefusesLeavesTheLimitAsTheEngineHasIt)
{
    // Ticking a box sends its edit's number without the change window; the
    // engine refuses it, and box and edit show the engine's state again.
    c1->SetMaxChg(0);
    c1->SetHighOff(99);
    CvrPropertyForm cvrForm(host, c1);
    cvrForm.slotUserChanged(KorvanGui::Root);
    ASSERT_FALSE(cvrForm.highCB->isChecked());
    const std::string changes = ChangeLog();
    cvrForm.highLE->setText(QStringLiteral("100"));
    cvrForm.highCB->click();
    EXPECT_EQ(Status(), QStringLiteral("HighOn= 100 of C1 differs from 99 by more than MaxChg= 0, not changed"));
    EXPECT_FALSE(cvrForm.highCB->isChecked());
    EXPECT_EQ(cvrForm.highLE->text(), QStringLiteral("99"));
    EXPECT_EQ(ChangeLog(), changes);
    // The program's log says it as well.
    EXPECT_NE(ReadTextFile(LogFileName).find("** HighOn= 100 of C1 differs from 99"), std::string::npos);
}

TEST_F(RefusedEntries, TheChangeWindowsEdgesAreTakenAsTypedAndNothingBeyond)
{
    // "MaxChg= 0.1": the history and the limit keep single precision, and
    // 96.3 and 96.2 are stored a little more than 0.1 apart.
    Mvr* m2 = Variable<Mvr>("M2");
    ASSERT_NE(m2, nullptr);
    MvrPropertyForm form(host, m2);
    form.slotUserChanged(KorvanGui::Root);
    const struct {
        QLineEdit* edit;
        const char* typed;
        const char* reason;   // refused: the engine's words
        const char* recorded; // taken: the change log's line
        const char* shown;
    } rows[] = {
        {form.highLE, "96.19", "HighOn= 96.19 of M2 differs from 96.3 by more than MaxChg= 0.1, not changed", nullptr,
         "96.3"},
        {form.highLE, "96.2", nullptr, "M2.HighOn= 96.2\"", "96.2"}, // 96.3 -> 96.2
        {form.lowLE, "1.0", nullptr, "M2.LowOn= 1\"", "1.0"},        // 1.1 -> 1.0
        {form.ivLE, "96.1", nullptr, "M2.IvOn= 96.1\"", "96.1"},     // 96 -> 96.1
        // Measured from the value the last entry left at N (95.99 lies
        // within 0.1 of the 96 before it).
        {form.ivLE, "96.21", "IvOn= 96.21 of M2 differs from 96.1 by more than MaxChg= 0.1, not changed", nullptr,
         "96.1"},
        {form.ivLE, "95.99", "IvOn= 95.99 of M2 differs from 96.1 by more than MaxChg= 0.1, not changed", nullptr,
         "96.1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.typed);
        host.window.statusBar()->clearMessage();
        const std::string changes = ChangeLog();
        Type(r.edit, QString::fromLatin1(r.typed));
        EXPECT_EQ(r.edit->text(), QString::fromLatin1(r.shown));
        if (r.reason) {
            EXPECT_EQ(Status(), QString::fromLatin1(r.reason));
            EXPECT_EQ(LogLines(r.reason), 1);
            // The box keeps one refusal line, updated in place (the replace
            // bit): it need not be the newest line, but it holds this reason.
            std::vector<std::string> refusals;
            for (const std::string& line : Messages())
                if (line.rfind("ERROR for MmbrUpdt: ", 0) == 0)
                    refusals.push_back(line);
            EXPECT_EQ(refusals, std::vector<std::string>{std::string("ERROR for MmbrUpdt: ") + r.reason});
            EXPECT_EQ(ChangeLog(), changes);
        } else {
            EXPECT_EQ(Status(), QString());
            EXPECT_NE(ChangeLog().find(r.recorded), std::string::npos) << ChangeLog();
        }
    }
    EXPECT_FLOAT_EQ(m2->High.Now().value, 96.2f);
    EXPECT_FLOAT_EQ(m2->Low.Now().value, 1.0f);
    EXPECT_FLOAT_EQ(m2->Iv.Now().value, 96.1f);
}

TEST_F(RefusedEntries, AnEstimatesValueOutsideItsInputRangeIsRefusedByTheEngine)
{
    // 101 against MinInput 90 and MaxInput 100: the property form and the
    // change dialog send it, the engine refuses it; 95 is taken.
    Evr* lab = Variable<Evr>("Lab");
    ASSERT_NE(lab, nullptr);
    const char* const reason = "UserMeas= 101 of Lab out of range 90 to 100, not changed";
    EvrPropertyForm form(host, lab);
    form.slotUserChanged(KorvanGui::Root);
    const std::string changes = ChangeLog();
    Type(form.usermeasLE, "101");
    EXPECT_EQ(Status(), QString::fromLatin1(reason));
    EXPECT_EQ(form.usermeasLE->text(), QStringLiteral("96.25")) << "the engine's value again";
    EXPECT_FALSE(LineEditFilter::isEditing(form.usermeasLE));
    EXPECT_EQ(LogLines(reason), 1);
    EXPECT_EQ(Messages().back(), std::string("ERROR for MmbrUpdt: ") + reason);
    EXPECT_EQ(ChangeLog(), changes);
    EXPECT_EQ(lab->UserMeas, 96.25f);
    // 95 taken, 101 refused: the field shows 95, the engine's value, and
    // keeps it over the next refresh, whatever the measurement shows.
    Type(form.usermeasLE, "95");
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(lab->UserMeas, 95.0f);
    const int refusals = LogLines(reason);
    Type(form.usermeasLE, "101");
    EXPECT_EQ(Status(), QString::fromLatin1(reason));
    EXPECT_EQ(LogLines(reason), refusals + 1);
    EXPECT_EQ(lab->UserMeas, 95.0f);
    EXPECT_EQ(form.usermeasLE->text(), QStringLiteral("95.00"));
    form.measLE->setText(QStringLiteral("100.00"));
    form.slotUpdate(0);
    EXPECT_EQ(form.usermeasLE->text(), QStringLiteral("95.00"));
    // No number at all gets the same answer: the form's words, the field
    // back, one line in the log and the messages, nothing sent.
    const QString words = QString::fromUtf8("UserInput må være flyttall, min= 90, max= 100");
    for (const char* typed : {"nan", "inf", "", "-inf", "x"}) {
        SCOPED_TRACE(typed);
        host.window.statusBar()->clearMessage();
        const std::string said = std::string("UserMeas= ") + (*typed ? typed : "(nothing)") +
                                 " of Lab: value not readable, not changed";
        const int logged = LogLines(said);
        Type(form.usermeasLE, QString::fromLatin1(typed));
        EXPECT_EQ(Status(), words);
        EXPECT_EQ(form.usermeasLE->text(), QStringLiteral("95.00"));
        EXPECT_FALSE(LineEditFilter::isEditing(form.usermeasLE));
        EXPECT_EQ(LogLines(said), logged + 1);
        // The box's refusal line, updated in place.
        const std::vector<std::string> shown = Messages();
        EXPECT_NE(std::find(shown.begin(), shown.end(), "ERROR for MmbrUpdt: " + said), shown.end());
        EXPECT_EQ(lab->UserMeas, 95.0f);
    }
    EXPECT_EQ(ChangeLog().find("UserMeas= 101"), std::string::npos);

    // The change dialog stays open with the engine's reason; a correction
    // is taken and closes it.
    EvrChangeDialog dlg(host, lab, &host.window);
    dlg.show();
    dlg.spIvLE->setText(QStringLiteral("101"));
    QTest::keyClick(dlg.spIvLE, Qt::Key_Return);
    ASSERT_TRUE(dlg.okButton->isEnabled());
    const QString said = BoxAnswering([&dlg] { dlg.okButton->click(); });
    EXPECT_EQ(said, QStringLiteral("Illegal value: ") + QString::fromLatin1(reason));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Status(), QString::fromLatin1(reason));
    EXPECT_EQ(LogLines(reason), refusals + 2);
    EXPECT_EQ(lab->UserMeas, 95.0f);
    dlg.spIvLE->setText(QStringLiteral("96,5"));
    QTest::keyClick(dlg.spIvLE, Qt::Key_Return);
    dlg.okButton->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(lab->UserMeas, 96.5f);
    EXPECT_EQ(Status(), QString());
}

TEST_F(RefusedEntries, PlotBoundsStayInOrder)
{
    // PlotMin 100 with PlotMax 99, typed in the estimate's form: the
    // engine's reason, the field back, nothing recorded.
    Evr* lab = Variable<Evr>("Lab");
    ASSERT_NE(lab, nullptr);
    EvrPropertyForm form(host, lab);
    form.slotUserChanged(KorvanGui::Root);
    Type(form.plotMaxLE, "99");
    EXPECT_EQ(lab->GetPlotMax(), 99.0f);
    EXPECT_NE(ChangeLog().find("Lab.PlotMax= 99\""), std::string::npos) << ChangeLog();
    const std::string changes = ChangeLog();
    const char* const reason = "PlotMin= 100 of Lab must be below PlotMax= 99, not changed";
    Type(form.plotMinLE, "100");
    EXPECT_EQ(Status(), QString::fromLatin1(reason));
    EXPECT_EQ(form.plotMinLE->text(), QStringLiteral("90"));
    EXPECT_EQ(LogLines(reason), 1);
    EXPECT_EQ(Messages().back(), std::string("ERROR for MmbrUpdt: ") + reason);
    EXPECT_EQ(ChangeLog(), changes);
    EXPECT_EQ(lab->GetPlotMin(), 90.0f);
    Type(form.plotMinLE, "95");
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(lab->GetPlotMin(), 95.0f);
}

TEST_F(RefusedEntries, ALimitAStationTightensIsEnteredFromTheOperatorsOwn)
{
    // M2's high limit 96.3 ("MaxChg= 0.1") is the operator's; a plant
    // station holds 95 in its place, as its link marks it. An entry is
    // measured from 96.3, in the change dialog and in the form, and
    // unticking switches the operator's own limit off.
    Mvr* m2 = Variable<Mvr>("M2");
    ASSERT_NE(m2, nullptr);
    const int n = Systems[0].root->N;
    const auto tighten = [m2, n] {
        smpl s = m2->High(n);
        if (s.aux != Mvr::StationLimitMark)
            m2->OwnHigh = s;
        s.Set(95.0, 1);
        s.aux = Mvr::StationLimitMark;
        m2->High.put(n, s);
    };
    tighten();
    {
        MvrChangeDialog dlg(host, m2, &host.window);
        dlg.show();
        dlg.highLE->setText(QStringLiteral("95.05")); // within 0.1 of 95, not of 96.3
        EXPECT_EQ(BoxAnswering([&dlg] { QTest::keyClick(dlg.highLE, Qt::Key_Return); }),
                  QStringLiteral("Illegal value: Value must be float within legal range, 96.30 +- 0.1"));
        dlg.highLE->setText(QStringLiteral("96.35"));
        QTest::keyClick(dlg.highLE, Qt::Key_Return);
        ASSERT_TRUE(dlg.okButton->isEnabled());
        dlg.okButton->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_FLOAT_EQ(m2->High(n).value, 96.35f);
    EXPECT_NE(ChangeLog().find("M2.HighOn= 96.35\""), std::string::npos) << ChangeLog();
    tighten();
    MvrPropertyForm form(host, m2);
    form.slotUserChanged(KorvanGui::Root);
    ASSERT_TRUE(form.highCB->isChecked());
    Type(form.highLE, "96.24"); // from 96.35
    EXPECT_EQ(Status(), QStringLiteral("HighOn= 96.24 of M2 differs from 96.35 by more than MaxChg= 0.1, not changed"));
    form.highCB->click();
    EXPECT_NE(ChangeLog().find("M2.HighOff= 96.35\""), std::string::npos) << ChangeLog();
    EXPECT_EQ(m2->High(n).status & 1, 0);
    EXPECT_FLOAT_EQ(m2->High(n).value, 96.35f);
}
