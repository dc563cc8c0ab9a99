// The data of the controller's programmes: free parameters and stacked
// rows (CalcAmats), deviations, move bounds per block, Mvr limits widened
// for reachability and the set-point, limit and ideal-value filters
// (CalcCtrlVecs), on a hand-built controller with known answers.
#include "appl.h"
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mpcappl.h"
#include "mpcworkspace.h"
#include "mvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class VecsMpc : public CnfgClass<VecsMpc, MpcAppl> {
public:
    static constexpr const char* Keyword = "VecsMpc:";

    VecsMpc() { kind |= ApplKind::Mpc; }
    int Keywords() override
    {
        DefKeyword(this);
        return MpcAppl::Keywords();
    }
};

void Put(bffr& h, int from, int to, double value, int status = 1)
{
    for (int k = from; k <= to; ++k)
        h.put(k, smpl{value, status, 0});
}

// U (blocks 2, 4, 7) and W (blocks 1, 5) move the Cvrs A (set point and
// limits), B (limits) and Z (TRACKING). Every Cvr has the evaluation points
// 5 and 10 and the parameter list U0 U1 U2 W0 W1; A's sensitivity at point
// e and column p is 10 e + p + 1, B's 100 + that.
class CtrlVecs : public ::testing::Test {
protected:
    CtrlVecs()
    {
        VecsMpc::Register();
        Appl* root = h.Start("System: plant\nVecsMpc: ctl\nNhorz= 30\nNpred= 30\nDoStdSolve= 0\n"
                             "Cvr: A\nCvr: B\nCvr: Z\nMvr: U\nBlocking= 3 2 4 7\nMvr: W\nBlocking= 2 1 5\n");
        h.Step(3);
        a = root ? dynamic_cast<VecsMpc*>(root->appls->First()) : nullptr;
        if (!a)
            return;
        a->DoStdSolve = 0;
        CurAppl = a;
        N = CurN();
        Np = CurSystem->Npred;
        U = dynamic_cast<Mvr*>(root->FindXvr("U"));
        W = dynamic_cast<Mvr*>(root->FindXvr("W"));
        Cvr* cvrs[] = {A = dynamic_cast<Cvr*>(root->FindXvr("A")), B = dynamic_cast<Cvr*>(root->FindXvr("B")),
                       Z = dynamic_cast<Cvr*>(root->FindXvr("Z"))};
        Mvr* cols[] = {U, U, U, W, W};
        const int blocks[] = {0, 1, 2, 0, 1};
        double base = 0.0;
        for (Cvr* c : cvrs) {
            c->Nhorz = 30;
            c->Eval.SetLength(2);
            c->Eval[0] = 5;
            c->Eval[1] = 10;
            c->CalcEvalRelx();
            c->ParCount = 5;
            for (int p = 0; p < 5; ++p) {
                c->ParListMvr[p] = cols[p];
                c->ParListBlock[p] = blocks[p];
                for (int e = 0; e < 2; ++e)
                    c->Amat.Row(e)[p] = base + 10 * e + p + 1;
            }
            base += 100.0;
            for (int k = N; k <= N + Np; ++k)
                c->PredSeries.put(k, 3.0);
            Put(c->Meas, N, N, 3.0);
            c->Status = XvrStatus::ACTIVE;
        }
        Put(A->SetPnt, N - 1, N + Np, 5.0);
        Put(A->High, N - 1, N + Np, 8.0);
        Put(A->Low, N - 1, N + Np, 1.0);
        Put(B->High, N - 1, N + Np, 9.0);
        B->Status = XvrStatus::ADVISORY;
        Put(Z->SetPnt, N - 1, N + Np, 5.0);
        Z->Status = XvrStatus::TRACKING;

        for (Mvr* m : {U, W}) {
            Put(m->Meas, N, N, 50.0);
            Put(m->High, N, N, 200.0);
            Put(m->Low, N, N, 0.0);
            m->ParStep = m->PassStep = N;
        }
        U->Status = XvrStatus::ACTIVE;
        W->Status = XvrStatus::TRACKING;
    }
    ~CtrlVecs() override
    {
        CurAppl = nullptr;
        CurSystem = nullptr;
    }

    EngineHarness h;
    VecsMpc* a = nullptr;
    Mvr *U = nullptr, *W = nullptr;
    Cvr *A = nullptr, *B = nullptr, *Z = nullptr;
    int N = 0;
    int Np = 0;
};

} // namespace

