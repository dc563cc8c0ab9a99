// The MPC application: its keywords, the model choice at initialisation
// (several models, none), the statuses of the application and of its
// variables at each step, the waiting and gate messages, and the clamping
// of the tuning.
#include "mpcworkspace.h"
#include "vmpcappl.h"

#include "appl.h"
#include "basemodl.h"
#include "cnfg.h"
#include "cvr.h"
#include "dvr.h"
#include "engineharness.h"
#include "globals.h"
#include "memroom.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "parm.h"
#include "testplants.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Status 1 marks the value as measured, 0 as bad. The tests put such a sample at N + 1, since the
// next step advances N before it reads the measurement.
smpl Good(double v)
{
    smpl s;
    s.Set(v, 1);
    return s;
}

// The value 0.0 carries no meaning here: the status 0 is what the bad-sample rules react to.
smpl Bad()
{
    smpl s;
    s.Set(0.0, 0);
    return s;
}

// A one-by-one controller: Y from U by first order with dead time, the
// model files written for both the controller's model (.mdf) and the
// simulated plant (.pdf).
std::string Controller(const std::string& applKeys, const std::string& vars, int models = 1, int start = 100)
{
    // "start" goes into "N=" and is the number of the first step run, not of the one before it:
    // with 100, three steps end at N = 102. The variables must follow the application's own
    // keywords, because each block of the text belongs to the last header above it.
    std::string text = "System: plant\nN= " + std::to_string(start) + "\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                       "VmpcAppl: ctrl\nNhist= 60\nNpred= 60\nNhorz= 60\n" +
                       applKeys + vars;
    // Names run m1, m2 and so on. With 0 nothing is added, which gives a controller without a
    // model; with more than 1 the controller has to choose.
    for (int i = 0; i < models; ++i)
        text += "ExprModl: m" + std::to_string(i + 1) + "\n";
    return text;
}

// "SetPntOn= 0" switches the set point on with the value 0; it does not switch it off. Without a
// set point or a limit the Cvr would stay TRACKING, so this line is what lets Y become ACTIVE.
const char* const OneByOne = "Mvr: U\nMode= ACTIVE\nMeas= 0\nSpan= 10\n"
                             "Cvr: Y\nMode= ACTIVE\nMeas= 0\nSetPntOn= 0\nSpan= 10\n";

// Shared ground for the tests of one controller. The harness is a member, so it exists before the
// constructor body writes the model files and outlives the destructor body. A test then calls
// Start() with a configuration, steps the harness, and looks at the variables, the message box and
// the log.
class Vmpc : public ::testing::Test {
protected:
    Vmpc()
    {
        WritePlantModel("Y_U", ".mdf", Fopdt{2.0, 5.0, 2.0}, 60, 60);
        WritePlantModel("Y_U", ".pdf", Fopdt{2.0, 5.0, 2.0}, 60, 60);
    }
    // CurSystem is cleared before the harness member is destroyed, so the global does not point at
    // the old system from then on.
    ~Vmpc() override { CurSystem = nullptr; }
    // Null comes back both when the harness gives no root and when the first application is not an
    // MPC one, so the tests check the result before using it. An application appended behind the
    // controller does not disturb this.
    VmpcAppl* Start(const std::string& text)
    {
        Appl* root = h.Start(text);
        return root ? dynamic_cast<VmpcAppl*>(root->appls->First()) : nullptr;
    }
    // These three look the variable up by name at each call, and the cast gives null for a
    // variable of another kind. The letter must therefore match the "Mvr:", "Cvr:" or "Dvr:"
    // header in the configuration.
    Mvr* M(const char* name) { return dynamic_cast<Mvr*>(h.Root()->FindXvr(name)); }
    Cvr* C(const char* name) { return dynamic_cast<Cvr*>(h.Root()->FindXvr(name)); }
    Dvr* D(const char* name) { return dynamic_cast<Dvr*>(h.Root()->FindXvr(name)); }
    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("plant")); }
    // The whole text must be equal, not just a part of it: the leading blank in " *** MPC forced
    // OFF ***" counts.
    bool Posted(const std::string& text)
    {
        const std::vector<std::string> m = Messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }
    EngineHarness h;
};

} // namespace

