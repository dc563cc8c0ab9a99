// The data of the steady-state and dynamic programmes, filled once per
// controller step from the Cvrs' sensitivities and the variables' histories
// (MpcAppl::CalcAmats, MpcAppl::CalcCtrlVecs).
#include "mpcappl.h"
#include "internal/workspace.h"

#include "appl.h"
#include "cvr.h"
#include "globals.h"
#include "mvr.h"
#include "mpcutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using MpcUtil::At;
using MpcUtil::Each;
using MpcUtil::Good;

namespace {

// Status codes are ordered, so every status from ADVISORY upwards counts, not just those above it.
bool Controlling(int status)
{
    return status >= XvrStatus::ADVISORY;
}

// The limit filter factor of a Cvr: from "ConsTfilt=" when it is set, else
// from a fifth of its horizon.
double ConsFilter(const Cvr& c)
{
    if (c.ConsTfilt > 0)
        return c.ConsFiltFactor;
    // Integer division: a horizon of 50 gives m = 10 and a factor of 0.9, horizons of 5 to 9 give
    // 0. Below 5, m is 0 and must not reach the division.
    const int m = c.Nhorz / 5;
    return m == 0 ? 0.0 : 1.0 - 1.0 / m;
}

// A limit filtered from its previous filtered value along the limit history
// over the steps N+1 .. N+ev. The rows of one Cvr ask for evaluation points
// in ascending order: the filter goes on from the last point asked for
// (the same sums as from the start).
class FilteredLimit {
public:
    FilteredLimit(bffr& limit, double start, double f, int N)
        : limit(limit), start(start), f(f), N(N), h(start)
    {
    }
    // Returns the filtered limit ev steps after N; ev = 0 gives the starting value. With f = 0.9,
    // start 10 and a constant limit of 20, At(1) is 0.1 * 20 + 0.9 * 10 = 11 and At(2) is 11.9.
    double At(int ev)
    {
        // The recursion cannot run backwards, so a point before the current position restarts it
        // from the start value.
        if (ev < t) {
            t = 0;
            h = start;
        }
        for (; t < ev; ++t)
            h = (1.0 - f) * limit(StepAfter(N, t + 1)).value + f * h;
        return h;
    }

private:
    bffr& limit;
    const double start, f;
    const int N;
    int t = 0;
    double h;
};

// The filtered set point of a Cvr over the prediction steps, towards the
// set point (target null) or towards a constant target.
void FilterSetPoint(Cvr& c, int N, int Np, const double* target)
{
    const smpl now = c.SetPnt(N);
    if (!Good(now))
        return;
    // The filter starts from the value at N-1, which this function does not write. Running it
    // again in the same step with another target therefore replaces the first result instead of
    // filtering it twice.
    const double held = c.SetPntFilt(StepAfter(N, -1)).value;
    smpl s;
    s.Set(held, now.status);
    const double a = c.SetpFiltFactor;
    for (int i = 0; i < Np; ++i) {
        // With a = 0.8, a held value of 50 and a target of 60, the steps get 52, 53.6 and so on. A
        // Cvr that is not controlling keeps the held value throughout.
        if (Controlling(c.Status))
            s.value = (1.0 - a) * (target ? *target : c.SetPnt(StepAfter(N, i)).value) + a * s.value;
        else
            s.value = held;
        c.SetPntFilt.put(StepAfter(N, i), s);
    }
}

// The filtered ideal value of an Mvr over the prediction steps towards a
// target, at most IvRoc per step when IvRoc is set.
void FilterIdealValue(Mvr& m, int N, int Np, double target)
{
    const smpl now = m.Iv(N);
    if (!Good(now))
        return;
    smpl s;
    s.Set(m.IvFilt(StepAfter(N, -1)).value, now.status);
    for (int i = 0; i < Np; ++i) {
        // With IvRoc 2, a previous value of 10 and a target of 15, the steps get 12, 14, 15, 15.
        // Without a rate, or when the Mvr is not controlling, the value jumps to the target at
        // once.
        if (m.IvRoc > 0 && Controlling(m.Status))
            s.value += std::max(-double(m.IvRoc), std::min(double(m.IvRoc), target - s.value));
        else
            s.value = target;
        m.IvFilt.put(StepAfter(N, i), s);
    }
}

} // namespace

