// The steady-state optimisation with priority passes, on hand-built
// controller containers whose optimum per pass is worked out by hand.
#include "mpcworkspace.h"
#include "qpstep_fixture.h"

#include <cmath>

namespace {

class StdSolveTest : public QpStepTest {
protected:
    // Two Mvrs (A, B) and three Cvrs with the steady-state gains
    //   Y1 = uA, Y2 = uB, Y3 = uA + uB
    // Y3's high limit (priority 3) holds Y3 <= 1; the set points of Y1 and
    // Y2 (priority 7 both) ask for 2 each, with weights 1 and 4; the ideal
    // value of A (priority 20) asks for uA = 1 with weight (1/10)^2.
    // A pass with no rows yet whose inputs A and B are in units us times
    // larger: moves of 10 units each way.
    void FreshPassInUnits(double us)
    {
        QldRecorder::calls.clear();
        Ws(a).SetpRowCount = Ws(a).ConsRowCount = Ws(a).ConsCvrCount = Ws(a).RelxColCount = 0;
        FreeMvrs({A, B}, 10.0 * us);
        for (int j = 0; j < 2; ++j) {
            Ws(a).MvHighDev[j] = 10.0 * us;
            Ws(a).MvLowDev[j] = -10.0 * us;
        }
    }

    void ThreePriorities()
    {
        FreeMvrs({A, B});
        SetEval(*Y1, {2, 5});
        SetEval(*Y2, {5});
        SetEval(*Y3, {5});
        Put(Y1->SetPnt, N, N + Npred, 12.0, 1);
        Put(Y2->SetPnt, N, N + Npred, 12.0, 1);
        Y1->Fulf = 1.0f;
        Y2->Fulf = 2.0f;
        Y1->SetPntPrio = Y2->SetPntPrio = 7;
        Y1->FulfReScale = Y2->FulfReScale = 0.25f;
        Put(Y3->High, N, N + Npred, 11.0, 1);
        Y3->HighPrio = 3;
        Y3->HighLimit = 0.5f;
        Put(A->Iv, N, N + Npred, 1.0, 1);
        A->IvPrio = 20;
        A->Fulf = 1.0f;
        A->FulfReScale = 0.5f;
        SetpRow(Y1, 2, {0.5, 0.0}, 1.0, 1.0f);
        SetpRow(Y1, 5, {1.0, 0.0}, 2.0, 1.0f);
        SetpRow(Y2, 5, {0.0, 1.0}, 2.0, 4.0f);
        ConsRow(Y3, 5, {1.0, 1.0}, -1e10, 1.0);
        RelxCol(Y3, {0});
    }
    // One pass: A has a price (-0.01) and no set point or ideal value
    // reaches it, its limits +-500; B follows Y1's set point (gain 1,
    // target 2, weight 1) within +-10; Y3 = uB has its high limit 1 above
    // the prediction, relaxable by up to 5 at the weight
    // (highPnlty / Span)^2. Optimum: uA = 500, eH = 1 / (weight + 1),
    // uB = 1 + eH.
    void PricedMvrBesidePenalty(float highPnlty)
    {
        Ws(a).SetpRowCount = Ws(a).ConsRowCount = Ws(a).ConsCvrCount = Ws(a).RelxColCount = 0;
        FreeMvrs({A, B}, 1000.0);
        Ws(a).MvHighDev[0] = 500.0;
        Ws(a).MvLowDev[0] = -500.0;
        A->Price = -0.01f;
        SetEval(*Y1, {5});
        SetEval(*Y3, {5});
        Put(Y1->SetPnt, N, N + Npred, 12.0, 1);
        Y1->Fulf = 1.0f;
        SetpRow(Y1, 5, {0.0, 1.0}, 2.0, 1.0f);
        Put(Y3->High, N, N + Npred, 11.0, 1);
        Y3->HighLimit = 5.0f;
        Y3->HighPnlty = highPnlty;
        ConsRow(Y3, 5, {0.0, 1.0}, -1e10, 1.0);
        RelxCol(Y3, {0});
    }
    // Limits before set points: Y3 = uA + uB must lie within 10.5 .. 11.5
    // (priority 1; deviations 0.5 .. 1.5 from the prediction 10, so the
    // inputs must move), relaxable by up to 1 at the weight
    // (1 / Span)^2 = 0.01; Y1 = uA and Y2 = uB have set points 12 and
    // 10.2 at priority 2. The first pass has no objective over the
    // inputs and 0 at its optimum.
    void LimitsBeforeSetPoints()
    {
        FreeMvrs({A, B});
        SetEval(*Y1, {5});
        SetEval(*Y2, {5});
        SetEval(*Y3, {5});
        Put(Y1->SetPnt, N, N + Npred, 12.0, 1);
        Put(Y2->SetPnt, N, N + Npred, 10.2, 1);
        Y1->SetPntPrio = Y2->SetPntPrio = 2;
        Put(Y3->Low, N, N + Npred, 10.5, 1);
        Put(Y3->High, N, N + Npred, 11.5, 1);
        Y3->LowPrio = Y3->HighPrio = 1;
        Y3->LowLimit = Y3->HighLimit = 1.0f;
        Y3->Span = 10.0f;
        SetpRow(Y1, 5, {1.0, 0.0}, 2.0, 1.0f);
        SetpRow(Y2, 5, {0.0, 1.0}, 0.2, 1.0f);
        ConsRow(Y3, 5, {1.0, 1.0}, 0.5, 1.5);
        RelxCol(Y3, {0});
    }
    int Solve()
    {
        return Logged([&] { return a->StdSolve(); });
    }
};

} // namespace

