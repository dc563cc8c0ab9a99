// The dynamic programme (BuildDynQp, DynSolve) and the move application
// (PutParOpt, CalcLinError, PutNewMvs) on hand-built controller containers
// with optima worked out independently.
#include "mpcworkspace.h"
#include "qpstep_fixture.h"

#include "ql0001_hooks.h"

#include <cmath>
#include <limits>

namespace {

class DynSolveTest : public QpStepTest {
protected:
    // One free parameter (A's only block, move weight 1) and Y1 with the
    // set-point rows y1 = x (deviation 1) and y2 = 2x (deviation 2), weights
    // 1: H = 1 + 4 + 1 = 6, d = -5, unconstrained optimum 5/6.
    void OneByOne()
    {
        FreeMvrs({A});
        A->MovePnlty = 1.0f;
        A->Span = 1.0f;
        SetEval(*Y1, {1, 2});
        SetpRow(Y1, 1, {1.0}, 1.0, 1.0f);
        SetpRow(Y1, 2, {2.0}, 2.0, 1.0f);
        a->DoStdSolve = 0;
    }
    int Solve(int unconstrained = 0)
    {
        return Logged([&] {
            const int built = a->BuildDynQp(unconstrained);
            return built != QpCode::Solved ? built : a->DynSolve();
        });
    }
};

} // namespace

TEST_F(DynSolveTest, OneMvrOneCvrOptimumWithRateLimitsLimitsAndRelaxation)
{
    ASSERT_TRUE(Y1);
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double parUpper, consHigh;
        float highLimit;
        double delta, relax;
    };
    const Case cases[] = {
        {"free", 10.0, none, 0.0f, 5.0 / 6.0, 0.0},
        {"rate limit", 0.5, none, 0.0f, 0.5, 0.0},
        // 2x <= 1.2 without relaxation.
        {"hard limit", 10.0, 1.2, 0.0f, 0.6, 0.0},
        // 2x - e <= 1.2, penalty 1: min 3x^2 - 5x + e^2/2 on e = 2x - 1.2
        // gives x (6 + 4) = 5 + 2.4.
        {"relaxed limit", 10.0, 1.2, 1.0f, 0.74, 0.28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ws(a).SetpRowCount = Ws(a).ConsRowCount = Ws(a).ConsCvrCount = Ws(a).RelxColCount = 0;
        QldRecorder::Reset();
        OneByOne();
        Ws(a).ParUpper[0] = c.parUpper;
        Y1->HighLimit = c.highLimit;
        if (!std::isnan(c.consHigh)) {
            ConsRow(Y1, 2, {2.0}, -1e10, c.consHigh);
            RelxCol(Y1, {0});
        }
        a->Nstep = 3;
        ASSERT_EQ(Solve(), QpCode::Solved);
        ASSERT_EQ(QldRecorder::calls.size(), 1u);
        const QldCall& q = QldRecorder::calls[0];
        EXPECT_EQ(q.n, 1 + 2 * Ws(a).RelxColCount);
        EXPECT_EQ(q.m, 2 * (Ws(a).ConsRowCount + 1));
        EXPECT_NEAR(Ws(a).ParOpt[0], c.delta, 1e-9);
        if (Ws(a).RelxColCount > 0) {
            EXPECT_NEAR(q.x[2], c.relax, 1e-9);
        }
        // The iteration count at N, 0 at the later steps of the run.
        EXPECT_EQ(a->DynIter(N).value, Ws(a).DynQld.iter - 1);
        EXPECT_EQ(a->DynIter(N).status, 1);
        EXPECT_EQ(a->DynIter(N + 2).value, 0.0);
        EXPECT_EQ(a->DynIter(N + 2).status, 1);
    }
}