// Walks the parameter list of one Cvr and keeps the parameters of controlling Mvrs. The list's
// positions serve as column numbers for the Amat rows of all Cvrs, so their lists must share one
// order. Returns true when the selection equals that of the previous call, which lets CalcAmats
// keep earlier rows.
bool MpcAppl::ChooseFreeParams()
{
    const int previousParams = ws->FreeParCount;
    bool paramsSame = true; // the free parameters, their Mvrs and blocks as they were
    ws->FreeMvrCount = 0;
    ws->FreeParCount = 0;
    // The order of the first filled parameter list.
    Cvr* order = nullptr;
    Each<Cvr>(Cvrs, [&order](Cvr& c) {
        if (!order && c.ParCount > 0 && c.ParListMvr.Size() > 0 && c.ParListMvr[0])
            order = &c;
    });
    if (!order)
        return paramsSame && ws->FreeParCount == previousParams;
    Mvr* prev = nullptr;
    int block = 0;
    const int count = std::min(order->ParCount, order->ParListMvr.Size());
    for (int p = 0; p < count; ++p) {
        Mvr* m = order->ParListMvr[p];
        // The block number is the position within a run of equal Mvrs. It is counted before the
        // status test, so it also advances over parameters that are not free.
        if (m != prev) {
            block = 0;
            prev = m;
        } else {
            ++block;
        }
        if (!m || !Controlling(m->Status))
            continue;
        // Parameters beyond the room of the workspace are left out.
        if (ws->FreeParCount >= ws->ParMvr.Size())
            break;
        if (block == 0 || ws->FreeMvrCount == 0 || ws->FreeMvrs[ws->FreeMvrCount - 1] != m)
            ws->FreeMvrs[ws->FreeMvrCount++] = m;
        // The old entry must be compared before it is overwritten. Leftover entries past the
        // previous count could match by chance, which the count comparison in the return value
        // catches.
        paramsSame = paramsSame && ws->ParMvr[ws->FreeParCount] == m && ws->ParBlock[ws->FreeParCount] == block;
        ws->ParMvr[ws->FreeParCount] = m;
        ws->ParBlock[ws->FreeParCount] = block;
        // Keeps the column in the full matrix: if a first Mvr with 3 blocks is not controlling and
        // a second with 2 blocks is, ParIndex becomes 3, 4 while ParBlock becomes 0, 1.
        ws->ParIndex[ws->FreeParCount] = p;
        ++ws->FreeParCount;
    }
    return paramsSame && ws->FreeParCount == previousParams;
}

// Copies the gains of the free parameters into a workspace row and returns true if the row already
// held exactly these bits. Free columns beyond the width of the gains count as zero.
bool MpcAppl::GatherFreeColumns(double* row, const double* g, int width, bool allFree) const
{
    const int nP = ws->FreeParCount;
    const int* index = ws->ParIndex.Data();
    const size_t bytes = sizeof(double) * size_t(nP);
    if (allFree && nP <= width) {
        if (std::memcmp(row, g, bytes) == 0)
            return true;
        std::memcpy(row, g, bytes);
        return false;
    }
    bool equal = true;
    for (int j = 0; j < nP; ++j) {
        const int p = index[j];
        const double v = p < width ? g[p] : 0.0;
        equal = equal && std::memcmp(&row[j], &v, sizeof v) == 0;
        row[j] = v;
    }
    return equal;
}

int MpcAppl::RelxRowsKept() const
{
    return std::min(ws->AconsCvrRelx.Rows(), relxRowFirst.Size());
}

// Gives the row from column 0, so callers index it by absolute column. Its entries are confined to
// the window first .. first+count-1; when the window changes, the old one is zeroed, or stale
// weights would stay outside the new one. It can clear the flag but does not set it.
double* MpcAppl::RelxRow(int row, int first, int count, bool& same)
{
    double* r = &At(ws->AconsCvrRelx, row, 0);
    const int cols = ws->AconsCvrRelx.Cols();
    if (relxRowFirst[row] != first || relxRowCount[row] != count) {
        const int f0 = std::max(0, std::min(relxRowFirst[row], cols));
        std::fill(r + f0, r + std::min(cols, f0 + std::max(0, relxRowCount[row])), 0.0);
        relxRowFirst[row] = first;
        relxRowCount[row] = count;
        same = false;
    }
    return r;
}

