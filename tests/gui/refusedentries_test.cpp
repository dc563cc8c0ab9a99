// Entries the engine refuses, as the operator meets them in the forms: the
// engine's reason in the status bar, the field back at the engine's value at
// once, one line in the program's log and "ERROR for MmbrUpdt: " with the
// reason in the system's messages, nothing in the change log ("MaxChg=" 0
// allows no change, "FailMax=" not below 0, "FeasTol=" above 0). A later
// entry taken clears the refusal from the status bar.
#include "applpropertyform.h"
#include "cvr.h"
#include "cvrpropertyform.h"
#include "editfilters.h"
#include "guifixture.h"
#include "logfile.h"
#include "mvr.h"
#include "mvrpropertyform.h"
#include "vmpcappl.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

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
ExprModl: model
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
