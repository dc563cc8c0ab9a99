// The dynamic programme of the MPC application: the moves over the horizon.
//
// Variables: the changes of the free move parameters, then the low and the
// high relaxation of every relaxation column. Rows (A x + b >= 0): the Cvr
// low limits at the evaluation points, the Mvr low limits per block, the
// Cvr high limits, the Mvr high limits. Objective: the weighted set-point
// and ideal-value deviations, the move penalties on the new move sizes, the
// prices and the relaxation penalties.
#include "mpcappl.h"
#include "internal/workspace.h"

#include "cvr.h"
#include "logfile.h"
#include "mvr.h"
#include "qp_kernels.h"
#include "qpstep_util.h"
#include "mpcutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using MpcUtil::Sq;
using MpcUtil::At;
using MpcUtil::Sample;

using namespace QpStep;

namespace {

template <class T>
const char* Label(T* n)
{
    return n ? n->Name() : "?";
}

// dst[r + j*ld] = f * src(r, j) for r < rows, j < cols: the leading part of
// a matrix stored by rows, into columns, in tiles that keep both sides in
// the cache.
void PutColumns(Matrix& src, int rows, int cols, double f, double* dst, long ld)
{
    constexpr int Tile = 16;
    for (int r0 = 0; r0 < rows; r0 += Tile) {
        const int r1 = std::min(rows, r0 + Tile);
        for (int j0 = 0; j0 < cols; j0 += Tile) {
            const int j1 = std::min(cols, j0 + Tile);
            for (int r = r0; r < r1; ++r) {
                const double* row = &At(src, r, 0);
                for (int j = j0; j < j1; ++j)
                    dst[r + j * ld] = f * row[j];
            }
        }
    }
}

// The upper triangle of the n x n matrix h (by rows) from its lower one, in
// tiles that keep both sides in the cache.
void MirrorLower(double* h, int n)
{
    constexpr int Tile = 32;
    for (int i0 = 0; i0 < n; i0 += Tile) {
        const int i1 = std::min(n, i0 + Tile);
        for (int j0 = 0; j0 <= i0; j0 += Tile) {
            const int j1 = std::min(n, j0 + Tile);
            for (int i = i0; i < i1; ++i)
                for (int j = j0; j < j1 && j < i; ++j)
                    h[static_cast<long long>(j) * n + i] = h[static_cast<long long>(i) * n + j];
        }
    }
}

} // namespace

double MpcAppl::DynMoveWeight(int j)
{
    Mvr* m = ws->ParMvr[j];
    return m ? m->MoveWeight(ws->ParBlock[j]) : 0.0;
}

void MpcAppl::DynGradients(double* g)
{
    const int nP = ws->FreeParCount;
    const int nS = ws->SetpRowCount;
    const int nI = ws->AivRowCount;
    // -AtQ times the deviations of the set-point and ideal-value rows (the
    // rows of AtQ are the columns of a matrix stored by columns).
    const QpKernels& k = QpKernelsForCpu();
    const long ldq = ws->AtQ.Cols();
    k.gemvT(ws->AtQ.Data(), ldq, nS, nP, ws->SetpDev.Data(), g);
    for (int j = 0; j < nP; ++j)
        g[j] = -g[j] - k.dot(ws->AtQ.Data() + j * ldq + nS, ws->IvDev.Data(), nI);
    for (int j = 0; j < nP; ++j) {
        g[j] += Sq(DynMoveWeight(j)) * ws->ParCur[j];
        Mvr* m = ws->ParMvr[j];
        if (PriceOn && m)
            g[j] += double(m->Price) * PriceScale;
    }
}

