// The dynamic programme that reaches the solver, step after step of a
// controller in closed loop, against the same programme written out plainly
// from the controller's rows and weights of that step (and the parts of the
// steady-state passes that are kept from one call to the next). The controller keeps
// the parts of the programme that did not change from one step to the next
// (the set-point product, brought up to changed weights; the constraint
// matrix; the zeros of the objective matrix): whatever changes (weights,
// set points and limits switched off and on, an Mvr leaving and rejoining
// the control), each call must get the programme of its own step.
#include "appl.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mpcworkspace.h"
#include "mvr.h"
#include "ql0001.h"
#include "testplants.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int Mvrs = 4;
constexpr int Cvrs = 8; // more set points than Mvrs: some cannot be reached

VmpcAppl* appl = nullptr;
int dynCalls = 0;
int steadyCalls = 0;
double worstHessian = 0.0;

// |a - b| relative to the larger of 1 and the scale.
double Rel(double a, double b, double scale)
{
    return std::fabs(a - b) / std::max(1.0, scale);
}

// Row i of the cumulative moves (Aiv and MvrCons): 1 from the first free
// parameter of parameter i's Mvr up to parameter i.
double Cumulative(const VmpcAppl& p, int i, int j)
{
    int first = i;
    while (first > 0 && Ws(p).ParMvr[first - 1] == Ws(p).ParMvr[i])
        --first;
    return j >= first && j <= i ? 1.0 : 0.0;
}

// The gain of free parameter j in a Cvr's row at evaluation point eval:
// its sensitivity row there, at the parameter's column.
double Gain(const VmpcAppl& p, Cvr* c, int eval, int j)
{
    for (int e = 0; e < c->Eval.Size(); ++e)
        if (c->Eval[e] == eval) {
            const Vector& row = c->Amat.Row(e);
            const int col = Ws(p).ParIndex[j];
            return col < row.Size() ? row[col] : 0.0;
        }
    ADD_FAILURE() << c->Name() << " has no evaluation point " << eval;
    return 0.0;
}