TEST_F(StdSolveTest, PrioritiesThreeSevenSevenTwentyGiveThreePassesSolvedInTurn)
{
    ASSERT_TRUE(Y3);
    ThreePriorities();
    a->LinErrorLim = 2002.0f; // one dump per pass
    EXPECT_EQ(Solve(), QpCode::Solved);
    EXPECT_EQ(Ws(a).StdNpass, 3);
    ASSERT_EQ(QldRecorder::calls.size(), 3u);
    for (const QldCall& c : QldRecorder::calls) {
        // uA, uB, Y3's low and high relaxation; rows: Y3 and the two
        // set-point Cvrs without limits, each low and high.
        EXPECT_EQ(c.n, 4);
        EXPECT_EQ(c.m, 6);
        EXPECT_EQ(c.ifail, 0);
    }
    const QldCall& p1 = QldRecorder::calls[0];
    const QldCall& p2 = QldRecorder::calls[1];
    const QldCall& p3 = QldRecorder::calls[2];

    // Pass 1, the limit's own pass: nothing weighted yet; Y3's high limit
    // may relax by its allowance at its penalty; the rows of Y1 and Y2 are
    // open (+-1e10).
    EXPECT_EQ(p1.xu[3], 0.5);
    EXPECT_EQ(p1.xl[2], 0.0); // low limit off: no low relaxation
    EXPECT_EQ(p1.C[3 + 3 * 4], 1.0);
    EXPECT_EQ(p1.b[1], 1e10);
    EXPECT_EQ(p1.b[3 + 1], 1e10);
    EXPECT_NEAR(p1.x[0], 0.0, 1e-9);
    EXPECT_NEAR(p1.x[1], 0.0, 1e-9);

    // Pass 2: the set points weighted against the hard limit uA + uB <= 1:
    // min (uA - 2)^2 + 4 (uB - 2)^2 on uA + uB = 1 gives uA = -0.4, uB = 1.4.
    EXPECT_EQ(p2.xu[3], 0.0);
    EXPECT_NEAR(p2.x[0], -0.4, 1e-7);
    EXPECT_NEAR(p2.x[1], 1.4, 1e-7);

    // Pass 3: the set-point rows are fixed at the values reached (+-1e-5);
    // the ideal value of A can only pull uA to the top of its band.
    EXPECT_NEAR(p3.b[1], 0.4 + 1e-5, 1e-6);      // Y1 row: uA >= -0.4 - 1e-5
    EXPECT_NEAR(p3.b[3 + 1], -0.4 + 1e-5, 1e-6); // Y1 row: uA <= -0.4 + 1e-5
    // d over uA: -w1 * (Y1's target, now -0.4) - wv * 1.
    EXPECT_NEAR(p3.d[0], 0.4 - 0.01, 1e-6);
    EXPECT_NEAR(p3.x[0], -0.4 + 1e-5, 1e-6);
    EXPECT_NEAR(p3.x[1], 1.4 - 1e-5, 1e-6);

    // Results of the last pass.
    EXPECT_NEAR(A->SSval, -0.4, 2e-5);
    EXPECT_NEAR(B->SSval, 1.4, 2e-5);
    EXPECT_NEAR(Y1->SSval, 9.6, 2e-5);
    EXPECT_NEAR(Y3->SSval, 11.0, 1e-6);
    // Ideal value of A: the steady state lands at -0.4, so IvCalc -0.4; the
    // ideal value is not reached in its direction: weight rescaled by 0.5.
    EXPECT_NEAR(A->IvCalc(N).value, -0.4, 2e-5);
    EXPECT_EQ(A->IvCalc(N).status, 1);
    EXPECT_FLOAT_EQ(Ws(a).IvWeight[0], 0.0025f);
    EXPECT_FLOAT_EQ(Ws(a).IvWeight[1], 0.0f); // B's ideal value is off
    // Set points: Y1 misses 2.4 of its change: calculated set point 9.6,
    // which is not between the prediction (10) and the set point (12), so
    // the weight at its first evaluation point shrinks to FulfReScale.
    EXPECT_NEAR(Y1->CalcSetPnt(N).value, 9.6, 2e-5);
    EXPECT_EQ(Y1->CalcSetPnt(N).status, 1);
    EXPECT_FLOAT_EQ(Ws(a).SetpWeight[0], 0.25f);
    EXPECT_FLOAT_EQ(Ws(a).SetpWeight[1], 1.0f);
    // Y2 misses 0.6: 11.4 lies between 10 and 12, the weight stays.
    EXPECT_NEAR(Y2->CalcSetPnt(N).value, 11.4, 2e-5);
    EXPECT_FLOAT_EQ(Ws(a).SetpWeight[2], 4.0f);
    // Y3 ends at its high limit: no extension.
    EXPECT_NEAR(Y3->CalcHigh(N).value, 11.0, 1e-6);
    EXPECT_NEAR(Ws(a).ConsHighDev[0], 1.0, 1e-6);

    EXPECT_TRUE(Posted("     StdNpass  =  3"));
    EXPECT_TRUE(Posted("     StdInform =  0"));
    EXPECT_TRUE(Posted("***Steady state QP info***"));
    const std::string dump = h.ReadFile("steadyqld.dbg");
    size_t count = 0;
    for (size_t at = dump.find("QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr:"); at != std::string::npos;
         at = dump.find("QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr:", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

TEST_F(StdSolveTest, InfeasibleMiddlePassLeavesBoundsAndTheLastPassDecides)
{
    ASSERT_TRUE(Y3);
    ThreePriorities();
    QldRecorder::failCall = 1;
    QldRecorder::failIfail = 11;
    CurSystem->DebugOn = 4; // with the trace
    EXPECT_EQ(Solve(), QpCode::Solved);
    ASSERT_EQ(QldRecorder::calls.size(), 3u);
    const QldCall& p3 = QldRecorder::calls[2];
    // The set-point rows were not fixed: pass 3 weighs both set points and
    // the ideal value of A on uA + uB <= 1 (active):
    // uA = (2 w1 + wv - w2) / (w1 + w2 + wv).
    EXPECT_EQ(p3.b[1], 1e10);
    const double w1 = 1.0, w2 = 4.0, wv = 0.01;
    const double uA = (2 * w1 + wv - w2) / (w1 + w2 + wv);
    EXPECT_NEAR(p3.x[0], uA, 1e-7);
    EXPECT_NEAR(p3.x[1], 1.0 - uA, 1e-7);
    EXPECT_NEAR(A->SSval, uA, 1e-7);
    EXPECT_NE(h.Log().find("10: STDSOLVE PASS NUMBER 2 OF TOTAL 3\n***QLD: IFAIL = 11"), std::string::npos)
        << h.Log();
    EXPECT_FALSE(Posted("StdSolve: INFEASIBLE CONSTRAINTS"));
    const std::string log = h.Log();
    for (const char* line : {"Total number of passes needed = 3\nPass number: 1\n             Y3.High: Priority = 3\n"
                             "Pass number: 2\n             Y1.SetPnt: Priority = 7\n             Y2.SetPnt: Priority = 7\n"
                             "Pass number: 3\n",
                             "              A.Iv: Priority = 20\n",
                             "CVR:              Y3.High: Allows relaxation\n", "Inform      =   0\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(StdSolveTest, FailedLastPassStoresNoSteadyStateResult)
{
    ASSERT_TRUE(Y3);
    ThreePriorities();
    struct Case {
        int ifail, result;
        const char* message;
    };
    const Case cases[] = {
        // Neither a last iterate nor an inaccurate one passes as a solution.
        {4, QpCode::Unbounded, "StdSolve: UNBOUNDED OBJECTIVE"},
        {1, QpCode::MaxIter, "StdSolve: MAX ITERATIONS REACHED"},
        {2, QpCode::Inaccurate, "StdSolve: NOT SUFFICIENT ACCURACY"},
        {5, QpCode::WorkArray, "StdSolve: WORK ARRAY TOO SHORT"},
        {13, QpCode::Infeasible, "StdSolve: INFEASIBLE CONSTRAINTS"},
        {3, QpCode::Unknown, "StdSolve: UNKNOWN ERROR, inform =  -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ifail);
        QldRecorder::Reset();
        QldRecorder::failCall = 2;
        QldRecorder::failIfail = c.ifail;
        A->SSval = 123.0;
        Ws(a).IvWeight[0] = 7.0f;
        Ws(a).SetpWeight[0] = 1.0f;
        EXPECT_EQ(Solve(), c.result);
        EXPECT_EQ(A->SSval, 123.0);
        EXPECT_EQ(Ws(a).IvWeight[0], 7.0f);
        EXPECT_EQ(Ws(a).SetpWeight[0], 1.0f);
        EXPECT_TRUE(Posted(c.message)) << ::testing::PrintToString(Messages());
        std::string inform = "     StdInform =  " + std::to_string(c.result);
        EXPECT_TRUE(Posted(inform));
    }
    EXPECT_TRUE(Posted("Steady-State: Too many iterations"));
    EXPECT_NE(h.Log().find("IFAIL = 2, not sufficient accuracy"), std::string::npos);
}

TEST_F(StdSolveTest, APricedMvrThatOnlyItsLimitsStopReachesThem)
{
    ASSERT_TRUE(Y3);
    // The relaxation's weight sets the size of the solver's tie-break on
    // A, which has no curvature: it once stopped A at 0.67 (1e6) and 67
    // (1e4) instead of its limit.
    for (const float pnlty : {1000.0f, 100.0f}) {
        SCOPED_TRACE(pnlty);
        QldRecorder::Reset();
        PricedMvrBesidePenalty(pnlty);
        EXPECT_EQ(Solve(), QpCode::Solved);
        ASSERT_EQ(QldRecorder::calls.size(), 1u);
        const QldCall& c = QldRecorder::calls[0];
        const double w = double(pnlty) * pnlty;
        ASSERT_EQ(c.n, 4); // uA, uB, Y3's low and high relaxation
        EXPECT_EQ(c.C[3 + 3 * 4], w);
        EXPECT_EQ(c.C[0], 0.0);
        EXPECT_NEAR(c.d[0], -0.01, 1e-9);
        EXPECT_EQ(c.xu[0], 500.0);
        const double eH = 1.0 / (w + 1.0);
        EXPECT_NEAR(c.x[0], 500.0, 1e-7);
        EXPECT_NEAR(c.x[1], 1.0 + eH, 1e-9);
        EXPECT_NEAR(c.x[3], eH, 1e-9);
        EXPECT_NEAR(A->SSval, 500.0, 1e-7);
        EXPECT_NEAR(B->SSval, 1.0 + eH, 1e-9);
        EXPECT_NEAR(Y3->SSval, 11.0 + eH, 1e-9);
        EXPECT_NEAR(Y3->CalcHigh(N).value, 11.0 + eH, 1e-9);
    }
}

TEST_F(StdSolveTest, AFailedPassPublishesNothing)
{
    ASSERT_TRUE(Y3);
    PricedMvrBesidePenalty(1000.0f);
    // The solver's point is the optimum; only the IFAIL says it failed.
    struct Case {
        int ifail, result;
    };
    for (const Case& c : {Case{1, QpCode::MaxIter}, Case{2, QpCode::Inaccurate}, Case{4, QpCode::Unbounded},
                          Case{12, QpCode::Infeasible}}) {
        SCOPED_TRACE(c.ifail);
        QldRecorder::Reset();
        QldRecorder::failCall = 0;
        QldRecorder::failIfail = c.ifail;
        A->SSval = 1.0;
        Y1->SSval = 2.0;
        Y3->SSval = 3.0;
        const int newest1 = Y1->CalcSetPnt.n2, newest3 = Y3->CalcSetPnt.n2;
        const double calc1 = Y1->CalcSetPnt(N).value, calc3 = Y3->CalcSetPnt(N).value;
        EXPECT_EQ(Solve(), c.result);
        EXPECT_EQ(A->SSval, 1.0);
        EXPECT_EQ(Y1->SSval, 2.0);
        EXPECT_EQ(Y3->SSval, 3.0);
        EXPECT_EQ(Y1->CalcSetPnt.n2, newest1);
        EXPECT_EQ(Y3->CalcSetPnt.n2, newest3);
        EXPECT_EQ(Y1->CalcSetPnt(N).value, calc1);
        EXPECT_EQ(Y3->CalcSetPnt(N).value, calc3);
    }
}

TEST_F(StdSolveTest, IdealValueBeyondTheLimitIsShiftedBySpan)
{
    ASSERT_TRUE(A);
    // One free Mvr, no Cvr rows: its ideal value 15 lies above its high
    // limit 5, which the steady state reaches (u <= 5).
    FreeMvrs({A});
    Ws(a).MvHighDev[0] = 5.0;
    Put(A->Iv, N, N + Npred, 15.0, 1);
    Put(A->High, N, N + Npred, 5.0, 1);
    A->IvPrio = 20;
    EXPECT_EQ(Solve(), QpCode::Solved);
    EXPECT_EQ(Ws(a).StdNpass, 1);
    EXPECT_NEAR(A->SSval, 5.0, 1e-7);
    EXPECT_NEAR(A->IvCalc(N).value, 15.0, 1e-6); // 5 + Span 10
    EXPECT_FLOAT_EQ(Ws(a).IvWeight[0], 0.01f);       // (Fulf / Span)^2, not rescaled
}

TEST_F(StdSolveTest, APassOfLimitsAloneMovesTheInputsWithoutAFailure)
{
    ASSERT_TRUE(Y3);
    LimitsBeforeSetPoints();
    EXPECT_EQ(Solve(), QpCode::Solved);
    ASSERT_EQ(QldRecorder::calls.size(), 2u);
    for (const QldCall& c : QldRecorder::calls)
        EXPECT_EQ(c.ifail, 0);
    // Pass 1: nothing over the inputs, the relaxations weighted; the limit
    // is reached without relaxing it.
    const QldCall& p1 = QldRecorder::calls[0];
    ASSERT_EQ(p1.n, 4); // uA, uB, Y3's low and high relaxation
    EXPECT_EQ(p1.C[0], 0.0);
    EXPECT_EQ(p1.C[1 + 1 * 4], 0.0);
    EXPECT_NEAR(p1.C[2 + 2 * 4], 0.01, 1e-9);
    EXPECT_EQ(p1.d[0], 0.0);
    const double y1 = p1.x[0] + p1.x[1];
    EXPECT_GE(y1, 0.5 - 1e-9);
    EXPECT_LE(y1, 1.5 + 1e-9);
    EXPECT_NEAR(p1.x[2], 0.0, 1e-9);
    EXPECT_NEAR(p1.x[3], 0.0, 1e-9);
    // Pass 2: the set points on the limit made hard, uA + uB <= 1.5:
    // min (uA - 2)^2 + (uB - 0.2)^2 there gives uA = 1.65, uB = -0.15.
    EXPECT_NEAR(A->SSval, 1.65, 1e-6);
    EXPECT_NEAR(B->SSval, -0.15, 1e-6);
    EXPECT_NEAR(Y3->SSval, 11.5, 1e-6);
    EXPECT_EQ(h.Log().find("STDSOLVE PASS NUMBER"), std::string::npos) << h.Log();
    EXPECT_TRUE(Posted("     StdInform =  0"));
}

// A pass of limits alone on fractionator-like gains, the inputs in units
// US times larger (gains / US, input limits x US: the same plant): three
// Cvrs held within narrow bands around the values that uA = 1, uB = -0.5
// give (in the units of US 1), relaxable by up to 1 at (1 / Span)^2. In
// every unit the pass ends without a failure and holds every limit with
// its relaxations at 0.
TEST_F(StdSolveTest, APassOfLimitsAloneHoldsThemInAnyUnitsOfTheInputs)
{
    ASSERT_TRUE(Y3);
    struct Band {
        Cvr* y;
        double gainA, gainB, low, high;
    };
    for (const double us : {1.0, 1e3, 1e5, 1e6}) {
        SCOPED_TRACE("input units x" + std::to_string(us));
        FreshPassInUnits(us);
        const std::vector<Band> bands = {{Y1, 4.05, 1.77, 3.0, 3.3}, {Y2, 5.39, 5.72, 2.4, 2.7},
                                         {Y3, 4.38, 4.42, 2.0, 2.3}};
        for (size_t r = 0; r < bands.size(); ++r) {
            const Band& bd = bands[r];
            SetEval(*bd.y, {5});
            Put(bd.y->Low, N, N + Npred, 10.0 + bd.low, 1);
            Put(bd.y->High, N, N + Npred, 10.0 + bd.high, 1);
            bd.y->LowPrio = bd.y->HighPrio = 1;
            bd.y->LowLimit = bd.y->HighLimit = 1.0f;
            bd.y->Span = 10.0f;
            ConsRow(bd.y, 5, {bd.gainA / us, bd.gainB / us}, bd.low, bd.high);
            RelxCol(bd.y, {static_cast<int>(r)});
        }
        EXPECT_EQ(Solve(), QpCode::Solved);
        ASSERT_FALSE(QldRecorder::calls.empty());
        for (const QldCall& c : QldRecorder::calls)
            EXPECT_EQ(c.ifail, 0);
        const QldCall& p1 = QldRecorder::calls[0];
        ASSERT_EQ(p1.n, 8); // uA, uB, a low and a high relaxation per Cvr
        for (const Band& bd : bands) {
            const double y = (bd.gainA * p1.x[0] + bd.gainB * p1.x[1]) / us;
            EXPECT_GE(y, bd.low - 1e-7);
            EXPECT_LE(y, bd.high + 1e-7);
        }
        for (int k = 2; k < 8; ++k)
            EXPECT_NEAR(p1.x[k], 0.0, 1e-7);
        EXPECT_EQ(h.Log().find("STDSOLVE PASS NUMBER"), std::string::npos) << h.Log();
    }
}

// Limits-only passes on the fractionator's gains (two of its inputs, three
// of its outputs, drawn per pass), bands of 1e-3 .. 1 drawn around the
// outputs of an input point inside the input limits, so that every limit
// can be held (the pass's optimum: every relaxation at 0), with the inputs
// in units US times larger (gains / US, input limits x US). At every unit
// each pass ends without a failure, holds its bands and leaves its
// relaxations at 0.
TEST_F(StdSolveTest, LimitsOnlyPassesOnFractionatorGainsHoldInEveryUnitOfTheInputs)
{
    ASSERT_TRUE(Y3);
    // Steady-state gains of the fractionator's seven outputs on its three
    // inputs.
    const double gains[7][3] = {{4.05, 1.77, 5.88}, {5.39, 5.72, 6.90}, {3.66, 1.65, 5.53}, {5.92, 2.54, 8.10},
                                {4.13, 2.38, 6.23}, {4.06, 4.18, 6.53}, {4.38, 4.42, 7.20}};
    unsigned long seed = 12345;
    auto uniform = [&seed](double lo, double hi) {
        seed = (seed * 6364136223846793005UL + 1442695040888963407UL) & 0xFFFFFFFFFFFFFFFFUL;
        return lo + (hi - lo) * static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    Cvr* const cvrs[3] = {Y1, Y2, Y3};
    for (const double us : {1.0, 1e3, 1e4, 1e5, 1e6}) {
        int failed = 0, wrong = 0;
        for (int pass = 0; pass < 60; ++pass) {
            FreshPassInUnits(us);
            const int in0 = static_cast<int>(uniform(0.0, 3.0)) % 3, in1 = (in0 + 1 + (uniform(0.0, 1.0) < 0.5)) % 3;
            const double u0[2] = {uniform(-8.0, 8.0), uniform(-8.0, 8.0)};
            double g[3][2], low[3], high[3];
            for (int r = 0; r < 3; ++r) {
                const int out = static_cast<int>(uniform(0.0, 7.0)) % 7;
                g[r][0] = gains[out][in0];
                g[r][1] = gains[out][in1];
                const double y0 = g[r][0] * u0[0] + g[r][1] * u0[1];
                low[r] = y0 - std::pow(10.0, uniform(-3.0, 0.0));
                high[r] = y0 + std::pow(10.0, uniform(-3.0, 0.0));
                Cvr& y = *cvrs[r];
                SetEval(y, {5});
                Put(y.Low, N, N + Npred, 10.0 + low[r], 1);
                Put(y.High, N, N + Npred, 10.0 + high[r], 1);
                y.LowPrio = y.HighPrio = 1;
                y.LowLimit = y.HighLimit = 1.0f;
                y.Span = static_cast<float>(std::pow(10.0, uniform(-1.0, 2.0)));
                ConsRow(&y, 5, {g[r][0] / us, g[r][1] / us}, low[r], high[r]);
                RelxCol(&y, {r});
            }
            const int code = Solve();
            bool ok = code == QpCode::Solved && !QldRecorder::calls.empty();
            for (const QldCall& c : QldRecorder::calls)
                ok = ok && c.ifail == 0;
            if (!ok) {
                ++failed;
                continue;
            }
            const QldCall& p1 = QldRecorder::calls[0];
            bool held = p1.n == 8;
            for (int r = 0; r < 3 && held; ++r) {
                const double y = (g[r][0] * p1.x[0] + g[r][1] * p1.x[1]) / us;
                held = y >= low[r] - 1e-7 && y <= high[r] + 1e-7;
            }
            for (int k = 2; k < p1.n && held; ++k)
                held = std::fabs(p1.x[k]) <= 1e-7;
            wrong += !held;
        }
        EXPECT_TRUE(failed == 0 && wrong == 0)
            << "input units x" << us << ": " << failed << " passes failed, " << wrong << " off the optimum";
    }
}