TEST_F(CtrlVecs, FreeParametersAndStackedRows)
{
    ASSERT_TRUE(a);
    ASSERT_EQ(a->CalcAmats(), 0);
    // Only U is free: its three blocks, at columns 0..2 of every Amat.
    ASSERT_EQ(Ws(a).FreeMvrCount, 1);
    EXPECT_EQ(Ws(a).FreeMvrs[0], U);
    ASSERT_EQ(Ws(a).FreeParCount, 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Ws(a).ParMvr[j], U);
        EXPECT_EQ(Ws(a).ParBlock[j], j);
        EXPECT_EQ(Ws(a).ParIndex[j], j);
    }
    // A has set-point rows and, with the same coefficients, constraint rows;
    // B constraint rows only; Z (TRACKING) none.
    ASSERT_EQ(Ws(a).SetpRowCount, 2);
    ASSERT_EQ(Ws(a).ConsRowCount, 4);
    ASSERT_EQ(Ws(a).ConsCvrCount, 2);
    EXPECT_EQ(Ws(a).ConsCvrs[0], A);
    EXPECT_EQ(Ws(a).ConsCvrs[1], B);
    for (int e = 0; e < 2; ++e)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(Ws(a).Asetp.Row(e)[j], 10 * e + j + 1);
            EXPECT_EQ(Ws(a).Acons.Row(e)[j], 10 * e + j + 1);
            EXPECT_EQ(Ws(a).Acons.Row(2 + e)[j], 100 + 10 * e + j + 1);
        }
    EXPECT_EQ(Ws(a).SetpRowCvr[1], A);
    EXPECT_EQ(Ws(a).SetpRowEval[1], 10);
    EXPECT_EQ(Ws(a).ConsRowCvr[2], B);
    EXPECT_EQ(Ws(a).ConsRowEval[3], 10);
    // One relaxation column per Cvr (the default point), weighted by EvalRelx.
    ASSERT_EQ(Ws(a).RelxColCount, 2);
    EXPECT_EQ(Ws(a).RelxColCvr[0], A);
    EXPECT_EQ(Ws(a).RelxColCvr[1], B);
    EXPECT_EQ(Ws(a).RelxColPoint[1], 0);
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(Ws(a).AconsCvrRelx.Row(e)[0], A->EvalRelx.Row(e)[0]);
        EXPECT_EQ(Ws(a).AconsCvrRelx.Row(e)[1], 0.0);
        EXPECT_EQ(Ws(a).AconsCvrRelx.Row(2 + e)[1], B->EvalRelx.Row(e)[0]);
    }
    // Cumulative moves of U.
    ASSERT_EQ(Ws(a).AivRowCount, 3);
    const double cum[3][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Ws(a).AivRowMvr[i], U);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(Ws(a).Aiv.Row(i)[j], cum[i][j]);
            EXPECT_EQ(Ws(a).MvrCons.Row(i)[j], cum[i][j]);
        }
    }
}

TEST_F(CtrlVecs, NothingFreeMeansNothingToControl)
{
    ASSERT_TRUE(a);
    U->Status = XvrStatus::TRACKING;
    EXPECT_EQ(a->CalcAmats(), 1);
    EXPECT_EQ(Ws(a).FreeParCount, 0);
    EXPECT_EQ(Ws(a).SetpRowCount + Ws(a).ConsRowCount + Ws(a).AivRowCount, 0);
}

TEST_F(CtrlVecs, MoveBoundsPerBlockAndLimitsWidenedToWhatTheRatesReach)
{
    ASSERT_TRUE(a);
    U->ParVal[0] = 2.0f;
    U->ParVal[1] = 0.0f;
    U->ParVal[2] = 1.0f;
    // U far below its low limit.
    Put(U->Low, N, N, 100.0);
    ASSERT_EQ(a->CalcAmats(), 0);
    ASSERT_EQ(a->CalcCtrlVecs(), 0);
    // Block b may move by the rate limits times the steps since the move
    // before it: 1, 2 (block 0's length) and 4 (block 1's).
    const double upper[3] = {8, 20, 39};
    const double lower[3] = {-12, -20, -41};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(Ws(a).ParCur[j], U->ParVal[j]);
        EXPECT_EQ(U->ParValOld[j], U->ParVal[j]);
        EXPECT_DOUBLE_EQ(Ws(a).ParUpper[j], upper[j]) << j;
        EXPECT_DOUBLE_EQ(Ws(a).ParLower[j], lower[j]) << j;
    }
    // Planned values at the blocks' first steps: 52, 52, 53. The low limit
    // is out of reach for the first two blocks: the band is widened to the
    // reachable cumulative rise minus the tolerance.
    EXPECT_DOUBLE_EQ(Ws(a).MvHighDev[0], 148.0);
    EXPECT_DOUBLE_EQ(Ws(a).MvLowDev[0], 8.0 - 0.0012);
    EXPECT_DOUBLE_EQ(Ws(a).MvLowDev[1], 28.0 - 0.0032);
    EXPECT_DOUBLE_EQ(Ws(a).MvLowDev[2], 47.0);
    EXPECT_DOUBLE_EQ(Ws(a).MvHighDev[2], 147.0);

    // Wound up high: both limits held at the measurement.
    U->WUpHi = 1;
    a->CalcCtrlVecs();
    EXPECT_DOUBLE_EQ(Ws(a).MvHighDev[0], -2.0);
    EXPECT_DOUBLE_EQ(Ws(a).MvLowDev[0], -2.0);
}