void MpcAppl::BuildSetpProduct(bool rowsKept)
{
    const int nP = ws->FreeParCount;
    const int nS = ws->SetpRowCount;
    const long ldq = ws->AtQ.Cols();
    const long lda = ws->Asetp.Cols();
    double* atq = ws->AtQ.Data();
    double* P = hessProduct.Data();

    // The rows whose weight changed since the product was built.
    int changed = 0;
    bool finite = true;
    if (rowsKept)
        for (int k = 0; k < nS; ++k)
            if (std::memcmp(&hessWeights[k], &ws->SetpWeight[k], sizeof(float)) != 0) {
                hessChanged[changed++] = k;
                finite = finite && std::isfinite(hessWeights[k]) && std::isfinite(ws->SetpWeight[k]);
            }
    // Updating costs a pass over the product per changed row, building it
    // one per row; past half the rows building is cheaper.
    if (rowsKept && finite && 2 * changed <= nS && hessUpdates + changed <= nS) {
        for (int t = 0; t < changed; ++t) {
            const int r = hessChanged[t];
            const double w = ws->SetpWeight[r];
            const double* a = &At(ws->Asetp, r, 0);
            for (int j = 0; j < nP; ++j)
                atq[j * ldq + r] = w * a[j];
        }
        // P += (new weight - old weight) a a' for each changed row a, the
        // rows in order: a product of HessChunk rows at a time, the rows
        // copied out (scaled, by columns) beside them.
        double* X = hessScratch.Data();
        double* B = X + static_cast<long long>(HessChunk) * nP;
        for (int t0 = 0; t0 < changed; t0 += HessChunk) {
            const int rows = std::min(HessChunk, changed - t0);
            for (int t = 0; t < rows; ++t) {
                const int r = hessChanged[t0 + t];
                const double* a = &At(ws->Asetp, r, 0);
                const double delta = double(ws->SetpWeight[r]) - double(hessWeights[r]);
                std::copy_n(a, nP, B + static_cast<long long>(t) * nP);
                for (int i = 0; i < nP; ++i)
                    X[static_cast<long long>(i) * HessChunk + t] = delta * a[i];
            }
            QpKernelsForCpu().productLowerAdd(X, HessChunk, B, nP, nP, rows, P, nP);
        }
        for (int t = 0; t < changed; ++t)
            hessWeights[hessChanged[t]] = ws->SetpWeight[hessChanged[t]];
        hessUpdates += changed;
        return;
    }

    // AtQ = A' Q of the set-point rows, a few columns of A at a time, so
    // that both matrices are walked along their rows; then the product,
    // its lower triangle summed over the rows in order.
    constexpr int Band = 8;
    for (int j0 = 0; j0 < nP; j0 += Band) {
        const int j1 = std::min(nP, j0 + Band);
        for (int k = 0; k < nS; ++k) {
            const double w = ws->SetpWeight[k];
            const double* a = &At(ws->Asetp, k, 0);
            for (int j = j0; j < j1; ++j)
                atq[j * ldq + k] = w * a[j];
        }
    }
    QpKernelsForCpu().productLower(atq, ldq, ws->Asetp.Data(), lda, nP, nS, P, nP);
    std::copy_n(ws->SetpWeight.Data(), nS, hessWeights.Data());
    hessRows = nS;
    hessParams = nP;
    hessUpdates = 0;
}

void MpcAppl::BuildAtqIdealValues()
{
    const int nP = ws->FreeParCount;
    const int nS = ws->SetpRowCount;
    const int nI = ws->AivRowCount;
    const long ldq = ws->AtQ.Cols();
    double* atq = ws->AtQ.Data();
    // The rows of Aiv sum the moves of one Mvr up to a block: only their
    // non-zero entries change with the weights, as long as the rows and
    // their place in AtQ stay.
    const bool kept = aivRowsFresh && aivRowsSame && atqIvRows == nI && atqIvCols == nP && atqIvOffset == nS;
    aivRowsFresh = false;
    if (!kept) {
        constexpr int Band = 8;
        for (int j0 = 0; j0 < nP; j0 += Band) {
            const int j1 = std::min(nP, j0 + Band);
            for (int k = 0; k < nI; ++k) {
                const double w = ws->IvWeight[k];
                const double* a = &At(ws->Aiv, k, 0);
                for (int j = j0; j < j1; ++j)
                    atq[j * ldq + nS + k] = w * a[j];
            }
        }
        for (int k = 0; k < nI; ++k) {
            const double* a = &At(ws->Aiv, k, 0);
            int first = 0;
            while (first < nP && a[first] == 0.0)
                ++first;
            int last = nP - 1;
            while (last >= first && a[last] == 0.0)
                --last;
            aivFirst[k] = first;
            aivLast[k] = last;
        }
        atqIvRows = nI;
        atqIvCols = nP;
        atqIvOffset = nS;
        return;
    }
    for (int k = 0; k < nI; ++k) {
        const double w = ws->IvWeight[k];
        const double* a = &At(ws->Aiv, k, 0);
        for (int j = aivFirst[k]; j <= aivLast[k]; ++j)
            atq[j * ldq + nS + k] = w * a[j];
    }
}