// The dynamic programme of the application's rows as the controller
// documents it (the Hessian and the linear term summed plainly from the
// Cvrs' sensitivities, the cumulative moves from the free parameters),
// compared with what the solver is given.
void CheckDynamic(int m, int n, const double* c, const double* d, const double* a, const double* b,
                  const double* xl, const double* xu)
{
    VmpcAppl& p = *appl;
    const int nP = Ws(p).FreeParCount, nR = Ws(p).ConsRowCount, nX = Ws(p).RelxColCount, nS = Ws(p).SetpRowCount,
              nI = Ws(p).AivRowCount;
    ASSERT_EQ(n, nP + 2 * nX);
    ASSERT_EQ(m, 2 * (nR + nP));
    ++dynCalls;
    const int Nd = n;
    for (int i = 0; i < nP; ++i) {
        Mvr* mi = Ws(p).ParMvr[i];
        for (int j = 0; j < nP; ++j) {
            double h = 0.0;
            double scale = 0.0;
            for (int k = 0; k < nS; ++k) {
                Cvr* c = Ws(p).SetpRowCvr[k];
                const int ev = Ws(p).SetpRowEval[k];
                const double t = double(Ws(p).SetpWeight[k]) * Gain(p, c, ev, i) * Gain(p, c, ev, j);
                h += t;
                scale += std::fabs(t);
            }
            ASSERT_EQ(nI, nP);
            for (int k = 0; k < nI; ++k)
                h += double(Ws(p).IvWeight[k]) * Cumulative(p, k, i) * Cumulative(p, k, j);
            if (i == j) {
                const double w = mi->MoveWeight(Ws(p).ParBlock[i]);
                h += w * w;
            }
            const double e = Rel(c[i + j * Nd], h, scale + std::fabs(h));
            worstHessian = std::max(worstHessian, e);
            ASSERT_LE(e, 1e-13) << "H(" << i << ", " << j << ")";
        }
        double g = 0.0;
        double scale = 0.0;
        for (int k = 0; k < nS; ++k) {
            const double t = double(Ws(p).SetpWeight[k]) * Gain(p, Ws(p).SetpRowCvr[k], Ws(p).SetpRowEval[k], i) * Ws(p).SetpDev[k];
            g -= t;
            scale += std::fabs(t);
        }
        for (int k = 0; k < nI; ++k)
            g -= double(Ws(p).IvWeight[k]) * Cumulative(p, k, i) * Ws(p).IvDev[k];
        const double w = mi->MoveWeight(Ws(p).ParBlock[i]);
        g += w * w * Ws(p).ParCur[i];
        if (p.PriceOn)
            g += double(mi->Price) * p.PriceScale;
        ASSERT_LE(Rel(d[i], g, scale), 1e-13) << "d(" << i << ")";
        ASSERT_EQ(xl[i], Ws(p).ParLower[i]);
        ASSERT_EQ(xu[i], Ws(p).ParUpper[i]);
    }
    // The objective outside the move block: the relaxation penalties on
    // the diagonal, zeros elsewhere.
    for (int j = 0; j < Nd; ++j)
        for (int i = 0; i < Nd; ++i) {
            if (i < nP && j < nP)
                continue;
            if (i != j) {
                ASSERT_EQ(c[i + j * Nd], 0.0) << i << ", " << j;
                continue;
            }
            Cvr* cv = Ws(p).RelxColCvr[(i - nP) % std::max(nX, 1)];
            const double pen = i < nP + nX ? cv->GetLowPnltyWeight() : cv->GetHighPnltyWeight();
            ASSERT_EQ(c[i + i * Nd], (pen / cv->Span) * (pen / cv->Span)) << i;
        }
    // The rows, column by column (the relaxation entries as CalcAmats keeps
    // them).
    const int ld = std::max(m, 1);
    for (int col = 0; col < Nd; ++col)
        for (int r = 0; r < m; ++r) {
            double e = 0.0;
            const int half = nR + nP;
            const double sign = r < half ? 1.0 : -1.0;
            const int rr = r < half ? r : r - half;
            if (col < nP) {
                e = rr < nR ? Gain(p, Ws(p).ConsRowCvr[rr], Ws(p).ConsRowEval[rr], col) : Cumulative(p, rr - nR, col);
                e *= sign;
            } else if (rr < nR) {
                const int x = col - nP;
                if (x < nX && r < half)
                    e = -Ws(p).AconsCvrRelx.Row(rr)[x];
                else if (x >= nX && r >= half)
                    e = Ws(p).AconsCvrRelx.Row(rr)[x - nX];
            }
            ASSERT_EQ(a[r + col * ld], e) << "A(" << r << ", " << col << ")";
        }
    for (int r = 0; r < nR; ++r) {
        ASSERT_EQ(b[r], -Ws(p).ConsLowDev[r]);
        ASSERT_EQ(b[nR + nP + r], Ws(p).ConsHighDev[r]);
    }
    for (int i = 0; i < nP; ++i) {
        ASSERT_EQ(b[nR + i], -Ws(p).MvLowDev[i]);
        ASSERT_EQ(b[2 * nR + nP + i], Ws(p).MvHighDev[i]);
    }
}