// Appends one row per evaluation point to the set-point matrix, the constraint matrix or both,
// starting at the positions in at, and then advances them. All constraint rows of the Cvr share
// the same nr relaxation columns.
void MpcAppl::GatherRowsOf(Cvr& c, int N, bool paramsSame, bool allFree, AmatRows& at)
{
    const bool setp = Good(c.SetPnt(N)) && c.GetFulfWeight() > 0;
    const bool cons = Good(c.High(N)) || Good(c.Low(N));
    if (!Controlling(c.Status) || (!setp && !cons))
        return;
    if (cons && ws->ConsCvrCount < ws->ConsCvrs.Size())
        ws->ConsCvrs[ws->ConsCvrCount++] = &c;
    const int rs = at.setp;
    const int rc = at.cons;
    const int rx = at.relx;
    const int relxRows = RelxRowsKept();
    const int ne = c.Eval.Size();
    const int nr = std::min(c.RelxPoints.Size(), c.EvalRelx.Cols());
    for (int e = 0; e < ne; ++e) {
        const Vector& gains = c.Amat.Row(e);
        const double* g = gains.Data();
        const int width = gains.Size();
        bool setpSame = false;
        if (setp) {
            setpSame = GatherFreeColumns(&At(ws->Asetp, rs + e, 0), g, width, allFree);
            at.setpSame = setpSame && at.setpSame;
            ws->SetpRowCvr[rs + e] = &c;
            ws->SetpRowEval[rs + e] = c.Eval[e];
        }
        if (!cons)
            continue;
        // A constraint row gathered with this set-point row last time (the
        // same free parameters) holds what the set-point row held: when that
        // is this row's gains, so is the constraint row.
        const int twin = setp ? rs + e : -1;
        const bool known = setpSame && paramsSame && consSetpRow[rc + e] == twin;
        consSetpRow[rc + e] = twin;
        // The flag stands last on purpose: placed first, a false value would short-circuit the
        // copy and leave old gains in the row.
        at.consSame = (known || GatherFreeColumns(&At(ws->Acons, rc + e, 0), g, width, allFree)) && at.consSame;
        ws->ConsRowCvr[rc + e] = &c;
        ws->ConsRowEval[rc + e] = c.Eval[e];
        double* relx = rc + e < relxRows ? RelxRow(rc + e, rx, nr, at.consSame) : nullptr;
        for (int r = 0; r < nr; ++r) {
            ws->RelxColCvr[rx + r] = &c;
            ws->RelxColPoint[rx + r] = r;
            const double w = c.EvalRelx.Row(e)[r];
            if (relx) {
                at.consSame = at.consSame && std::memcmp(&relx[rx + r], &w, sizeof w) == 0;
                relx[rx + r] = w;
            } else {
                ws->AconsCvrRelx.Row(rc + e)[rx + r] = w;
            }
        }
    }
    if (setp)
        at.setp += ne;
    if (cons) {
        at.cons += ne;
        at.relx += nr;
    }
}

MpcAppl::AmatRows MpcAppl::GatherCvrRows(bool paramsSame)
{
    const int N = CurN();
    // With every parameter free the free columns are a row's first ones.
    const int* index = ws->ParIndex.Data();
    bool allFree = true;
    // ParIndex ascends, so the test holds exactly when no parameter was skipped, and rows can then
    // be copied as one block.
    for (int j = 0; j < ws->FreeParCount && allFree; ++j)
        allFree = index[j] == j;
    AmatRows at;
    Each<Cvr>(Cvrs, [&](Cvr& c) { GatherRowsOf(c, N, paramsSame, allFree, at); });
    // Rows no longer in use keep no entries.
    const int relxRows = RelxRowsKept();
    // With 12 rows used last time and 9 now, rows 9 to 11 get an empty window, and consSame turns
    // false if any of them had entries.
    for (int row = at.cons; row < relxRows && row < relxUsedRows; ++row)
        RelxRow(row, 0, 0, at.consSame);
    relxUsedRows = at.cons;
    relxUsedCols = at.relx;
    return at;
}

