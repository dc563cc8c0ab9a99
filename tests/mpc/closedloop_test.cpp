// The MPC application in closed loop with a plant simulated by transfer
// functions: a set-point step reached without offset (the plant's gain
// differs from the model's, so only the bias update removes the offset)
// within the Mvr's limits and move limits; a measured disturbance rejected;
// a Cvr whose measurement goes bad dropping out by "BadCntLim=" while the
// controller goes on; failures counted against "FailMax="; and the
// unconstrained move of "UnConstrnd=". The steady states are checked
// against the plant's gains.
#include "appl.h"
#include "cvr.h"
#include "dvr.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mpcworkspace.h"
#include "mvr.h"
#include "ql0001.h"
#include "testplants.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The plant: Y from U by 2.4 e^(-2s)/(5s + 1), from the measured
// disturbance D by 1 e^(-s)/(4s + 1); the controller's model has the gain
// 2 from U. Z, a second output (limits only), 0.5 e^(-s)/(3s + 1) from U.
const Fopdt PlantYU{2.4, 5.0, 2.0};
const Fopdt ModelYU{2.0, 5.0, 2.0};
const Fopdt YD{1.0, 4.0, 1.0};
const Fopdt ZU{0.5, 3.0, 1.0};
const Fopdt ZD{0.0, 3.0, 0.0};

// Writes the plant's (.pdf) and the model's (.mdf) files in the current
// folder.
void WriteModels()
{
    WritePlantModel("Y_U", ".pdf", PlantYU, 60, 60);
    WritePlantModel("Y_U", ".mdf", ModelYU, 60, 60);
    for (const char* ext : {".pdf", ".mdf"}) {
        WritePlantModel("Y_D", ext, YD, 60, 60);
        WritePlantModel("Z_U", ext, ZU, 60, 60);
        WritePlantModel("Z_D", ext, ZD, 60, 60);
    }
}

// Solver stand-in: fails while failing is set (with failIfail, IFAIL 11:
// inconsistent constraints, unless a test says otherwise), leaving a last
// iterate far from anything (failX), else the real solver.
bool failing = false;
int failIfail = 11;
double failX = 1e6;
int FailingQld(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
               double* c, const double* d, const double* a, const double* b, const double* xl, const double* xu,
               double* x, double* u, const int* iout, int* ifail, const int* iprint, double* war, const int* lwar,
               int* iwar, const int* liwar, const double* eps, int* iter, QlRowNorms* rows)
{
    if (failing) {
        *ifail = failIfail;
        *iter = 1;
        for (int i = 0; i < *n; ++i)
            x[i] = failX;
        return 0;
    }
    return ql0001KeepingNorms(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, iout, ifail, iprint, war, lwar, iwar,
                              liwar, eps, iter, rows);
}

class ClosedLoop : public ::testing::Test {
protected:
    ClosedLoop()
    {
        failing = false;
        failIfail = 11;
        failX = 1e6;
        WriteModels();
    }
    ~ClosedLoop() override
    {
        failing = false;
        failIfail = 11;
        failX = 1e6;
        CurSystem = nullptr;
    }