int MpcAppl::BuildDynQp(int unconstrained)
{
    if (!CountsFit()) {
        LogPrintf("%d: BuildDynQp: the rows in use exceed the controller's containers\n", CurN());
        ws->AtQRowCount = ws->AtQColCount = 0;
        setpRowsFresh = aivRowsFresh = false;
        atqIvRows = -1;
        return QpCode::WorkArray;
    }
    const int nP = ws->FreeParCount;
    const int nS = ws->SetpRowCount;
    const int nI = ws->AivRowCount;

    // The product of the set-point rows, A' Q A, changes only with those
    // rows and their weights: when CalcAmats of this step found the rows as
    // they were, the product of the last build is brought up to this
    // step's weights (AtQ's set-point columns with it).
    const bool rowsKept = setpRowsFresh && setpRowsSame && hessRows == nS && hessParams == nP &&
                          nP * nP <= hessProduct.Size() && nS <= hessWeights.Size();
    setpRowsFresh = false;
    BuildSetpProduct(rowsKept);
    BuildAtqIdealValues();
    ws->AtQRowCount = nP;
    ws->AtQColCount = nS + nI;
    const long ldq = ws->AtQ.Cols();
    const double* atq = ws->AtQ.Data();

    // The Hessian of the move part, H = A' Q A + the squared move weights:
    // the set-point product, then the ideal-value rows, only their
    // non-zero entries (in row order as well; a zero entry would add
    // nothing), then the diagonal, and the upper triangle mirrored.
    double* H = ws->Hess.Data();
    for (int i = 0; i < nP; ++i)
        std::copy_n(&hessProduct[i * nP], i + 1, H + static_cast<long long>(i) * nP);
    for (int k = 0; k < nI; ++k) {
        const double* a = &At(ws->Aiv, k, 0);
        const double* q = atq + nS + k;
        const int first = aivFirst[k];
        const int last = aivLast[k];
        for (int i = first; i <= last; ++i) {
            const double qi = q[i * ldq];
            if (qi == 0.0)
                continue;
            for (int j = first; j <= i; ++j)
                if (a[j] != 0.0)
                    H[i * nP + j] += qi * a[j];
        }
    }
    for (int i = 0; i < nP; ++i)
        H[i * nP + i] += Sq(DynMoveWeight(i));
    MirrorLower(H, nP);
    for (int j = 0; j < nP; ++j)
        ws->ParDelta[j] = 0.0;
    if (unconstrained != 1 || nP == 0)
        return QpCode::Solved;

    // The unconstrained optimum: H z = g, new parameters ParCur - z. A
    // singular H (a free Mvr without move penalty and without any weighted
    // row) has no unique optimum: nothing is applied.
    Matrix& h = ws->UncHess;
    Vector& g = ws->UncGrad;
    Vector& z = ws->UncStep;
    bool singular = h.Rows() < nP || h.Cols() < nP || g.Size() < nP || z.Size() < nP;
    if (!singular)
        DynGradients(g.Data());
    for (int i = 0; i < nP && !singular; ++i)
        for (int j = 0; j < nP; ++j)
            At(h, i, j) = ws->Hess[i * nP + j];
    singular = singular || LuDecompose(h, g, z, nP, 0) != 0;
    for (int j = 0; j < nP && !singular; ++j)
        singular = !std::isfinite(z[j]);
    if (singular) {
        PostMsg(MsgError, this, "BuildDynQp: SINGULAR HESSIAN, no unconstrained solution");
        LogPrintf("%d: BuildDynQp: singular Hessian, no unconstrained solution\n", CurN());
        for (int j = 0; j < nP; ++j)
            ws->ParOpt[j] = ws->ParCur[j];
        return QpCode::Singular;
    }
    for (int j = 0; j < nP; ++j) {
        ws->ParOpt[j] = ws->ParCur[j] - z[j];
        ws->ParDelta[j] = ws->ParOpt[j] - ws->ParCur[j];
    }
    return QpCode::Solved;
}

bool MpcAppl::DynArraysFit(int Nd, int ld, int M) const
{
    const long long nn = static_cast<long long>(Nd) * Nd;
    return nn <= ws->QpC.Size() && static_cast<long long>(ld) * Nd <= ws->QpA.Size() && M <= ws->QpB.Size() &&
           Nd <= ws->QpD.Size() && Nd <= ws->QpX.Size() && Nd <= ws->QpXl.Size() && Nd <= ws->QpXu.Size();
}

