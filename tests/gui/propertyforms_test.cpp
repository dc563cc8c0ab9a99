// The variable property forms on configured variables: which controls each
// user level may use, what every limit box, typed value, group-table click
// and precision change sends (read back from the change log) and what the
// operator is told in the status bar.
#include "cvr.h"
#include "cvrpropertyform.h"
#include "dvr.h"
#include "dvrpropertyform.h"
#include "editfilters.h"
#include "engineharness.h"
#include "formfit.h"
#include "formwidgets.h"
#include "guifixture.h"
#include "mvr.h"
#include "mvrpropertyform.h"
#include "pictures.h"
#include "sampletvr.h"
#include "sampletvrpropertyform.h"
#include "svr.h"
#include "tvr.h"
#include "tvrpropertyform.h"
#include "vectordialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidgetItem>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One system with change logging; the forms' host shows the status bar
// messages (it is made after the harness).
class PropertyForm : public ::testing::Test {
protected:
    // The lines follow the system head directly, so a test may begin with more system settings,
    // such as Nsecs= 60, before its first application. A second call replaces the host, so forms
    // made on the former one must be gone by then.
    Appl* Start(const std::string& lines)
    {
        root = h.Start("System: plant\nChngLogOn= 1\n" + lines);
        host = std::make_unique<FakeFormHost>();
        return root;
    }
    // Walks from the root through the application and its list to the variable. A missing step or
    // a variable of another type gives nullptr, which the tests assert on before use. Mvrs, Cvrs
    // and Dvrs have lists of their own; the Tvr, Svr, SampleTvr and Evr are looked up under Xvrs.
    template <class T>
    T* Variable(const char* appl, const char* list, const char* name)
    {
        node* a = root ? root->appls->Child(appl) : nullptr;
        node* l = a ? a->Child(list) : nullptr;
        return dynamic_cast<T*>(l ? l->Child(name) : nullptr);
    }
    // The commands recorded in the change log since the last call.
    std::vector<std::string> Sent()
    {
        // Reads the whole log afresh and returns only the events past the first "seen" ones. A
        // call whose result is ignored therefore drops what was logged so far, so that the next
        // call shows only what the test does in between.
        std::vector<std::string> cmds;
        std::istringstream in(h.ReadFile("plant.chg"));
        std::string line;
        int k = 0;
        while (std::getline(in, line)) {
            const size_t at = line.find("   Event: ");
            // A line counts only if it starts with the event mark. The count k advances for such
            // lines alone, because the test on "at" comes first: with seen at 2, the first two
            // events are passed over and the third is returned, whatever other lines lie between.
            if (at != 0 || k++ < seen)
                continue;
            // Keeps all that follows the five characters of "Cmd= ", including the quotes around
            // the command, which is why the expected texts carry quotes too.
            const size_t cmd = line.find("Cmd= ");
            cmds.push_back(line.substr(cmd + 5));
        }
        seen += int(cmds.size());
        return cmds;
    }
    QString Status() const { return host->window.statusBar()->currentMessage(); }
    void ClearStatus() { host->window.statusBar()->clearMessage(); }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Replaces the whole text and presses Return. The key event is delivered before keyClick
        // returns, so the log and the status bar can be read right after. No focus is moved, and
        // setText does not count as typing by a user.
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    EngineHarness h;
    Appl* root = nullptr;
    // Declared after the harness and so destroyed before it. The forms are locals of the tests and
    // refer to *host, so they go before both.
    std::unique_ptr<FakeFormHost> host;
    // The number of events already returned by Sent. It belongs to one log, so a test that starts
    // a second system must set it back to 0.
    int seen = 0;
};

// Builds the logged form of an update, such as "/Appls/a/Mvrs/fv.LowOn= 2.5" with its double
// quotes. Text values hold double quotes themselves and are logged inside single quotes, so the
// tests write those out in full.
std::string Quoted(const std::string& path, const std::string& assignment)
{
    return "\"" + path + "." + assignment + "\"";
}

// The enabled state of the named controls, one letter each: "1" enabled.
template <class Form>
std::string Enabled(Form& form, const std::vector<const char*>& names)
{
    std::string bits;
    for (const char* n : names) {
        // A name the form does not have gives "?", which fails the comparison instead of crashing.
        // isEnabled also reports a control as disabled when a widget around it is, so a letter
        // covers the surrounding group and page as well.
        QWidget* w = form.template findChild<QWidget*>(QString::fromLatin1(n));
        bits += !w ? '?' : w->isEnabled() ? '1' : '0';
    }
    return bits;
}

// A low limit that is active at 1.5 and a high limit that holds 9 but is inactive, which lets the
// tests tell the two states apart. MaxChg= 5 bounds how far a limit may move at once.
const char* const MvrCfg = "DmmyAppl: a\n"
                           "Mvr: fv\nNfix= 2\nMaxChg= 5\nLowOn= 1.5\nHighOff= 9\n";
const std::string FvPath = "/Appls/a/Mvrs/fv";

TEST_F(PropertyForm, MvrGatesEachControlByLevel)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    MvrPropertyForm form(*host, fv);
    // The low limit is active, the high limit is not: at level 2 only the
    // low edit opens.
    const std::vector<const char*> names = {"maxUpLE", "fulfReScaleLE", "text1LE", "lowCB",       "lowLE",
                                            "highCB",  "highLE",        "ivLE",    "advansedPage", "plotMaxLE"};
    // The levels do not simply add up. Level 2 opens the edit of the active low limit, level 3
    // closes it again and opens maxUpLE, text1LE and the advanced page, and level 4 opens all ten.
    // The plot maximum is open from level 0.
    const struct {
        int level;
        const char* expected;
    } rows[] = {
        {0, "0000000001"}, {1, "0000000001"}, {2, "0000100001"}, {3, "1010000011"}, {4, "1111111111"},
    };
    for (const auto& r : rows) {
        form.slotUserChanged(KorvanGui::UserLevel(r.level));
        EXPECT_EQ(Enabled(form, names), r.expected) << "level " << r.level;
    }
    // The choice at level 2 is made when the level is applied: a limit
    // activated later stays read-only until the next level change.
    form.slotUserChanged(KorvanGui::Operator);
    // Changes the engine behind the form's back. The refresh ticks the box from the engine's state
    // but does not decide anew which edits are open.
    fv->SetHighOn(8);
    form.slotUpdate(0);
    EXPECT_TRUE(form.highCB->isChecked());
    EXPECT_FALSE(form.highLE->isEnabled());
    form.slotUserChanged(KorvanGui::Operator);
    EXPECT_TRUE(form.highLE->isEnabled());
    // A level above 4 leaves the limits as they are.
    form.slotUserChanged(KorvanGui::UserLevel(5));
    EXPECT_TRUE(form.highLE->isEnabled());
    EXPECT_FALSE(form.highCB->isEnabled());
}