// A steady-state pass: its constraint rows from the steady-state gains (one
// row and its negative per limited or set-point Cvr, a relaxation for each
// of the first P, the limited Cvrs in order), and an objective that is 0
// outside the Mvrs' block and the diagonal, with 0 or the Cvr's penalty on
// a relaxation's diagonal.
void CheckSteady(int m, int n, const double* c, const double* a)
{
    VmpcAppl& p = *appl;
    const int nF = Ws(p).FreeMvrCount;
    const int nC = m / 2;
    const int P = (n - nF) / 2;
    ASSERT_EQ(n, nF + 2 * P);
    // The limited Cvrs at their last evaluation point, in row order.
    std::vector<Cvr*> limited;
    for (int r = 0; r < Ws(p).ConsRowCount; ++r) {
        Cvr* cv = Ws(p).ConsRowCvr[r];
        if (Ws(p).ConsRowEval[r] == cv->Eval[cv->Eval.Size() - 1])
            limited.push_back(cv);
    }
    ASSERT_EQ(int(limited.size()), P);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double v = c[i + j * n];
            if (i < nF && j < nF)
                continue;
            if (i != j) {
                ASSERT_EQ(v, 0.0) << "steady C(" << i << ", " << j << ")";
                continue;
            }
            Cvr* cv = limited[(i - nF) % P];
            const double pen = i < nF + P ? cv->GetLowPnltyWeight() : cv->GetHighPnltyWeight();
            ASSERT_TRUE(v == 0.0 || v == (pen / cv->Span) * (pen / cv->Span)) << "steady C(" << i << ", " << i << ")";
        }
    for (int col = 0; col < n; ++col)
        for (int r = 0; r < m; ++r) {
            const int j = r < nC ? r : r - nC;
            double e = 0.0;
            if (col < nF)
                e = (r < nC ? 1.0 : -1.0) * Ws(p).StdAcons.Row(j)[col];
            else if (j < P && r < nC && col == nF + j)
                e = -1.0;
            else if (j < P && r >= nC && col == nF + P + j)
                e = 1.0;
            ASSERT_EQ(a[r + col * m], e) << "steady A(" << r << ", " << col << ")";
        }
}

int CheckingQld(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
                double* c, const double* d, const double* a, const double* b, const double* xl, const double* xu,
                double* x, double* u, const int* iout, int* ifail, const int* iprint, double* war, const int* lwar,
                int* iwar, const int* liwar, const double* eps, int* iter, QlRowNorms* rows)
{
    const bool dynamic = appl && *m == 2 * (Ws(appl).ConsRowCount + Ws(appl).FreeParCount) &&
                         *n == Ws(appl).FreeParCount + 2 * Ws(appl).RelxColCount;
    if (dynamic) {
        CheckDynamic(*m, *n, c, d, a, b, xl, xu);
    } else {
        ++steadyCalls;
        CheckSteady(*m, *n, c, a);
    }
    return ql0001KeepingNorms(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, iout, ifail, iprint, war, lwar, iwar,
                              liwar, eps, iter, rows);
}

class DynamicProgramme : public ::testing::Test {
protected:
    DynamicProgramme()
    {
        appl = nullptr;
        dynCalls = steadyCalls = 0;
        worstHessian = 0.0;
    }
    ~DynamicProgramme() override
    {
        appl = nullptr;
        CurSystem = nullptr;
    }