TEST_F(CtrlVecs, DeviationsFromTheBasePredictionWithFilteredLimits)
{
    ASSERT_TRUE(a);
    A->HighFilt = 2.0f; // the high limit rises from 2 to 8 through the filter
    A->LowFilt = 1.0f;
    ASSERT_EQ(a->CalcAmats(), 0);
    Put(B->Meas, N, N, 3.0, 0); // B's newest measurement is bad
    a->CalcCtrlVecs();
    // Set points follow the unfiltered set point (no reference filter).
    EXPECT_DOUBLE_EQ(Ws(a).SetpDev[0], 2.0);
    EXPECT_DOUBLE_EQ(Ws(a).SetpDev[1], 2.0);
    EXPECT_FLOAT_EQ(Ws(a).SetpWeight[0], 0.01f); // (Fulf 1 / Span 10)^2
    // Horizon 30: a limit filter of 1 - 1/6.
    const double f = 1.0 - 1.0 / 6;
    EXPECT_NEAR(Ws(a).ConsHighDev[0], 8.0 - 6.0 * std::pow(f, 5) - 3.0, 1e-12);
    EXPECT_NEAR(Ws(a).ConsHighDev[1], 8.0 - 6.0 * std::pow(f, 10) - 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(Ws(a).ConsLowDev[1], -2.0);
    for (int r : {2, 3}) {
        EXPECT_EQ(Ws(a).ConsHighDev[r], 1e10);
        EXPECT_EQ(Ws(a).ConsLowDev[r], -1e10);
    }
}

TEST_F(CtrlVecs, TheIdealValueFilterRisesByIvRocPerStep)
{
    ASSERT_TRUE(a);
    Put(U->IvFilt, N - 1, N - 1, 0.0);
    Put(U->Iv, N, N + Np, 3.0);
    U->IvRoc = 0.5f;
    ASSERT_EQ(a->CalcAmats(), 0);
    a->CalcCtrlVecs();
    const std::vector<double> filtered = EngineHarness::Values(U->IvFilt, N, N + 7);
    EXPECT_EQ(filtered, (std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.0, 3.0}));
    EXPECT_FLOAT_EQ(Ws(a).IvWeight[0], 0.01f);
    // Against the planned value 50 at each block's first step (N + 1, + 3, + 7).
    EXPECT_DOUBLE_EQ(Ws(a).IvDev[0], 1.0 - 50.0);
    EXPECT_DOUBLE_EQ(Ws(a).IvDev[1], 2.0 - 50.0);
    EXPECT_DOUBLE_EQ(Ws(a).IvDev[2], 3.0 - 50.0);

    // Without IvRoc the filtered value is the target at once.
    U->IvRoc = 0.0f;
    a->CalcCtrlVecs();
    EXPECT_EQ(U->IvFilt(N).value, 3.0);
}

TEST_F(CtrlVecs, TheSetPointFilterFollowsTheReferenceTrajectory)
{
    ASSERT_TRUE(a);
    Put(A->SetPntFilt, N - 1, N - 1, 1.0);
    Put(Z->SetPntFilt, N - 1, N - 1, 1.0);
    A->SetpFiltFactor = 0.5f;
    ASSERT_EQ(a->CalcAmats(), 0);
    a->CalcCtrlVecs();
    // From 1 towards 5, halving the distance every step.
    EXPECT_DOUBLE_EQ(A->SetPntFilt(N).value, 3.0);
    EXPECT_DOUBLE_EQ(A->SetPntFilt(N + 1).value, 4.0);
    EXPECT_DOUBLE_EQ(A->SetPntFilt(N + 5).value, 5.0 - 4.0 / 64);
    EXPECT_DOUBLE_EQ(Ws(a).SetpDev[0], 5.0 - 4.0 / 64 - 3.0);
    // A Cvr that is not controlling holds its filtered set point.
    EXPECT_DOUBLE_EQ(Z->SetPntFilt(N + 3).value, 1.0);
}
