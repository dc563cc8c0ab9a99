// The steady-state LP optimiser lpopt(ncvr, nmvr, Cvrs, Mvrs/Dvrs, costs).
//
// New values u of the manipulated (and disturbance) variables, each within
// its limits, that maximise sum c_j u_j while the steady states
// y = y0 + A (u - u0) of the controlled variables, with A the gains of the
// application's transfer-function model, stay within theirs. Results go to
// the companion variables named after each variable with "RES" appended;
// companions "LPHI" and "LPLO" add bounds. Solved from scratch at every
// evaluation.
#include "appl.h"
#include "baseappl.h"
#include "calcprocess.h"
#include "cvr.h"
#include "exprmodl.h"
#include "globals.h"
#include "logfile.h"
#include "mvr.h"
#include "simplex.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// A side without a limit.
constexpr double Free = HUGE_VAL;
// The upper bound of a disturbance variable without a companion bound.
constexpr double DvrHigh = 1e10;
// A result may pass a limit by this much of the largest number of the
// limit's row (the rounding of the solver, not an infeasibility).
constexpr double RowTolerance = 1e-9;

// The tighter of two bounds: the smaller high bound (side -1) or the larger
// low bound (side 1); a bound that is not a number stays one, to be
// reported.
double Tighter(double bound, double extra, int side)
{
    if (std::isnan(extra))
        return extra;
    return side < 0 ? std::min(bound, extra) : std::max(bound, extra);
}

// The largest magnitude among the finite values.
double MaxFinite(std::initializer_list<double> values)
{
    double m = 0.0;
    for (double v : values)
        if (std::isfinite(v))
            m = std::max(m, std::fabs(v));
    return m;
}

// The gain of the element from input u to Cvr c in a transfer-function
// model: its last active coefficient times Scale; 0 without an element or
// an active response.
double ModelGain(BaseModl* model, Xvr* c, Xvr* u)
{
    for (node* e = model->First(); e; e = e->Next()) {
        auto* link = dynamic_cast<ExprCvr*>(e);
        if (!link || link->xvr != c)
            continue;
        for (node* i = link->First(); i; i = i->Next()) {
            auto* element = dynamic_cast<ExprIvr*>(i);
            if (element && element->Ivr == u && element->A.Size() > 0)
                return element->StepCoef(element->A.Size() - 1);
        }
    }
    return 0.0;
}

struct Companions {
    Xvr* res = nullptr;
    Xvr* hi = nullptr;
    Xvr* lo = nullptr;
};

Xvr* Companion(BaseAppl* appl, Xvr* v, const char* suffix)
{
    if (!appl || !appl->Xvrs)
        return nullptr;
    const std::string name = std::string(v->Name()) + suffix;
    return dynamic_cast<Xvr*>(appl->Xvrs->Child(name.c_str()));
}

double MeasAt(Xvr* v, int N)
{
    return v->Meas.HasData() ? v->Meas(N).value : 0.0;
}

// The value of a limit history at N when the limit is on.
bool LimitOn(bffr& h, int N, double& value)
{
    if (!h.HasData())
        return false;
    const smpl s = h(N);
    value = s.value;
    return (s.status & SmplBit::Good) != 0;
}

void PutResult(Xvr* res, int N, double value, bool good)
{
    if (!res || !res->Meas.HasData())
        return;
    smpl s;
    s.Set(value, good ? 1 : 0);
    res->Meas.put(N, s);
}

// An argument count as an int for the messages (truncated, held in range).
int Count(double v)
{
    const double t = std::trunc(v);
    if (std::isnan(t))
        return 0;
    return t > 1e6 ? 1000000 : (t < -1e6 ? -1000000 : int(t));
}

// The variables of a call: its Cvrs, its Mvrs and Dvrs with their costs,
// and the companions of each.
struct LpVariables {
    std::vector<Cvr*> cvrs;
    std::vector<Xvr*> mvrs;
    std::vector<double> c;
    std::vector<Companions> cc, mc;
};

// The steady-state problem in the controller scale of the Cvrs: the gains
// A[i][j], the limits (infinite where free) and the present values.
struct LpProblem {
    std::vector<std::vector<double>> A;
    std::vector<double> yhi, ylo, y0;
    std::vector<double> uhi, ulo, u0;
};