TEST_F(PropertyForm, MvrLimitBoxesSendWhatTheClickMeans)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    MvrPropertyForm form(*host, fv);
    form.slotUserChanged(KorvanGui::Root);
    int values = 0;
    // Counts the signal over the whole test: the two accepted clicks raise it, while the refused
    // and the idle one must leave it at 2.
    QObject::connect(&form, &MvrPropertyForm::valueChanged, [&] { ++values; });
    ASSERT_TRUE(form.lowCB->isChecked());
    ASSERT_EQ(form.lowLE->text(), "1.5");
    Sent();

    // The box is ticked, so the click unticks it. The number in the edit goes along with LowOff,
    // so the limit is kept as an inactive value and not lost.
    form.lowCB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "LowOff= 1.5")});
    EXPECT_EQ(Status(), "Lavgrense deaktivert");
    // A decimal comma is taken as well as a point; the command is written with a point. The step
    // from 1.5 to 2.5 is within MaxChg= 5.
    form.lowLE->setText("2,5");
    form.lowCB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "LowOn= 2.5")});
    EXPECT_EQ(Status(), "Lavgrense aktivert");
    EXPECT_EQ(values, 2);

    // Ticking with no number: the message, the box unticked, nothing sent.
    form.highLE->setText("x");
    form.highCB->click();
    EXPECT_FALSE(form.highCB->isChecked());
    EXPECT_EQ(Status(), QString::fromUtf8("Høygrense må ha gyldig verdi før den kan aktiveres"));
    // Unticking a box whose sample is already inactive does nothing.
    ClearStatus();
    // No ideal value is configured for fv, so this sets a tick that the engine knows nothing of.
    // The click then removes it, and as the engine's value is inactive already there is nothing to
    // send.
    form.ivCB->setChecked(true);
    form.ivCB->click();
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_EQ(values, 2);

    // The refresh sets the boxes without running their slots.
    fv->SetHighOn(8);
    // Drops whatever the direct SetHighOn may have logged, so that the empty result after the
    // refresh speaks for the refresh alone.
    Sent();
    form.slotUpdate(0);
    EXPECT_TRUE(form.highCB->isChecked());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyForm, MvrTypedLimitsStayWithinMaxChg)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    MvrPropertyForm form(*host, fv);
    form.slotUserChanged(KorvanGui::Root);
    Sent();
    // A limit typed with its box unchecked is prepared, not activated.
    Type(form.highLE, "12");
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "HighOff= 12")});
    EXPECT_EQ(form.highLE->alignment(), Qt::AlignRight);
    // From 1.5 to 6.5 is a step of exactly 5, so a change equal to MaxChg still passes. The next
    // one is measured from 6.5, and 12 would be a step of 5.5.
    Type(form.lowLE, "6.5");
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "LowOn= 6.5")});
    // 12 from 6.5 exceeds MaxChg 5 (after the window's centre moved): the
    // engine's words, and the engine's value again; a text that is no
    // number gets the form's words and the engine's value again too.
    const struct {
        const char* typed;
        QString status;
        const char* shown;
    } bad[] = {
        {"12", "LowOn= 12 of fv differs from 6.5 by more than MaxChg= 5, not changed", "6.5"},
        {"abc", QString::fromUtf8("Ugyldig verdi, må være et flyttall innenfor tillatt område"), "6.5"},
        {"", QString::fromUtf8("Ugyldig verdi, må være et flyttall innenfor tillatt område"), "6.5"},
    };
    // A refused entry must not stay in the field: the 6.5 still in force comes back, so the
    // operator does not take the typed number for the limit.
    for (const auto& b : bad) {
        Type(form.lowLE, b.typed);
        EXPECT_TRUE(Sent().empty()) << b.typed;
        EXPECT_EQ(Status(), b.status);
        EXPECT_EQ(form.lowLE->text(), b.shown);
    }
}

TEST_F(PropertyForm, MvrGroupTableSendsTheCriticalSetFirst)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    // Bit 0 stands for group 1. Mask 3 makes fv a member of groups 1 and 2, and type 2 makes it
    // critical in group 2.
    fv->SetGrpMask(3);
    fv->SetGrpType(2);
    MvrPropertyForm form(*host, fv);
    // Columns count from 0, so column 1 is group 2. Row 0 holds the membership and row 1 the
    // critical mark, which can be used only where the variable is a member: group 3, in column 2,
    // is therefore closed.
    FormKit::Table* t = form.groupTable;
    EXPECT_EQ(t->item(0, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(t->item(1, 1)->checkState(), Qt::Checked);
    EXPECT_FALSE(t->item(1, 2)->flags() & Qt::ItemIsEnabled);
    Sent();
    t->item(0, 1)->setCheckState(Qt::Unchecked);
    // The check state is set from code here, so the signal that tells the form of a changed cell
    // is sent by hand.
    emit t->valueChanged(0, 1);
    // Both masks are sent as 31 binary digits, with group 1 at the right: 29 zeros and the last
    // two digits spelled out below.
    const std::string zeros(29, '0');
    // Leaving group 2 also takes its critical mark away. With GrpType ahead of GrpMask the
    // variable is at no moment critical in a group it has left.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Quoted(FvPath, "GrpType= " + zeros + "00"),
                                                Quoted(FvPath, "GrpMask= " + zeros + "01")}));
    EXPECT_EQ(t->item(1, 1)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(t->item(1, 1)->flags() & Qt::ItemIsEnabled);
    t->item(0, 30)->setCheckState(Qt::Checked);
    emit t->valueChanged(0, 30);
    // Column 30 is group 31, the leftmost digit, and group 1 remains at the right. The critical
    // set is unchanged, so GrpMask goes out alone.
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "GrpMask= 1" + std::string(29, '0') + "1")});
    EXPECT_TRUE(t->item(1, 30)->flags() & Qt::ItemIsEnabled);
}

TEST_F(PropertyForm, MvrNfixManualMoveAndPlotFields)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    MvrPropertyForm form(*host, fv);
    form.slotUserChanged(KorvanGui::Root);
    int properties = 0;
    QObject::connect(&form, &MvrPropertyForm::propertyChanged, [&] { ++properties; });
    Sent();
    // Nfix is 2 already, so setting the same number must not send a command.
    form.nFixSB->setValue(2);
    EXPECT_TRUE(Sent().empty());
    form.nFixSB->setValue(3);
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "Nfix= 3")});

    // Ticking the manual move with no number leaves the box unticked.
    form.deasLE->setText("abc");
    // The text is put in from code, as the edit is closed until the box is ticked. The refused
    // tick must leave the edit closed as well.
    form.deasCB->click();
    EXPECT_FALSE(form.deasCB->isChecked());
    EXPECT_FALSE(form.deasLE->isEnabled());
    EXPECT_EQ(Status(), QString::fromUtf8("Måleverdi må være flyttall"));
    EXPECT_TRUE(Sent().empty());

    // The plot bounds are member updates (recorded, so that the engine
    // keeps them in order); the autoscale switch is stored.
    Type(form.plotMaxLE, "80");
    Type(form.plotMinLE, "bad");
    EXPECT_EQ(Status(), "Plottegrense må være flyttall");
    // Unlike PlotMax, the autoscale switch leaves no line in the log. The property count of 2
    // comes from PlotMax and this switch; the refused minimum adds none.
    form.autoScaleCB->click();
    EXPECT_EQ(fv->GetPlotMax(), 80.0f);
    EXPECT_EQ(fv->IsAuto(), 1);
    EXPECT_EQ(properties, 2);
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "PlotMax= 80")});

    // A bound edit being edited keeps its text across refreshes.
    form.maxUpLE->setFocus();
    form.maxUpLE->setAlignment(Qt::AlignLeft);
    form.maxUpLE->setText("4");
    form.slotUpdate(1);
    form.slotUpdate(2);
    EXPECT_EQ(form.maxUpLE->text(), "4");
    QTest::keyClick(form.maxUpLE, Qt::Key_Return);
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "MaxUp= 4")});
    // priceLE has no binder.
    Type(form.priceLE, "3");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyForm, ValuesAFloatCannotHoldAndUpsideDownPlotLimitsAreRefused)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    // With the change limit out of the way, a refusal below can come only from the size of the
    // number or from the order of the plot bounds.
    fv->MaxChg = -1.0f; // no limit to a change
    MvrPropertyForm form(*host, fv);
    form.slotUserChanged(KorvanGui::Root);
    // Gives both plot bounds known values, 10 and 80, which have to survive the refusals in the
    // table.
    Type(form.plotMaxLE, "80");
    Type(form.plotMinLE, "10");
    Sent();
    const QString plotLimit = QString::fromUtf8("Plottegrense må være flyttall");
    // The order of the bounds is the engine's: its words.
    const struct {
        // The first four numbers are valid doubles but lie beyond the largest float, about
        // 3.4028e38, and the form refuses them in the words of the field concerned. The last three
        // fit a float but break the order: a minimum equal to the maximum is refused too.
        QLineEdit* edit;
        const char* typed;
        QString said;
    } cases[] = {
        {form.highLE, "1e308", QString::fromUtf8("Ugyldig verdi, må være et flyttall innenfor tillatt område")},
        {form.maxUpLE, "-1e39", QString::fromUtf8("Ugyldig verdi, må være tallverdi")},
        {form.plotMaxLE, "1e308", plotLimit},
        {form.plotMinLE, "-3.5e38", plotLimit},
        {form.plotMinLE, "90", QStringLiteral("PlotMin= 90 of fv must be below PlotMax= 80, not changed")},
        {form.plotMinLE, "80", QStringLiteral("PlotMin= 80 of fv must be below PlotMax= 80, not changed")},
        {form.plotMaxLE, "5", QStringLiteral("PlotMax= 5 of fv must be above PlotMin= 10, not changed")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearStatus();
        Type(c.edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(Status(), c.said);
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(fv->GetPlotMax(), 80.0f);
        EXPECT_EQ(fv->GetPlotMin(), 10.0f);
    }
    // The largest a float holds is taken.
    ClearStatus();
    // Just inside the range of a float. The high limit's box is not ticked, so the number goes out
    // as HighOff.
    Type(form.highLE, "3.4e38");
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(FvPath, "HighOff= 3.4e+38")});
}