// Follows the keywords all the way round: from the file to the getters, from there to the dumped
// configuration, and last through the setters back to the getters.
TEST_F(Vmpc, KeywordsAreReadAndWrittenBackWithTheirDefaults)
{
    VmpcAppl* a = Start(Controller("FailMax= 3\nOpenFlag= OPTMVR\nRelPert= 0.1\nUnConstrnd= ON\nColdStart= ON\n"
                                   "LinErrorLim= 2.5\nDoStdSolve= OFF\nNewModl= ON\n",
                                   OneByOne));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsKind(ApplKind::Mpc));
    EXPECT_EQ(a->GetFailMax(), 3);
    EXPECT_EQ(a->GetOpenFlag(), OpenMode::OPTMVR);
    // The expected value is 0.1f because the setting has float precision. Widened to double it is
    // about 0.1000000015, too far from 0.1 for this comparison. 2.5 below is exact in both types
    // and needs no such care.
    EXPECT_DOUBLE_EQ(a->GetRelPert(), 0.1f);
    EXPECT_TRUE(a->GetUnConstrnd());
    EXPECT_TRUE(a->GetColdStart());
    EXPECT_FALSE(a->GetDoStdSolve());
    EXPECT_DOUBLE_EQ(a->GetLinErrorLim(), 2.5);
    // "NewModl=" is only set by a member update, never by the file.
    EXPECT_FALSE(a->GetNewModl());
    EXPECT_EQ(a->IsMasterOn(), true);
    EXPECT_EQ(a->DesMode, ApplMode::ACTIVE);

    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, h.Root());
    std::string dump;
    // Runs of blanks shrink to one, so that the search below does not depend on how the dump
    // aligns its columns: "FailMax=    3" becomes "FailMax= 3".
    for (char ch : out.str())
        if (!(ch == ' ' && !dump.empty() && dump.back() == ' '))
            dump += ch;
    // "PriceOn=", "IterOpt=", "SimOptimal=" and "EachParam=" are not in the text given to Start(),
    // so finding them shows that defaults are written out too.
    for (const char* key : {"VmpcAppl: ctrl", "FailMax= 3", "OpenFlag= OPTMVR", "PriceOn= ON", "IterOpt= OFF",
                            "UnConstrnd= ON", "ColdStart= ON", "SimOptimal= OFF", "EachParam= OFF"})
        EXPECT_NE(dump.find(key), std::string::npos) << key;
    EXPECT_EQ(dump.find("NewModl="), std::string::npos);

    // The setters send member updates; the getters see the applied values.
    a->SetFailMax(5);
    // OPTMVR is also what the file set, and the getter must still give it after a 7 has been sent.
    a->SetOpenFlag(7);
    a->SetIterOpt(true);
    a->SetNewModl(true);
    a->SetFeasTol(1e-6);
    EXPECT_EQ(a->GetFailMax(), 5);
    EXPECT_EQ(a->GetOpenFlag(), OpenMode::OPTMVR);
    EXPECT_TRUE(a->GetIterOpt());
    EXPECT_TRUE(a->GetNewModl());
    // The margin of 1e-12 is a millionth of the value, wide enough for the rounding of 1e-6 to
    // float precision.
    EXPECT_NEAR(a->GetFeasTol(), 1e-6, 1e-12);
}

// "Nhorz=" 80 exceeds "Npred=" 30, so 30 is expected in the application and in its workspace
// alike. The two must agree.
TEST_F(Vmpc, TheHorizonIsLoweredToThePredictionAndTheModelSetUp)
{
    // Written out by hand because Controller() fixes the three lengths at 60, which leaves nothing
    // to lower.
    VmpcAppl* a = Start("System: plant\nN= 100\nNsecs= 60\nVmpcAppl: ctrl\nNhist= 60\nNpred= 30\nNhorz= 80\n" +
                        std::string(OneByOne) + "ExprModl: m1\n");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetNhorz(), 30);
    EXPECT_EQ(Ws(a).nhorz, 30);
    EXPECT_STREQ(NameOf(a->model), "m1");
    Cvr* y = C("Y");
    // No step has run yet: the evaluation and relaxation points must already be there from the
    // start alone.
    EXPECT_GT(y->Eval.Size(), 0);
    EXPECT_EQ(y->RelxPoints.Size() > 0, true);
}

// A prediction length beyond the documented maximum, sent to a running
// controller (a form edit, a remote display), is refused like the same line
// in a file; one within it but longer than the histories were made for is
// cut to them, so that a step stays short and keeps the past.
TEST_F(Vmpc, APredictionLengthUpdateIsBoundedOnARunningController)
{
    // The change log is switched on so that the later search for ".Npred=" in plant.chg has a log
    // to look in.
    VmpcAppl* a = Start(Controller("ChngLogOn= ON\n", OneByOne));
    ASSERT_NE(a, nullptr);
    h.Step(2);
    // The largest int, a value ten times the upper bound, and one just below the lower bound.
    for (const char* line : {"Npred= 2147483647", "Npred= 100000", "Npred= -1"}) {
        SCOPED_TRACE(line);
        // A result other than 0 means refused. The getter must still give the 60 that Controller()
        // wrote.
        EXPECT_NE(MmbrUpdt(line, a, MmbrFlag::Apply), 0);
        EXPECT_EQ(a->GetNpred(), 60);
        // "Npred= " is 7 characters long, so this leaves the bare number for the message.
        const std::string value = std::string(line).substr(7);
        EXPECT_NE(h.Log().find("** Npred= " + value + " of ctrl out of range 0 to 10000, not changed **\n"),
                  std::string::npos)
            << h.Log();
    }
    EXPECT_EQ(h.ReadFile("plant.chg").find(".Npred="), std::string::npos) << "no change recorded";

    // 10000 is the upper end of the range and still belongs to it. The update itself takes the
    // value as it is; the cut to the histories is looked for only after the next step.
    ASSERT_EQ(MmbrUpdt("Npred= 10000", a, MmbrFlag::Apply), 0);
    EXPECT_EQ(a->GetNpred(), 10000);
    Cvr* y = C("Y");
    // The first indices are taken between the update and the step, because it is the step that
    // could remake the series and lose the past.
    const int predFrom = y->PredSeries.n1;
    const int measFrom = y->Meas.n1;
    h.Step();
    // The prediction ends at the length of the system, not at the 10000 now asked for by the
    // controller.
    EXPECT_EQ(y->PredSeries.n2, h.Root()->N + h.Root()->Npred);
    EXPECT_EQ(y->PredSeries.n1, predFrom) << "the past is kept";
    EXPECT_EQ(y->Meas.n1, measFrom);
}

