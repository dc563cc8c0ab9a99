#include "mpcappl.h"
#include "internal/workspace.h"

#include "appl.h"
#include "cnfg.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mvr.h"
#include "parm.h"
#include "mpcutil.h"

#include <chrono>
#include <climits>
#include <ctime>
#include <string>

using MpcUtil::Each;

namespace {

// The largest element count a container may have.
constexpr long long MaxElements = INT_MAX;

// What the containers of a controller of these sizes take at most, in
// bytes (each element 8 bytes; the few of 4 are counted as 8): the
// solver's constraint matrix, objective and workspace, the model rows of
// both programmes with the Cvrs' Amats, the ideal-value and move matrices,
// the Hessians and the rest, one vector of each length. They are
// reserved against the bound of the configuration before they are made.
long long ContainerBytes(long long params, long long rows, long long vars, long long relx, long long mvrs,
                         long long cvrs)
{
    const long long cons = 2 * (vars + rows);
    const long long elements = cons * vars + 2 * vars * vars + 2 * (vars * (vars + 8) + 3 * rows) // the solver
                               + 3 * rows * params + rows * relx                               // Asetp, Acons, Amats
                               + params * (rows + params)                                     // AtQ
                               + 6 * params * params                                          // Aiv, MvrCons, Hessians
                               + vars * (mvrs + cvrs)                                          // StdAtq
                               + 32 * (cons + rows + vars + params + mvrs + cvrs);             // the vectors
    return 8 * elements;
}

} // namespace

const char* QpCode::FailureText(int code)
{
    switch (code) {
    case Inaccurate:
        return "NOT SUFFICIENT ACCURACY";
    case Infeasible:
        return "INFEASIBLE CONSTRAINTS";
    case MaxIter:
        return "MAX ITERATIONS REACHED";
    case WorkArray:
        return "WORK ARRAY TOO SHORT";
    case Unbounded:
        return "UNBOUNDED OBJECTIVE";
    default:
        return nullptr;
    }
}

int QpCode::FromIfail(int ifail)
{
    if (ifail == 0)
        return Solved;
    if (ifail == 1)
        return MaxIter;
    if (ifail == 2)
        return Inaccurate;
    if (ifail == 4)
        return Unbounded;
    if (ifail == 5)
        return WorkArray;
    if (ifail >= 10)
        return Infeasible;
    return Unknown;
}

double StepPhaseTimes::ThreadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

MpcAppl::MpcAppl() : ws(std::make_unique<MpcWorkspace>())
{
    kind |= 0x300100;
}

MpcAppl::~MpcAppl() = default;

int MpcAppl::Keywords()
{
    BaseAppl::Keywords();
    ParmInt(ParmUse::ReadWrite, ParmAttr::State, 0x0c, "Nhorz=", &Nhorz);
    ParmInt(ParmUse::ReadWrite, ParmAttr::State, 0x8c, "Nstart=", &Nstart);
    return 0;
}

int MpcAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    if (flags & CalcFlag::Init)
        SizeController();
    return 0;
}

// ---------------------------------------------------------------------------
// Sizing

void MpcAppl::LayOutMvr(Mvr& m)
{
    if (m.Blocking.Size() == 0) {
        m.Blocking.Resize(DefaultBlockCount);
        for (int i = 0; i < DefaultBlockCount; ++i)
            m.Blocking[i] = DefaultBlocking[i];
    }
    const int len = m.Blocking.Size();
    // A block shorter than one step would start where the one before it
    // starts (or before it); the plan needs ascending block starts.
    for (int i = 0; i < len; ++i) {
        if (m.Blocking[i] < 1) {
            LogPrintf("VALIDATION WARNING: %s.Blocking[%d] = %d ----> 1\n", m.Name(), i + 1, m.Blocking[i]);
            m.Blocking[i] = 1;
        }
    }
    m.ParVal.Resize(len);
    m.ParValOld.Resize(len);
    m.ParSamp.Resize(len);
    // Block starts, steps after the step of the plan. Held well inside int,
    // so that a start plus a step number cannot overflow.
    long long start = 0;
    for (int i = 0; i < len; ++i) {
        m.ParSamp[i] = int(start);
        start += m.Blocking[i];
        if (start > INT_MAX / 2)
            start = INT_MAX / 2;
    }
    m.lastpert = m.ParSamp[len - 1];
}

void MpcAppl::LayOutCvr(Cvr& c)
{
    c.Eval.Resize(ws->nhorz);
    c.Amat.Resize(ws->nhorz, ws->npar, "Amat");
    c.ParCount = 0;
    c.ParListMvr.Resize(ws->npar); // every entry null
    c.ParListBlock.Resize(ws->npar);
    c.AColMask.Resize(ws->npar);
    c.LinPred.Resize(ws->nhorz);
    c.ParChange.Resize(ws->npar);
    c.ParMoveCol.Resize(ws->npar);
}