TEST_F(PropertyForm, TheFilteredIdealValueShowsWholeAsItChanges)
{
    Start(MvrCfg);
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(fv, nullptr);
    ASSERT_TRUE(fv->IvFilt.HasData());
    MvrPropertyForm form(*host, fv);
    form.show();
    // Three shapes of a number at six significant digits: a plain one, a small negative one and
    // one with an exponent, the last two being much longer than the first. The form is not rebuilt
    // between them, so the field has to cope with a text that grows.
    for (double v : {1.79991, -0.00123457, -1.23457e+06}) {
        SCOPED_TRACE(v);
        smpl s;
        s.Set(v, 1);
        // Writes the filtered value into the history at the current step, where the next refresh
        // reads it.
        fv->IvFilt.put(CurN(), s);
        form.slotUpdate(1);
        EXPECT_EQ(form.ivFiltLE->text(), QString::number(v, 'g', 6));
        // Only the lines that name this field are kept, so other texts on the form do not decide
        // the result. They are joined to one string so that a failure prints them.
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form).filter(QStringLiteral("ivFiltLE")).join(QLatin1Char('\n')).toStdString(), "");
    }
}

TEST_F(PropertyForm, MvrInAPrbsApplication)
{
    Start("PrbsAppl: exc\nMvr: u\n");
    Mvr* u = Variable<Mvr>("exc", "Mvrs", "u");
    ASSERT_NE(u, nullptr);
    MvrPropertyForm form(*host, u);
    EXPECT_TRUE(form.inPrbsAppl());
    // isHidden tells whether a group was hidden explicitly. The form is not shown in this test, so
    // isVisible would be false for both groups and tell nothing.
    EXPECT_TRUE(form.controlInfoGroup->isHidden());
    EXPECT_FALSE(form.prbsGB->isHidden());
    for (int level = 0; level <= 4; ++level) {
        form.slotUserChanged(KorvanGui::UserLevel(level));
        // Level 3 opens the move limit alone; switching the excitation on or off and its average
        // time wait for level 4.
        EXPECT_EQ(Enabled(form, {"prbsActiveCB", "prbsMaxUpLE", "prbsTavgLE"}),
                  level == 4 ? "111" : level == 3 ? "010" : "000")
            << level;
    }
    Sent();
    Type(form.maxUpLE, "3"); // no binder outside the PRBS group
    EXPECT_TRUE(Sent().empty());
    // The configuration does not mention PrbsActive, yet the click sends OFF, so the box starts
    // out ticked.
    form.prbsActiveCB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted("/Appls/exc/Mvrs/u", "PrbsActive= OFF")});
}

// Set point and low limit are active, the high limit holds 99 but is inactive, and MaxChg= 2
// bounds a single change.
const char* const CvrCfg = "VmpcAppl: a\nCvr: top\nMaxChg= 2\nSetPntOn= 95\nHighOff= 99\nLowOn= 90\n";
const std::string TopPath = "/Appls/a/Cvrs/top";

TEST_F(PropertyForm, CvrGatesEachControlByLevel)
{
    Start(CvrCfg);
    Cvr* top = Variable<Cvr>("a", "Cvrs", "top");
    ASSERT_NE(top, nullptr);
    CvrPropertyForm form(*host, top);
    const std::vector<const char*> names = {"highPriorityLE", "highLimitLE", "badCntLimLE", "setpointCB",
                                            "setpointLE",     "highCB",      "highLE",      "lowLE",
                                            "advansedPage",   "plotMaxLE",   "autoScaleCB"};
    // At level 2 the edits of the set point and the low limit open, as those two are active, while
    // that of the inactive high limit stays closed. Level 3 closes them again and gives the
    // priority and the advanced page instead.
    const struct {
        int level;
        const char* expected;
    } rows[] = {
        {0, "00000000011"}, {1, "00000000011"}, {2, "00001001011"}, {3, "10000000111"}, {4, "11111111111"},
    };
    for (const auto& r : rows) {
        form.slotUserChanged(KorvanGui::UserLevel(r.level));
        EXPECT_EQ(Enabled(form, names), r.expected) << "level " << r.level;
    }
}

TEST_F(PropertyForm, CvrSetPointAndLimits)
{
    Start(CvrCfg);
    Cvr* top = Variable<Cvr>("a", "Cvrs", "top");
    ASSERT_NE(top, nullptr);
    CvrPropertyForm form(*host, top);
    form.slotUserChanged(KorvanGui::Root);
    Sent();
    // Unticking sends SetPntOff with the number shown, so 95 is kept as the inactive set point.
    // The 96 typed next is a step of 1 and stays inactive.
    form.setpointCB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(TopPath, "SetPntOff= 95")});
    EXPECT_EQ(Status(), "Settpunkt deaktivert");
    Type(form.setpointLE, "96");
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(TopPath, "SetPntOff= 96")});
    Type(form.setpointLE, "98.5"); // more than MaxChg 2 from 96
    EXPECT_TRUE(Sent().empty());
    // The refused 98.5 concerned the set point only. The high limit still holds its configured 99
    // and is activated with it.
    form.highCB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(TopPath, "HighOn= 99")});
    EXPECT_EQ(Status(), QString::fromUtf8("Høygrense aktivert"));
    form.highCB->click();
    EXPECT_EQ(Status(), QString::fromUtf8("Høygrese deaktivert"));
    Sent();
    form.keepTargetsCB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(TopPath, "KeepTargets= ON")});
}

// What the vector dialog opened by a button showed.
struct ShownVector {
    QString caption;
    std::vector<int> values;
    bool readOnly = false; // table and size box disabled, only "Ok"
};

// Clicks the button and lets answer close the vector dialog it opens.
ShownVector OpenVector(QPushButton* button, const std::function<void(VectorDialog&)>& answer)
{
    ShownVector shown;
    // The watch is set before the click, because the click does not return until the dialog is
    // closed; this function runs while the dialog is open. The answer must therefore close the
    // dialog, or the test would hang in the click.
    const QPointer<QObject> waiting = OnNextModal([&](QWidget* w) {
        auto* dialog = qobject_cast<VectorDialog*>(w);
        // A modal window of another kind is closed as well, so the test goes on. The result then
        // stays empty and fails the checks on the caption.
        if (!dialog) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        // Everything is read before the answer runs, because the answer edits the cells and closes
        // the dialog.
        shown.caption = dialog->windowTitle();
        shown.values = static_cast<VectorEditDialog*>(dialog)->vector();
        shown.readOnly = dialog->okPB->isHidden() && !dialog->vectorTable->isEnabled() &&
                         !dialog->vectorSizeSB->isEnabled() && dialog->cancelPB->text() == QStringLiteral("Ok");
        answer(*dialog);
    });
    button->click();
    // If the click opened no dialog, the watch would still be set, and its function refers to
    // locals of this one. It must be ended before they go out of scope; the QPointer is null if
    // the watch has gone already.
    StopWaiting(waiting);
    return shown;
}

TEST_F(PropertyForm, CvrRelxParamSendsOnlyAnAcceptedChange)
{
    // The first number is the count: 3 says that the values 5, 10 and 30 follow.
    Start("VmpcAppl: a\nCvr: top\nRelxParam= 3 5 10 30\n");
    Cvr* top = Variable<Cvr>("a", "Cvrs", "top");
    ASSERT_NE(top, nullptr);
    CvrPropertyForm form(*host, top);
    form.slotUserChanged(KorvanGui::Root);
    Sent();
    // Rows count from 0, so row 1 is the second value. The cast is needed to reach the setText of
    // VectorItem itself.
    const auto setCell = [](VectorDialog& d, int row, const char* text) {
        static_cast<VectorItem*>(d.vectorTable->item(row, 0))->setText(QString::fromLatin1(text));
    };
    // Three ways to close the dialog that must send nothing. The last one edits 10 to 12 and back,
    // so what counts is whether the values differ in the end, not whether a cell was touched.
    const struct {
        const char* what;
        std::function<void(VectorDialog&)> answer;
    } idle[] = {
        {"cancel after an edit", [&](VectorDialog& d) { setCell(d, 1, "12"); d.cancelPB->click(); }},
        {"ok unchanged", [](VectorDialog& d) { d.okPB->click(); }},
        {"ok with an edit undone", [&](VectorDialog& d) { setCell(d, 1, "12"); setCell(d, 1, "10"); d.okPB->click(); }},
    };
    for (const auto& c : idle) {
        const ShownVector shown = OpenVector(form.relxParamPB, c.answer);
        EXPECT_EQ(shown.caption, QStringLiteral("RelxParam")) << c.what;
        EXPECT_EQ(shown.values, (std::vector<int>{5, 10, 30})) << c.what;
        EXPECT_FALSE(shown.readOnly) << c.what;
        EXPECT_TRUE(Sent().empty()) << c.what;
        EXPECT_EQ(top->GetRelxParam(), (std::vector<int>{5, 10, 30})) << c.what;
    }

    // An accepted change goes out whole, as one line, and the size follows.
    OpenVector(form.relxParamPB, [&](VectorDialog& d) {
        // The size comes first: only then is there a row 3 to take the 60.
        d.vectorSizeSB->setValue(4);
        setCell(d, 3, "60");
        setCell(d, 0, "6");
        d.okPB->click();
    });
    // The count in front follows the new size, 4, and the untouched 10 and 30 are sent along with
    // the two edited values.
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(TopPath, "RelxParam= 4 6 10 30 60")});
    EXPECT_EQ(top->GetRelxParam(), (std::vector<int>{6, 10, 30, 60}));
    EXPECT_EQ(form.relxParamLE->text(), QStringLiteral("size= 4"));
}

