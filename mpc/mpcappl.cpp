#include "mpcappl.h"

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

double StepPhaseTimes::ThreadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

MpcAppl::MpcAppl()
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
    c.Eval.Resize(nhorz);
    c.Amat.Resize(nhorz, npar, "Amat");
    c.ParCount = 0;
    c.ParListMvr.Resize(npar); // every entry null
    c.ParListBlock.Resize(npar);
    c.AColMask.Resize(npar);
    c.LinPred.Resize(nhorz);
    c.ParChange.Resize(npar);
    c.ParMoveCol.Resize(npar);
}

void MpcAppl::SizeController()
{
    nM1 = nC1 = npar = nhorz = nrow = ncol = nrelx = nvar = ncon = 0;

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
        nM1 = int(mvrs);
        nC1 = int(cvrs);
        npar = int(params);
        nhorz = int(horizon);
        nrow = int(rows);
        ncol = npar;
        nrelx = int(relx);
        nvar = int(vars);
    }

    Each<Cvr>(Cvrs, [&](Cvr& c) { LayOutCvr(c); });
    SizeContainers(nM1 - 1, nC1 - 1);
}

void MpcAppl::SizeContainers(int nM, int nC)
{
    FreeMvrs.Resize(nM1);
    ParMvr.Resize(npar);
    ParBlock.Resize(npar);
    ParIndex.Resize(npar);
    ParOpt.Resize(npar);
    ParCur.Resize(npar);
    ParDelta.Resize(npar);
    ParUpper.Resize(npar);
    ParLower.Resize(npar);

    Asetp.Resize(nrow, npar, "Asetp");
    SetpRowCvr.Resize(nrow);
    SetpRowEval.Resize(nrow);
    SetpDev.Resize(nrow);
    SetpWeight.Resize(nrow);

    ConsCvrs.Resize(nC1);
    Acons.Resize(nrow, npar, "Acons");
    ConsRowCvr.Resize(nrow);
    ConsRowEval.Resize(nrow);
    AconsCvrRelx.Resize(nrow, nrelx, "AconsCvrRelx");
    RelxColCvr.Resize(nrelx);
    RelxColPoint.Resize(nrelx);
    ConsLowDev.Resize(nrow);
    ConsHighDev.Resize(nrow);

    Aiv.Resize(npar, npar, "Aiv");
    AivRowMvr.Resize(npar);
    IvDev.Resize(npar);
    IvWeight.Resize(npar);
    MvrCons.Resize(npar, npar, "MvrCons");
    MvHighDev.Resize(npar);
    MvLowDev.Resize(npar);

    Hess.Resize(npar * npar);
    // One column per set-point row and per ideal-value row; there is one
    // ideal-value row per free move parameter, which may be more than the
    // number of Mvrs + 1.
    AtQ.Resize(npar, nrow + npar, "AtQ");
    hessProduct.Resize(npar * npar);
    hessWeights.Resize(nrow);
    hessChanged.Resize(nrow);
    hessScratch.Resize(2 * HessChunk * npar);
    hessRows = hessParams = -1;
    hessUpdates = 0;
    setpRowsFresh = setpRowsSame = false;
    consRowsFresh = consRowsSame = false;
    aivRowsFresh = aivRowsSame = false;
    aivFirst.Resize(npar);
    aivLast.Resize(npar);
    relxRowFirst.Resize(nrow);
    relxRowCount.Resize(nrow);
    consSetpRow.Resize(nrow);
    consSetpRow.Fill(-1);
    atqIvRows = atqIvCols = atqIvOffset = -1;
    dynAValid = false;
    dynAUsed = 0;
    dynRows = dynParams = dynRelx = -1;
    dynCVars = dynCParams = -1;
    stdCVars = -1;
    UncHess.Resize(npar, npar, "Hess");
    UncGrad.Resize(npar);
    UncStep.Resize(npar);
    const int multipliers = 2 * (nrow + 2 * nvar) + 1;
    QpXl.Resize(multipliers);
    QpXu.Resize(multipliers);
    QpD.Resize(nvar);
    QpX.Resize(nvar);

    StdAsetp.Resize(nC + 1, nM + 1, "asetp");
    StdAcons.Resize(nC + 1, nM + 1, "acons");
    StdAtq.Resize(nvar, nM + 1 + nC + 1, "atq");
    StdAiv.Resize(nM + 1, nM + 1, "aiv");
    for (Vector& v : StdCvrWork)
        v.Resize(nC1);
    for (Vector& v : StdMvrWork)
        v.Resize(nM1);
    for (IVector& v : StdCvrInt)
        v.Resize(nC1);
    for (IVector& v : StdMvrInt)
        v.Resize(nM1);
    // The steady-state items: at most one set-point row and one constraint
    // row per Cvr, one item per Mvr.
    stdSetp.clear();
    stdCons.clear();
    stdMvrs.clear();
    stdSetp.reserve(size_t(nC1));
    stdCons.reserve(size_t(nC1));
    stdMvrs.reserve(size_t(nM1));

    ncon = 2 * (nvar + nrow);
    QpA.Resize(ncon * nvar);
    QpC.Resize(nvar * nvar);
    QpCwork.Resize(nvar * nvar);
    QpB.Resize(ncon);
    QpWar.Resize(2 * (nvar * (nvar + 8) + 3 * nrow));
    QpIwar.Resize(nvar);
    QpU.Resize(multipliers);

    relxUsedRows = relxUsedCols = 0;
    FreeMvrCount = FreeParCount = SetpRowCount = ConsRowCount = ConsCvrCount = 0;
    RelxColCount = AivRowCount = AtQRowCount = AtQColCount = 0;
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