    // Y0..Y7 from U0..U3 by first-order transfer functions with dead times
    // of 0 to 3 minutes; the model is the plant. Every Cvr has a set point
    // (the first four at priority 1) and limits, every Mvr an ideal value.
    VmpcAppl* Start()
    {
        std::string text = "System: plant\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                           "VmpcAppl: ctrl\nNhist= 200\nNpred= 60\nNhorz= 60\nFailMax= 1000\n";
        // Blockings of different lengths, so that an Mvr leaving the
        // control moves the others' columns.
        const char* blocking[Mvrs] = {"", "Blocking= 3 3 5 10\n", "Blocking= 4 1 2 4 8\n", ""};
        for (int j = 0; j < Mvrs; ++j)
            text += "Mvr: U" + std::to_string(j) + "\n" + blocking[j] +
                    "Mode= ACTIVE\nMeas= 50\nSpan= 100\nHighOn= 90\nLowOn= 10\nMaxUp= 2\nMaxDn= -2\n"
                    "MovePnlty= 1\nPrice= " + std::to_string(0.1 * j) + "\nIvOn= " + std::to_string(45 + 5 * j) +
                    "\nFulf= 0.5\n";
        // Two limits with a priority of their own: their relaxations are
        // free in the first steady-state pass and weighted in the second.
        for (int i = 0; i < Cvrs; ++i)
            text += "Cvr: Y" + std::to_string(i) +
                    "\nMode= ACTIVE\nMeas= 0\nSpan= 100\nSetPntOn= 0\nHighOn= 40\nLowOn= -40\nSetPntPrio= " +
                    std::to_string(i < Mvrs ? 1 : 2) + "\n" + (i == 1 ? "LowPrio= 2\n" : i == 2 ? "HighPrio= 2\n" : "");
        text += "ExprModl: model\nExprProc: ctrl\n";
        for (int i = 0; i < Cvrs; ++i)
            for (int j = 0; j < Mvrs; ++j) {
                const Fopdt f{(i % Mvrs == j ? 1.0 : 0.0) + 0.1 * ((i + 2 * j) % 5 - 2), 3.0 + (i + j) % 7,
                              double((i * 3 + j) % 4)};
                const std::string name = "Y" + std::to_string(i) + "_U" + std::to_string(j);
                WritePlantModel(name, ".pdf", f, 60, 60);
                WritePlantModel(name, ".mdf", f, 60, 60);
            }
        Appl* root = h.Start(text);
        appl = root ? dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl")) : nullptr;
        if (appl)
            appl->Qld = &CheckingQld;
        EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
        return appl;
    }
    void Update(const std::string& var, const char* line)
    {
        CurSystem = h.Root();
        MmbrUpdt(line, h.Root()->FindXvr(var.c_str()), MmbrFlag::Apply);
    }

    EngineHarness h;
};

} // namespace

TEST_F(DynamicProgramme, EveryCallGetsTheProgrammeOfItsOwnStep)
{
    ASSERT_NE(Start(), nullptr);
    struct Line {
        const char* var;
        const char* line;
    };
    // Set-point moves (the unreachable set points rescale their weights
    // from step to step), then rows and parameters leaving and coming back,
    // some of them in one step with others of the same count.
    const std::vector<std::vector<Line>> changes = {
        {},
        {{"Y0", "SetPntOn= 10"}, {"Y5", "SetPntOn= -8"}},
        {{"Y2", "SetPntOn= 5"}},
        {{"Y6", "SetPntOff= 0"}},
        {{"Y6", "SetPntOn= 3"}, {"Y7", "SetPntOff= 0"}},
        {{"Y7", "SetPntOn= -12"}},
        {{"Y3", "HighOff= 0"}, {"Y3", "LowOff= 0"}},
        {{"Y3", "HighOn= 30"}, {"Y3", "LowOn= -30"}, {"Y4", "HighOff= 0"}, {"Y4", "LowOff= 0"}},
        {{"Y4", "HighOn= 35"}, {"Y4", "LowOn= -35"}},
        {{"U1", "Mode= TRACKING"}},
        {{"U1", "Mode= ACTIVE"}},
        {{"U0", "Mode= TRACKING"}},
        {{"U0", "Mode= ACTIVE"}, {"U3", "Mode= TRACKING"}}, // as many parameters, other Mvrs
        {{"U3", "Mode= ACTIVE"}},
        {{"Y1", "Fulf= 4"}},
    };
    h.Step(5);
    for (size_t k = 0; k < changes.size(); ++k) {
        for (const Line& l : changes[k])
            Update(l.var, l.line);
        for (int i = 0; i < 6 && !HasFatalFailure(); ++i)
            h.Step();
        ASSERT_FALSE(HasFatalFailure()) << "after change " << k;
    }
    EXPECT_EQ(appl->FailCount, 0);
    // Every step solved both programmes.
    EXPECT_GE(dynCalls, 80);
    EXPECT_GE(steadyCalls, dynCalls);
    // The product of the set-point rows kept and brought up to the new
    // weights stays within the rounding of a product built afresh.
    EXPECT_LE(worstHessian, 1e-13);
}