TEST_F(PropertyForm, BlockingAndEvalPntOnlyShowTheirVectors)
{
    Start(std::string(CvrCfg) + "Mvr: fv\nBlocking= 3 2 4 7\n");
    Cvr* top = Variable<Cvr>("a", "Cvrs", "top");
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(fv, nullptr);
    MvrPropertyForm mvrForm(*host, fv);
    CvrPropertyForm cvrForm(*host, top);
    mvrForm.slotUserChanged(KorvanGui::Root);
    cvrForm.slotUserChanged(KorvanGui::Root);
    Sent();
    // Even an edit forced past the disabled table and an accept change
    // nothing.
    const auto forceAccept = [](VectorDialog& d) {
        // Setting the item from code and calling accept go round both the disabled table and the
        // hidden Ok button, so the check shows that the form itself ignores the result.
        static_cast<VectorItem*>(d.vectorTable->item(0, 0))->setText(QStringLiteral("9"));
        d.accept();
    };
    ShownVector shown = OpenVector(mvrForm.blockingPB, forceAccept);
    EXPECT_EQ(shown.caption, QStringLiteral("Blocking"));
    EXPECT_EQ(shown.values, (std::vector<int>{2, 4, 7}));
    EXPECT_TRUE(shown.readOnly);
    EXPECT_EQ(fv->GetBlocking(), (std::vector<int>{2, 4, 7}));

    shown = OpenVector(cvrForm.evalPntPB, forceAccept);
    EXPECT_EQ(shown.caption, QStringLiteral("EvalPnt"));
    // No evaluation points are configured here, so the dialog is compared with the engine's own
    // list and not with fixed numbers.
    EXPECT_EQ(shown.values, top->GetEval());
    EXPECT_TRUE(shown.readOnly);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyForm, CvrInAPrbsApplication)
{
    Start("PrbsAppl: exc\nCvr: y\n");
    Cvr* y = Variable<Cvr>("exc", "Cvrs", "y");
    ASSERT_NE(y, nullptr);
    CvrPropertyForm form(*host, y);
    EXPECT_TRUE(form.controlInfoGroup->isHidden());
    // Root gets the limits but not the set point, even after a level that
    // enabled it elsewhere.
    form.slotUserChanged(KorvanGui::Operator);
    form.slotUserChanged(KorvanGui::Root);
    EXPECT_EQ(Enabled(form, {"setpointCB", "setpointLE", "highCB", "lowLE", "text1LE"}), "00111");
    Sent();
    // These five fields stay empty in such an application, and a number typed into them goes
    // nowhere. The text field after them is still bound, which shows that the form does send.
    for (QLineEdit* e : {form.highLimitLE, form.lowLimitLE, form.consTfiltLE, form.badCntLimLE, form.fulfRescaleLE}) {
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        Type(e, "5");
    }
    EXPECT_TRUE(Sent().empty());
    Type(form.text1LE, "Top");
    EXPECT_EQ(Sent(), std::vector<std::string>{"'/Appls/exc/Cvrs/y.Text1= \"Top\"'"});
}

TEST_F(PropertyForm, TextsShowWhole)
{
    // One variable of each kind, so that all seven property forms can be built on one system.
    Start(std::string(MvrCfg) + "Cvr: top\nDvr: feed\nTvr: temp\nSvr: dens\nSampleTvr: lab\nEvr: est\n");
    Mvr* fv = Variable<Mvr>("a", "Mvrs", "fv");
    Cvr* top = Variable<Cvr>("a", "Cvrs", "top");
    Dvr* feed = Variable<Dvr>("a", "Dvrs", "feed");
    Tvr* temp = Variable<Tvr>("a", "Xvrs", "temp");
    Svr* dens = Variable<Svr>("a", "Xvrs", "dens");
    SampleTvr* lab = Variable<SampleTvr>("a", "Xvrs", "lab");
    Evr* est = Variable<Evr>("a", "Xvrs", "est");
    ASSERT_TRUE(fv && top && feed && temp && dens && lab && est);
    // A long negative number, so that the plot minimum needs more room than a short default.
    fv->SetPlotMin(-1250.5);
    // The offscreen font, Xvfb's, and the program's Windows style at 10 points.
    const QFont font = QApplication::font();
    const QString style = QApplication::style()->objectName();
    const struct {
        const char* style;
        const char* family;
        int points;
    } looks[] = {{nullptr, nullptr, 0}, {nullptr, "Sans Serif", 9}, {"Windows", nullptr, 10}};
    // A null name or a 0 leaves that part as it was: the first look changes nothing, and the third
    // sets style and size but keeps the font family.
    for (const auto& look : looks) {
        if (look.style)
            QApplication::setStyle(QString::fromLatin1(look.style));
        QFont f = font;
        if (look.family)
            f.setFamily(QString::fromLatin1(look.family));
        if (look.points)
            f.setPointSize(look.points);
        QApplication::setFont(f);
        // The forms are built anew for each look, after font and style are set, so their layout is
        // made with the font under test.
        MvrPropertyForm mvrForm(*host, fv);
        CvrPropertyForm cvrForm(*host, top);
        DvrPropertyForm dvrForm(*host, feed);
        TvrPropertyForm tvrForm(*host, temp);
        SvrPropertyForm svrForm(*host, dens);
        SampleTvrPropertyForm labForm(*host, lab);
        EvrPropertyForm evrForm(*host, est);
        for (QWidget* form : std::initializer_list<QWidget*>{&mvrForm, &cvrForm, &dvrForm, &tvrForm, &svrForm,
                                                             &labForm, &evrForm}) {
            form->show();
            EXPECT_EQ(FormKit::unfitTextsOnEveryPage(form).join('\n').toStdString(), "")
                << (look.style ? look.style : "") << (look.family ? look.family : "") << look.points;
        }
        QApplication::setFont(font);
        QApplication::setStyle(style);
    }
}

// One variable each for the Dvr, Tvr and Svr forms. Their Nfix and Span values are the starting
// points from which the tests tell a real change from a repeated one.
const char* const SmallCfg = "DmmyAppl: a\nDvr: feed\nNfix= 1\nSpan= 20\nTvr: temp\nText1= \"Tray 5\"\nNfix= 1\n"
                             "Svr: dens\nNfix= 3\n";

TEST_F(PropertyForm, DvrTvrAndSvrOpenOnlyThePlotFieldsBelowManager)
{
    Start(SmallCfg);
    Dvr* feed = Variable<Dvr>("a", "Dvrs", "feed");
    Tvr* temp = Variable<Tvr>("a", "Xvrs", "temp");
    Svr* dens = Variable<Svr>("a", "Xvrs", "dens");
    ASSERT_TRUE(feed && temp && dens);
    DvrPropertyForm dvrForm(*host, feed);
    TvrPropertyForm tvrForm(*host, temp);
    SvrPropertyForm svrForm(*host, dens);
    for (int level = 0; level <= 4; ++level) {
        const auto lvl = KorvanGui::UserLevel(level);
        dvrForm.slotUserChanged(lvl);
        tvrForm.slotUserChanged(lvl);
        svrForm.slotUserChanged(lvl);
        // Level 3 is the dividing line for all three forms: below it the four configuration
        // controls are closed, while the two plot fields stay open at all five levels tried.
        const std::string open = level >= 3 ? "1111" : "0000";
        EXPECT_EQ(Enabled(dvrForm, {"spanLE", "text1LE", "nfixSB", "tab", "plotMaxLE", "autoScaleCB"}),
                  open + "11")
            << level;
        for (QWidget* form : {static_cast<QWidget*>(&tvrForm), static_cast<QWidget*>(&svrForm)}) {
            std::string bits;
            // These names must exist on both forms, as the result of findChild is used here
            // without a check, unlike in Enabled.
            for (const char* n : {"text1LE", "text2LE", "unitLE", "nfixSB", "plotMaxLE", "autoScaleCB"})
                bits += form->findChild<QWidget*>(QString::fromLatin1(n))->isEnabled() ? '1' : '0';
            EXPECT_EQ(bits, open + "11") << level;
        }
    }
    // A level above 4 leaves the texts as they are.
    tvrForm.slotUserChanged(KorvanGui::UserLevel(7));
    EXPECT_TRUE(tvrForm.text1LE->isEnabled());
}