// Row b of an Mvr sums its moves up to block b. Two Mvrs with 2 and 1 free blocks give the rows 1
// 0 0, 1 1 0 and 0 0 1. This relies on the free parameters of an Mvr standing next to each other.
void MpcAppl::LayCumulativeMoveRows()
{
    for (int i = 0; i < ws->FreeParCount; ++i)
        for (int j = 0; j < ws->FreeParCount; ++j) {
            ws->Aiv.Row(i)[j] = 0.0;
            ws->MvrCons.Row(i)[j] = 0.0;
        }
    int row = 0;
    for (int f = 0; f < ws->FreeMvrCount; ++f) {
        Mvr* m = ws->FreeMvrs[f];
        int c0 = -1;
        int blocks = 0;
        for (int j = 0; j < ws->FreeParCount; ++j)
            if (ws->ParMvr[j] == m) {
                if (c0 < 0)
                    c0 = j;
                ++blocks;
            }
        for (int b = 0; b < blocks && row < ws->FreeParCount; ++b, ++row) {
            for (int j = c0; j <= c0 + b; ++j) {
                ws->Aiv.Row(row)[j] = 1.0;
                ws->MvrCons.Row(row)[j] = 1.0;
            }
            ws->AivRowMvr[row] = m;
        }
    }
    ws->AivRowCount = row;
}

// Returns 0 when there is something to solve and 1 when there is not. The previous row counts are
// read before they are reset, because matrices count as unchanged only if their number of rows is
// unchanged too.
int MpcAppl::CalcAmats()
{
    const int previousRows = ws->SetpRowCount;
    const int previousConsRows = ws->ConsRowCount;
    const int previousAivRows = ws->AivRowCount;
    ws->SetpRowCount = 0;
    ws->ConsRowCount = 0;
    ws->ConsCvrCount = 0;
    ws->RelxColCount = 0;
    ws->AivRowCount = 0;

    const bool paramsSame = ChooseFreeParams();
    // Nothing free: nothing to control.
    if (ws->FreeMvrCount == 0) {
        ws->FreeParCount = 0;
        setpRowsFresh = consRowsFresh = aivRowsFresh = false;
        return 1;
    }

    const AmatRows rows = GatherCvrRows(paramsSame);
    setpRowsFresh = true;
    setpRowsSame = rows.setpSame && rows.setp == previousRows && paramsSame;
    ws->SetpRowCount = rows.setp;
    ws->ConsRowCount = rows.cons;
    ws->RelxColCount = rows.relx;

    // The cumulative moves depend on the free parameters only.
    const bool movesKept = paramsSame && previousAivRows == ws->FreeParCount;
    if (movesKept)
        ws->AivRowCount = previousAivRows;
    else
        LayCumulativeMoveRows();
    aivRowsFresh = true;
    aivRowsSame = movesKept;
    consRowsFresh = true;
    // MvrCons is laid together with the cumulative moves, so laying them anew also counts as a
    // change of the constraints.
    consRowsSame = rows.consSame && movesKept && rows.cons == previousConsRows;

    return ws->FreeParCount > 0 && (ws->SetpRowCount || ws->ConsRowCount || ws->AivRowCount) ? 0 : 1;
}

// The order matters: the limits are widened from the bounds and limits put just before, and the
// last call replaces the deviations from the raw targets by those from the filtered ones, after
// any steady-state solution has set the filters anew.
int MpcAppl::CalcCtrlVecs()
{
    const int N = CurN();
    const int Np = CurSystem ? CurSystem->Npred : Npred;
    PutSetpRows(N);
    PutConsRows(N);
    PutParamBounds();
    PutMvrLimits(N);
    WidenUnreachableLimits();
    PutIdealValueRows(N);

    // The set-point filter towards the set points, the ideal-value filter
    // towards the ideal values.
    Each<Cvr>(Cvrs, [N, Np](Cvr& c) { FilterSetPoint(c, N, Np, nullptr); });
    Each<Mvr>(Mvrs, [N, Np](Mvr& m) {
        const double target =
            Controlling(m.Status) ? m.Iv(StepAfter(N, Np)).value : m.IvFilt(StepAfter(N, -1)).value;
        FilterIdealValue(m, N, Np, target);
    });

    const int result = DoStdSolve ? SteadyStateTargets(N, Np) : 0;
    FollowFilteredTargets(N);
    return result;
}

