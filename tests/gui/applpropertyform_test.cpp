// The application property forms and detail views on loaded systems: which
// fields each level may change, the physical-model page, the PRBS group,
// and typed text that survives the engine's steps.
#include "applplotform.h"
#include "applpropertyform.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "prbsappl.h"
#include "vmpcappl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The first lines go on with the controller opened by ControllerHead, and each application line
// after them starts a new one. Text1= and FailMax= come back in the form's fields, so the expected
// "Column control" and "3" must change with this text.
const char* const Applications = R"(Text1= "Column control"
FailMax= 3
Mvr: M1
Cvr: C1
ExprModl: model
PrbsAppl: exc
Nhist= 30
Npred= 0
DmmyAppl: monitor
Nhist= 20
Npred= 0
)";

class ApplForms : public LoadedForms {
protected:
    // This is no SetUp because one of the tests loads the tank system instead.
    void LoadPlant() { Load(std::string("ChngLogOn= ON\n") + ControllerHead + Applications); }
    template <class T>
    static T* Appl(const char* name)
    {
        return Application<T>(name);
    }
    // The object names of the enabled widgets among those named.
    static QStringList Enabled(QWidget* form, const QStringList& names)
    {
        // The result keeps the order of names, so it can be compared with a plain list.
        // isEnabled() is also false when a parent is disabled, so a field on a disabled page
        // counts as off whatever its own flag says. An unknown name fails the test but does not
        // end the loop.
        QStringList on;
        for (const QString& n : names) {
            QWidget* w = form->findChild<QWidget*>(n);
            EXPECT_NE(w, nullptr) << n.toStdString();
            if (w && w->isEnabled())
                on << n;
        }
        return on;
    }
    // Types text into the edit as an operator does: the field is then
    // being edited (the filter's editing alignment).
    static void Type(QLineEdit* edit, const QString& text, Qt::Alignment editing)
    {
        // Alignment is the mark of editing: numeric fields are left-aligned while edited and
        // right-aligned once committed, text fields the other way round. Callers therefore pass
        // AlignLeft for failMaxLE but AlignRight for text1LE.
        edit->setAlignment(editing);
        edit->setText(text);
    }
    std::string ChangeLog() { return ReadTextFile(dir.Path("plant.chg")); }
};

// The order carries meaning. The first four are the fields a Manager may change, the first ten are
// open at Root for both kinds of model, and from relPertLE on they need a physical model. A new
// name must go into its own part, or the mid(0, 10) checks shift.
const QStringList MpcFields = {"text1LE",     "text2LE",       "masterCB",     "failMaxLE",    "nStartLE",
                               "feasTolLE",   "doStdSolveCB",  "unConstrndCB", "newModlCB",    "coldStartCB",
                               "relPertLE",   "linErrorLimLE", "updateFiltLE", "iterQPMaxLE",  "iterLineMaxLE",
                               "eachParamCB", "iterNewSensCB", "iterOptCB",    "simOptimalCB", "openFlagBG"};

} // namespace