TEST_F(PropertyForm, DvrTvrAndSvrSendOneLinePerRealChange)
{
    Start(SmallCfg);
    Dvr* feed = Variable<Dvr>("a", "Dvrs", "feed");
    Tvr* temp = Variable<Tvr>("a", "Xvrs", "temp");
    ASSERT_TRUE(feed && temp);
    // Set on the Tvr only, so the two autoscale boxes must differ and neither can pass by a fixed
    // default.
    temp->SetAuto(1);
    DvrPropertyForm dvrForm(*host, feed);
    TvrPropertyForm tvrForm(*host, temp);
    dvrForm.slotUserChanged(KorvanGui::Root);
    tvrForm.slotUserChanged(KorvanGui::Manager);
    // The autoscale box shows "Auto=".
    EXPECT_TRUE(tvrForm.autoScaleCB->isChecked());
    EXPECT_FALSE(dvrForm.autoScaleCB->isChecked());
    Sent();
    // The same Nfix again sends nothing. The two changes after it are logged in the order they
    // were made, across both forms.
    tvrForm.nfixSB->setValue(1);
    EXPECT_TRUE(Sent().empty());
    tvrForm.nfixSB->setValue(2);
    dvrForm.nfixSB->setValue(3);
    EXPECT_EQ(Sent(), (std::vector<std::string>{Quoted("/Appls/a/Xvrs/temp", "Nfix= 2"),
                                                Quoted("/Appls/a/Dvrs/feed", "Nfix= 3")}));
    Type(tvrForm.unitLE, "degC");
    Type(tvrForm.text2LE, "say \"hi\""); // would break the update line
    EXPECT_EQ(Sent(), std::vector<std::string>{"'/Appls/a/Xvrs/temp.Unit= \"degC\"'"});
    EXPECT_EQ(Status(), QString::fromUtf8("Ugyldig tekst, kan ikke inneholde \""));
    Type(dvrForm.spanLE, "25");
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted("/Appls/a/Dvrs/feed", "Span= 25")});
    // The manual move: the edit opens with the box.
    int values = 0;
    QObject::connect(&dvrForm, &DvrPropertyForm::valueChanged, [&] { ++values; });
    EXPECT_FALSE(dvrForm.deasLE->isEnabled());
    dvrForm.deasLE->setText("4.5");
    // The number was put into the closed edit beforehand, so the tick can send it at once as
    // DeasOn= 4.5 and open the edit for further values.
    dvrForm.deasCB->click();
    EXPECT_TRUE(dvrForm.deasLE->isEnabled());
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted("/Appls/a/Dvrs/feed", "DeasOn= 4.5")});
    // A refused number leaves the manual move on with its 4.5, so no command goes out and the
    // value count stays at the 1 from the tick.
    Type(dvrForm.deasLE, "x");
    EXPECT_EQ(Status(), QString::fromUtf8("Måleverdi må være flyttall"));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(values, 1);
    dvrForm.deasCB->click();
    EXPECT_EQ(Sent().size(), 1u); // the manual move off
    // Plot fields of the Tvr form: stored, never logged.
    int properties = 0;
    QObject::connect(&tvrForm, &TvrPropertyForm::propertyChanged, [&] { ++properties; });
    // The accepted span raises the signal once and the refused minimum not at all. Both the field
    // and the engine's value are plain plot settings here, with no line in the log.
    Type(tvrForm.plotSpanLE, "15");
    Type(tvrForm.plotMinLE, "low");
    EXPECT_EQ(Status(), "Plottegrense må være flyttall");
    EXPECT_EQ(temp->GetPlotSpan(), 15.0);
    EXPECT_EQ(properties, 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyForm, TvrTextAbandonedWithoutReturnComesBack)
{
    Start(SmallCfg);
    Tvr* temp = Variable<Tvr>("a", "Xvrs", "temp");
    ASSERT_NE(temp, nullptr);
    TvrPropertyForm form(*host, temp);
    form.slotUserChanged(KorvanGui::Root);
    form.show();
    // Keyboard focus, and with it the filter that marks a field as being edited, works only in an
    // active window.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Sent();
    // With the mouse as reason the line edit keeps its cursor at the end of the text. Focus by Tab
    // would select everything, and the keys would replace "Tray 5" instead of adding to it.
    form.text1LE->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(form.text1LE, QStringLiteral(" top"));
    ASSERT_TRUE(TextEditFilter::isEditing(form.text1LE));
    // The refreshes must not write the engine's text over an edit that is still going on.
    form.slotUpdate(1);
    form.slotUpdate(2);
    EXPECT_EQ(form.text1LE->text(), "Tray 5 top");
    form.text2LE->setFocus(Qt::TabFocusReason); // leaves text1LE without Return
    EXPECT_EQ(form.text1LE->text(), "Tray 5");
    form.slotUpdate(3);
    EXPECT_EQ(form.text1LE->text(), "Tray 5");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(PropertyForm, SampleTvrGatesOnlyItsSettings)
{
    Start("DmmyAppl: a\nSampleTvr: lab\n");
    SampleTvr* lab = Variable<SampleTvr>("a", "Xvrs", "lab");
    ASSERT_NE(lab, nullptr);
    SampleTvrPropertyForm form(*host, lab);
    const std::vector<const char*> names = {"highLimLE", "rampTimeLE",     "text1LE",       "nfixSB",
                                            "plotMaxLE", "manualSampleLE", "manualSamplePB"};
    for (int level = 0; level <= 4; ++level) {
        // The limit, the ramp time and the text open from level 3. The decimals, the plot maximum
        // and the manual sample are open at all five levels.
        form.slotUserChanged(KorvanGui::UserLevel(level));
        EXPECT_EQ(Enabled(form, names), level >= 3 ? "1111111" : "0001111") << level;
    }
}

TEST_F(PropertyForm, SampleTvrTimesAndManualSample)
{
    // A sample never received lies N + 1 steps back.
    const QDateTime noon(QDate(2026, 3, 5), QTime(12, 0, 5));
    // From step 100 back to -1 is 101 steps of 60 s, or 1 h 41 min, and 12:00:05 less that is
    // 10:19:05. In the last case 3 steps of 2.5 s make 7.5 s, just enough to go back past noon to
    // 11:59.
    EXPECT_EQ(SampleTvrPropertyForm::stepTimeText(100, -1, 60.0, noon), "5.Mar 10:19");
    EXPECT_EQ(SampleTvrPropertyForm::stepTimeText(100, 100, 60.0, noon), "5.Mar 12:00");
    EXPECT_EQ(SampleTvrPropertyForm::stepTimeText(2, -1, 2.5, noon), "5.Mar 11:59");

    Start("Nsecs= 60\nDmmyAppl: a\nNhist= 50\nSampleTvr: lab\n");
    SampleTvr* lab = Variable<SampleTvr>("a", "Xvrs", "lab");
    ASSERT_NE(lab, nullptr);
    // Eleven steps bring the step counter to 10, as it starts below 0. A sample not yet received
    // then lies 11 steps of one minute back.
    h.Step(11);
    ASSERT_EQ(root->N, 10);
    // The form reads the clock somewhere between these two moments. If the minute turns meanwhile,
    // the text may match either time, so both are accepted.
    const QDateTime before = QDateTime::currentDateTime();
    SampleTvrPropertyForm form(*host, lab);
    const QDateTime after = QDateTime::currentDateTime();
    const QStringList expected = {before.addSecs(-11 * 60).toString("d.MMM hh:mm"),
                                  after.addSecs(-11 * 60).toString("d.MMM hh:mm")};
    EXPECT_TRUE(expected.contains(form.recievedTimeLE->text())) << form.recievedTimeLE->text().toStdString();
    EXPECT_TRUE(expected.contains(form.sampleTimeLE->text())) << form.sampleTimeLE->text().toStdString();

    // Refused entries say why and send nothing; any level may enter one.
    form.slotUserChanged(KorvanGui::NoUser);
    Sent();
    const struct {
        const char* value;
        const char* age;
        const char* message;
    } bad[] = {
        {"x", "2", "Manuell prøve må være flyttall"},
        {"4.5", "two", "Prøvens alder må være et heltall, 0 eller større"},
        {"4.5", "-1", "Prøvens alder må være et heltall, 0 eller større"},
        {"4.5", "1.5", "Prøvens alder må være et heltall, 0 eller større"},
    };
    for (const auto& b : bad) {
        ClearStatus();
        form.manualSampleLE->setText(QString::fromUtf8(b.value));
        form.manualSampleTimeLE->setText(QString::fromUtf8(b.age));
        form.manualSamplePB->click();
        EXPECT_EQ(Status(), QString::fromUtf8(b.message)) << b.value << " " << b.age;
    }
    EXPECT_TRUE(Sent().empty());
    // The value may have a decimal comma. At step 10 an age of 3 puts the sample at step 7, while
    // the entry counts as received at the coming step, 11; hence "11 7 4.5".
    form.manualSampleLE->setText("4,5");
    form.manualSampleTimeLE->setText("3");
    form.manualSamplePB->click();
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted("/Appls/a/Xvrs/lab", "ManualSample= 11 7 4.5")});
    EXPECT_EQ(lab->GetRecievedTime(), 11);
    EXPECT_EQ(lab->GetSampleTime(), 7);
    form.slotUpdate(10);
    EXPECT_EQ(form.measLE->text(), "4.5");
}