// One variable x >= 0 of the programme: it moves u_var by sign.
struct Column {
    int var;
    double sign;
};

// The programme: maximise the costs of the columns while G x <= b, with
// u_j = base_j plus its columns.
struct LpProgramme {
    std::vector<Column> cols;
    std::vector<double> base;
    std::vector<std::vector<double>> G;
    std::vector<double> b;
};

// The counts, the variables and the costs of the call, each checked; the
// first fault is logged and ends the reading (false).
bool ReadVariables(const CalcNode& call, int N, LpVariables& lv)
{
    if (call.ArgCount() < 2) {
        LogPrintf("%d: CalcLpOpt ERROR: Number of Mvrs not specified\n", N);
        return false;
    }
    const int ncvr = Count(call.Arg(0)->Value);
    const int nmvr = Count(call.Arg(1)->Value);
    if (ncvr < 1 || nmvr < 1) {
        LogPrintf("%d: CalcLpOpt ERROR: ncvr = %d, nmvr = %d\n", N, ncvr, nmvr);
        return false;
    }
    if (ncvr + nmvr > CalcLpOpt::MaxVariables) {
        LogPrintf("%d: CalcLpOpt ERROR: ncvr + nmvr = %d, at most %d variables\n", N, ncvr + nmvr,
                  CalcLpOpt::MaxVariables);
        return false;
    }

    lv.cvrs.assign(ncvr, nullptr);
    for (int i = 0; i < ncvr; ++i) {
        CalcNode* a = call.Arg(2 + i);
        Xvr* v = CalcVariableOf(a);
        if (!a)
            LogPrintf("%d: CalcLpOpt ERROR: Cvr #%d not specified\n", N, i + 1);
        else if (!v)
            LogPrintf("%d: CalcLpOpt ERROR: Cvr #%d is not an Xvr\n", N, i + 1);
        else if (!v->IsKind(XvrKind::Cvr) || !(lv.cvrs[i] = dynamic_cast<Cvr*>(v)))
            LogPrintf("%d: CalcLpOpt ERROR: Cvr #%d is not a Cvr\n", N, i + 1);
        if (!lv.cvrs[i])
            return false;
    }
    lv.mvrs.assign(nmvr, nullptr);
    for (int j = 0; j < nmvr; ++j) {
        CalcNode* a = call.Arg(2 + ncvr + j);
        Xvr* v = CalcVariableOf(a);
        if (!a)
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d not specified\n", N, j + 1);
        else if (!v)
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d is not an Xvr\n", N, j + 1);
        else if (!v->IsKind(XvrKind::Mvr) && !v->IsKind(XvrKind::Dvr))
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d is not a Mvr or Dvr\n", N, j + 1);
        else
            lv.mvrs[j] = v;
        if (!lv.mvrs[j])
            return false;
    }
    lv.c.assign(nmvr, 0.0);
    for (int j = 0; j < nmvr; ++j) {
        CalcNode* a = call.Arg(2 + ncvr + nmvr + j);
        if (!a) {
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d has not an OBJFUN coefficient\n", N, j + 1);
            return false;
        }
        lv.c[j] = a->Value;
    }
    return true;
}

// The companions "RES", "LPHI" and "LPLO" of every variable, in the
// application that runs the calculated model (the call's first ancestor
// that is one).
void FindCompanions(const CalcNode& call, LpVariables& lv)
{
    BaseAppl* home = nullptr;
    for (node* p = call.Parent(); p && !home; p = p->Parent())
        home = dynamic_cast<BaseAppl*>(p);
    auto companionsOf = [home](Xvr* v) -> Companions {
        return {Companion(home, v, "RES"), Companion(home, v, "LPHI"), Companion(home, v, "LPLO")};
    };
    lv.cc.resize(lv.cvrs.size());
    lv.mc.resize(lv.mvrs.size());
    for (size_t i = 0; i < lv.cvrs.size(); ++i)
        lv.cc[i] = companionsOf(lv.cvrs[i]);
    for (size_t j = 0; j < lv.mvrs.size(); ++j)
        lv.mc[j] = companionsOf(lv.mvrs[j]);
}