TEST_F(Vmpc, SeveralModelsAreReportedAndTheLastIsUsed)
{
    // Three models give two warnings: m1 is taken silently, then m2 and m3 each replace the one
    // before and are reported.
    VmpcAppl* a = Start(Controller("", OneByOne, 3));
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(NameOf(a->model), "m3");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"** MULTIPLE models for VmpcAppl **",
                                                    "** MULTIPLE models for VmpcAppl **"}));
    // The two messages in the box are identical, so only the log tells which model was chosen each
    // time.
    const std::string log = h.Log();
    EXPECT_NE(log.find("** WARNING: MULTIPLE models for VmpcAppl ** Chosen model will be: m2"), std::string::npos);
    EXPECT_NE(log.find("** WARNING: MULTIPLE models for VmpcAppl ** Chosen model will be: m3"), std::string::npos);
}

TEST_F(Vmpc, WithoutAModelTheApplicationStaysOffAndTheSystemGoesOn)
{
    // Appended after the controller, so the controller stays the first application and Start()
    // still finds it.
    const std::string dmmy = "DmmyAppl: other\nDvr: F\nMode= TRACKING\nMeas= 1\n";
    VmpcAppl* a = Start(Controller("", OneByOne, 0) + dmmy);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->model, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"** MISSING model for VmpcAppl **"});
    EXPECT_NE(h.Log().find("** FATAL ERROR, program will terminate: Missing model for VmpcAppl **"),
              std::string::npos);
    h.Step(3);
    // The first step runs at the 100 of "N=", so the third ends at 102: no step was skipped for
    // want of a model.
    EXPECT_EQ(h.Root()->N, 102);
    EXPECT_EQ(a->Status, ApplMode::STOPPED);
    EXPECT_EQ(M("U")->Status, XvrStatus::STOPPED);
    EXPECT_EQ(M("U")->ActiveFlag, 0);
    EXPECT_EQ(C("Y")->Status, XvrStatus::STOPPED);
    // The other application runs on.
    EXPECT_EQ(D("F")->Status, XvrStatus::TRACKING);
    // Still one message after three steps: the missing model is reported at the start and not
    // again at each step.
    EXPECT_EQ(Messages(), std::vector<std::string>{"** MISSING model for VmpcAppl **"});
}

TEST_F(Vmpc, MvrStatusFollowsModeExternalControlAndTheApplicationsMode)
{
    // "CtrlExtrnl=" OFF keeps an ACTIVE Mvr TRACKING under "DesMode=" ACTIVE;
    // under ADVISORY it becomes ACTIVE and is lowered to ADVISORY.
    VmpcAppl* a = Start(Controller("", OneByOne));
    ASSERT_NE(a, nullptr);
    Mvr* u = M("U");
    // Set directly on the member, so it counts from the next step. The status is worked out anew
    // in each step, which is why a Step() stands between each change and its checks.
    u->CtrlExtrnl = 0;
    h.Step();
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    EXPECT_EQ(u->Status, XvrStatus::TRACKING);
    EXPECT_EQ(u->ActiveFlag, 0);
    a->SetDesMode(ApplMode::ADVISORY);
    h.Step();
    EXPECT_EQ(a->Status, ApplMode::ADVISORY);
    EXPECT_EQ(u->Status, XvrStatus::ADVISORY);
    u->CtrlExtrnl = 1;
    a->SetDesMode(ApplMode::ACTIVE);
    h.Step();
    EXPECT_EQ(u->Status, XvrStatus::ACTIVE);
    EXPECT_EQ(u->ActiveFlag, 1);
    // PassStep holds the number of the step just run, in which U was ACTIVE.
    EXPECT_EQ(u->PassStep, h.Root()->N);
    // "MasterOn=" OFF stops everything.
    a->SetMasterOn(false);
    h.Step();
    EXPECT_EQ(a->Status, ApplMode::STOPPED);
    EXPECT_EQ(u->Status, XvrStatus::STOPPED);
    EXPECT_EQ(C("Y")->Status, XvrStatus::STOPPED);
}