    VmpcAppl* Start(const std::string& applKeys, const std::string& extraVars = "")
    {
        const std::string text = "System: plant\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                                 "VmpcAppl: ctrl\nNhist= 300\nNpred= 60\nNhorz= 60\n" +
                                 applKeys +
                                 "Dvr: D\nMode= TRACKING\nMeas= 0\nSpan= 1\n"
                                 "Mvr: U\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 4\nLowOn= -4\nMaxUp= 0.3\n"
                                 "MaxDn= -0.3\n"
                                 "Cvr: Y\nMode= ACTIVE\nMeas= 0\nSpan= 10\nSetPntOn= 0\n" +
                                 extraVars + "ExprModl: m\nExprProc: ctrl\n";
        Appl* root = H().Start(text);
        a = root ? dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl")) : nullptr;
        if (a)
            a->Qld = &FailingQld;
        return a;
    }
    Xvr* X(const char* name) { return dynamic_cast<Xvr*>(H().Root()->FindXvr(name)); }
    double Now(const char* name) { return X(name)->Meas(H().Root()->N).value; }
    int N() { return H().Root()->N; }
    void Update(const char* name, const char* line) { MmbrUpdt(line, X(name), MmbrFlag::Apply); }
    std::vector<std::string> Messages() { return EngineHarness::Texts(H().Box("plant")); }
    int Count(const std::string& text)
    {
        const std::vector<std::string> m = Messages();
        return int(std::count(m.begin(), m.end(), text));
    }
    // Steps n times, checking that U stays within its limits and moves by
    // at most its move limits.
    void StepWithinLimits(int n, double high = 4.0, double low = -4.0, double maxMove = 0.3)
    {
        for (int i = 0; i < n; ++i) {
            const double before = Now("U");
            H().Step();
            const double u = Now("U");
            ASSERT_LE(u, high + 1e-9) << N();
            ASSERT_GE(u, low - 1e-9) << N();
            ASSERT_LE(std::fabs(u - before), maxMove + 1e-6) << N();
        }
    }

    EngineHarness& H() { return harness ? *harness : base; }

    // A controller with "FailMax=" 10 stepped with Y's set point at 3:
    // Y, or null.
    Cvr* StartAtSetPoint3()
    {
        if (!Start("FailMax= 10\n"))
            return nullptr;
        StepWithinLimits(5);
        Update("Y", "SetPntOn= 3");
        StepWithinLimits(3);
        return dynamic_cast<Cvr*>(X("Y"));
    }

    EngineHarness base;
    std::unique_ptr<EngineHarness> harness; // replaces base when set
    VmpcAppl* a = nullptr;
};

} // namespace

TEST_F(ClosedLoop, ASetPointStepIsReachedWithoutOffsetWithinTheMoveLimits)
{
    ASSERT_NE(Start(""), nullptr);
    StepWithinLimits(10);
    EXPECT_NEAR(Now("Y"), 0.0, 1e-9);
    Update("Y", "SetPntOn= 4");
    StepWithinLimits(2);
    // The first moves are as large as "MaxUp=" allows.
    EXPECT_EQ(dynamic_cast<Mvr*>(X("U"))->LimitStat, 1);
    StepWithinLimits(150);
    // The plant's gain is 2.4: U settles at 4 / 2.4, Y at its set point.
    EXPECT_NEAR(Now("Y"), 4.0, 2e-3);
    EXPECT_NEAR(Now("U"), 4.0 / 2.4, 2e-3);
    EXPECT_EQ(a->FailCount, 0);
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    EXPECT_EQ(Count(" *** MPC ACTIVE ***"), 1);
    EXPECT_EQ(Count(" *** MPC forced OFF ***"), 0);
}