// The MPC application of the first Cvr, when it has a transfer-function
// model and every variable is its own; else null, with the faults logged.
BaseAppl* ControllerOf(const LpVariables& lv, int N)
{
    BaseAppl* P = lv.cvrs[0]->GetAppl();
    if (!P || !P->IsKind(ApplKind::Mpc)) {
        LogPrintf("%d: CalcLpOpt ERROR: Application for %s is not an Vmpc type\n", N, lv.cvrs[0]->Name());
        return nullptr;
    }
    if (!P->model || !P->model->IsKind(ModlKind::Transfer)) {
        LogPrintf("%d: CalcLpOpt ERROR: Application %s does not have an EXPR type model\n", N, P->Name());
        return nullptr;
    }
    bool foreign = false;
    auto checkHome = [&](Xvr* v) {
        if (v->GetAppl() != P) {
            LogPrintf("%d: CalcLpOpt ERROR: Application for %s is not %s\n", N, v->Name(), P->Name());
            foreign = true;
        }
    };
    for (Cvr* v : lv.cvrs)
        checkHome(v);
    for (Xvr* v : lv.mvrs)
        checkHome(v);
    return foreign ? nullptr : P;
}

// The gains of P's model and the data of the variables at N, the Cvrs' in
// their controller scale. A limit that is off and a missing companion
// bound leave that side free (infinite): no placeholder value enters the
// programme.
LpProblem GatherProblem(const LpVariables& lv, BaseAppl* P, int N)
{
    const int ncvr = int(lv.cvrs.size());
    const int nmvr = int(lv.mvrs.size());
    LpProblem p;
    p.A.assign(ncvr, std::vector<double>(nmvr));
    for (int i = 0; i < ncvr; ++i)
        for (int j = 0; j < nmvr; ++j)
            p.A[i][j] = ModelGain(P->model, lv.cvrs[i], lv.mvrs[j]);
    p.yhi.resize(ncvr);
    p.ylo.resize(ncvr);
    p.y0.resize(ncvr);
    for (int i = 0; i < ncvr; ++i) {
        Cvr* v = lv.cvrs[i];
        const Companions& cc = lv.cc[i];
        double lim = 0.0;
        p.yhi[i] = LimitOn(v->High, N, lim) ? v->Transform(lim) : Free;
        if (cc.hi)
            p.yhi[i] = Tighter(p.yhi[i], v->Transform(MeasAt(cc.hi, N)), -1);
        p.ylo[i] = LimitOn(v->Low, N, lim) ? v->Transform(lim) : -Free;
        if (cc.lo)
            p.ylo[i] = Tighter(p.ylo[i], v->Transform(MeasAt(cc.lo, N)), 1);
        p.y0[i] = v->Transform(v->Status < XvrStatus::ADVISORY ? MeasAt(v, N) : v->SSval);
    }
    p.uhi.resize(nmvr);
    p.ulo.resize(nmvr);
    p.u0.resize(nmvr);
    for (int j = 0; j < nmvr; ++j) {
        Xvr* v = lv.mvrs[j];
        const Companions& mc = lv.mc[j];
        double lim = 0.0;
        if (v->IsKind(XvrKind::Mvr)) {
            p.uhi[j] = LimitOn(v->High, N, lim) ? lim : Free;
            p.ulo[j] = LimitOn(v->Low, N, lim) ? lim : -Free;
            p.u0[j] = v->Status < XvrStatus::ADVISORY ? MeasAt(v, N) : v->SSval;
        } else {
            p.uhi[j] = DvrHigh;
            p.ulo[j] = 0.0;
            p.u0[j] = MeasAt(v, N);
        }
        if (mc.hi)
            p.uhi[j] = Tighter(p.uhi[j], MeasAt(mc.hi, N), -1);
        if (mc.lo)
            p.ulo[j] = Tighter(p.ulo[j], MeasAt(mc.lo, N), 1);
    }
    return p;
}

