// The steady-state optimisation of the MPC application: where the plant
// should settle. One small QP per distinct priority level (the priority
// passes) over the steady-state change of every free Mvr and the
// relaxations of the Cvr limits at their last evaluation point.
//
// An item (a set point, an ideal value, a low or a high limit) has the pass
// number of its priority's rank among the distinct priorities 1..999. A set
// point or ideal value is weighted from its own pass on and fixed at the
// value reached after it; a limit may relax for free within its allowance
// before its own pass, relaxes at its penalty in it, and becomes a hard
// bound (moved to the value reached when that lies beyond it) after it.
#include "mpcappl.h"
#include "internal/workspace.h"

#include "cvr.h"
#include "logfile.h"
#include "mvr.h"
#include "ql0001.h"
#include "qp_kernels.h"
#include "qpdump.h"
#include "qpstep_util.h"
#include "mpcutil.h"

#include <algorithm>
#include <cmath>
#include <string>

using MpcUtil::Sq;
using MpcUtil::At;
using MpcUtil::Sample;

using namespace QpStep;

namespace {

// Lies just above the largest real priority, so StdPriorities stops its search when nothing
// smaller is left. StdPutRelaxations and StdUpdatePass also use it as the pass number of a missing
// set point: distinct priorities 1..999 give at most 999 passes, so no pass ever reaches it.
constexpr int PrioOff = 1000;  // priority of an item that is off
// A pass before the last solved (StdRunPass); the last one solved is
// QpCode::Solved.
constexpr int PassSolved = 1;
constexpr double Band = 0.00001; // half width of a fixed set-point row

// Returns -1 for a Cvr without evaluation points. The set-up loops test Eval.Size() before they
// compare with it, so a row that reaches the QP has a real last point.
int LastEval(Cvr& c)
{
    return c.Eval.Size() > 0 ? c.Eval[c.Eval.Size() - 1] : -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Checks shared with the dynamic programme

bool MpcAppl::CountsFit() const
{
    // A negative count fails as well as one that is too large, since both would lead to indexing
    // outside a container.
    auto in = [](int count, int size) { return count >= 0 && count <= size; };
    const int nP = ws->FreeParCount;
    // Squared in 64 bits: the product of two ints could overflow before it is compared with the
    // size of Hess.
    const long long nPSquare = static_cast<long long>(nP) * nP;
    // Each count is held against every container that is indexed with it, because the loops of the
    // set-up and of the result storing run up to the counts without further checks. AtQ needs a
    // column for each set-point row and each ideal-value row together, hence the sum at the end.
    return in(ws->FreeMvrCount, ws->FreeMvrs.Size()) && in(nP, ws->ParMvr.Size()) && in(nP, ws->ParBlock.Size()) &&
           in(nP, ws->ParCur.Size()) && in(nP, ws->ParOpt.Size()) && in(nP, ws->ParDelta.Size()) &&
           in(nP, ws->ParUpper.Size()) && in(nP, ws->ParLower.Size()) && in(nP, ws->MvHighDev.Size()) &&
           in(nP, ws->MvLowDev.Size()) && in(nP, ws->Asetp.Cols()) && in(nP, ws->Acons.Cols()) &&
           in(nP, ws->Aiv.Cols()) && in(nP, ws->MvrCons.Cols()) && in(nP, ws->MvrCons.Rows()) &&
           in(ws->SetpRowCount, ws->Asetp.Rows()) && in(ws->SetpRowCount, ws->SetpRowCvr.Size()) &&
           in(ws->SetpRowCount, ws->SetpRowEval.Size()) && in(ws->SetpRowCount, ws->SetpDev.Size()) &&
           in(ws->SetpRowCount, ws->SetpWeight.Size()) && in(ws->ConsRowCount, ws->Acons.Rows()) &&
           in(ws->ConsRowCount, ws->AconsCvrRelx.Rows()) && in(ws->ConsRowCount, ws->ConsRowCvr.Size()) &&
           in(ws->ConsRowCount, ws->ConsRowEval.Size()) && in(ws->ConsRowCount, ws->ConsLowDev.Size()) &&
           in(ws->ConsRowCount, ws->ConsHighDev.Size()) && in(ws->RelxColCount, ws->AconsCvrRelx.Cols()) &&
           in(ws->RelxColCount, ws->RelxColCvr.Size()) && in(ws->AivRowCount, ws->Aiv.Rows()) &&
           in(ws->AivRowCount, ws->AivRowMvr.Size()) && in(ws->AivRowCount, ws->IvDev.Size()) &&
           in(ws->AivRowCount, ws->IvWeight.Size()) && in(ws->ConsCvrCount, ws->ConsCvrs.Size()) &&
           nPSquare <= ws->Hess.Size() && in(nP, ws->AtQ.Rows()) &&
           in(ws->SetpRowCount + ws->AivRowCount, ws->AtQ.Cols());
}

// Solves min 0.5 x'Cx + d'x subject to Ax + b >= 0 and xl <= x <= xu. C and A come from the
// caller, column by column, with their capacities; d, b, xl, xu and the start of x must already be
// in the workspace arrays. The answer is left in QpX and the return value is IFAIL, with 0 for
// solved. The contents of C must be built again before another call, since the solver factorises
// it in place.
int MpcAppl::CallQld(int m, int n, double* C, long long cSize, const double* A, long long aSize, int dumpKind,
                     int N, int pass, int& iter, QlRowNorms* rows)
{
    iter = 0;
    // The leading dimension of A must be at least 1 even when there are no constraint rows.
    const int mmax = m > 0 ? m : 1;
    // Room for the multipliers: one for each row, one for each lower and one for each upper bound.
    // With m = 10 and n = 11 that is 32.
    const int mnn = m + 2 * n;
    const long long nn = static_cast<long long>(n) * n;
    const long long an = static_cast<long long>(mmax) * n;
    const bool fits = n > 0 && m >= 0 && nn <= cSize && an <= aSize && m <= ws->QpB.Size() && n <= ws->QpD.Size() &&
                      n <= ws->QpX.Size() && n <= ws->QpXl.Size() && n <= ws->QpXu.Size() && mnn <= ws->QpU.Size() &&
                      ws->QpIwar.Size() >= 1 && ws->QpWar.Size() >= 1;
    // The same number the solver itself uses for work arrays that are too short, so callers handle
    // both cases alike. Nothing has been written at this point except iter.
    if (!fits)
        return 5;
    const int me = 0, iout = 0, iprint = 0;
    const int lwar = ws->QpWar.Size();
    const int liwar = ws->QpIwar.Size();
    const double eps = FeasTol;
    int ifail = 0;
    ws->QpIwar[0] = 1; // the solver factorises C itself
    const QpDumpKind kind = dumpKind == 0 ? QpDumpKind::Steady : QpDumpKind::Dynamic;
    // The dump has to come before the solve, while C still holds the objective and not its
    // factorisation.
    if (FILE* f = BeginQpDump(LinErrorLim, kind, N, pass)) {
        WriteQpMatlab(f, m, me, mmax, n, n, mnn, C, ws->QpD.Data(), A, ws->QpB.Data(), ws->QpXl.Data(), ws->QpXu.Data(),
                      ws->QpX.Data(), ws->QpU.Data(), iout, ifail, iprint, ws->QpWar.Data(), lwar, ws->QpIwar.Data(),
                      liwar);
        std::fclose(f);
    }
    // An installed Qld function takes precedence; without one the built-in solver runs.
    QldFunction solve = Qld ? Qld : &ql0001KeepingNorms;
    solve(&m, &me, &mmax, &n, &n, &mnn, C, ws->QpD.Data(), A, ws->QpB.Data(), ws->QpXl.Data(), ws->QpXu.Data(),
          ws->QpX.Data(), ws->QpU.Data(), &iout, &ifail, &iprint, ws->QpWar.Data(), &lwar, ws->QpIwar.Data(), &liwar,
          &eps, &iter, rows);
    // A point that is not a finite number is no answer, whatever IFAIL
    // says: the pass fails as it does when the solver stops short of its
    // accuracy.
    if (ifail == 0 && !std::all_of(ws->QpX.Data(), ws->QpX.Data() + n, [](double v) { return std::isfinite(v); })) {
        LogPrintf("%d: QLD returned IFAIL = 0 at a point that is not a finite number: taken as IFAIL = 2\n", N);
        ifail = 2;
    }
    return ifail;
}

// Hands out the tail of QpA, so that the dynamic programme's rows at its front survive where there
// is room for both. With 1000 elements, m = 8 and nx = 10, the matrix starts at 920: dynamic rows
// using 900 elements stay valid, rows using 950 are marked for rewriting. The same m and nx give
// the same address, which StdFailureReport relies on to find the matrix of the pass again. Returns
// null when the matrix does not fit or has no columns.
double* MpcAppl::StdConstraintMatrix(int m, int nx)
{
    const long long need = static_cast<long long>(m > 0 ? m : 1) * nx;
    if (nx <= 0 || need > ws->QpA.Size())
        return nullptr;
    const long long at = ws->QpA.Size() - need;
    // The dynamic programme's rows, kept from one step to the next, must
    // be written again when these overlap them.
    if (at < dynAUsed)
        dynAValid = false;
    return ws->QpA.Data() + at;
}

// ---------------------------------------------------------------------------
// Set-up

bool MpcAppl::StdSetUp(int N)
{
    stdSetp.clear();
    stdCons.clear();
    stdMvrs.clear();
    stdRelx = 0;
    const int nF = ws->FreeMvrCount;
    // CountsFit does not cover the steady-state containers, so their widths are tested here,
    // before StdSetUpMvrs and StdGatherGains index them by free Mvr.
    if (nF > ws->StdAsetp.Cols() || nF > ws->StdAcons.Cols() || nF > ws->StdMvrInt[0].Size())
        return false;
    // The order matters: the gains of both row kinds need the column index that StdSetUpMvrs
    // fills, the limit rows look up their set point in the finished stdSetp, and the last step
    // adds rows only for set points that found no limit row. The integrating targets can be held
    // only once every row knows its set point.
    if (!StdSetUpMvrs(N) || !StdSetUpSetpRows() || !StdSetUpLimitRows(N) || !StdSetUpSetpOnlyRows())
        return false;
    StdHoldIntegratingTargets();
    return true;
}

// Reduces the move blocks of each free Mvr to one steady-state change with one pair of bounds.
// Item i belongs to column i of the gathered gain matrices, so the order of FreeMvrs must be kept.
bool MpcAppl::StdSetUpMvrs(int N)
{
    const int nP = ws->FreeParCount;
    IVector& col0 = ws->StdMvrInt[0];
    for (int i = 0; i < ws->FreeMvrCount; ++i) {
        StdMvrItem it;
        it.mvr = ws->FreeMvrs[i];
        Mvr* m = it.mvr;
        if (!m)
            return false;
        double sumLower = 0.0, sumUpper = 0.0;
        int last = -1, lastBlock = -1;
        // Stays -1 when the Mvr has no parameter in block 0; StdGatherGains then gives it a zero
        // gain.
        col0[i] = -1;
        for (int j = 0; j < nP; ++j) {
            if (ws->ParMvr[j] != m)
                continue;
            sumLower += ws->ParLower[j];
            sumUpper += ws->ParUpper[j];
            if (ws->ParBlock[j] == 0)
                col0[i] = j;
            if (ws->ParBlock[j] > lastBlock) {
                lastBlock = ws->ParBlock[j];
                last = j;
            }
        }
        // The total change is limited by the sum of the block moves and by the distance to the
        // limit at the last block, whichever is tighter. Three blocks of at most 2 each sum to 6;
        // with MvHighDev at 4 the upper bound becomes 4. An Mvr without parameters gets 0 on both
        // sides and cannot move.
        it.lower = last >= 0 ? std::max(sumLower, ws->MvLowDev[last]) : 0.0;
        it.upper = last >= 0 ? std::min(sumUpper, ws->MvHighDev[last]) : 0.0;
        // The change that would bring the Mvr to its ideal value. It serves as the target in
        // StdPutTargets and as the reference in StdStoreMvr.
        it.riv = m->Iv(N).value - m->Meas(StepAfter(N, Npred)).value;
        it.ivActive = ValidAt(m->Iv, N) && m->Fulf > 0;
        it.prio = it.ivActive ? m->IvPrio : PrioOff;
        stdMvrs.push_back(it);
    }
    return true;
}

// Copies one row of a dynamic matrix, with a column for each parameter, into a row with one column
// for each free Mvr, taking the block 0 coefficient as the gain of the whole change.
void MpcAppl::StdGatherGains(Matrix& src, int r, Matrix& dst, int s)
{
    const IVector& col0 = ws->StdMvrInt[0];
    for (int i = 0; i < ws->FreeMvrCount; ++i)
        At(dst, s, i) = col0[i] >= 0 ? At(src, r, col0[i]) : 0.0;
}

// Of a Cvr's set-point rows only those at its last evaluation point enter the steady state.
// Position s in stdSetp is also the row in StdAsetp, so the two must grow together.
bool MpcAppl::StdSetUpSetpRows()
{
    for (int r = 0; r < ws->SetpRowCount; ++r) {
        Cvr* c = ws->SetpRowCvr[r];
        if (!c || c->Eval.Size() == 0 || ws->SetpRowEval[r] != LastEval(*c))
            continue;
        if (int(stdSetp.size()) >= ws->StdAsetp.Rows())
            return false;
        StdSetpRow s;
        s.cvr = c;
        s.row = r;
        s.target = ws->SetpDev[r];
        s.prio = c->SetPntPrio;
        // Gathered before the push, while size() is still the index of the new row.
        StdGatherGains(ws->Asetp, r, ws->StdAsetp, int(stdSetp.size()));
        stdSetp.push_back(s);
    }
    return true;
}

// Finds a set-point row of the Cvr, the first one or, with last set, the last one; -1 if it has
// none. The limit rows link to the first, the results are taken from the last.
int MpcAppl::StdSetpOf(const Cvr* c, bool last) const
{
    int s = -1;
    for (size_t i = 0; i < stdSetp.size(); ++i)
        if (stdSetp[i].cvr == c) {
            s = int(i);
            if (!last)
                break;
        }
    return s;
}

bool MpcAppl::StdSetUpLimitRows(int N)
{
    for (int r = 0; r < ws->ConsRowCount; ++r) {
        Cvr* c = ws->ConsRowCvr[r];
        if (!c || c->Eval.Size() == 0 || ws->ConsRowEval[r] != LastEval(*c))
            continue;
        if (int(stdCons.size()) >= ws->StdAcons.Rows())
            return false;
        StdConsRow cr;
        cr.cvr = c;
        cr.setp = StdSetpOf(c);
        cr.high = ws->ConsHighDev[r];
        cr.low = ws->ConsLowDev[r];
        // A limit that is switched off keeps its row but gets no pass of its own: it never counts
        // as a distinct priority.
        cr.highPrio = ValidAt(c->High, N) ? c->HighPrio : PrioOff;
        cr.lowPrio = ValidAt(c->Low, N) ? c->LowPrio : PrioOff;
        StdGatherGains(ws->Acons, r, ws->StdAcons, int(stdCons.size()));
        stdCons.push_back(cr);
    }
    // The rows so far own a pair of relaxation columns. Those that StdSetUpSetpOnlyRows appends
    // after them have none, so limit rows must stay in front.
    stdRelx = int(stdCons.size());
    return true;
}

// A Cvr with a set point but no limit row still needs a constraint row: StdUpdatePass fixes a
// reached set point through the row's bounds, and StdTakePass computes the steady-state value row
// by row. The new row reuses the set point's gains and starts with the bounds a StdConsRow is
// constructed with.
bool MpcAppl::StdSetUpSetpOnlyRows()
{
    for (size_t s = 0; s < stdSetp.size(); ++s) {
        bool has = false;
        for (int j = 0; j < stdRelx; ++j)
            has = has || stdCons[j].cvr == stdSetp[s].cvr;
        if (has)
            continue;
        if (int(stdCons.size()) >= ws->StdAcons.Rows())
            return false;
        StdConsRow cr;
        cr.cvr = stdSetp[s].cvr;
        cr.setp = int(s);
        const int row = int(stdCons.size());
        for (int i = 0; i < ws->FreeMvrCount; ++i)
            At(ws->StdAcons, row, i) = At(ws->StdAsetp, int(s), i);
        stdCons.push_back(cr);
    }
    return true;
}

// For an integrating Cvr the target is pulled inside its limits before the first pass: a target of
// 5 with a high limit of 3 becomes 3. The low limit is applied last and so wins if the two cross.
void MpcAppl::StdHoldIntegratingTargets()
{
    for (StdConsRow& cr : stdCons) {
        if (cr.setp < 0 || !cr.cvr->Integ)
            continue;
        double& t = stdSetp[cr.setp].target;
        t = std::min(t, cr.high);
        t = std::max(t, cr.low);
    }
    // The passes overwrite target with the value reached. StdStoreSetPoint needs the starting
    // target to tell how much of it was given up, so it is kept apart.
    for (StdSetpRow& s : stdSetp)
        s.target0 = s.target;
}

// Each round finds the smallest priority above the previous level and gives its pass number to
// every item at or above it; later rounds overwrite the higher ones. Priorities 10, 30 and 1000
// get pass 1 in the first round, then 30 and 1000 get pass 2, and the search ends with two passes.
// An item that is off thus ends up with the number of the last pass.
void MpcAppl::StdPriorities()
{
    int level = 0;
    int k = 0;
    for (;;) {
        int b = PrioOff;
        auto consider = [&](int p) {
            if (p > level && p < b)
                b = p;
        };
        for (const StdConsRow& cr : stdCons) {
            consider(cr.lowPrio);
            consider(cr.highPrio);
        }
        for (const StdSetpRow& s : stdSetp)
            consider(s.prio);
        for (const StdMvrItem& it : stdMvrs)
            consider(it.prio);
        if (b >= PrioOff)
            break;
        ++k;
        for (StdConsRow& cr : stdCons) {
            if (cr.lowPrio >= b)
                cr.lowPass = k;
            if (cr.highPrio >= b)
                cr.highPass = k;
        }
        for (StdSetpRow& s : stdSetp)
            if (s.prio >= b)
                s.pass = k;
        for (StdMvrItem& it : stdMvrs)
            if (it.prio >= b)
                it.pass = k;
        level = b;
    }
    // At least one pass runs even when no item is on, so that the Mvrs' bounds and prices still
    // give a solution.
    ws->StdNpass = std::max(k, 1);
}

// Only writes to the log. Limits that are off appear under the last pass with priority 1000,
// because StdPriorities numbers them along with it.
void MpcAppl::StdTracePriorities(int N)
{
    const int nF = int(stdMvrs.size());
    LogPrintf("%d: DEBUG: Steady state solution.\n", N);
    LogPrintf("asetp matrix:\n");
    for (size_t s = 0; s < stdSetp.size(); ++s) {
        for (int i = 0; i < nF; ++i)
            LogPrintf("%12g", At(ws->StdAsetp, int(s), i));
        LogPrintf("\n");
    }
    LogPrintf("acons matrix:\n");
    for (size_t j = 0; j < stdCons.size(); ++j) {
        for (int i = 0; i < nF; ++i)
            LogPrintf("%12g", At(ws->StdAcons, int(j), i));
        LogPrintf("\n");
    }
    LogPrintf("%d : STEADY STATE PRIORITY SEQUENCE: \n", N);
    LogPrintf("Total number of passes needed = %d\n", ws->StdNpass);
    for (int k = 1; k <= ws->StdNpass; ++k) {
        LogPrintf("Pass number: %d\n", k);
        for (const StdConsRow& cr : stdCons) {
            if (cr.lowPass == k)
                LogPrintf("%15s.Low: Priority = %d\n", cr.cvr->Name(), cr.lowPrio);
            if (cr.highPass == k)
                LogPrintf("%15s.High: Priority = %d\n", cr.cvr->Name(), cr.highPrio);
        }
        for (const StdSetpRow& s : stdSetp)
            if (s.pass == k)
                LogPrintf("%15s.SetPnt: Priority = %d\n", s.cvr->Name(), s.prio);
        for (const StdMvrItem& it : stdMvrs)
            if (it.pass == k)
                LogPrintf("%15s.Iv: Priority = %d\n", it.mvr->Name(), it.prio);
    }
}

// ---------------------------------------------------------------------------
// One priority pass

int MpcAppl::StdRunPass(int N, int k, bool trace, int& iter)
{
    // The unknowns are the nF changes of the Mvrs, then P low relaxations, then P high ones; the
    // rows are the nC low sides followed by the nC high sides. With 3 Mvrs, 4 limit rows and 1
    // set-point-only row that makes nx = 3 + 8 = 11 and m = 10. The StdPut methods all index by
    // this layout.
    StdShape p;
    p.nF = int(stdMvrs.size());
    p.P = stdRelx;
    p.nC = int(stdCons.size());
    p.nx = p.nF + 2 * p.P;
    p.m = 2 * p.nC;
    p.ld = p.m > 0 ? p.m : 1;
    const long long nn = static_cast<long long>(p.nx) * p.nx;
    // The objective in the second matrix of the objective's size, the rows
    // at the end of the constraint matrix: the dynamic programme's matrices
    // stay as they are.
    double* A = StdConstraintMatrix(p.m, p.nx);
    // Tested before the first write into any of these arrays. CallQld is not reached on this path,
    // so the outcome it would have given is filled in here.
    if (p.nx <= 0 || nn > ws->QpCwork.Size() || !A || p.m > ws->QpB.Size() || p.nx > ws->QpD.Size() ||
        p.nx > ws->QpX.Size() || p.nx > ws->QpXl.Size() || p.nx > ws->QpXu.Size()) {
        iter = 0;
        ws->StdQld.ifail = 5;
        ws->StdQld.iter = 0;
        return QpCode::WorkArray;
    }
    // Must come before StdPutTargets, which adds to C and d and does not overwrite them.
    StdClearObjective(p);
    if (trace)
        LogPrintf("PassNbr = %d\n", k);
    StdPutTargets(p, k);
    StdPutRelaxations(p, k, trace);
    StdPutRows(p, A);

    const int ifail = CallQld(p.m, p.nx, ws->QpCwork.Data(), ws->QpCwork.Size(), A, static_cast<long long>(p.ld) * p.nx,
                              0, N, k, iter);
    ws->StdQld.ifail = ifail;
    ws->StdQld.iter = iter;
    const int result = StdPassResult(p, N, k, ifail, std::max(iter - 1, 0), trace);
    // Only a solved pass's point is published (the Cvrs' steady-state
    // values and calculated set points) and moves the next pass's bounds.
    if (result == QpCode::Solved || result == PassSolved)
        StdTakePass(p, N);
    return result;
}

void MpcAppl::StdClearObjective(const StdShape& p)
{
    double* C = ws->QpCwork.Data();
    const long long nn = static_cast<long long>(p.nx) * p.nx;
    // The solver leaves the zeros of C outside the Mvrs' block and the
    // diagonal as they were: with the layout of the last pass only that
    // block is cleared (the diagonal is written by the pass).
    if (stdCVars == p.nx) {
        for (int c = 0; c < p.nF; ++c)
            std::fill_n(C + static_cast<long long>(c) * p.nx, p.nF, 0.0);
    } else {
        std::fill(C, C + nn, 0.0);
        stdCVars = p.nx;
    }
    // x is cleared too, so that the pass does not begin with the answer of the previous one.
    std::fill(ws->QpD.Data(), ws->QpD.Data() + p.nx, 0.0);
    std::fill(ws->QpX.Data(), ws->QpX.Data() + p.nx, 0.0);
}

// Adds w (g u - target)^2 for each active row, written as C += w g g' and d -= w target g, the
// constant dropped. For one Mvr with w = 4, g = 0.5 and target 2 this gives C = 1 and d = -4, with
// the minimum at u = 4, where g u = 2.
void MpcAppl::StdPutTargets(const StdShape& p, int k)
{
    const int nF = p.nF;
    const int nx = p.nx;
    double* C = ws->QpCwork.Data();
    double* d = ws->QpD.Data();
    double* xl = ws->QpXl.Data();
    double* xu = ws->QpXu.Data();
    // Set points and ideal values weighted from their own pass on. Each
    // element of C sums w g_a g_c over the rows in order; the rows are
    // added a column of C at a time (w g of the row times g_c), so that C
    // is walked down its columns.
    const QpKernels& kern = QpKernelsForCpu();
    double* wg = ws->StdMvrWork[0].Data();
    for (size_t s = 0; s < stdSetp.size(); ++s) {
        const StdSetpRow& row = stdSetp[s];
        // Rows of earlier passes stay in the objective. StdUpdatePass has moved their target to
        // the value reached, so they no longer pull away from it.
        if (row.pass > k)
            continue;
        const double w = Sq(row.cvr->GetFulfWeight() / row.cvr->Span);
        const double* g = &At(ws->StdAsetp, int(s), 0);
        for (int a = 0; a < nF; ++a) {
            d[a] -= w * row.target * g[a];
            wg[a] = w * g[a];
        }
        for (int c = 0; c < nF; ++c)
            kern.axpy(C + static_cast<long long>(c) * nx, g[c], wg, nF);
    }
    for (int i = 0; i < nF; ++i) {
        const StdMvrItem& it = stdMvrs[i];
        Mvr* mv = it.mvr;
        // An ideal value concerns a single Mvr, so it touches only the diagonal of C. The division
        // by Span makes weights of Mvrs with different ranges comparable.
        if (it.ivActive && it.pass <= k) {
            const double w = Sq(mv->Fulf / mv->Span);
            C[i + i * nx] += w;
            d[i] -= w * it.riv;
        }
        // The price is a linear cost and enters only in the last pass, after all earlier passes
        // have fixed their set points, ideal values and limits. It can therefore use just the
        // freedom that is left. A positive price pushes the Mvr down.
        if (k == ws->StdNpass && PriceOn)
            d[i] += double(mv->Price) * PriceScale;
        xl[i] = it.lower;
        xu[i] = it.upper;
    }
}

// The low relaxation lies in [-LowLimit, 0] and the high one in [0, HighLimit]. For a low limit of
// pass 2 out of 3, pass 1 lets it relax at no cost, pass 2 charges the penalty, and in pass 3 both
// bounds are 0, so the limit is hard. Once the Cvr's set point has had its pass, the relaxation is
// closed as well, since the row is then fixed.
void MpcAppl::StdPutRelaxations(const StdShape& p, int k, bool trace)
{
    const int nx = p.nx;
    double* C = ws->QpCwork.Data();
    double* xl = ws->QpXl.Data();
    double* xu = ws->QpXu.Data();
    for (int j = 0; j < p.P; ++j) {
        const StdConsRow& cr = stdCons[j];
        Cvr* c = cr.cvr;
        // Without a set point the pass number is beyond every real one, so only the limit's own
        // pass decides.
        const int setpPass = cr.setp >= 0 ? stdSetp[cr.setp].pass : PrioOff;
        const int eL = p.nF + j;
        const int eH = p.nF + p.P + j;
        xl[eL] = xu[eL] = 0.0;
        xl[eH] = xu[eH] = 0.0;
        if (k <= cr.lowPass && k <= setpPass && c->LowLimit > 0) {
            xl[eL] = -double(c->LowLimit);
            if (trace)
                LogPrintf("CVR: %15s.Low: Allows relaxation\n", c->Name());
        }
        if (k <= cr.highPass && k <= setpPass && c->HighLimit > 0) {
            xu[eH] = double(c->HighLimit);
            if (trace)
                LogPrintf("CVR: %15s.High: Allows relaxation\n", c->Name());
        }
        // Assigned and not added, which is why StdClearObjective may leave this part of the
        // diagonal alone.
        C[eL + eL * nx] = k >= cr.lowPass ? Sq(c->GetLowPnltyWeight() / c->Span) : 0.0;
        C[eH + eH * nx] = k >= cr.highPass ? Sq(c->GetHighPnltyWeight() / c->Span) : 0.0;
    }
}

// With eL = -2 the low row reads a u >= low - 2, so a negative eL loosens the low side and a
// positive eH the high side. Row j and row nC + j are the two sides of the same constraint.
void MpcAppl::StdPutRows(const StdShape& p, double* A)
{
    const int nC = p.nC;
    const int ld = p.ld;
    // Rows: a u - eL - low >= 0 and -a u + eH + high >= 0. The matrix is
    // that of every pass of the call (the solver leaves it as it is): it is
    // written in the first.
    if (!stdAWritten) {
        std::fill(A, A + static_cast<long long>(ld) * p.nx, 0.0);
        for (int j = 0; j < nC; ++j) {
            for (int i = 0; i < p.nF; ++i) {
                const double a = At(ws->StdAcons, j, i);
                A[j + i * ld] = a;
                A[nC + j + i * ld] = -a;
            }
            // Rows from P on have no relaxation columns; their bounds are hard in every pass.
            if (j < p.P) {
                A[j + (p.nF + j) * ld] = -1.0;
                A[nC + j + (p.nF + p.P + j) * ld] = 1.0;
            }
        }
        stdAWritten = true;
    }
    // Unlike the matrix, the right-hand side changes between passes, because StdUpdatePass moves
    // the bounds. It is therefore written each time.
    double* b = ws->QpB.Data();
    for (int j = 0; j < nC; ++j) {
        b[j] = -stdCons[j].low;
        b[nC + j] = stdCons[j].high;
    }
}

// Turns IFAIL into the pass result and reports a failure. A solved pass before the last gets its
// own code, so that only the last one can count as the solution of the whole sequence.
int MpcAppl::StdPassResult(const StdShape& p, int N, int k, int ifail, int iters, bool trace)
{
    int result = QpCode::FromIfail(ifail);
    if (result == QpCode::Solved && k < ws->StdNpass)
        result = PassSolved;
    if (ifail == 1) {
        if (trace)
            LogPrintf("Steady-State solver: Too many iterations\n");
        PostMsg(4, this, "Steady-State: Too many iterations");
    }
    if (ifail != 0)
        StdFailureReport(N, k, ifail, iters, p.nx, p.m, ifail == 2 ? " IFAIL = 2, not sufficient accuracy" : "");
    if (ifail != 0 && trace) {
        LogPrintf("*** AFTER QLD SteadyState ***\n");
        LogPrintf("***QLD: IFAIL = %d ITER = %d\n", ifail, iters);
    }
    return result;
}

// Keeps the changes u and the resulting change y of each row for StdUpdatePass. The steady-state
// value is the prediction at the last evaluation point plus y, added in transformed units and then
// transformed back.
void MpcAppl::StdTakePass(const StdShape& p, int N)
{
    const double* x = ws->QpX.Data();
    for (int i = 0; i < p.nF; ++i)
        stdMvrs[i].u = x[i];
    for (int j = 0; j < p.nC; ++j) {
        StdConsRow& cr = stdCons[j];
        double y = 0.0;
        for (int i = 0; i < p.nF; ++i)
            y += At(ws->StdAcons, j, i) * x[i];
        cr.y = y;
        Cvr* c = cr.cvr;
        const double base = c->Transform(c->PredSeries(StepAfter(N, LastEval(*c))));
        c->SSval = c->InvTransform(base + y);
        // Put with status 0. StdStoreSetPoint puts a sample with status 1 later for the Cvrs that
        // have a set-point row.
        c->CalcSetPnt.putt(Sample(c->SSval, 0));
    }
}

// Carries what a solved pass achieved into the next one, so that lower priorities cannot undo it.
// Needs the u and y that StdTakePass stored for the same pass.
void MpcAppl::StdUpdatePass(int N, int k, bool trace)
{
    if (trace)
        LogPrintf("PassNbr = %d Npass = %d\n", k, ws->StdNpass);
    for (StdConsRow& cr : stdCons) {
        Cvr* c = cr.cvr;
        const bool setpnton = ValidAt(c->SetPnt, N) && c->GetFulfWeight() > 0;
        const int setpPass = setpnton && cr.setp >= 0 ? stdSetp[cr.setp].pass : PrioOff;
        if (trace)
            LogPrintf("CVR: %15s setpnton = %d setppass = %d\n", c->Name(), setpnton ? 1 : 0, setpPass);
        // True only for a row with a set point: otherwise setpPass is 1000, which k does not
        // reach, so indexing stdSetp by cr.setp is valid here.
        if (k >= setpPass) {
            // The set point has had its pass: the row stays where it is.
            cr.high = cr.y + Band;
            cr.low = cr.y - Band;
            stdSetp[cr.setp].target = cr.y;
            if (trace)
                LogPrintf("PassNbr >= setppass ----> ctrlhigh,ctrllow,ctrlsetp = %13g  %13g  %13g\n", cr.high,
                          cr.low, cr.y);
            continue;
        }
        if (trace) {
            LogPrintf("PassNbr < setppass\n");
            if (setpnton)
                LogPrintf("setpnton --> ysetpdelta_zeroweight = %13g\n", cr.y);
        }
        // A limit after its pass: a hard bound, moved to the value reached
        // when that lies beyond it.
        if (k >= cr.highPass && ValidAt(c->High, N)) {
            // A high limit of 3 relaxed to 3.4 is held at 3.4 from now on; with y = 2 it stays 3.
            // Without the move the next pass, which no longer allows the relaxation, would have no
            // room for the point already reached.
            cr.high = std::max(cr.high, cr.y);
            if (trace)
                LogPrintf("PassNbr >= cvhighpass ---> ctrlhigh = %13g\n", cr.high);
        }
        if (k >= cr.lowPass && ValidAt(c->Low, N)) {
            cr.low = std::min(cr.low, cr.y);
            if (trace)
                LogPrintf("PassNbr >= cvlowpass ---> ctrllow = %13g\n", cr.low);
        }
    }
    for (StdMvrItem& it : stdMvrs) {
        if (!it.ivActive || k < it.pass)
            continue;
        // Equal bounds freeze the Mvr at the value reached, since its ideal value has had its
        // turn.
        it.lower = it.upper = it.u;
        if (trace)
            LogPrintf("MVR: %15s PassNbr >= mvivpass = %d Value set to : %13g\n", it.mvr->Name(), it.pass, it.u);
    }
}

// ---------------------------------------------------------------------------
// Results

void MpcAppl::StdStoreResults(int N, bool trace)
{
    // Runs only after a solved sequence and passes the steady state on to the calculated targets,
    // weights and limits. The workspace weights and deviations are changed in place, so a second
    // call on the same rows would apply the changes twice.
    if (trace)
        LogPrintf("CALCULATED MVs:\n");
    for (StdMvrItem& it : stdMvrs)
        StdStoreMvr(it, N, trace);

    if (trace)
        LogPrintf("CALCULATED CVs:\n");
    for (int r = 0; r < ws->SetpRowCount; ++r) {
        Cvr* c = ws->SetpRowCvr[r];
        // Rows of one Cvr stand next to each other. Only the first of such a run is handled here,
        // because the called method goes through the rest itself; without the test the weights
        // would be scaled once per row.
        if (!c || (r > 0 && ws->SetpRowCvr[r - 1] == c))
            continue;
        const int s = StdSetpOf(c, true);
        if (s >= 0)
            StdStoreSetPoint(r, s, N, trace);
    }

    for (int r = 0; r < ws->ConsRowCount; ++r) {
        Cvr* c = ws->ConsRowCvr[r];
        if (c && !(r > 0 && ws->ConsRowCvr[r - 1] == c))
            StdWidenLimits(r, N, trace);
    }
}

void MpcAppl::StdStoreMvr(const StdMvrItem& it, int N, bool trace)
{
    Mvr* m = it.mvr;
    const double meas = m->Meas(N).value;
    m->SSval = meas + it.u;
    const float iv = float(m->Iv(N).value);
    const float high = float(m->High(N).value);
    const float low = float(m->Low(N).value);
    const float span = m->Span;
    double t = it.u;
    double newIv = m->SSval;
    if (it.ivActive) {
        // Within one percent of the span the ideal value counts as reached, and the calculated one
        // is then exactly the ideal value.
        if (std::fabs(it.riv - t) < 0.01 * span)
            t = it.riv;
        // The ideal value moved by what the solution could not reach: with iv = 50, riv = 10 and u
        // = 8 the result is 48.
        const double s = iv + t - it.riv;
        double shift = 0.0;
        // An ideal value beyond a limit that the steady state runs into
        // is kept a span beyond it, so that the filtered ideal value
        // keeps pushing towards the limit.
        if (s > high - 0.1 * span && iv > high)
            shift = span;
        else if (s < low + 0.1 * span && iv < low)
            shift = -span;
        newIv = s + shift;
        m->IvCalc.putt(Sample(newIv, 1));
        // Back to a change on the scale of riv, now including the shift, for the comparison of
        // directions below.
        t = newIv - iv + it.riv;
    } else {
        m->IvCalc.putt(Sample(m->SSval, 0));
    }
    // Full weight as long as the target change has the same sign as the change to the ideal value.
    // If they oppose each other, or either is practically zero, FulfReScale scales the fulfilment
    // before it is squared.
    const double factor = it.riv * t > 1e-8 ? 1.0 : double(m->FulfReScale);
    const float weight = float(Sq(factor * m->Fulf / m->Span));
    for (int r = 0; r < ws->AivRowCount; ++r)
        if (ws->AivRowMvr[r] == m)
            ws->IvWeight[r] = it.ivActive ? weight : 0.0f;
    if (trace) {
        LogPrintf("%15s:  MV = %13g  NewMV = %13g  Delta = %13g\n", m->Name(), meas, m->SSval, it.u);
        LogPrintf("%15s:  IV = %13g  NewIV = %13g  Delta = %13g\n", m->Name(), double(iv), newIv, t);
    }
}

// Publishes the set point the steady state can reach and lowers the weights of the Cvr's early
// rows when that lies on the far side of the prediction. r must be the first row of the Cvr.
void MpcAppl::StdStoreSetPoint(int r, int s, int N, bool trace)
{
    Cvr* c = ws->SetpRowCvr[r];
    const int Nsp = StepAfter(N, Npred);
    double gu = 0.0;
    for (size_t i = 0; i < stdMvrs.size(); ++i)
        gu += At(ws->StdAsetp, s, int(i)) * stdMvrs[i].u;
    // The part of the original target that was not reached. With target0 = 5 and a gain sum of 3,
    // Q is 2; without a transformation a set point of 50 becomes 48.
    const double Q = stdSetp[s].target0 - gu;
    const double SP = c->SetPnt(Nsp).value;
    const double pred = c->PredSeries(N);
    const double newSP = c->InvTransform(c->Transform(SP) - Q);
    double factor = 1.0;
    if (c->KeepTargets == 1) {
        c->CalcSetPnt.putt(Sample(SP, 1));
    } else {
        c->CalcSetPnt.putt(Sample(newSP, 1));
        // The weight is kept when the set point hardly changed or the new one lies between the
        // prediction and the old one. For SP = 50 and pred = 40, a new value of 48 gives 2 * 8 > 0
        // and keeps it; 38 gives 12 * -2 < 0 and brings in FulfReScale.
        if (!(std::fabs(newSP - SP) <= 0.0001 || (SP - newSP) * (newSP - pred) > 0))
            factor = c->FulfReScale;
    }
    const int e0 = c->Eval.Size() > 0 ? c->Eval[0] : 0;
    const int e1 = LastEval(*c);
    for (int rr = r; rr < ws->SetpRowCount && ws->SetpRowCvr[rr] == c; ++rr) {
        // Runs from 0 at the first evaluation point to 1 at the last, so the last row keeps its
        // full weight. With factor 0.2 and points 10 and 30, the row at 20 has a = 0.5 and is
        // scaled by 0.2 + 0.8 * 0.25 = 0.4. A single point takes 1, which also avoids dividing by
        // zero.
        const double a = e1 == e0 ? 1.0 : double(ws->SetpRowEval[rr] - e0) / double(e1 - e0);
        ws->SetpWeight[rr] = float(ws->SetpWeight[rr] * (factor + (1.0 - factor) * a * a));
    }
    if (trace)
        LogPrintf("%15s: Value = %13g:  SP = %13g  NewSP = %13g  SSval   = %13g\n", c->Name(), c->Meas(N).value, SP,
                  newSP, c->SSval);
}

// Moves a limit out to the steady-state value where that lies beyond it: a high limit of 80 with
// SSval at 82 is published as 82. With KeepTargets at 1 the limit is published unchanged. Like
// StdStoreSetPoint it expects the first row of the Cvr.
void MpcAppl::StdWidenLimits(int r, int N, bool trace)
{
    Cvr* c = ws->ConsRowCvr[r];
    const int Nsp = StepAfter(N, Npred);
    const bool keep = c->KeepTargets == 1;
    double extH = 0.0, extL = 0.0;
    if (ValidAt(c->High, N)) {
        const double H = c->High(Nsp).value;
        const double ext = c->SSval - H;
        if (ext > 0 && !keep)
            extH = ext;
        c->CalcHigh.putt(Sample(H + extH, 1));
        if (trace)
            LogPrintf("%15s: Value = %13g:  High = %13g  NewHigh = %13g  SSval   = %13g\n", c->Name(),
                      c->Meas(N).value, H, H + extH, c->SSval);
    }
    if (ValidAt(c->Low, N)) {
        const double L = c->Low(Nsp).value;
        const double ext = c->SSval - L;
        // Below the low limit the extension is negative, so adding it moves the limit down.
        if (ext <= 0 && !keep)
            extL = ext;
        c->CalcLow.putt(Sample(L + extL, 1));
        if (trace)
            LogPrintf("%15s: Value = %13g:  Low  = %13g  NewLow =  %13g  SSval  =  %13g\n", c->Name(),
                      c->Meas(N).value, L, L + extL, c->SSval);
    }
    // A row without extension is left as it is: a limit that does not
    // apply keeps its 1e10 mark, which a transformation would not.
    for (int rr = r; rr < ws->ConsRowCount && ws->ConsRowCvr[rr] == c; ++rr) {
        if (extH != 0.0)
            ws->ConsHighDev[rr] = c->Transform(c->InvTransform(ws->ConsHighDev[rr]) + extH);
        if (extL != 0.0)
            ws->ConsLowDev[rr] = c->Transform(c->InvTransform(ws->ConsLowDev[rr]) + extL);
    }
}

// Writes the failed problem to the log in readable form. It has to run before the next pass, which
// overwrites the bounds, the right-hand side and x. The limits shown are those of the pass, as
// earlier passes have moved them, and not the configured ones.
void MpcAppl::StdFailureReport(int N, int k, int ifail, int iter, int nx, int m, const char* accuracy)
{
    const int nF = int(stdMvrs.size());
    const int nC = int(stdCons.size());
    LogPrintf("\n\n%d: STDSOLVE PASS NUMBER %d OF TOTAL %d%s\n", N, k, ws->StdNpass, accuracy);
    LogPrintf("***QLD: IFAIL = %d ITER = %d\n", ifail, iter);
    for (const StdMvrItem& it : stdMvrs) {
        Mvr* mv = it.mvr;
        LogPrintf("%15s:  MV = %13g  High = %13g   Low = %13g    Iv = %13g\n", mv->Name(), mv->Meas(N).value,
                  mv->High(N).value, mv->Low(N).value, mv->Iv(N).value);
    }
    for (const StdConsRow& cr : stdCons) {
        Cvr* c = cr.cvr;
        LogPrintf("%15s:  CV = %13g  High = %13g   Low = %13g    Sp = %13g\n", c->Name(), c->Meas(N).value,
                  c->High(N).value, c->Low(N).value, c->SetPnt(N).value);
    }
    LogPrintf("\nAcons: original constraint equations:\n");
    for (int j = 0; j < nC; ++j) {
        LogPrintf("%13g <= ", stdCons[j].low);
        for (int i = 0; i < nF; ++i) {
            const double a = At(ws->StdAcons, j, i);
            if (a != 0.0)
                LogPrintf("%13g*X%d\t", a, i + 1);
        }
        LogPrintf(" <= %13g\n", stdCons[j].high);
    }
    LogPrintf("At return from QLD: \n");
    LogPrintf("Parameters and bounds:\n");
    const double* x = ws->QpX.Data();
    // Fetches the address again and does not build the matrix: m and nx are those of the failed
    // pass.
    const double* A = StdConstraintMatrix(m, nx);
    const double* b = ws->QpB.Data();
    const int ld = m > 0 ? m : 1;
    for (int i = 0; i < nx && i < ws->QpX.Size(); ++i)
        LogPrintf("X%d\t%13g <= %13g <= %13g\n", i + 1, ws->QpXl[i], x[i], ws->QpXu[i]);
    if (!A || m > ws->QpB.Size() || nx > ws->QpX.Size())
        return;
    LogPrintf("Constraint equations:\n");
    for (int j = 0; j < m; ++j) {
        LogPrintf("C%d  ", j + 1);
        for (int i = 0; i < nx; ++i)
            LogPrintf("%13g*X%d ", A[j + i * ld], i + 1);
        LogPrintf("%13g >= 0\n", b[j]);
    }
    LogPrintf("Constraint values:\n");
    for (int j = 0; j < m; ++j) {
        // Each value is Ax + b at the returned point, so a negative one marks a constraint that is
        // violated there.
        double v = b[j];
        for (int i = 0; i < nx; ++i)
            v += A[j + i * ld] * x[i];
        LogPrintf("C%d  %13g\n", j + 1, v);
    }
}

// ---------------------------------------------------------------------------

int MpcAppl::StdSolve()
{
    const int N = CurN();
    const bool trace = TraceOn();
    if (N == 1)
        PostMsg(4, this, "** QP-solver: QLD **");

    int result = QpCode::Solved;
    int iter = 0;
    // Set before the checks, so that the messages at the end have a valid pass count when the
    // set-up fails.
    ws->StdNpass = 1;
    ws->StdQld = QldOutcome();
    // CountsFit has to come first, as StdSetUp already indexes the containers by these counts.
    if (!CountsFit() || !StdSetUp(N)) {
        LogPrintf("%d: StdSolve: the rows in use exceed the controller's containers\n", N);
        result = QpCode::WorkArray;
    } else if (stdMvrs.empty()) {
        result = QpCode::Solved; // no free Mvr: nothing moves
    } else {
        StdPriorities();
        if (trace)
            StdTracePriorities(N);
        // The gains may differ from one call to the next, so the first pass of each call writes
        // the constraint matrix anew.
        stdAWritten = false;
        for (int k = 1; k <= ws->StdNpass; ++k) {
            // Every pass overwrites the result, so the last one decides the outcome of the call.
            result = StdRunPass(N, k, trace, iter);
            // Only a solved pass moves the targets and bounds of the next;
            // after a failed one the next pass runs on them unchanged.
            if (result == QpCode::Solved || result == PassSolved)
                StdUpdatePass(N, k, trace);
        }
        if (result == PassSolved)
            result = QpCode::Solved;
    }

    // After a failure the weights, the deviations and the calculated limits stay as they were;
    // only a message goes out.
    if (result == QpCode::Solved) {
        StdStoreResults(N, trace);
    } else {
        if (const char* what = QpCode::FailureText(result)) {
            PostMsg(MsgError, this, (std::string("StdSolve: ") + what).c_str());
        } else {
            PostMsg(MsgError, this, "StdSolve: UNKNOWN ERROR, inform = ");
            PostMsgInt(result);
        }
    }

    // The count is that of the last pass, not a sum over the passes.
    const int iters = std::max(iter - 1, 0);
    PostMsg(MsgInfo, this, "     StdIter   = ");
    PostMsgInt(iters);
    PostMsg(MsgInfo, this, "     StdInform = ");
    PostMsgInt(result);
    PostMsg(MsgInfo, this, "     StdNpass  = ");
    PostMsgInt(ws->StdNpass);
    PostMsg(MsgInfo, this, "***Steady state QP info***");
    if (trace) {
        LogPrintf("QP StdSolve information: \n");
        LogPrintf("Inform      =   %d\n", result);
        LogPrintf("Iter        =   %d\n", iters);
        if (result != 0)
            LogPrintf("QP WARNING  =   %d\n", result);
    }
    return result;
}