TEST_F(PropertyForm, EvrUserInputOnlyInADummyApplication)
{
    // Both variables have UserInput= ON, so what differs between the two forms is the kind of
    // application alone.
    Start("DmmyAppl: a\nEvr: est\nUserInput= ON\nVmpcAppl: ctrl\nEvr: other\nUserInput= ON\n");
    Evr* est = Variable<Evr>("a", "Xvrs", "est");
    Evr* other = Variable<Evr>("ctrl", "Xvrs", "other");
    ASSERT_TRUE(est && other);
    EvrPropertyForm form(*host, est);
    EvrPropertyForm elsewhere(*host, other);
    EXPECT_TRUE(form.inDmmyAppl());
    EXPECT_FALSE(elsewhere.inDmmyAppl());
    const std::vector<const char*> names = {"text1LE", "nfixSB", "minInputLE", "userinputCB", "usermeasLE",
                                            "plotMaxLE"};
    // In the dummy application the user value can be entered at any of these levels, while the
    // switch for it needs level 3. In the other application both stay closed even at level 4.
    const char* const dummy[] = {"000011", "000011", "000011", "111111", "111111"};
    for (int level = 0; level <= 4; ++level) {
        form.slotUserChanged(KorvanGui::UserLevel(level));
        elsewhere.slotUserChanged(KorvanGui::UserLevel(level));
        EXPECT_EQ(Enabled(form, names), dummy[level]) << level;
        EXPECT_EQ(Enabled(elsewhere, names), level >= 3 ? "111001" : "000001") << level;
    }
}

TEST_F(PropertyForm, EvrUserValueWithinInclusiveBounds)
{
    Start("DmmyAppl: a\nEvr: est\nMeas= 2.5\n");
    Evr* est = Variable<Evr>("a", "Xvrs", "est");
    ASSERT_NE(est, nullptr);
    EvrPropertyForm form(*host, est);
    form.slotUserChanged(KorvanGui::Root);
    Sent();
    // Ticking the box starts the user value from the present one.
    form.userinputCB->click();
    EXPECT_TRUE(form.usermeasLE->isEnabled());
    const std::string path = "/Appls/a/Xvrs/est";
    // MinInput = MaxInput = 0 (the defaults): no range is configured, any
    // value passes, the present one first.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Quoted(path, "UserInput= ON"), Quoted(path, "UserMeas= 2.5")}));
    EXPECT_EQ(Status(), QString());
    // Without a range a negative number, a large one and zero all pass, and each makes a line of
    // its own.
    for (const char* v : {"0.5", "-40", "1e6", "0"})
        Type(form.usermeasLE, v);
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(Sent(), (std::vector<std::string>{Quoted(path, "UserMeas= 0.5"), Quoted(path, "UserMeas= -40"),
                                                Quoted(path, "UserMeas= 1e+06"), Quoted(path, "UserMeas= 0")}));
    Type(form.usermeasLE, "x");
    EXPECT_EQ(Status(), QString::fromUtf8("UserInput må være flyttall")) << "no bound to name";
    // A bound given alone bounds its own side (MaxInput 0 is unset): the
    // words for a text that is no number name that bound alone.
    Type(form.minInputLE, "2");
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(est->GetMinInput(), 2.0);
    Type(form.usermeasLE, "x");
    EXPECT_EQ(Status(), QString::fromUtf8("UserInput må være flyttall, min= 2"));
    // A ceiling below the floor would leave no value: refused by the
    // engine, and the field shows its value again.
    Type(form.maxInputLE, "1");
    EXPECT_EQ(Status(), QStringLiteral("MaxInput= 1 of est must be at least MinInput= 2, not changed"));
    EXPECT_EQ(form.maxInputLE->text(), QStringLiteral("0"));
    EXPECT_EQ(est->GetMaxInput(), 0.0);
    Type(form.maxInputLE, "5");
    Type(form.minInputLE, "1");
    Type(form.maxInputLE, "five");
    EXPECT_EQ(Status(), QString::fromUtf8("MaxInput må være flyttall"));
    EXPECT_EQ(est->GetMinInput(), 1.0);
    EXPECT_EQ(est->GetMaxInput(), 5.0);
    int properties = 0;
    // Connected after the bounds were set, so it counts only what follows: the three accepted user
    // values, and none of the refused ones.
    QObject::connect(&form, &EvrPropertyForm::propertyChanged, [&] { ++properties; });
    // Both ends of the range are tried as well as a value between them; the next loop goes just
    // past each end.
    for (const char* v : {"1", "5", "3,5"})
        Type(form.usermeasLE, v);
    for (const char* v : {"0.999", "5.001"}) {
        ClearStatus();
        Type(form.usermeasLE, v);
        EXPECT_EQ(Status(), QStringLiteral("UserMeas= %1 of est out of range 1 to 5, not changed").arg(QLatin1String(v)));
    }
    ClearStatus();
    Type(form.usermeasLE, "x");
    EXPECT_EQ(Status(), QString::fromUtf8("UserInput må være flyttall, min= 1, max= 5"));
    // Only the user values are in the log. The bounds changed since the last reading, 2, 5 and 1,
    // were taken without a line there.
    EXPECT_EQ(Sent(), (std::vector<std::string>{Quoted(path, "UserMeas= 1"), Quoted(path, "UserMeas= 5"),
                                                Quoted(path, "UserMeas= 3.5")}));
    EXPECT_EQ(properties, 3);
    // On 0..5 a ceiling below 0 would make the floor of 0 bound nothing:
    // refused, the floor named, and the field shows the engine's 5 again.
    Type(form.minInputLE, "0");
    EXPECT_EQ(est->GetMinInput(), 0.0);
    Type(form.maxInputLE, "-3");
    EXPECT_EQ(Status(), QStringLiteral("MaxInput= -3 of est must be at least MinInput= 0, not changed"));
    EXPECT_EQ(form.maxInputLE->text(), QStringLiteral("5"));
    EXPECT_EQ(est->GetMaxInput(), 5.0);
}