void MpcAppl::PutDynHessian(int Nd)
{
    const int nP = ws->FreeParCount;
    double* C = ws->QpC.Data();
    // The solver overwrites the lower triangle with its factor and keeps the
    // zeros of the last call's layout; the move block and the diagonal are
    // written every step, the rest only when the layout changed.
    const bool keepC = dynCVars == Nd && dynCParams == nP;
    if (!keepC)
        std::fill(C, C + static_cast<long long>(Nd) * Nd, 0.0);
    dynCVars = Nd;
    dynCParams = nP;
    // The Hessian is symmetric: its row j is column j.
    for (int j = 0; j < nP; ++j)
        std::copy_n(&ws->Hess[j * nP], nP, C + static_cast<long long>(j) * Nd);
}

void MpcAppl::PutDynConstraintMatrix(int ld)
{
    const int nP = ws->FreeParCount;
    const int nX = ws->RelxColCount;
    const int nR = ws->ConsRowCount;
    const int Nd = nP + 2 * nX;
    double* A = ws->QpA.Data();
    // The solver leaves A as it is. The rows of this step are those of the
    // last one when CalcAmats found them so and nothing has written over
    // them since.
    const long long used = static_cast<long long>(ld) * Nd;
    const bool keepA = consRowsFresh && consRowsSame && dynAValid && dynAUsed == used && dynRows == nR &&
                       dynParams == nP && dynRelx == nX;
    consRowsFresh = false;
    dynRowsKept = keepA;
    if (keepA)
        return;
    // The move columns are written whole; the relaxation columns hold a few
    // entries each.
    std::fill(A + static_cast<long long>(ld) * nP, A + used, 0.0);
    PutColumns(ws->Acons, nR, nP, 1.0, A, ld);
    PutColumns(ws->MvrCons, nP, nP, 1.0, A + nR, ld);
    PutColumns(ws->Acons, nR, nP, -1.0, A + nR + nP, ld);
    PutColumns(ws->MvrCons, nP, nP, -1.0, A + 2 * nR + nP, ld);
    for (int c = 0; c < nX; ++c)
        for (int r = 0; r < nR; ++r) {
            const double e = At(ws->AconsCvrRelx, r, c);
            A[r + (nP + c) * static_cast<long long>(ld)] = -e;
            A[nR + nP + r + (nP + nX + c) * static_cast<long long>(ld)] = e;
        }
    dynAValid = true;
    dynAUsed = used;
    dynRows = nR;
    dynParams = nP;
    dynRelx = nX;
}

void MpcAppl::PutDynMoveColumns()
{
    double* xl = ws->QpXl.Data();
    double* xu = ws->QpXu.Data();
    double* x = ws->QpX.Data();
    DynGradients(ws->QpD.Data());
    for (int j = 0; j < ws->FreeParCount; ++j) {
        xl[j] = ws->ParLower[j];
        xu[j] = ws->ParUpper[j];
        x[j] = ws->ParDelta[j];
    }
}

void MpcAppl::PutDynRelaxationColumns(int Nd, int Np)
{
    const int nP = ws->FreeParCount;
    const int nX = ws->RelxColCount;
    double* C = ws->QpC.Data();
    double* d = ws->QpD.Data();
    double* xl = ws->QpXl.Data();
    double* xu = ws->QpXu.Data();
    double* x = ws->QpX.Data();
    for (int c = 0; c < nX; ++c) {
        Cvr* cv = ws->RelxColCvr[c];
        const int eL = nP + c;
        const int eH = nP + nX + c;
        double FL = 0.0, FH = 0.0, wl = 0.0, wh = 0.0;
        if (cv) {
            FL = cv->LowLimit > 0 ? -double(cv->LowLimit) : 0.0;
            FH = cv->HighLimit > 0 ? double(cv->HighLimit) : 0.0;
            if (DoStdSolve) {
                // The steady-state extension of a limit widens the low
                // allowance and narrows the high one. An extension beyond
                // the allowance leaves none (never a negative range, which
                // no relaxation could meet).
                FL -= cv->Low(Np).value - cv->CalcLow(Np).value;
                FH -= cv->CalcHigh(Np).value - cv->High(Np).value;
                FL = std::min(FL, 0.0);
                FH = std::max(FH, 0.0);
            }
            wl = Sq(cv->GetLowPnltyWeight() / cv->Span);
            wh = Sq(cv->GetHighPnltyWeight() / cv->Span);
        }
        xl[eL] = FL;
        xu[eL] = 0.0;
        xl[eH] = 0.0;
        xu[eH] = FH;
        x[eL] = x[eH] = 0.0;
        d[eL] = d[eH] = 0.0;
        C[eL + eL * Nd] = wl;
        C[eH + eH * Nd] = wh;
    }
}