// Whether every number of the problem is one (a limit may be infinite);
// the first that is not is logged.
bool AllNumbers(const LpVariables& lv, const LpProblem& p, int N)
{
    auto finite = [N](Xvr* v, std::initializer_list<double> values, bool bounds) {
        for (double x : values)
            if (bounds ? std::isnan(x) : !std::isfinite(x)) {
                LogPrintf("%d: CalcLpOpt ERROR: %s of %s is not a number\n", N, bounds ? "a limit" : "a value",
                          v->Name());
                return false;
            }
        return true;
    };
    const size_t ncvr = lv.cvrs.size();
    const size_t nmvr = lv.mvrs.size();
    for (size_t i = 0; i < ncvr; ++i) {
        if (!finite(lv.cvrs[i], {p.y0[i]}, false) || !finite(lv.cvrs[i], {p.yhi[i], p.ylo[i]}, true))
            return false;
        for (size_t j = 0; j < nmvr; ++j)
            if (!finite(lv.cvrs[i], {p.A[i][j]}, false))
                return false;
    }
    for (size_t j = 0; j < nmvr; ++j)
        if (!finite(lv.mvrs[j], {p.u0[j], lv.c[j]}, false) || !finite(lv.mvrs[j], {p.uhi[j], p.ulo[j]}, true))
            return false;
    return true;
}

// The programme of a problem. Its variables x >= 0: u_j = base_j + x with
// a low limit, base_j - x with only a high limit, base_j + x' - x'' when
// free. Its rows g x <= b: each finite Cvr limit, and the span of each
// variable limited on both sides; each row is scaled to a largest
// coefficient of 1, so that the solver's zero threshold means the same in
// every row.
LpProgramme BuildProgramme(const LpProblem& p)
{
    const int ncvr = int(p.y0.size());
    const int nmvr = int(p.u0.size());
    LpProgramme prog;
    prog.base.resize(nmvr);
    for (int j = 0; j < nmvr; ++j) {
        if (std::isfinite(p.ulo[j])) {
            prog.base[j] = p.ulo[j];
            prog.cols.push_back({j, 1.0});
        } else if (std::isfinite(p.uhi[j])) {
            prog.base[j] = p.uhi[j];
            prog.cols.push_back({j, -1.0});
        } else {
            prog.base[j] = p.u0[j];
            prog.cols.push_back({j, 1.0});
            prog.cols.push_back({j, -1.0});
        }
    }
    const int n = int(prog.cols.size());

    auto addRow = [&prog](std::vector<double> g, double rhs) {
        double s = 0.0;
        for (double x : g)
            s = std::max(s, std::fabs(x));
        if (s > 0.0) {
            for (double& x : g)
                x /= s;
            rhs /= s;
        }
        prog.G.push_back(std::move(g));
        prog.b.push_back(rhs);
    };
    for (int i = 0; i < ncvr; ++i) {
        double r0 = p.y0[i];
        for (int j = 0; j < nmvr; ++j)
            r0 += p.A[i][j] * (prog.base[j] - p.u0[j]);
        std::vector<double> g(n);
        for (int k = 0; k < n; ++k)
            g[k] = p.A[i][prog.cols[k].var] * prog.cols[k].sign;
        if (std::isfinite(p.yhi[i]))
            addRow(g, p.yhi[i] - r0);
        if (std::isfinite(p.ylo[i])) {
            for (double& x : g)
                x = -x;
            addRow(g, -(p.ylo[i] - r0));
        }
    }
    for (int k = 0; k < n; ++k) {
        const int j = prog.cols[k].var;
        if (std::isfinite(p.ulo[j]) && std::isfinite(p.uhi[j])) {
            std::vector<double> g(n, 0.0);
            g[k] = 1.0;
            addRow(g, p.uhi[j] - p.ulo[j]);
        }
    }
    return prog;
}

// Solves the programme with the costs c of the variables: the tableau has
// the rows with b >= 0 as they are, then the others multiplied by -1 as
// rows of the form >=. Returns the solver's outcome (ICASE); u gets the
// values of the variables (the bases plus the basic columns).
int SolveProgramme(const LpProgramme& prog, const std::vector<double>& c, std::vector<double>& u)
{
    const int n = int(prog.cols.size());
    const int m = int(prog.G.size());
    SimplexTableau T = SimplexTableauFor(m, n);
    for (int k = 0; k < n; ++k)
        T[1][k + 2] = c[prog.cols[k].var] * prog.cols[k].sign;
    int row = 2;
    int m1 = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < m; ++r) {
            const bool le = prog.b[r] >= 0.0;
            if (le != (pass == 0))
                continue;
            const double sign = le ? 1.0 : -1.0;
            T[row][1] = sign * prog.b[r];
            for (int k = 0; k < n; ++k)
                T[row][k + 2] = -sign * prog.G[r][k];
            ++row;
            if (le)
                ++m1;
        }
    std::vector<int> izrov(n + 1), iposv(m + 1);
    int icase = 0;
    Simplx(T, m, n, m1, m - m1, 0, &icase, izrov, iposv, 1e-6);
    if (icase == SimplexOutcome::Refused)
        return icase;

    u = prog.base;
    for (int i = 1; i <= m; ++i)
        if (iposv[i] >= 1 && iposv[i] <= n) {
            const Column& col = prog.cols[iposv[i] - 1];
            u[col.var] += col.sign * T[i + 1][1];
        }
    return icase;
}