// The limit is the number of bad samples tolerated in a row: with 2, the second leaves Y ACTIVE
// and the third fails it; with 0 the first is enough. A limit of -1 switches the rule off, so even
// five do no harm.
TEST_F(Vmpc, ACvrFailsAfterMoreThanBadCntLimBadSamples)
{
    struct Case {
        int limit;
        int badSamples;
        int status;
    };
    // A tolerated bad measurement leaves the Cvr in the controller (its set
    // point is on, so it is ACTIVE).
    const Case cases[] = {{0, 1, XvrStatus::FAILED}, {2, 2, XvrStatus::ACTIVE}, {2, 3, XvrStatus::FAILED},
                          {-1, 1, XvrStatus::ACTIVE}, {-1, 5, XvrStatus::ACTIVE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "BadCntLim " << c.limit << ", " << c.badSamples << " bad");
        // Each case gets its own harness, so that neither the bad count nor a Mode changed by a
        // failure carries over to the next. The model file is written again for it.
        EngineHarness local;
        WritePlantModel("Y_U", ".mdf", Fopdt{2.0, 5.0, 2.0}, 60, 60);
        Appl* root = local.Start(Controller("", std::string(OneByOne) + "BadCntLim= " + std::to_string(c.limit) + "\n"));
        auto* y = dynamic_cast<Cvr*>(root->FindXvr("Y"));
        // Two good steps come first, so that Y is in the controller before the bad samples begin.
        for (int i = 0; i < 2; ++i) {
            y->Meas.put(root->N + 1, Good(1.0));
            local.Step();
        }
        for (int i = 0; i < c.badSamples; ++i) {
            y->Meas.put(root->N + 1, Bad());
            local.Step();
        }
        EXPECT_EQ(y->Status, c.status);
        // A failure also lowers the Mode, not just the Status, so Y does not return to control by
        // itself when its measurement does.
        EXPECT_EQ(y->Mode, c.status == XvrStatus::FAILED ? XvrMode::TRACKING : XvrMode::ACTIVE);
        if (c.limit >= 0) {
            // Gives 1, 2 and 3 for the three cases with a limit of 0 or more. With a negative
            // limit the count is left unchecked.
            EXPECT_EQ(y->BadCount, std::min(c.badSamples, c.limit + 1));
        }
    }
}