void MpcAppl::PutDynRowOffsets()
{
    const int nP = ws->FreeParCount;
    const int nR = ws->ConsRowCount;
    double* b = ws->QpB.Data();
    for (int r = 0; r < nR; ++r) {
        b[r] = -ws->ConsLowDev[r];
        b[nR + nP + r] = ws->ConsHighDev[r];
    }
    for (int i = 0; i < nP; ++i) {
        b[nR + i] = -ws->MvLowDev[i];
        b[2 * nR + nP + i] = ws->MvHighDev[i];
    }
}

int MpcAppl::DynResultCode(int ifail)
{
    // Only a solution counts: a last iterate (iteration limit, accuracy too
    // low) is a failure like the others.
    const int code = QpCode::FromIfail(ifail);
    if (code == QpCode::Solved)
        return code;
    if (const char* what = QpCode::FailureText(code)) {
        PostMsg(MsgError, this, (std::string("DynSolve: ") + what).c_str());
    } else {
        PostMsg(MsgError, this, "DynSolve: UNKNOWN ERROR ifail = ");
        PostMsgInt(ifail);
    }
    return code;
}

void MpcAppl::ClearSmallRelaxations()
{
    const int nP = ws->FreeParCount;
    const int nX = ws->RelxColCount;
    double* x = ws->QpX.Data();
    for (int c = 0; c < nX; ++c) {
        Cvr* cv = ws->RelxColCvr[c];
        const double tiny = cv ? 1e-6 * cv->Span : 0.0;
        for (int v : {nP + c, nP + nX + c})
            if (std::fabs(x[v]) < tiny)
                x[v] = 0.0;
    }
}

void MpcAppl::ReportDynResult(int code, int iters, bool fits, bool trace)
{
    const int nP = ws->FreeParCount;
    const int nX = ws->RelxColCount;
    const double* x = ws->QpX.Data();
    PostMsg(MsgInfo, this, "     DynIter   = ");
    PostMsgInt(iters);
    PostMsg(MsgInfo, this, "     DynInform = ");
    PostMsgInt(code);
    PostMsg(MsgInfo, this, "***Dynamic QP info***");

    if (trace) {
        LogPrintf("QP DynSolve information: \n");
        LogPrintf("Inform      =   %d\n", code);
        LogPrintf("Iter        =   %d\n", iters);
        if (code != 0)
            LogPrintf("QP WARNING  =   %d\n", code);
        for (int c = 0; fits && c < nX; ++c) {
            const double lo = x[nP + c];
            const double hi = x[nP + nX + c];
            if (std::fabs(lo) > 0.0001)
                LogPrintf("Low constraint relaxation %15s: %13g\n", Label(ws->RelxColCvr[c]), lo);
            if (std::fabs(hi) > 0.0001)
                LogPrintf("High constraint relaxation %15s: %13g\n", Label(ws->RelxColCvr[c]), hi);
        }
        LogPrintf("\n");
    }
    if (code > 1 || (code < 0 && trace)) {
        LogPrintf("DynSolve ERROR: %d\n", code);
        PrintDev();
    }
}

void MpcAppl::ApplyDynResult(int code, int iters, bool fits)
{
    const int N = CurN();
    const double* x = ws->QpX.Data();
    // A failed programme leaves the plan as it is: nothing to apply.
    for (int j = 0; j < ws->FreeParCount; ++j)
        ws->ParOpt[j] = code == QpCode::Solved && fits ? ws->ParCur[j] + x[j] : ws->ParCur[j];

    for (int a = 1; a <= Nstep && a <= DynIter.n; ++a)
        DynIter.put(StepAfter(N, a - 1), Sample(a == 1 ? iters : 0, code == QpCode::Solved ? 1 : 0));
}