void MpcAppl::SizeController()
{
    ws->nM1 = ws->nC1 = ws->npar = ws->nhorz = ws->nrow = ws->ncol = ws->nrelx = ws->nvar = ws->ncon = 0;

    if (Nhorz < 1) {
        LogPrintf("VALIDATION WARNING: %s.Nhorz = %d ----> 1\n", Name(), Nhorz);
        Nhorz = 1;
    }
    const long long horizon = Nhorz;

    long long mvrs = 1;
    long long params = 1;
    Each<Mvr>(Mvrs, [&](Mvr& m) {
        LayOutMvr(m);
        ++mvrs;
        params += m.Blocking.Size();
    });
    long long cvrs = 1;
    long long relx = 0;
    Each<Cvr>(Cvrs, [&](Cvr& c) {
        if (c.RelxParam.Size() == 0) {
            c.RelxParam.Resize(1);
            c.RelxParam[0] = 1;
        }
        ++cvrs;
        relx += 2LL * c.RelxParam.Size();
    });

    const long long rows = horizon * cvrs;
    const long long vars = params + relx;
    const long long cons = 2 * (vars + rows);
    // The largest containers: the constraint matrix of the solver, its real
    // workspace, the objective matrix, AtQ and each Cvr's Amat; every other
    // container is smaller than one of these.
    const long long largest[] = {cons * vars, 2 * (vars * (vars + 8) + 3 * rows), vars * vars,
                                 params * (rows + mvrs), horizon * params};
    bool fits = true;
    for (long long count : largest)
        fits = fits && count <= MaxElements;
    const std::string sizes = std::to_string(params) + " move parameters, " + std::to_string(rows) + " rows, " +
                              std::to_string(vars) + " QP variables";
    if (!fits) {
        // A controller too large to size stops the start: the system does
        // not run (outside a start, every size stays 0 and the controller
        // finds nothing to work on).
        const std::string why = std::string(Name()) + ": controller too large to size: " + sizes;
        if (!CnfgStopStart(why))
            LogPrintf("** %s **\n", why.c_str());
    } else if (CnfgReserve(ContainerBytes(params, rows, vars, relx, mvrs, cvrs),
                           std::string(Name()) + ": its controller of " + sizes)) {
        ws->nM1 = int(mvrs);
        ws->nC1 = int(cvrs);
        ws->npar = int(params);
        ws->nhorz = int(horizon);
        ws->nrow = int(rows);
        ws->ncol = ws->npar;
        ws->nrelx = int(relx);
        ws->nvar = int(vars);
    }

    Each<Cvr>(Cvrs, [&](Cvr& c) { LayOutCvr(c); });
    SizeContainers(ws->nM1 - 1, ws->nC1 - 1);
}