void MpcAppl::PutSetpRows(int N)
{
    for (int r = 0; r < ws->SetpRowCount; ++r) {
        Cvr* c = ws->SetpRowCvr[r];
        if (!c)
            continue;
        const int k = StepAfter(N, ws->SetpRowEval[r]);
        ws->SetpDev[r] = c->Transform(c->SetPnt(k).value) - c->Transform(c->PredSeries(k));
        // Deviations are weighted relative to the span, squared: a fulfilment weight of 2 on a
        // span of 50 gives 0.04 * 0.04 = 0.0016.
        const float w = float(c->GetFulfWeight()) / c->Span;
        ws->SetpWeight[r] = w * w;
    }
}

void MpcAppl::PutConsRows(int N)
{
    for (int r0 = 0; r0 < ws->ConsRowCount;) {
        Cvr* c = ws->ConsRowCvr[r0];
        int r1 = r0 + 1;
        // Consecutive rows of one Cvr are handled together so that they share one pair of limit
        // filters, which then run over the horizon once.
        while (r1 < ws->ConsRowCount && ws->ConsRowCvr[r1] == c)
            ++r1;
        if (!c) {
            r0 = r1;
            continue;
        }
        const double f = ConsFilter(*c);
        FilteredLimit high(c->High, c->HighFilt, f, N);
        FilteredLimit low(c->Low, c->LowFilt, f, N);
        const bool highOn = Good(c->High(N));
        const bool lowOn = Good(c->Low(N));
        for (int r = r0; r < r1; ++r) {
            const int ev = ws->ConsRowEval[r];
            const int k = StepAfter(N, ev);
            const double pred = c->Transform(c->PredSeries(k));
            // Limits apply only beyond a good newest measurement.
            const bool measured = k > c->Meas.n2 && Good(c->Meas(c->Meas.n2));
            // These wide values stand for no limit and remain when the limit is off or the
            // measurement condition fails.
            ws->ConsHighDev[r] = 1e10;
            ws->ConsLowDev[r] = -1e10;
            if (measured && highOn)
                ws->ConsHighDev[r] = c->Transform(high.At(ev)) - pred;
            if (measured && lowOn)
                ws->ConsLowDev[r] = c->Transform(low.At(ev)) - pred;
        }
        r0 = r1;
    }
}

void MpcAppl::PutParamBounds()
{
    for (int j = 0; j < ws->FreeParCount; ++j) {
        Mvr* m = ws->ParMvr[j];
        const int b = ws->ParBlock[j];
        const double v = m->ParVal[b];
        ws->ParCur[j] = v;
        m->ParValOld[b] = m->ParVal[b];
        // The first block moves in a single step; a later one may use the rate limit for each step
        // of its length. The bounds apply to the change of the move already planned: MaxUp 0.5,
        // length 4 and a planned move of 0.3 leave 1.7 upwards.
        const int len = b == 0 ? 1 : m->Blocking[b - 1];
        if (b == 0 && m->HeldStep == CurN()) {
            // Not moved in this step: its station's set point was not read.
            ws->ParUpper[j] = -v;
            ws->ParLower[j] = -v;
            continue;
        }
        ws->ParUpper[j] = double(m->MaxUp) * len - v;
        ws->ParLower[j] = double(m->MaxDn) * len - v;
    }
}

void MpcAppl::PutMvrLimits(int N)
{
    for (int j = 0; j < ws->FreeParCount; ++j) {
        Mvr* m = ws->ParMvr[j];
        double H = m->High(N).value;
        double L = m->Low(N).value;
        const double meas = m->Meas(N).value;
        // Wind-up at the high side allows nothing above the measurement. The low limit follows so
        // that the two do not cross: limits 20 and 80 become 20 and 60 at a measurement of 60, but
        // 10 and 10 at a measurement of 10.
        if (m->WUpHi == 1) {
            H = std::min(H, meas);
            L = std::min(L, meas);
        }
        if (m->WUpLo == 1) {
            L = std::max(L, meas);
            H = std::max(H, meas);
        }
        const double P = m->GetPlannedValue(StepAfter(N, (long long)m->ParSamp[ws->ParBlock[j]] + 1)).value;
        ws->MvHighDev[j] = H - P;
        ws->MvLowDev[j] = L - P;
    }
}