// The number typed is the number judged and kept: seven and more digits,
// bounds as configured, both included, whatever digits the bounds and the
// entry have; the value is kept in single precision, the float nearest the
// entry, or the next one inward where that one lies beyond the bound the
// entry is within. The change log records the entry's own digits; a
// refusal names the numbers as typed and configured.
TEST_F(PropertyForm, EvrFormTakesTheNumberTypedWithinItsRange)
{
    // Near 1234567 floats lie 0.125 apart. The nearest to 1234567.8 is 1234567.75, which is within
    // the maximum and is kept. The nearest to 1234567.3 is 1234567.25, below a minimum of
    // 1234567.3, so the next one up, 1234567.375, is kept instead. Without a bound 98765.4321
    // becomes 98765.4296875; as a minimum it pushes the same entry up to 98765.4375.
    const struct {
        const char* range;
        const char* typed;
        const char* refusal; // null: taken
        float kept;          // what the engine holds afterwards
        const char* shown;   // the field at Nfix 4
    } rows[] = {
        {"MinInput= 1\nMaxInput= 1234567.8", "1234567", nullptr, 1234567.0f, "1234567.0000"},
        {"MinInput= 1\nMaxInput= 1234567.8", "1234567.8", nullptr, 1234567.75f, "1234567.7500"},
        {"MinInput= 1\nMaxInput= 1234567.8", "1234567.81",
         "UserMeas= 1234567.81 of E out of range 1 to 1234567.8, not changed", 5.0f, "5.0000"},
        {"MinInput= 1234567.3", "1234566", "UserMeas= 1234566 of E must be at least MinInput= 1234567.3, not changed",
         5.0f, "5.0000"},
        {"MinInput= 1234567.3", "1234567.3", nullptr, 1234567.375f, "1234567.3750"},
        {"MinInput= 98765.4321", "98765.44", nullptr, 98765.4375f, "98765.4375"},
        {"MinInput= 98765.4321", "98765.4321", nullptr, 98765.4375f, "98765.4375"},
        {"MinInput= 98765.4321", "98765.432",
         "UserMeas= 98765.432 of E must be at least MinInput= 98765.4321, not changed", 5.0f, "5.0000"},
        {"MaxInput= -1234567.3", "-1234567.4", nullptr, -1234567.375f, "-1234567.3750"},
        {"MaxInput= -1234567.3", "-1234567.29",
         "UserMeas= -1234567.29 of E must be at most MaxInput= -1234567.3, not changed", 5.0f, "5.0000"},
        {"", "98765.4321", nullptr, 98765.4296875f, "98765.4297"},
        {"MinInput= 0\nMaxInput= 100", "50", nullptr, 50.0f, "50.0000"},
        {"MinInput= 0\nMaxInput= 100", "150", "UserMeas= 150 of E out of range 0 to 100, not changed", 5.0f, "5.0000"},
        {"MinInput= 1\nMaxInput= 10", "10", nullptr, 10.0f, "10.0000"},
        {"MinInput= 1\nMaxInput= 10", "1", nullptr, 1.0f, "1.0000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.range) + ", typed " + row.typed);
        // Each row has a system of its own, because the range is part of the configuration. The
        // event count goes back to 0 with it, since the log is read from its beginning again.
        h.Delete();
        seen = 0;
        Start(std::string("DmmyAppl: a\nEvr: E\nNfix= 4\nUserInput= ON\nUserMeas= 5\n") + row.range + "\n");
        Evr* e = Variable<Evr>("a", "Xvrs", "E");
        ASSERT_NE(e, nullptr);
        EvrPropertyForm form(*host, e);
        // Level 2 is enough, as the user value is open at any level in a dummy application.
        form.slotUserChanged(KorvanGui::Operator);
        Sent();
        ClearStatus();
        Type(form.usermeasLE, QString::fromLatin1(row.typed));
        // A refused entry leaves the configured 5 in the engine, and the field goes back to it.
        EXPECT_EQ(e->UserMeas, row.kept);
        EXPECT_EQ(form.usermeasLE->text(), QString::fromLatin1(row.shown));
        if (row.refusal) {
            EXPECT_EQ(Status(), QString::fromLatin1(row.refusal));
            EXPECT_EQ(Sent(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(Status(), QString());
        // The log has the digits as typed, even where the number kept is a different float:
        // 1234567.8 is logged for a kept 1234567.75.
        EXPECT_EQ(Sent(), std::vector<std::string>{Quoted("/Appls/a/Xvrs/E", std::string("UserMeas= ") + row.typed)});
    }
}

// A field shows a value of seven and more digits with the digits that give
// it back (1234567.8, not 1.23457e+06), so Return on a field no one edited
// confirms the value kept instead of moving it to a rounding: limits and
// tuning values kept in single precision, the Evr's bounds and the lab
// limits in double.
TEST_F(PropertyForm, ReturnOnAShownValueKeepsIt)
{
    // MaxChg= -1 takes the change limit away, so Return cannot be refused because of the size of a
    // step.
    Start("DmmyAppl: a\nMvr: m\nMaxChg= -1\nHighOn= 1234567.8\nSpan= 98765.4321\n"
          "Evr: e\nUserInput= ON\nMinInput= 1\nMaxInput= 1234567.8\n"
          "SampleTvr: s\nHighLimit= 1234567.8\n");
    Mvr* m = Variable<Mvr>("a", "Mvrs", "m");
    Evr* e = Variable<Evr>("a", "Xvrs", "e");
    SampleTvr* lab = Variable<SampleTvr>("a", "Xvrs", "s");
    ASSERT_TRUE(m && e && lab);
    MvrPropertyForm mvrForm(*host, m);
    EvrPropertyForm evrForm(*host, e);
    SampleTvrPropertyForm labForm(*host, lab);
    mvrForm.slotUserChanged(KorvanGui::Root);
    evrForm.slotUserChanged(KorvanGui::Root);
    labForm.slotUserChanged(KorvanGui::Root);
    // The value is fetched through a function because it must be read after Return, not when the
    // table is made. What is expected follows the storage: the two Mvr values are the floats
    // nearest the configured numbers, the other three the doubles themselves.
    const struct {
        QLineEdit* edit;
        const char* shown;
        std::function<double()> kept;
        double value;
    } fields[] = {
        {mvrForm.highLE, "1234567.8", [&] { return m->High.Now().value; }, double(1234567.8f)},
        {mvrForm.spanLE, "98765.43", [&] { return double(m->GetSpan()); }, double(98765.4321f)},
        {evrForm.maxInputLE, "1234567.8", [&] { return e->GetMaxInput(); }, 1234567.8},
        {evrForm.minInputLE, "1", [&] { return e->GetMinInput(); }, 1.0},
        {labForm.highLimLE, "1234567.8", [&] { return lab->GetHighLimit(); }, 1234567.8},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.edit->objectName().toStdString());
        // The float kept for 1234567.8 is 1234567.75, and for it the field shows 1234567.8, the
        // shorter text that leads back to the same float. After Return both the number and the
        // text have to be unchanged.
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(f.shown));
        QTest::keyClick(f.edit, Qt::Key_Return);
        EXPECT_EQ(f.kept(), f.value);
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(f.shown));
    }
    EXPECT_EQ(Status(), QString());
}

// Autoscaled plot bounds (limits 0.1 and 0.7, 1.5 and 2.4) are the floats
// of short decimals and show so: -0.02 and 0.82, not -0.019999996. Return
// on such a field keeps the bound kept; a bound typed is kept as typed.
TEST_F(PropertyForm, AutoscaledPlotBoundsShowShortAndReturnKeepsThem)
{
    Start("DmmyAppl: a\nMvr: m\nMaxChg= -1\nAuto= ON\nHighOn= 0.7\nLowOn= 0.1\n"
          "Cvr: c\nMaxChg= -1\nAuto= ON\nHighOn= 2.4\nLowOn= 1.5\n");
    Mvr* m = Variable<Mvr>("a", "Mvrs", "m");
    Cvr* c = Variable<Cvr>("a", "Cvrs", "c");
    ASSERT_TRUE(m && c);
    // Puts the autoscaled bounds in place before the forms read them. The margin is a fifth of the
    // distance between the limits: 0.1 and 0.7 lie 0.6 apart, so 0.12 is added on both sides and
    // gives -0.02 and 0.82; 1.5 and 2.4 give 1.32 and 2.58 with a margin of 0.18.
    m->Draw(DrawType::CollectPlotGroups);
    c->Draw(DrawType::CollectPlotGroups);
    MvrPropertyForm mvrForm(*host, m);
    CvrPropertyForm cvrForm(*host, c);
    mvrForm.slotUserChanged(KorvanGui::Root);
    cvrForm.slotUserChanged(KorvanGui::Root);
    Sent();
    const struct {
        QLineEdit* edit;
        Xvr* xvr;
        bool upper;
        const char* shown;
        float kept;
    } fields[] = {
        {mvrForm.plotMinLE, m, false, "-0.02", -0.02f},
        {mvrForm.plotMaxLE, m, true, "0.82", 0.82f},
        {cvrForm.plotMinLE, c, false, "1.32", 1.32f},
        {cvrForm.plotMaxLE, c, true, "2.58", 2.58f},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.shown);
        // Reads the bound from the variable at the time of the call, so the same expression serves
        // before and after Return.
        const auto kept = [&] { return f.upper ? f.xvr->GetPlotMax() : f.xvr->GetPlotMin(); };
        EXPECT_EQ(kept(), f.kept);
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(f.shown));
        QTest::keyClick(f.edit, Qt::Key_Return);
        EXPECT_EQ(kept(), f.kept);
        EXPECT_EQ(f.edit->text(), QString::fromLatin1(f.shown));
    }
    // Drops any lines from the Returns above, so that the typed bound is the only one expected
    // below.
    Sent();
    // Typed: the number itself, in single precision as the bound is kept.
    Type(mvrForm.plotMinLE, "-0.01234567");
    EXPECT_EQ(m->GetPlotMin(), -0.01234567f);
    EXPECT_EQ(mvrForm.plotMinLE->text(), "-0.01234567");
    EXPECT_EQ(Sent(), std::vector<std::string>{Quoted("/Appls/a/Mvrs/m", "PlotMin= -0.01234567")});
    EXPECT_EQ(Status(), QString());
}