TEST_F(ClosedLoop, EveryStepsHessianIsThatOfItsOwnRowsAndWeights)
{
    // The product of the set-point rows is kept from step to step while
    // they and their weights stand; whatever changes, the Hessian must be
    // the one of this step's rows (computed here from scratch).
    ASSERT_NE(Start("", "Cvr: Z\nMode= ACTIVE\nMeas= 0\nSpan= 5\nSetPntOn= 0\nHighOn= 3\nLowOn= -3\n"),
              nullptr);
    auto check = [this](const char* when) {
        SCOPED_TRACE(when);
        const int nP = Ws(a).FreeParCount;
        ASSERT_GT(nP, 0);
        ASSERT_GT(Ws(a).SetpRowCount, 0);
        for (int i = 0; i < nP; ++i)
            for (int j = 0; j < nP; ++j) {
                double h = 0.0;
                for (int k = 0; k < Ws(a).SetpRowCount; ++k)
                    h += double(Ws(a).SetpWeight[k]) * Ws(a).Asetp.Row(k)[i] * Ws(a).Asetp.Row(k)[j];
                for (int k = 0; k < Ws(a).AivRowCount; ++k)
                    h += double(Ws(a).IvWeight[k]) * Ws(a).Aiv.Row(k)[i] * Ws(a).Aiv.Row(k)[j];
                if (i == j) {
                    const double w = Ws(a).ParMvr[i]->MoveWeight(Ws(a).ParBlock[i]);
                    h += w * w;
                }
                ASSERT_NEAR(Ws(a).Hess[i * nP + j], h, 1e-12 * (1.0 + std::fabs(h))) << i << ", " << j;
            }
    };
    struct Change {
        const char* when;
        const char* var;
        const char* line; // null: steps only
    };
    const Change changes[] = {
        {"settled", nullptr, nullptr},      {"set-point step", "Y", "SetPntOn= 3"},
        {"set point reached", nullptr, nullptr}, {"weight of Y", "Y", "Fulf= 3"},
        {"Z's set point off", "Z", "SetPntOff= 0"}, {"Z's set point on", "Z", "SetPntOn= 1"},
    };
    StepWithinLimits(5);
    for (const Change& c : changes) {
        if (c.line)
            Update(c.var, c.line);
        for (int i = 0; i < 3; ++i) {
            H().Step();
            check(c.when);
        }
        StepWithinLimits(20);
        check(c.when);
    }
    EXPECT_EQ(a->FailCount, 0);
}

TEST_F(ClosedLoop, AnMvrHeldForAStepStaysInTheProblemAndIsNotMoved)
{
    // Its plant link held U at its last good value in one step (its set
    // point not read): the controller keeps it ACTIVE but plans no move for
    // that step; the step before and the step after move at "MaxUp=".
    ASSERT_NE(Start(""), nullptr);
    StepWithinLimits(10);
    Update("Y", "SetPntOn= 4");
    auto* u = dynamic_cast<Mvr*>(X("U"));
    ASSERT_NE(u, nullptr);
    for (bool held : {false, true, false}) {
        SCOPED_TRACE(held ? "held" : "not held");
        u->HeldStep = held ? N() + 1 : -1;
        StepWithinLimits(1);
        EXPECT_EQ(u->Status, XvrStatus::ACTIVE);
        EXPECT_NEAR(u->Meas(N() + 1).value - Now("U"), held ? 0.0 : 0.3, 1e-6);
    }
    StepWithinLimits(150);
    EXPECT_NEAR(Now("Y"), 4.0, 2e-3);
    EXPECT_EQ(a->FailCount, 0);
}

TEST_F(ClosedLoop, AnUnreachableSetPointStopsTheMvrAtItsLimit)
{
    ASSERT_NE(Start(""), nullptr);
    StepWithinLimits(5);
    Update("Y", "SetPntOn= 12"); // needs U = 5, above its high limit 4
    StepWithinLimits(150);
    EXPECT_NEAR(Now("U"), 4.0, 1e-6);
    EXPECT_NEAR(Now("Y"), 4.0 * 2.4, 2e-3);
    EXPECT_EQ(dynamic_cast<Mvr*>(X("U"))->LimitStat, 3);
    EXPECT_EQ(a->FailCount, 0);
}

TEST_F(ClosedLoop, AMeasuredDisturbanceIsRejected)
{
    ASSERT_NE(Start(""), nullptr);
    StepWithinLimits(10);
    Update("D", "DeasOn= 1"); // the feed steps by 1 at the next step
    double worst = 0.0;
    for (int i = 0; i < 150; ++i) {
        StepWithinLimits(1);
        worst = std::max(worst, std::fabs(Now("Y")));
    }
    EXPECT_NEAR(Now("D"), 1.0, 1e-12);
    EXPECT_NEAR(Now("Y"), 0.0, 2e-3);
    EXPECT_NEAR(Now("U"), -1.0 / 2.4, 2e-3);
    // The model sees the disturbance coming: the deviation stays well below
    // the open-loop one (the disturbance's full gain, 1).
    EXPECT_LT(worst, 0.5);
    EXPECT_EQ(a->FailCount, 0);
}