// The steady states y = y0 + A (u - u0).
std::vector<double> SteadyStates(const LpProblem& p, const std::vector<double>& u)
{
    std::vector<double> y(p.y0);
    for (size_t i = 0; i < y.size(); ++i)
        for (size_t j = 0; j < u.size(); ++j)
            y[i] += p.A[i][j] * (u[j] - p.u0[j]);
    return y;
}

// Whether the result keeps every limit, to a tolerance from the numbers of
// that limit's own row; each limit passed is logged.
bool KeepsLimits(const LpVariables& lv, const LpProblem& p, const std::vector<double>& u,
                 const std::vector<double>& y, int N)
{
    bool kept = true;
    auto check = [&](Xvr* v, double value, double lo, double hi, double scale) {
        const double tol = RowTolerance * scale;
        const double over = std::max(value - hi, lo - value);
        if (!(over > tol))
            return;
        LogPrintf("%d: CalcLpOpt ERROR: no solution within the limits of %s (%g beyond)\n", N, v->Name(), over);
        kept = false;
    };
    const size_t ncvr = lv.cvrs.size();
    const size_t nmvr = lv.mvrs.size();
    for (size_t j = 0; j < nmvr; ++j)
        check(lv.mvrs[j], u[j], p.ulo[j], p.uhi[j], MaxFinite({u[j], p.u0[j], p.ulo[j], p.uhi[j]}));
    for (size_t i = 0; i < ncvr; ++i) {
        double scale = MaxFinite({p.y0[i], p.ylo[i], p.yhi[i], y[i]});
        for (size_t j = 0; j < nmvr; ++j)
            scale = std::max(scale, std::fabs(p.A[i][j]) * std::max(std::fabs(u[j]), std::fabs(p.u0[j])));
        check(lv.cvrs[i], y[i], p.ylo[i], p.yhi[i], scale);
    }
    return kept;
}

// Writes the new values to the "RES" companions (the Cvrs' in engineering
// units), GOOD when solved; returns the objective sum c_j u_j.
double WriteResults(const LpVariables& lv, const std::vector<double>& u, const std::vector<double>& y, bool solved,
                    int N)
{
    double z = 0.0;
    for (size_t j = 0; j < lv.mvrs.size(); ++j) {
        z += lv.c[j] * u[j];
        PutResult(lv.mc[j].res, N, u[j], solved);
    }
    for (size_t i = 0; i < lv.cvrs.size(); ++i)
        PutResult(lv.cc[i].res, N, lv.cvrs[i]->InvTransform(y[i]), solved);
    return z;
}

} // namespace

void CalcLpOpt::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    const int N = CurN();
    LpVariables lv;
    if (!ReadVariables(*this, N, lv))
        return;
    FindCompanions(*this, lv);
    BaseAppl* P = ControllerOf(lv, N);
    if (!P)
        return;
    const LpProblem problem = GatherProblem(lv, P, N);
    if (!AllNumbers(lv, problem, N))
        return;

    std::vector<double> u;
    const int icase = SolveProgramme(BuildProgramme(problem), lv.c, u);
    if (icase == SimplexOutcome::Refused)
        return; // logged by the solver; nothing to write
    const std::vector<double> y = SteadyStates(problem, u);

    // The solver's word is taken only when the result keeps every limit.
    const bool solved = icase == SimplexOutcome::Optimal && KeepsLimits(lv, problem, u, y, N);
    Set(WriteResults(lv, u, y, solved, N), solved);
    if (icase != SimplexOutcome::Optimal)
        LogPrintf("%d: CalcLpOpt ERROR: SIMPLX failed, ICASE = %d\n", N, icase);
}