TEST_F(DynSolveTest, LimitConflictWithoutRelaxationIsInfeasibleAndKeepsThePlan)
{
    ASSERT_TRUE(Y1);
    OneByOne();
    Ws(a).ParCur[0] = 0.25;
    ConsRow(Y1, 2, {2.0}, 1.4, 1.2); // 2x >= 1.4 and 2x <= 1.2
    RelxCol(Y1, {0});
    CurSystem->DebugOn = 4;
    EXPECT_EQ(Solve(), QpCode::Infeasible);
    EXPECT_NE(h.Log().find("QP DynSolve information: \nInform      =   3\n"), std::string::npos);
    EXPECT_EQ(Ws(a).ParOpt[0], 0.25);
    EXPECT_TRUE(Posted("DynSolve: INFEASIBLE CONSTRAINTS"));
    EXPECT_TRUE(Posted("     DynInform =  3"));
    EXPECT_EQ(a->DynIter(N).status, 0);
    EXPECT_NE(h.Log().find("DynSolve ERROR: 3\n\nCVR SETPOINT DEVIATION: \n"), std::string::npos) << h.Log();
    EXPECT_NE(h.Log().find("MVR LOW/HIGH LIMITS:\n              A:           -10 <=          0.25 <=            10"),
              std::string::npos)
        << h.Log();
}