int MpcAppl::DynSolve()
{
    const int N = CurN();
    const bool trace = TraceOn();
    ws->DynQld = QldOutcome();
    if (!CountsFit()) {
        LogPrintf("%d: DynSolve: the rows in use exceed the controller's containers\n", N);
        PostMsg(MsgError, this, "DynSolve: WORK ARRAY TOO SHORT");
        return QpCode::WorkArray;
    }
    const int nP = ws->FreeParCount;
    const int Nd = nP + 2 * ws->RelxColCount;
    const int M = 2 * (ws->ConsRowCount + nP);
    const int ld = M > 0 ? M : 1;
    if (nP == 0)
        return QpCode::Solved; // nothing to move

    int ifail = 5;
    int iter = 0;
    const bool fits = DynArraysFit(Nd, ld, M);
    if (fits) {
        PutDynHessian(Nd);
        PutDynConstraintMatrix(ld);
        PutDynMoveColumns();
        PutDynRelaxationColumns(Nd, StepAfter(N, Npred));
        PutDynRowOffsets();
        // The rows' lengths serve the next step while its rows are these.
        if (dynNormRoom.size() < size_t(M))
            dynNormRoom.resize(size_t(M));
        dynRowNorms.w = dynNormRoom.data();
        dynRowNorms.size = int(dynNormRoom.size());
        dynRowNorms.same = dynRowsKept;
        EnterPhase(StepPhase::DynSolve);
        ifail =
            CallQld(M, Nd, ws->QpC.Data(), ws->QpC.Size(), ws->QpA.Data(), ws->QpA.Size(), 1, N, 0, iter, &dynRowNorms);
        EnterPhase(StepPhase::Moves);
    }
    ws->DynQld.ifail = ifail;
    ws->DynQld.iter = iter;
    const int iters = std::max(iter - 1, 0);
    const int code = DynResultCode(ifail);
    if (fits)
        ClearSmallRelaxations();
    ReportDynResult(code, iters, fits, trace);
    ApplyDynResult(code, iters, fits);
    return code;
}

void MpcAppl::PrintDev()
{
    const int N = CurN();
    const int nS = std::min({ws->SetpRowCount, ws->SetpRowCvr.Size(), ws->SetpDev.Size(), ws->SetpWeight.Size()});
    const int nR = std::min({ws->ConsRowCount, ws->ConsRowCvr.Size(), ws->ConsLowDev.Size(), ws->ConsHighDev.Size()});
    const int nP = std::min({ws->FreeParCount, ws->ParMvr.Size(), ws->ParLower.Size(), ws->ParUpper.Size(),
                             ws->ParCur.Size(), ws->MvLowDev.Size(), ws->MvHighDev.Size()});
    const int nI = std::min({ws->AivRowCount, ws->AivRowMvr.Size(), ws->IvDev.Size(), ws->IvWeight.Size()});
    LogPrintf("\nCVR SETPOINT DEVIATION: \n");
    for (int r = 0; r < nS; ++r)
        LogPrintf("%15s.SPdev: %13g  Weight:%13g\n", Label(ws->SetpRowCvr[r]), ws->SetpDev[r],
                  double(ws->SetpWeight[r]));
    LogPrintf("\nCVR LOW/HIGH DEV LIMITS:\n");
    for (int r = 0; r < nR; ++r)
        LogPrintf("%15s: %13g  %13g\n", Label(ws->ConsRowCvr[r]), ws->ConsLowDev[r], ws->ConsHighDev[r]);
    LogPrintf("\nMVR PARAM LIMITS:\n");
    for (int j = 0; j < nP; ++j)
        LogPrintf("%15s: %13g  %13g\n", Label(ws->ParMvr[j]), ws->ParLower[j], ws->ParUpper[j]);
    LogPrintf("\nMVR LOW/HIGH LIMITS:\n");
    for (int j = 0; j < nP; ++j)
        LogPrintf("%15s: %13g <= %13g <= %13g\n", Label(ws->ParMvr[j]), ws->MvLowDev[j], ws->ParCur[j],
                  ws->MvHighDev[j]);
    LogPrintf("\nMVR IDEAL VALUES:\n");
    for (int r = 0; r < nI; ++r) {
        Mvr* m = ws->AivRowMvr[r];
        if (m && ValidAt(m->Iv, N))
            LogPrintf("%15s.IV = %13g Weight = %13g\n", m->Name(), ws->IvDev[r], double(ws->IvWeight[r]));
    }
}