TEST_F(Vmpc, AVariableTheBadCountRuleTakesOutIsNamedThenAndWhenItIsMeasuredAgain)
{
    // Counts how often a part occurs, as the point of this test is that a text comes exactly once,
    // not merely that it comes.
    const auto count = [](const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    const std::string out = "Measurement bad, taken out of control: Y";
    const std::string back = "Measured again, still out of control: Y";
    // The operator puts Y back before its measurement returns, or not.
    for (bool putBack : {false, true}) {
        SCOPED_TRACE(putBack ? "put back while bad" : "left out");
        EngineHarness local;
        WritePlantModel("Y_U", ".mdf", Fopdt{2.0, 5.0, 2.0}, 60, 60);
        Appl* root = local.Start(Controller("", std::string(OneByOne) + "BadCntLim= 0\n"));
        ASSERT_NE(root, nullptr);
        auto* y = dynamic_cast<Cvr*>(root->FindXvr("Y"));
        // Messages() of the fixture reads the box of its own harness, so the local one needs its
        // own reader.
        const auto texts = [&local] { return EngineHarness::Texts(local.Box("plant")); };
        const auto posted = [&texts](const std::string& text) {
            const std::vector<std::string> m = texts();
            return std::count(m.begin(), m.end(), text);
        };
        y->Meas.put(root->N + 1, Good(1.0));
        local.Step();
        // With a limit of 0 the first bad step takes Y out. The two that follow must not repeat
        // the message or the log line, which therefore speaks of 1 step.
        for (int i = 0; i < 3; ++i) {
            y->Meas.put(root->N + 1, Bad());
            local.Step();
        }
        EXPECT_EQ(y->Mode, XvrMode::TRACKING);
        EXPECT_EQ(posted(out), 1);
        EXPECT_EQ(count(local.Log(), "Y: measurement bad for 1 steps, above BadCntLim= 0: taken out of control"), 1u)
            << local.Log();
        // Done while the measurement is still bad. An operator who has already acted needs no
        // reminder, so the second message is then expected 0 times.
        if (putBack)
            y->Mode = XvrMode::ACTIVE;
        for (int i = 0; i < 3; ++i) {
            y->Meas.put(root->N + 1, Good(1.0));
            local.Step();
        }
        // Three good steps have passed, yet the reminder comes once at most: on the return of the
        // measurement, not at each step after it.
        EXPECT_EQ(posted(back), putBack ? 0 : 1);
        EXPECT_EQ(count(local.Log(), "still out of control since their measurement failed (set them ACTIVE to put "
                                     "them back): Y\n"),
                  putBack ? 0u : 1u);
    }
}

TEST_F(Vmpc, ACvrWithoutSetPointAndLimitsStaysTracking)
{
    // Like OneByOne but without "SetPntOn=": Y has Mode ACTIVE and nothing to be held to.
    VmpcAppl* a = Start(Controller("", "Mvr: U\nMode= ACTIVE\nMeas= 0\nCvr: Y\nMode= ACTIVE\nMeas= 0\n"));
    ASSERT_NE(a, nullptr);
    h.Step();
    EXPECT_EQ(C("Y")->Status, XvrStatus::TRACKING);
    // One limit is enough. It is sent as a member update to the running controller and shows in
    // the status at the next step.
    MmbrUpdt("HighOn= 5", C("Y"), MmbrFlag::Apply);
    h.Step();
    EXPECT_EQ(C("Y")->Status, XvrStatus::ACTIVE);
}

TEST_F(Vmpc, NoSubApplicationLeftForcesTheControllerOff)
{
    // Y is critical for sub-application 1, its only one: a bad Y
    // disqualifies it and the controller goes to TRACKING.
    VmpcAppl* a = Start(Controller("FailMax= 100\n", "Mvr: U\nMode= ACTIVE\nMeas= 0\n"
                                       "Cvr: Y\nMode= ACTIVE\nMeas= 0\nSetPntOn= 0\nBadCntLim= 0\n"
                                       "GrpType= 0000000000000000000000000000001\n"));
    ASSERT_NE(a, nullptr);
    h.Step();
    // With no sample put for Y yet the controller is ACTIVE, so the drop below comes from the bad
    // sample.
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    C("Y")->Meas.put(h.Root()->N + 1, Bad());
    h.Step();
    EXPECT_EQ(a->Status, ApplMode::TRACKING);
    EXPECT_EQ(a->ForcedOff, 1);
    EXPECT_TRUE(Posted("No sub-application possible"));
    EXPECT_TRUE(Posted(" *** MPC forced OFF ***"));
    // Statuses are ordered, and U may stand at TRACKING or lower here; what matters is that it no
    // longer moves.
    EXPECT_LE(M("U")->Status, XvrStatus::TRACKING);
}

// The first step runs at N = 100, below 103. Only the calculations wait: the statuses are worked
// out before that and already read ACTIVE.
TEST_F(Vmpc, BeforeNstartTheControllerWaits)
{
    VmpcAppl* a = Start(Controller("Nstart= 103\n", OneByOne));
    ASSERT_NE(a, nullptr);
    h.Step();
    EXPECT_TRUE(Posted("VmpcAppl: N < Nstart, calculations waiting"));
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    EXPECT_EQ(M("U")->Status, XvrStatus::ACTIVE);
}

TEST_F(Vmpc, BelowAdvisoryTheStepEndsAtTheGate)
{
    VmpcAppl* a = Start(Controller("DesMode= TRACKING\n", OneByOne));
    ASSERT_NE(a, nullptr);
    h.Step();
    EXPECT_TRUE(Posted("Application status < ADVISORY"));
    // Stopping at the gate is no failure, so it must not count towards "FailMax=".
    EXPECT_EQ(a->FailCount, 0);
}

// Y is ACTIVE with a set point, but the only Mvr is TRACKING, so there is nothing the optimization
// could move.
TEST_F(Vmpc, NothingFreeToMoveWaits)
{
    VmpcAppl* a = Start(Controller("", "Mvr: U\nMode= TRACKING\nMeas= 0\nCvr: Y\nMode= ACTIVE\nMeas= 0\n"
                                       "SetPntOn= 0\n"));
    ASSERT_NE(a, nullptr);
    h.Step();
    EXPECT_TRUE(Posted("No Mvrs to optimize, calculations waiting"));
}

// The members are written directly, past the range check of a member update, so it is the step
// itself that has to bring them back into range.
TEST_F(Vmpc, TheTuningIsHeldToItsRangesAtEachStep)
{
    VmpcAppl* a = Start(Controller("", OneByOne));
    ASSERT_NE(a, nullptr);
    struct Case {
        float feasTol, updFilt, relPert;
        int eachParam;
        float wantFeasTol, wantUpdFilt, wantRelPert;
        int wantEachParam;
    };
    const float nan = std::nanf("");
    // First row: values below the ranges rise to the lower ends. Second: 0.5 falls to 0.01 and 3
    // to 1, while 0.2 is allowed and stays. Third: NaN, which is neither below nor above anything
    // in a comparison, must end at the lower ends as well. Fourth: values within the ranges are
    // untouched. EachParam keeps only a 1; both 2 and -1 become 0.
    const Case cases[] = {{1e-13f, -1.0f, 0.0f, 2, 1e-12f, 0.0f, 1e-5f, 0},
                          {0.5f, 3.0f, 0.2f, 1, 0.01f, 1.0f, 0.2f, 1},
                          {nan, nan, nan, -1, 1e-12f, 0.0f, 1e-5f, 0},
                          {1e-6f, 0.5f, 0.05f, 0, 1e-6f, 0.5f, 0.05f, 0}};
    for (const Case& c : cases) {
        a->FeasTol = c.feasTol;
        a->UpdFilt = c.updFilt;
        a->RelPert = c.relPert;
        a->EachParam = c.eachParam;
        h.Step();
        EXPECT_FLOAT_EQ(a->FeasTol, c.wantFeasTol);
        EXPECT_FLOAT_EQ(a->UpdFilt, c.wantUpdFilt);
        EXPECT_FLOAT_EQ(a->RelPert, c.wantRelPert);
        EXPECT_EQ(a->EachParam, c.wantEachParam);
    }
}

TEST_F(Vmpc, ANegativeFailMaxAndAToleranceNotAbove0AreRefusedFromEverySource)
{
    // Below 0 "FailMax=" means what 0 means, and the solver takes a
    // tolerance not above 0 as its smallest one: neither is a setting.
    // Each is refused with its keyword named, from the file, a form and the
    // link alike, and the value before stays.
    std::string text = Controller("FailMax= -5\nFeasTol= -1\n", OneByOne);
    // Goes in right after the "System: plant" line, so that the keyword belongs to the system and
    // not to the controller.
    text.insert(text.find('\n') + 1, "ChngLogOn= ON\n");
    VmpcAppl* a = Start(text);
    ASSERT_NE(a, nullptr);
    // The refused lines leave the defaults standing: 0 for "FailMax=" and 1e-10 for "FeasTol=".
    EXPECT_EQ(a->GetFailMax(), 0);
    EXPECT_FLOAT_EQ(float(a->GetFeasTol()), 1e-10f);
    EXPECT_NE(h.Log().find("** FailMax= -5 of ctrl out of range"), std::string::npos) << h.Log();
    EXPECT_NE(h.Log().find("** FeasTol= -1 of ctrl out of range"), std::string::npos) << h.Log();

    // Values other than the defaults, so that the loop below can tell "kept as it was" from "reset
    // to the default".
    a->SetFailMax(4);
    a->SetFeasTol(1e-6);
    const struct {
        const char* line;
        int flags;
        const char* reason; // in the messages and the program's log
    } updates[] = {
        {"FailMax= -5", MmbrFlag::Setter, "FailMax= -5 of ctrl out of range, must be at least 0, not changed"},
        {"FeasTol= -1", MmbrFlag::Setter, "FeasTol= -1 of ctrl out of range, must be above 0, not changed"},
        {"FeasTol= 0", MmbrFlag::Setter, "FeasTol= 0 of ctrl out of range, must be above 0, not changed"},
        {"FailMax= -1", MmbrFlag::Apply | MmbrFlag::FromLink,
         "FailMax= -1 of ctrl out of range, must be at least 0, not changed"},
        {"FeasTol= -0.5", MmbrFlag::Apply | MmbrFlag::FromLink,
         "FeasTol= -0.5 of ctrl out of range, must be above 0, not changed"},
    };
    // Read after the two accepted changes above, so the comparison at the end concerns the refused
    // updates alone.
    const std::string changes = h.ReadFile("plant.chg");
    for (const auto& u : updates) {
        SCOPED_TRACE(u.line);
        // Made before the update it watches, and anew for each line, so that a reason left by the
        // line before cannot pass for this one.
        MmbrUpdtWatch watch;
        EXPECT_NE(MmbrUpdt(u.line, a, u.flags), 0);
        EXPECT_EQ(a->GetFailMax(), 4);
        EXPECT_NEAR(a->GetFeasTol(), 1e-6, 1e-12);
        // One reason, three places: behind a prefix in the message box, between asterisks in the
        // log, and bare in the watch for the caller.
        EXPECT_TRUE(Posted(std::string("ERROR for MmbrUpdt: ") + u.reason));
        EXPECT_NE(h.Log().find(std::string("** ") + u.reason + " **"), std::string::npos) << h.Log();
        EXPECT_EQ(watch.Reason(), u.reason);
    }
    EXPECT_EQ(h.ReadFile("plant.chg"), changes) << "nothing refused is logged";
}

TEST_F(Vmpc, TighteningLimitsAreFilteredByTheCvrHorizon)
{
    // "Nhorz=" 4 gives no filtering; 60 gives f = 1 - 1/12.
    struct Case {
        int nhorz;
        double f;
    };
    // With f = 11/12 the limit goes from 10 to 6/12 + 10 * 11/12 = 9.667 in the first step and to
    // 9.361 in the second. With f = 0 it is 6 at once.
    for (const Case& c : {Case{4, 0.0}, Case{60, 1.0 - 1.0 / 12.0}}) {
        SCOPED_TRACE(c.nhorz);
        EngineHarness local;
        WritePlantModel("Y_U", ".mdf", Fopdt{2.0, 5.0, 2.0}, 60, 60);
        Appl* root = local.Start(Controller("", "Mvr: U\nMode= ACTIVE\nMeas= 0\nCvr: Y\nMode= ACTIVE\nMeas= 0\n"
                                                "HighOn= 10\n",
                                            1, 0));
        auto* y = dynamic_cast<Cvr*>(root->FindXvr("Y"));
        y->Nhorz = c.nhorz; // as the model's horizon set-up leaves it
        // Lets the filtered limit settle on 10, the value from which the tightening starts.
        local.Step(2);
        EXPECT_FLOAT_EQ(y->HighFilt, 10.0f);
        MmbrUpdt("HighOn= 6", y, MmbrFlag::Apply); // at N; seen as new at N + 1
        local.Step();
        // One filtered step from 10 towards 6, then a second.
        const double once = (1 - c.f) * 6.0 + c.f * 10.0;
        EXPECT_NEAR(y->HighFilt, once, 1e-4);
        local.Step();
        EXPECT_NEAR(y->HighFilt, (1 - c.f) * 6.0 + c.f * once, 1e-4);
        // 12 lies above the filtered value in both cases, so the limit widens. Filtering would
        // only hold back room that is already allowed, so the new value must show after one step.
        MmbrUpdt("HighOn= 12", y, MmbrFlag::Apply);
        local.Step();
        EXPECT_FLOAT_EQ(y->HighFilt, 12.0f); // a widening limit at once
    }
}

TEST_F(Vmpc, TheDocumentationPageShowsVariablesTuningModelsAndGroups)
{
    // D has a model file, but its prediction part is empty for Y, so the table of models must show
    // an empty cell in D's column.
    WritePlantModel("Y_D", ".mdf", Fopdt{1.0, 4.0, 1.0}, 60, 0); // an element without a model
    // The angle brackets in the text test the escaping: the page must carry them as entities and
    // not as a tag.
    VmpcAppl* a = Start(Controller("Text1= \"Kolonne <1>\"\n", std::string(OneByOne) + "Dvr: D\nMode= TRACKING\nMeas= 0\n"));
    ASSERT_NE(a, nullptr);
    h.Root()->WriteDocTo("");
    const std::string page = h.ReadFile("adoc/Appls_ctrl.html");
    ASSERT_FALSE(page.empty());
    // Listed in the order they stand on the page, since the search below only moves forward.
    const std::vector<std::string> pieces = {
        "MPC-applikasjon",
        "Kolonne &lt;1&gt;",
        "<b>Utfyllende dokumentasjon: <a href=ctrl_GenDok.html#_top_>ctrl_GenDok</a><br><br>\n",
        "<b>ctrl inkluderer f&oslash;lgende variable:</b><br><br>\n",
        "Manipulerte variable:<br>",
        "Kontrollerte variable:<br>",
        "M&aring;lte forstyrrelser:<br>",
        "<hr>\n<b>Viktige tuningsparametre i applikasjonen:</b><br><br>\n",
        "MovePnlty",
        "SetPntPrio",
        "<br><hr>\n<b>ctrl benytter f&oslash;lgende eksperimentelle modeller:</b><br>\n<br>\n"
        "<center><table width=90% border=2>\n<tr>\n<td></td>\n"
        "<td><a href=Appls_ctrl_Mvrs_U.html#_top_>U</a></td> <td><a href=Appls_ctrl_Dvrs_D.html#_top_>D</a></td> \n"
        "</tr>\n<tr>\n<td><a href=Appls_ctrl_Cvrs_Y.html#_top_>Y</a></td> \n<td><img src=Y_U.png",
        "</td>\n<td></td>\n</tr>\n</table></center>\n",
        "<br><hr>\n<b>Gruppe-inndeling av variable:</b><br><br>\n<center><table width=90% border=2>\n",
        "ctrl har f&oslash;lgende parameterverdier:",
        "KorvanParams.html#FailMax\">FailMax</a>",
        "<hr size=5>",
    };
    // Each search begins behind the piece found before, which checks the order too. A piece not
    // found leaves the position alone, so the ones after it are still looked for and reported.
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = page.find(piece, at);
        EXPECT_NE(found, std::string::npos) << piece << "\n" << page;
        if (found != std::string::npos)
            at = found + piece.size();
    }
    // The children's pages follow.
    EXPECT_FALSE(h.ReadFile("adoc/Appls_ctrl_Cvrs_Y.html").empty());
}