TEST_F(DynSolveTest, UnfinishedSolutionsAreFailures)
{
    ASSERT_TRUE(Y1);
    OneByOne();
    struct Case {
        int ifail, code;
        const char* message;
        bool nan;
    };
    const Case cases[] = {
        {1, QpCode::MaxIter, "DynSolve: MAX ITERATIONS REACHED", false},
        {2, QpCode::Inaccurate, "DynSolve: NOT SUFFICIENT ACCURACY", false},
        {3, QpCode::Unknown, "DynSolve: UNKNOWN ERROR ifail =  3", false},
        {4, QpCode::Unbounded, "DynSolve: UNBOUNDED OBJECTIVE", false},
        // IFAIL 0 at a point that is not a number is no solution either.
        {0, QpCode::Inaccurate, "DynSolve: NOT SUFFICIENT ACCURACY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifail);
        QldRecorder::Reset();
        QldRecorder::failCall = 0;
        QldRecorder::failIfail = c.ifail;
        QldRecorder::failNan = c.nan;
        EXPECT_EQ(Solve(), c.code);
        EXPECT_EQ(Ws(a).ParOpt[0], 0.0); // ParCur: nothing to apply
        EXPECT_TRUE(Posted(c.message)) << ::testing::PrintToString(Messages());
    }
    // The iteration limit of the solver itself (one iteration is needed to
    // make the rate limit active).
    QldRecorder::Reset();
    Ws(a).ParUpper[0] = 0.5;
    Ql0001IterLimitOverride = 0;
    EXPECT_EQ(Solve(), QpCode::MaxIter);
    Ql0001IterLimitOverride = -1;
}

TEST_F(DynSolveTest, RelaxationAllowancesFollowTheSteadyStateExtensions)
{
    ASSERT_TRUE(Y1);
    struct Case {
        const char* name;
        int doStdSolve;
        double highExt, lowExt; // CalcHigh - High, Low - CalcLow
        double lowAllowance, highAllowance;
    };
    const Case cases[] = {
        {"steady state off", 0, 2.0, 2.0, -5.0, 5.0},
        {"extensions of 2", 1, 2.0, 2.0, -7.0, 3.0},
        {"high extension beyond the allowance", 1, 7.0, 0.0, -5.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ws(a).SetpRowCount = Ws(a).ConsRowCount = Ws(a).ConsCvrCount = Ws(a).RelxColCount = 0;
        QldRecorder::Reset();
        OneByOne();
        a->DoStdSolve = c.doStdSolve;
        Y1->HighLimit = Y1->LowLimit = 5.0f;
        Put(Y1->High, N, N + Npred, 12.0, 1);
        Put(Y1->Low, N, N + Npred, 8.0, 1);
        Put(Y1->CalcHigh, N, N, 12.0 + c.highExt, 1);
        Put(Y1->CalcLow, N, N, 8.0 - c.lowExt, 1);
        ConsRow(Y1, 2, {2.0}, -1.0, 1.2);
        RelxCol(Y1, {0});
        ASSERT_EQ(Solve(), QpCode::Solved);
        ASSERT_EQ(QldRecorder::calls.size(), 1u);
        const QldCall& q = QldRecorder::calls[0];
        EXPECT_DOUBLE_EQ(q.xl[1], c.lowAllowance);
        EXPECT_EQ(q.xu[1], 0.0);
        EXPECT_EQ(q.xl[2], 0.0);
        EXPECT_DOUBLE_EQ(q.xu[2], c.highAllowance);
    }
}

TEST_F(DynSolveTest, TwoMvrsThreeCvrsMatchTheNormalEquations)
{
    ASSERT_TRUE(Y3);
    FreeMvrs({A, B});
    for (Mvr* m : {A, B}) {
        m->MovePnlty = 1.0f;
        m->Span = 1.0f;
    }
    A->Price = 0.1f;
    a->PriceOn = 1;
    a->PriceScale = 2.0f;
    SetEval(*Y1, {5});
    SetEval(*Y2, {5});
    SetEval(*Y3, {5});
    struct Row {
        Cvr* c;
        double g0, g1, dev;
        float w;
    };
    const Row rows[] = {{Y1, 1.0, 0.5, 1.0, 1.0f}, {Y2, 0.2, 1.0, -1.0, 2.0f}, {Y3, 1.0, 1.0, 0.5, 0.5f}};
    for (const Row& r : rows)
        SetpRow(r.c, 5, {r.g0, r.g1}, r.dev, r.w);
    Ws(a).IvWeight[0] = 0.3f;
    Ws(a).IvDev[0] = 0.2;
    Ws(a).ParCur[1] = 0.1; // B's move so far: its penalty acts on the new size

    // H = sum w g g' + diag(0.3, 0) + I; rhs = sum w dev g + (0.3 * 0.2, 0)
    // - (price 0.2, 0) - (0, 1 * 0.1); new move = ParCur + H^-1 rhs.
    const double ivw = 0.3f, price = double(0.1f) * 2.0; // as the single-precision fields hold them
    double h00 = 1.0 + ivw, h01 = 0.0, h11 = 1.0, r0 = ivw * 0.2 - price, r1 = -0.1;
    for (const Row& r : rows) {
        h00 += r.w * r.g0 * r.g0;
        h01 += r.w * r.g0 * r.g1;
        h11 += r.w * r.g1 * r.g1;
        r0 += r.w * r.dev * r.g0;
        r1 += r.w * r.dev * r.g1;
    }
    const double det = h00 * h11 - h01 * h01;
    const double x0 = (r0 * h11 - h01 * r1) / det;
    const double x1 = (h00 * r1 - h01 * r0) / det;

    ASSERT_EQ(Solve(1), QpCode::Solved); // the unconstrained optimum first
    EXPECT_NEAR(Ws(a).ParOpt[0], x0, 1e-9);
    EXPECT_NEAR(Ws(a).ParOpt[1], 0.1 + x1, 1e-9);
    EXPECT_NEAR(Ws(a).ParDelta[1], x1, 1e-9);
    EXPECT_NEAR(Ws(a).Hess[1], h01, 1e-6);
    ASSERT_EQ(Solve(0), QpCode::Solved);
    EXPECT_NEAR(Ws(a).ParOpt[0], x0, 1e-9);
    EXPECT_NEAR(Ws(a).ParOpt[1], 0.1 + x1, 1e-9);
    EXPECT_EQ(Ws(a).AtQRowCount, 2);
    EXPECT_EQ(Ws(a).AtQColCount, 5); // three set-point rows, two ideal-value rows
}

TEST_F(DynSolveTest, SingularHessianGivesNoUnconstrainedSolution)
{
    ASSERT_TRUE(Y1);
    FreeMvrs({A, B});
    A->MovePnlty = B->MovePnlty = 0.0f;
    SetEval(*Y1, {5});
    SetpRow(Y1, 5, {1.0, 1.0}, 1.0, 1.0f); // only the sum of the moves counts
    Ws(a).ParCur[0] = 0.5;
    EXPECT_EQ(Solve(1), QpCode::Singular);
    EXPECT_EQ(Ws(a).ParOpt[0], 0.5);
    EXPECT_EQ(Ws(a).ParDelta[0], 0.0);
    EXPECT_TRUE(Posted("BuildDynQp: SINGULAR HESSIAN, no unconstrained solution"));
}

// ---------------------------------------------------------------------------
// Move application

TEST_F(DynSolveTest, PutParOptStepsTowardsTheOptimumWithinTheRateLimits)
{
    ASSERT_TRUE(B);
    FreeMvrs({A});
    Put(A->Meas, N, N, 3.0, 1);
    B->ParVal[0] = 7.0f; // not free: left alone
    Ws(a).ParCur[0] = 1.0;
    Ws(a).ParOpt[0] = 5.0;
    Ws(a).ParUpper[0] = 1.5;
    Ws(a).ParLower[0] = -1.0;
    Logged([&] {
        a->PutParOpt(0.5f); // half of 4 is 2, held to 1.5
        return 0;
    });
    EXPECT_FLOAT_EQ(A->ParVal[0], 2.5f);
    EXPECT_EQ(A->ParStep, N);
    EXPECT_FLOAT_EQ(A->ParBaseValue, 3.0f);
    EXPECT_EQ(a->Noptm, N);
    EXPECT_FLOAT_EQ(B->ParVal[0], 7.0f);
    Ws(a).ParOpt[0] = -5.0;
    Logged([&] {
        a->PutParOpt(0.5f); // -3 held to -1
        return 0;
    });
    EXPECT_FLOAT_EQ(A->ParVal[0], 0.0f);
}

TEST_F(DynSolveTest, PutNewMvsWritesTheNextValueWithStatusBits)
{
    ASSERT_TRUE(B);
    struct Case {
        int status, parStep, limitStat;
        double next;
        int bits;
    };
    const Case cases[] = {
        {XvrStatus::ACTIVE, N, 0, 3.5, 0x101},
        {XvrStatus::ADVISORY, N, 0, 3.0, 0x81},          // planned, not moved
        {XvrStatus::ACTIVE, N - 1, 0, 3.0, 0x101},      // an old plan holds
        {XvrStatus::ACTIVE, N, 1, 3.5, 0x301},          // limited in the step
        {XvrStatus::TRACKING, N - 1, 1, 3.0, 0x41},     // limited bit only in ADVISORY/ACTIVE
        {XvrStatus::FAILED, N - 1, 0, 3.0, 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Put(A->Meas, N, N, 3.0, 0x21 | 0x800); // old status bits are replaced
        A->Status = c.status;
        A->ParStep = c.parStep;
        A->LimitStat = c.limitStat;
        A->ParVal[0] = 0.5f;
        a->PutNewMvs();
        EXPECT_DOUBLE_EQ(A->Meas(N + 1).value, c.next);
        EXPECT_EQ(A->Meas(N + 1).status, c.bits);
        EXPECT_EQ(A->Meas(N).status, 0x821); // only the first step is rewritten
    }
}

TEST_F(DynSolveTest, PutNewMvsRewritesTheFirstStep)
{
    ASSERT_TRUE(A);
    CurSystem->N = 1;
    Put(A->Meas, 1, 1, 2.0, 1);
    A->Status = XvrStatus::ACTIVE;
    A->ParStep = 1;
    A->ParVal[0] = -0.5f;
    a->PutNewMvs();
    EXPECT_EQ(A->Meas(1).status, 0x101);
    EXPECT_DOUBLE_EQ(A->Meas(2).value, 1.5);
}

TEST_F(DynSolveTest, CalcLinErrorSumsScaledDeviationsOfTheControlledCvrs)
{
    ASSERT_TRUE(Y2);
    SetEval(*Y1, {1, 3});
    Y1->Span = 2.0f;
    Put(Y1->ModelSeries, N, N + Npred, 10.0);
    Y1->ModelSeries.put(N + 3, 13.0);
    Y1->LinPred[0] = 11.0f; // (10 - 11) / 2
    Y1->LinPred[1] = 12.0f; // (13 - 12) / 2
    SetEval(*Y2, {2});
    Y2->Status = XvrStatus::TRACKING; // not counted
    Put(Y2->ModelSeries, N, N + Npred, 50.0);
    SetEval(*Y3, {}); // no evaluation points: nothing
    a->LinErrorLim = 0.4f;
    EXPECT_EQ(a->CalcLinError(), 1);
    EXPECT_FLOAT_EQ(a->LinError, 0.5f);
    a->LinErrorLim = 0.5f;
    EXPECT_EQ(a->CalcLinError(), 0);
}