void MpcAppl::SizeContainers(int nM, int nC)
{
    ws->FreeMvrs.Resize(ws->nM1);
    ws->ParMvr.Resize(ws->npar);
    ws->ParBlock.Resize(ws->npar);
    ws->ParIndex.Resize(ws->npar);
    ws->ParOpt.Resize(ws->npar);
    ws->ParCur.Resize(ws->npar);
    ws->ParDelta.Resize(ws->npar);
    ws->ParUpper.Resize(ws->npar);
    ws->ParLower.Resize(ws->npar);

    ws->Asetp.Resize(ws->nrow, ws->npar, "Asetp");
    ws->SetpRowCvr.Resize(ws->nrow);
    ws->SetpRowEval.Resize(ws->nrow);
    ws->SetpDev.Resize(ws->nrow);
    ws->SetpWeight.Resize(ws->nrow);

    ws->ConsCvrs.Resize(ws->nC1);
    ws->Acons.Resize(ws->nrow, ws->npar, "Acons");
    ws->ConsRowCvr.Resize(ws->nrow);
    ws->ConsRowEval.Resize(ws->nrow);
    ws->AconsCvrRelx.Resize(ws->nrow, ws->nrelx, "AconsCvrRelx");
    ws->RelxColCvr.Resize(ws->nrelx);
    ws->RelxColPoint.Resize(ws->nrelx);
    ws->ConsLowDev.Resize(ws->nrow);
    ws->ConsHighDev.Resize(ws->nrow);

    ws->Aiv.Resize(ws->npar, ws->npar, "Aiv");
    ws->AivRowMvr.Resize(ws->npar);
    ws->IvDev.Resize(ws->npar);
    ws->IvWeight.Resize(ws->npar);
    ws->MvrCons.Resize(ws->npar, ws->npar, "MvrCons");
    ws->MvHighDev.Resize(ws->npar);
    ws->MvLowDev.Resize(ws->npar);

    ws->Hess.Resize(ws->npar * ws->npar);
    // One column per set-point row and per ideal-value row; there is one
    // ideal-value row per free move parameter, which may be more than the
    // number of Mvrs + 1.
    ws->AtQ.Resize(ws->npar, ws->nrow + ws->npar, "AtQ");
    hessProduct.Resize(ws->npar * ws->npar);
    hessWeights.Resize(ws->nrow);
    hessChanged.Resize(ws->nrow);
    hessScratch.Resize(2 * HessChunk * ws->npar);
    hessRows = hessParams = -1;
    hessUpdates = 0;
    setpRowsFresh = setpRowsSame = false;
    consRowsFresh = consRowsSame = false;
    aivRowsFresh = aivRowsSame = false;
    aivFirst.Resize(ws->npar);
    aivLast.Resize(ws->npar);
    relxRowFirst.Resize(ws->nrow);
    relxRowCount.Resize(ws->nrow);
    consSetpRow.Resize(ws->nrow);
    consSetpRow.Fill(-1);
    atqIvRows = atqIvCols = atqIvOffset = -1;
    dynAValid = false;
    dynAUsed = 0;
    dynRows = dynParams = dynRelx = -1;
    dynCVars = dynCParams = -1;
    stdCVars = -1;
    ws->UncHess.Resize(ws->npar, ws->npar, "Hess");
    ws->UncGrad.Resize(ws->npar);
    ws->UncStep.Resize(ws->npar);
    const int multipliers = 2 * (ws->nrow + 2 * ws->nvar) + 1;
    ws->QpXl.Resize(multipliers);
    ws->QpXu.Resize(multipliers);
    ws->QpD.Resize(ws->nvar);
    ws->QpX.Resize(ws->nvar);

    ws->StdAsetp.Resize(nC + 1, nM + 1, "asetp");
    ws->StdAcons.Resize(nC + 1, nM + 1, "acons");
    ws->StdAtq.Resize(ws->nvar, nM + 1 + nC + 1, "atq");
    ws->StdAiv.Resize(nM + 1, nM + 1, "aiv");
    for (Vector& v : ws->StdCvrWork)
        v.Resize(ws->nC1);
    for (Vector& v : ws->StdMvrWork)
        v.Resize(ws->nM1);
    for (IVector& v : ws->StdCvrInt)
        v.Resize(ws->nC1);
    for (IVector& v : ws->StdMvrInt)
        v.Resize(ws->nM1);
    // The steady-state items: at most one set-point row and one constraint
    // row per Cvr, one item per Mvr.
    stdSetp.clear();
    stdCons.clear();
    stdMvrs.clear();
    stdSetp.reserve(size_t(ws->nC1));
    stdCons.reserve(size_t(ws->nC1));
    stdMvrs.reserve(size_t(ws->nM1));

    ws->ncon = 2 * (ws->nvar + ws->nrow);
    ws->QpA.Resize(ws->ncon * ws->nvar);
    ws->QpC.Resize(ws->nvar * ws->nvar);
    ws->QpCwork.Resize(ws->nvar * ws->nvar);
    ws->QpB.Resize(ws->ncon);
    ws->QpWar.Resize(2 * (ws->nvar * (ws->nvar + 8) + 3 * ws->nrow));
    ws->QpIwar.Resize(ws->nvar);
    ws->QpU.Resize(multipliers);

    relxUsedRows = relxUsedCols = 0;
    ws->FreeMvrCount = ws->FreeParCount = ws->SetpRowCount = ws->ConsRowCount = ws->ConsCvrCount = 0;
    ws->RelxColCount = ws->AivRowCount = ws->AtQRowCount = ws->AtQColCount = 0;
}

// ---------------------------------------------------------------------------
// Drawing

int MpcAppl::Draw(int type)
{
    const int result = BaseAppl::Draw(type);
    if (type == DrawType::CollectPlotGroups)
        CountColumnMasks();
    return result;
}

void MpcAppl::CountColumnMasks()
{
    Appl* root = CurSystem;
    if (!root || root->IsRemoteDisplay() || root->MaxLogon != UserLevel::ROOT)
        return;
    const uint32_t shown = uint32_t(root->Xgroup);
    // Cleared like a plot-group word: the root's hidden groups, and bit 31
    // while the shown groups do not include it.
    const uint32_t hidden = root->hiddenGroups | ((shown & 0x80000000u) ? 0u : 0x80000000u);
    const int before = root->drawCount;
    int column = 0; // column of the Mvr's first move parameter
    Each<Mvr>(Mvrs, [&](Mvr& m) {
        Each<Cvr>(Cvrs, [&](Cvr& c) {
            if (column >= c.AColMask.Size())
                return; // not laid out for this column (yet)
            uint32_t mask = uint32_t(c.AColMask[column]) & ~hidden;
            c.AColMask[column] = int(mask);
            if (mask & shown)
                ++root->drawCount;
        });
        column += m.Blocking.Size();
    });
    if (root->drawCount > before && !(PlotGrp & shown))
        DrawLink();
}