// What the start of a controller makes counts against the bound of its
// configuration: a controller too large to size, or whose containers the
// memory the machine leaves cannot hold, stops the start before its model
// is built. The system does not run; one line of the log says why, and
// nothing is written. The first is a controller of 1,000 Mvrs and 2,000
// Cvrs without a "models" folder (its model would be two million pairs);
// the second one of 50 by 100 on a machine that leaves the configuration
// 64 MB.
TEST(VmpcStart, AControllerTheStartCannotHoldDoesNotRun)
{
    // Only the number of variables matters here, so they get no set points or limits. "ChngLogOn=
    // ON" makes a start that succeeds leave plant.chg behind, which the checks use as a sign of
    // whether anything was written.
    auto controller = [](int mvrs, int cvrs) {
        std::string text = "System: plant\nNsecs= 60\nChngLogOn= ON\nVmpcAppl: ctrl\nNhist= 10\nNpred= 120\n"
                           "Nhorz= 120\n";
        for (int i = 0; i < mvrs; ++i)
            text += "Mvr: u" + std::to_string(i) + "\nMode= ACTIVE\nMeas= 1\n";
        for (int i = 0; i < cvrs; ++i)
            text += "Cvr: y" + std::to_string(i) + "\nMode= ACTIVE\nMeas= 1\n";
        return text + "ExprModl: model\n";
    };
    // The sizes in the log fit the counts of variables. For 1,000 Mvrs and 2,000 Cvrs: 6 * 1000 +
    // 1 = 6001 move parameters, 2000 * 120 + 120 = 240120 rows, and 6001 + 2 * 2000 = 10001 QP
    // variables. For 50 by 100 the same sums give 301, 12120 and 501. The megabytes needed are
    // left out between two parts, so the test does not depend on the exact estimate.
    struct Case {
        const char* name;
        std::string text;
        long long machine; // bytes of memory of the machine; 0: this one
        std::vector<std::string> parts; // of the one line of the log, in order
    } const cases[] = {
        {"too large to size", controller(1000, 2000), 0,
         {"** Configuration system0.cfg does not run: ctrl: controller too large to size: 6001 move parameters, "
          "240120 rows, 10001 QP variables **\n"}},
        {"too large for the machine", controller(50, 100), 128LL << 20,
         {"** Configuration system0.cfg does not run: ctrl: its controller of 301 move parameters, 12120 rows, 501 "
          "QP variables needs about ",
          " MB, more than 64 MB of memory, what the machine's memory (128 MB) leaves it **\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Static because the lambda below has no capture and so can read only a variable that
        // outlives the block. Its initialiser runs once, hence the separate assignment for each
        // case.
        static long long machine = 0;
        machine = c.machine;
        // The source is replaced before the harness is made, so that the start already sees the
        // small machine. With 0 it is left alone and there is nothing to restore.
        const MemoryLimitsSource previous = c.machine ? SetMemoryLimitsSource([] {
            MemoryLimits m;
            m.physical = machine;
            return m;
        })
                                                      : nullptr;
        {
            // Lives in a block of its own, so the harness is gone before the memory source is put
            // back.
            EngineHarness h;
            h.WriteFile("system0.cfg", c.text);
            h.SetConfiguration(0, "system0.cfg");
            EXPECT_EQ(h.Init(), nullptr);
            const std::string log = h.Log();
            // One line break means one line: the refusal must not bring other messages with it.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            size_t at = 0;
            for (const std::string& part : c.parts) {
                at = log.find(part, at);
                EXPECT_NE(at, std::string::npos) << part << "\n" << log;
            }
            EXPECT_FALSE(QFile::exists("plant.chg"));
        }
        // Put back for each case, or the later ones and the other tests in this program would go
        // on seeing the small machine.
        if (c.machine)
            SetMemoryLimitsSource(previous);
    }

    // The ordinary case on the same small machine: a controller of 10 by
    // 20 fits what it leaves, starts and runs.
    const MemoryLimitsSource previous = SetMemoryLimitsSource([] {
        MemoryLimits m;
        m.physical = 128LL << 20;
        return m;
    });
    {
        EngineHarness h;
        // By the same sums as above this is 61 move parameters, 2520 rows and 101 QP variables,
        // well below the 50 by 100 that was refused on this machine.
        h.WriteFile("system0.cfg", controller(10, 20));
        h.SetConfiguration(0, "system0.cfg");
        Appl* root = h.Init();
        ASSERT_NE(root, nullptr) << h.Log();
        EXPECT_EQ(h.Log().find("does not run"), std::string::npos) << h.Log();
        // The counterpart of the check in the loop: this start succeeds, so the change log is
        // there.
        EXPECT_TRUE(QFile::exists("plant.chg"));
        h.Pass();
        EXPECT_NE(h.Root(), nullptr);
    }
    // Comes after the block, when the harness that started under the small machine no longer
    // exists.
    SetMemoryLimitsSource(previous);
}