TEST_F(ClosedLoop, ACvrThatGoesBadDropsOutAndTheControllerGoesOn)
{
    ASSERT_NE(Start("", "Cvr: Z\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 5\nLowOn= -5\nBadCntLim= 2\n"), nullptr);
    StepWithinLimits(5);
    Cvr* z = dynamic_cast<Cvr*>(X("Z"));
    ASSERT_EQ(z->Status, XvrStatus::ACTIVE);
    // Z's analyser fails: every value it reports is refused from now on.
    auto* proc = dynamic_cast<ExprModl*>(H().Root()->procs->First());
    ASSERT_NE(proc, nullptr);
    Pvr* link = proc->FindCvr("Z");
    ASSERT_NE(link, nullptr);
    link->SgnlVldt = 1;
    link->SgnlHigh = -1e9f;
    StepWithinLimits(2);
    EXPECT_EQ(z->Status, XvrStatus::ACTIVE); // two bad samples tolerated
    StepWithinLimits(1);
    EXPECT_EQ(z->Status, XvrStatus::FAILED);
    EXPECT_EQ(z->Mode, XvrMode::TRACKING);
    // The controller goes on with Y alone.
    Update("Y", "SetPntOn= 2");
    StepWithinLimits(150);
    EXPECT_EQ(z->Status, XvrStatus::FAILED);
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    EXPECT_EQ(a->FailCount, 0);
    EXPECT_NEAR(Now("Y"), 2.0, 2e-3);
}

TEST_F(ClosedLoop, FailedStepsForceTheControllerOffBeyondFailMax)
{
    struct Case {
        int failMax;
        int failuresBeforeForcedOff;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 3}}) {
        SCOPED_TRACE(c.failMax);
        if (c.failMax != 0) {
            // A fresh system in a fresh folder.
            harness = std::make_unique<EngineHarness>();
            WriteModels();
        }
        ASSERT_NE(Start("FailMax= " + std::to_string(c.failMax) + "\n"), nullptr);
        StepWithinLimits(5);
        Update("Y", "SetPntOn= 3");
        StepWithinLimits(3);
        failing = true;
        for (int i = 1; i <= c.failuresBeforeForcedOff; ++i) {
            H().Step();
            EXPECT_EQ(a->FailCount, i);
            // A failed step writes no next value of U.
            EXPECT_EQ(X("U")->Meas.n2, N());
            EXPECT_EQ(a->Status, i > c.failMax ? ApplMode::TRACKING : ApplMode::ACTIVE) << i;
            EXPECT_EQ(a->ForcedOff, i > c.failMax ? 1 : 0);
        }
        EXPECT_EQ(Messages().back(), " *** MPC forced OFF ***");
        EXPECT_EQ(Count(" *** MPC forced OFF ***"), 1);
        // The next step starts from "DesMode=" again and, solving, resets the count.
        failing = false;
        H().Step();
        EXPECT_EQ(a->FailCount, 0);
        EXPECT_EQ(a->Status, ApplMode::ACTIVE);
        EXPECT_EQ(X("U")->Meas.n2, N() + 1);
        EXPECT_EQ(Messages().back(), " *** MPC ACTIVE ***");
        const std::string log = H().Log();
        EXPECT_NE(log.find("StdSolve ERROR: ssierr = "), std::string::npos);
    }
}