// Values that grew after the form opened at 70, at every precision: the
// value and Meas fields show them whole, the form fitted to them as when
// it opens, in a window of its own and in a small scroll area (as the
// detail view lies in the main window), however little of the field the
// scroll area lets be seen; never a part that reads as another number
// ("123456.0" for -123456), and no mark where the field shows it whole.
// The field keeps the number: Return sends it.
TEST_F(PropertyForm, EvrValueAndMeasShowGrownNumbersWhole)
{
    Start("DmmyAppl: a\nEvr: est\nNfix= 1\nMeas= 70\nUserInput= ON\nUserMeas= 70\n");
    Evr* est = Variable<Evr>("a", "Xvrs", "est");
    ASSERT_NE(est, nullptr);
    const std::string path = "/Appls/a/Xvrs/est";
    // A changed minimum size travels from the field outwards by posted layout requests, and
    // handling one may post the next for the widget around it. Several passes let the form and the
    // scroll area reach their final size before anything is measured.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QApplication::processEvents();
        }
    };
    // Overwrites the measurement at the current step, which stands in for a new value from the
    // engine without a step being run.
    const auto measure = [&](double v) {
        smpl s;
        s.Set(v, 1);
        est->Meas.put(CurN(), s);
    };
    for (int nfix = 0; nfix <= 6; ++nfix) {
        for (const bool scrolled : {false, true}) {
            SCOPED_TRACE("Nfix " + std::to_string(nfix) + (scrolled ? ", scroll area" : ", own window"));
            est->SetNfix(nfix);
            // Both values go back to 70 before the form is made, so the form opens fitted to a
            // short number for each precision and each kind of window.
            est->SetUserMeas(70);
            measure(70);
            QScrollArea area;
            auto* form = new EvrPropertyForm(*host, est);
            // Owns the form only when it is a window of its own. In the other case setWidget hands
            // it to the scroll area, and a second owner would delete it twice.
            const std::unique_ptr<EvrPropertyForm> window(scrolled ? nullptr : form);
            form->slotUserChanged(KorvanGui::Root);
            if (scrolled) {
                area.setWidgetResizable(true);
                area.setWidget(form);
                area.resize(360, 200);
                area.show();
            } else {
                form->show();
            }
            settle();
            // The numbers get longer and shorter again and change sign, so a width fitted to the
            // one before must not be relied on. The last, 123456, is the one that Return sends
            // below.
            for (const double v : {1e6, -123456.0, 2e6, -1e6, 123456.0}) {
                SCOPED_TRACE(v);
                measure(v);
                // One value takes the way of an operator's entry, through the field and Return;
                // the others are set in the engine and reach the field only by the refresh.
                if (v == -123456.0)
                    Type(form->usermeasLE, QStringLiteral("-123456")); // an operator's entry
                else
                    est->SetUserMeas(v); // a replayed change, the link
                form->slotUpdate(0);
                settle();
                for (QLineEdit* e : {form->measLE, form->usermeasLE}) {
                    // The expected text has as many decimals as Nfix says, for example "-123456.0"
                    // at 1 and "-123456" at 0.
                    EXPECT_EQ(e->text(), QString::number(v, 'f', nfix)) << e->objectName().toStdString();
                    EXPECT_TRUE(FormKit::showsWhole(e)) << e->objectName().toStdString();
                    EXPECT_FALSE(FormKit::showsOverflowMark(e)) << e->objectName().toStdString();
                }
            }
            // Drops the line from the typed -123456. The Return after it sends the number without
            // trailing decimals, so the same command is expected at all seven precisions.
            Sent();
            QTest::keyClick(form->usermeasLE, Qt::Key_Return);
            EXPECT_EQ(Status(), QString());
            EXPECT_EQ(Sent(), std::vector<std::string>{Quoted(path, "UserMeas= 123456")});
        }
    }
}

// The Mvr and Cvr forms at Root, each tab page: every text whole, and the
// pictures mvr-property.png, mvr-property-advanced.png, cvr-property.png
// and cvr-property-advanced.png.
TEST_F(PropertyForm, RendersTheMvrAndCvrForms)
{
    Start("VmpcAppl: ctrl\n"
          "Mvr: reflux\nText1= \"Reflux flow\"\nText2= \"FIC-101 set point\"\nUnit= \"t/h\"\nNfix= 2\n"
          "MaxChg= 5\nLowOn= 12.5\nHighOn= 38\nPlotMin= 0\nPlotMax= 50\n"
          "Cvr: top\nText1= \"Top purity\"\nText2= \"AI-201 analyser\"\nUnit= \"mol%\"\nNfix= 2\n"
          "SetPntOn= 96\nHighOn= 98.5\nLowOff= 94\nPlotMin= 90\nPlotMax= 100\n");
    Mvr* reflux = Variable<Mvr>("ctrl", "Mvrs", "reflux");
    Cvr* top = Variable<Cvr>("ctrl", "Cvrs", "top");
    ASSERT_TRUE(reflux && top);
    // Member of groups 1 to 3 and critical in group 2, so the group table shows both marked and
    // empty cells.
    reflux->SetGrpMask(0x7);
    reflux->SetGrpType(0x2);
    MvrPropertyForm mvrForm(*host, reflux);
    CvrPropertyForm cvrForm(*host, top);
    mvrForm.slotUserChanged(KorvanGui::Root);
    cvrForm.slotUserChanged(KorvanGui::Root);
    const struct {
        QWidget* form;
        QTabWidget* tabs;
        const char* file;
    } shots[] = {{&mvrForm, mvrForm.mvrTW, "mvr-property"}, {&cvrForm, cvrForm.cvrTW, "cvr-property"}};
    for (const auto& shot : shots) {
        shot.form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shot.form));
        // Page 0 gives the plain file name and page 1 the one with "-advanced".
        for (int page = 0; page < 2; ++page) {
            shot.tabs->setCurrentIndex(page);
            // Lets the page just chosen be laid out before its texts are measured and the form is
            // grabbed.
            QApplication::processEvents();
            EXPECT_EQ(FormKit::unfitTextsOnEveryPage(shot.form).join('\n').toStdString(), "");
            const QString name = QString::fromLatin1(shot.file) + (page ? QStringLiteral("-advanced") : QString());
            EXPECT_TRUE(Pictures::save(shot.form->grab(), name + QStringLiteral(".png")));
        }
    }
}

// The Evr form at Root after 95 was taken and 101 refused: the field shows
// the engine's 95, the status bar the engine's words, every text whole;
// the picture evr-property.png.
TEST_F(PropertyForm, RendersTheEvrFormAfterARefusal)
{
    Start("DmmyAppl: lab\nEvr: TopLab\nText1= \"Top composition\"\nText2= \"laboratory value\"\n"
          "Unit= \"mol%\"\nNfix= 2\nMeas= 96.25\nUserInput= ON\nUserMeas= 96.25\nMinInput= 90\nMaxInput= 100\n"
          "PlotMin= 90\nPlotMax= 100\n");
    Evr* lab = Variable<Evr>("lab", "Xvrs", "TopLab");
    ASSERT_NE(lab, nullptr);
    EvrPropertyForm form(*host, lab);
    form.slotUserChanged(KorvanGui::Root);
    // The range is 90 to 100: 95 replaces the configured 96.25, and the refusal of 101 must bring
    // back this 95, not the value the form opened with.
    Type(form.usermeasLE, "95");
    Type(form.usermeasLE, "101");
    EXPECT_EQ(Status(), QStringLiteral("UserMeas= 101 of TopLab out of range 90 to 100, not changed"));
    EXPECT_EQ(form.usermeasLE->text(), QStringLiteral("95.00"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Pending layout and paint events are handled first, so the picture shows the finished form.
    QApplication::processEvents();
    EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form).join('\n').toStdString(), "");
    EXPECT_TRUE(Pictures::save(form.grab(), QStringLiteral("evr-property.png")));
}

} // namespace