// Relaxes limits that the rate bounds cannot reach, so that both can be met together. With a high
// deviation of -10 but a lowest reachable change of -4, the tolerance is 0.0004 and the high
// deviation becomes -3.9996.
void MpcAppl::WidenUnreachableLimits()
{
    // (A row of MvrCons holds a few ones among zeros, which add nothing.)
    for (int i = 0; i < ws->FreeParCount; ++i) {
        double cumLow = 0.0;
        double cumHigh = 0.0;
        const double* row = i < ws->MvrCons.Rows() ? &At(ws->MvrCons, i, 0) : nullptr;
        for (int j = 0; row && j < ws->FreeParCount && j < ws->MvrCons.Cols(); ++j) {
            const double w = row[j];
            if (w == 0.0)
                continue;
            cumLow += w * ws->ParLower[j];
            cumHigh += w * ws->ParUpper[j];
        }
        const double tol = 0.0001 * std::max(1.0, std::fabs(cumLow));
        ws->MvHighDev[i] = std::max(ws->MvHighDev[i], cumLow + tol);
        ws->MvLowDev[i] = std::min(ws->MvLowDev[i], cumHigh - tol);
    }
}

void MpcAppl::PutIdealValueRows(int N)
{
    for (int i = 0; i < ws->AivRowCount; ++i) {
        Mvr* m = ws->AivRowMvr[i];
        if (!m)
            continue;
        // Rows are laid in the order of the free parameters, so row i ends with the move of
        // parameter i and ParBlock[i] is its block. The plan is read one step after that block's
        // start, where the move shows.
        const int t = StepAfter(N, (long long)m->ParSamp[ws->ParBlock[i]] + 1);
        const smpl iv = m->Iv(N);
        const float w = m->Fulf / m->Span;
        // A bad ideal value gets weight zero, which takes its deviation out of the cost.
        ws->IvWeight[i] = Good(iv) ? w * w : 0.0f;
        ws->IvDev[i] = iv.value - m->GetPlannedValue(t).value;
    }
}

int MpcAppl::SteadyStateTargets(int N, int Np)
{
    EnterPhase(StepPhase::SteadyState);
    const int result = StdSolve();
    EnterPhase(StepPhase::CtrlVecs);
    // A failed steady state has no targets to follow: the filters hold
    // where they were at the step before, which the next step starts from.
    const bool solved = result == QpCode::Solved;
    for (int r = 0; r < ws->SetpRowCount; ++r) {
        Cvr* c = ws->SetpRowCvr[r];
        // The rows of a Cvr are adjacent, so comparing with the row before runs its filter once.
        if (!c || (r > 0 && ws->SetpRowCvr[r - 1] == c))
            continue;
        // The target is the calculated set point at the end of the prediction, N + Np. Passing the
        // value at N-1 as target instead makes the filter stay there.
        const double target = solved && Controlling(c->Status) ? c->CalcSetPnt(StepAfter(N, Np)).value
                                                               : c->SetPntFilt(StepAfter(N, -1)).value;
        FilterSetPoint(*c, N, Np, &target);
    }
    Each<Mvr>(Mvrs, [N, Np, solved](Mvr& m) {
        if (Good(m.Iv(N)) && Controlling(m.Status))
            FilterIdealValue(m, N, Np,
                             solved ? m.IvCalc(StepAfter(N, Np)).value : m.IvFilt(StepAfter(N, -1)).value);
    });
    return result;
}

// Overwrites the deviations of PutSetpRows and PutIdealValueRows but keeps their weights. It must
// run after the filters are final.
void MpcAppl::FollowFilteredTargets(int N)
{
    for (int r = 0; r < ws->SetpRowCount; ++r) {
        Cvr* c = ws->SetpRowCvr[r];
        if (!c)
            continue;
        const int k = StepAfter(N, ws->SetpRowEval[r]);
        ws->SetpDev[r] = c->Transform(c->SetPntFilt(k).value) - c->Transform(c->PredSeries(k));
    }
    for (int i = 0; i < ws->AivRowCount; ++i) {
        Mvr* m = ws->AivRowMvr[i];
        if (!m)
            continue;
        const int t = StepAfter(N, (long long)m->ParSamp[ws->ParBlock[i]] + 1);
        ws->IvDev[i] = m->IvFilt(t).value - m->GetPlannedValue(t).value;
    }
}