TEST_F(ClosedLoop, AFailedSteadyStatePublishesNothingAndSaysHowItFailed)
{
    Cvr* y = StartAtSetPoint3();
    ASSERT_NE(y, nullptr);
    const double ssval = y->SSval;
    const smpl calc = y->CalcSetPnt(N());
    const int calcNewest = y->CalcSetPnt.n2;
    // The set point moves, and the solver's last iterate lies far off: a
    // failed steady state must pass on neither.
    Update("Y", "SetPntOn= 1");
    failing = true;
    failIfail = 4;
    H().Step();
    EXPECT_EQ(a->FailCount, 1);
    EXPECT_EQ(y->SSval, ssval);
    EXPECT_EQ(y->CalcSetPnt.n2, calcNewest);
    EXPECT_EQ(y->CalcSetPnt(N()).value, calc.value);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(y->SetPntFilt(N() + k).value, y->SetPntFilt(N() - 1).value) << k;
    EXPECT_EQ(Count("StdSolve: UNBOUNDED OBJECTIVE"), 1);
    EXPECT_EQ(Count("Steady state: UNBOUNDED OBJECTIVE"), 1);
    EXPECT_EQ(Count("Steady state: INFEASIBLE CONSTRAINTS"), 0);
    EXPECT_NE(H().Log().find("StdSolve ERROR: ssierr = 7 (UNBOUNDED OBJECTIVE)"), std::string::npos);
    // Solved again, the steady state follows the new set point.
    failing = false;
    StepWithinLimits(1);
    EXPECT_NEAR(y->CalcSetPnt(N()).value, 1.0, 1e-6);
    EXPECT_LT(y->SetPntFilt(N()).value, y->SetPntFilt(N() - 1).value);
}

// An answer that is not a finite number fails the steady-state pass as one
// that falls short of the accuracy does, whatever IFAIL says: nothing of
// it is published and the step fails. (The dynamic programme's: see
// DynSolveTest.UnfinishedSolutionsAreFailures.)
TEST_F(ClosedLoop, AnAnswerThatIsNotAFiniteNumberIsAFailedPass)
{
    Cvr* y = StartAtSetPoint3();
    ASSERT_NE(y, nullptr);
    const double ssval = y->SSval;
    const int calcNewest = y->CalcSetPnt.n2;
    Update("Y", "SetPntOn= 1");
    failing = true;
    failIfail = 0;
    failX = std::nan("");
    H().Step();
    EXPECT_EQ(a->FailCount, 1);
    EXPECT_EQ(y->SSval, ssval);
    EXPECT_EQ(y->CalcSetPnt.n2, calcNewest);
    EXPECT_EQ(X("U")->Meas.n2, N()); // no next value of U
    EXPECT_EQ(Count("Steady state: NOT SUFFICIENT ACCURACY"), 1);
    const std::string log = H().Log();
    EXPECT_NE(log.find("QLD returned IFAIL = 0 at a point that is not a finite number: taken as IFAIL = 2"),
              std::string::npos);
    EXPECT_NE(log.find("STDSOLVE PASS NUMBER 1 OF TOTAL 1 IFAIL = 2, not sufficient accuracy"), std::string::npos);
    // Solved again, the controller goes on.
    failing = false;
    StepWithinLimits(1);
    EXPECT_EQ(a->FailCount, 0);
    EXPECT_NEAR(y->CalcSetPnt(N()).value, 1.0, 1e-6);
}

TEST_F(ClosedLoop, TheUnconstrainedMoveIsAppliedEvenWhenTheSteadyStateFails)
{
    ASSERT_NE(Start("UnConstrnd= ON\n"), nullptr);
    StepWithinLimits(5);
    Update("Y", "SetPntOn= 4");
    H().Step();
    const double u0 = Now("U");
    H().Step();
    // Unconstrained: a first move beyond "MaxUp=" 0.3.
    EXPECT_GT(Now("U") - u0, 0.3);
    // The steady state fails from now on: the dynamic programme keeps the
    // targets it last had, its solution is applied and no failure counts.
    failing = true;
    for (int i = 0; i < 10; ++i) {
        const double before = Now("U");
        H().Step();
        EXPECT_EQ(X("U")->Meas.n2, N() + 1); // the next value was written
        EXPECT_NE(Now("U"), before);
    }
    EXPECT_EQ(a->FailCount, 0);
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    EXPECT_EQ(Count("Steady state: INFEASIBLE CONSTRAINTS"), 1);
    for (const std::string& m : Messages()) {
        EXPECT_EQ(m.find("Failure Counter"), std::string::npos);
        EXPECT_EQ(m.find("MPC ACTIVE"), std::string::npos);
    }
    failing = false;
    H().Step(150);
    EXPECT_NEAR(Now("Y"), 4.0, 2e-3);
}