TEST_F(ApplForms, MpcFormOfAnExpressionModelGatesByLevel)
{
    LoadPlant();
    VmpcAppl* ctrl = Appl<VmpcAppl>("ctrl");
    ASSERT_NE(ctrl, nullptr);
    MPCApplPropertyForm mpc(host, ctrl);
    EXPECT_FALSE(mpc.hasPhysicalModel());
    EXPECT_FALSE(mpc.physicalTab->isEnabled());
    // Without a physical model the page is not just disabled: its fields have no binder in the
    // table either.
    EXPECT_EQ(mpc.binderTable().find(QStringLiteral("relPertLE")), nullptr);
    EXPECT_EQ(mpc.nHorzLE->text(), QStringLiteral("10"));
    EXPECT_EQ(mpc.text1LE->text(), QStringLiteral("Column control"));
    EXPECT_EQ(mpc.failMaxLE->text(), QStringLiteral("3"));

    mpc.slotUserChanged(KorvanGui::Manager);
    EXPECT_EQ(Enabled(&mpc, MpcFields.mid(0, 10)), (QStringList{"text1LE", "text2LE", "masterCB", "failMaxLE"}));
    for (KorvanGui::UserLevel level : {KorvanGui::NoUser, KorvanGui::User, KorvanGui::Operator}) {
        mpc.slotUserChanged(level);
        EXPECT_EQ(Enabled(&mpc, MpcFields.mid(0, 10)), QStringList()) << level;
    }
    mpc.slotUserChanged(KorvanGui::Root);
    EXPECT_EQ(Enabled(&mpc, MpcFields.mid(0, 10)), MpcFields.mid(0, 10));

    // Return in a field of the disabled page reaches no binder.
    const double relPert = ctrl->GetRelPert();
    mpc.relPertLE->setText(QStringLiteral("0.5"));
    QMetaObject::invokeMethod(mpc.relPertLE, "returnPressed");
    EXPECT_DOUBLE_EQ(ctrl->GetRelPert(), relPert);

    // A half-typed value survives the steps; Return sends it.
    mpc.show();
    Type(mpc.failMaxLE, QStringLiteral("7"), Qt::AlignLeft);
    // The left alignment tells the refresh that the field is being edited, so the 7 stays although
    // the engine still holds 3.
    mpc.slotUpdate(1);
    EXPECT_EQ(mpc.failMaxLE->text(), QStringLiteral("7"));
    QTest::keyClick(mpc.failMaxLE, Qt::Key_Return);
    EXPECT_EQ(ctrl->GetFailMax(), 7);
    // The mask drops the vertical bits, which alignment() returns together with the horizontal
    // ones.
    EXPECT_EQ(mpc.failMaxLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_NE(ChangeLog().find("ctrl.FailMax= 7"), std::string::npos);

    // "Nstart=" is stored directly: no change-log line.
    const std::string before = ChangeLog();
    Type(mpc.nStartLE, QStringLiteral("12"), Qt::AlignLeft);
    QTest::keyClick(mpc.nStartLE, Qt::Key_Return);
    EXPECT_EQ(ctrl->GetNstart(), 12);
    EXPECT_EQ(ChangeLog(), before);
}

TEST_F(ApplForms, MpcFormOfAPhysicalModelOpensItsPageAtRoot)
{
    LoadTank("System: tanklevel ChngLogOn= ON\n");
    VmpcAppl* ctrl = Appl<VmpcAppl>("ctrl");
    ASSERT_NE(ctrl, nullptr);
    MPCApplPropertyForm mpc(host, ctrl);
    EXPECT_TRUE(mpc.hasPhysicalModel());
    // The tab follows the model and is open before a level is given. The fields in it still follow
    // the level, so a Manager gets none of them.
    EXPECT_TRUE(mpc.physicalTab->isEnabled());
    mpc.slotUserChanged(KorvanGui::Manager);
    EXPECT_EQ(Enabled(&mpc, MpcFields), (QStringList{"text1LE", "text2LE", "masterCB", "failMaxLE"}));
    mpc.slotUserChanged(KorvanGui::Root);
    EXPECT_EQ(Enabled(&mpc, MpcFields), MpcFields);

    EXPECT_EQ(mpc.constMvrRB->isChecked(), ctrl->GetOpenFlag() == OpenMode::CONSTMVR);
    // A radio button writes to the engine at once, with no Return. Each click goes to the button
    // that is then off, since clicking a checked radio button changes nothing.
    mpc.optMvrRB->click();
    EXPECT_EQ(ctrl->GetOpenFlag(), OpenMode::OPTMVR);
    mpc.constMvrRB->click();
    EXPECT_EQ(ctrl->GetOpenFlag(), OpenMode::CONSTMVR);
}

TEST_F(ApplForms, PrbsGroupOnlyForAPrbsApplicationAtRoot)
{
    LoadPlant();
    ApplPropertyForm dummy(host, Appl<BaseAppl>("monitor"));
    // isHidden() is used because the form has not been shown: isVisible() would be false for the
    // group box in either case.
    EXPECT_TRUE(dummy.prbsGB->isHidden());
    dummy.slotUserChanged(KorvanGui::Manager);
    EXPECT_TRUE(dummy.text1LE->isEnabled());
    EXPECT_TRUE(dummy.masterCB->isEnabled());
    dummy.slotUserChanged(KorvanGui::Operator);
    EXPECT_FALSE(dummy.text1LE->isEnabled());

    PrbsAppl* exc = Appl<PrbsAppl>("exc");
    ASSERT_NE(exc, nullptr);
    ApplPropertyForm prbs(host, exc);
    EXPECT_FALSE(prbs.prbsGB->isHidden());
    const QStringList fields{"text1LE", "masterCB", "prbsGenCB", "prbsTavgLE", "prbsN0LE"};
    prbs.slotUserChanged(KorvanGui::Manager);
    EXPECT_EQ(Enabled(&prbs, fields), (QStringList{"text1LE", "masterCB"}));
    prbs.slotUserChanged(KorvanGui::Root);
    EXPECT_EQ(Enabled(&prbs, fields), fields);

    prbs.show();
    Type(prbs.prbsTavgLE, QStringLiteral("1"), Qt::AlignLeft); // "15" half typed
    // Two steps pass over the unfinished "1" without replacing it or sending it to the engine.
    prbs.slotUpdate(1);
    prbs.slotUpdate(2);
    EXPECT_EQ(prbs.prbsTavgLE->text(), QStringLiteral("1"));
    // setText leaves the alignment at left, so the field still counts as edited when Return
    // commits 15.
    prbs.prbsTavgLE->setText(QStringLiteral("15"));
    QTest::keyClick(prbs.prbsTavgLE, Qt::Key_Return);
    EXPECT_EQ(exc->GetPrbsTavg(), 15);
    EXPECT_EQ(prbs.prbsTavgLE->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Text1 committed, then refreshed from the engine.
    Type(prbs.text1LE, QStringLiteral("Excitation"), Qt::AlignRight);
    QTest::keyClick(prbs.text1LE, Qt::Key_Return);
    EXPECT_STREQ(exc->GetText1(), "Excitation");
    // The commit ended the editing of text1LE, so the next step may overwrite it with the engine's
    // text.
    exc->SetText1("Changed elsewhere");
    prbs.slotUpdate(3);
    EXPECT_EQ(prbs.text1LE->text(), QStringLiteral("Changed elsewhere"));
    EXPECT_NE(ChangeLog().find("exc.Text1= \"Excitation\""), std::string::npos);
}

TEST_F(ApplForms, DetailViewsHoldTheStripOverTheFormAndFit)
{
    LoadPlant();
    MPCApplDetailForm mpc(host, Appl<VmpcAppl>("ctrl"));
    ApplDetailForm prbs(host, Appl<BaseAppl>("exc"));
    // The element type is spelled out because &mpc and &prbs are pointers to different classes,
    // from which no common type is deduced.
    for (ApplDetailFormBase* detail : std::initializer_list<ApplDetailFormBase*>{&mpc, &prbs}) {
        ASSERT_NE(detail->strip(), nullptr);
        EXPECT_NE(detail->strip()->toolBar(), nullptr);
        // The detail view hands the level on to both its parts. Each applies its own rule, so at
        // Operator further down the form's fields lock while the strip's button stays enabled.
        detail->slotUserChanged(KorvanGui::Root);
        EXPECT_TRUE(detail->strip()->changeButton->isEnabled());
        // The texts have to fit at this size, on each page of the form.
        detail->resize(700, 560);
        detail->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(detail), QStringList()) << detail->metaObject()->className();
    }
    EXPECT_TRUE(mpc.propertyForm()->text1LE->isEnabled());
    mpc.slotUserChanged(KorvanGui::Operator);
    EXPECT_FALSE(mpc.propertyForm()->text1LE->isEnabled());
    EXPECT_TRUE(mpc.strip()->changeButton->isEnabled());
}
