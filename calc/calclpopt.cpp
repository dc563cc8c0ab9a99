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

} // namespace

void CalcLpOpt::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    const int N = CurN();
    if (ArgCount() < 2) {
        LogPrintf("%d: CalcLpOpt ERROR: Number of Mvrs not specified\n", N);
        return;
    }
    const int ncvr = Count(Arg(0)->Value);
    const int nmvr = Count(Arg(1)->Value);
    if (ncvr < 1 || nmvr < 1) {
        LogPrintf("%d: CalcLpOpt ERROR: ncvr = %d, nmvr = %d\n", N, ncvr, nmvr);
        return;
    }
    if (ncvr + nmvr > MaxVariables) {
        LogPrintf("%d: CalcLpOpt ERROR: ncvr + nmvr = %d, at most %d variables\n", N, ncvr + nmvr, MaxVariables);
        return;
    }

    std::vector<Cvr*> cvrs(ncvr);
    for (int i = 0; i < ncvr; ++i) {
        CalcNode* a = Arg(2 + i);
        Xvr* v = CalcVariableOf(a);
        if (!a)
            LogPrintf("%d: CalcLpOpt ERROR: Cvr #%d not specified\n", N, i + 1);
        else if (!v)
            LogPrintf("%d: CalcLpOpt ERROR: Cvr #%d is not an Xvr\n", N, i + 1);
        else if (!v->IsKind(XvrKind::Cvr) || !(cvrs[i] = dynamic_cast<Cvr*>(v)))
            LogPrintf("%d: CalcLpOpt ERROR: Cvr #%d is not a Cvr\n", N, i + 1);
        if (!cvrs[i])
            return;
    }
    std::vector<Xvr*> mvrs(nmvr, nullptr);
    for (int j = 0; j < nmvr; ++j) {
        CalcNode* a = Arg(2 + ncvr + j);
        Xvr* v = CalcVariableOf(a);
        if (!a)
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d not specified\n", N, j + 1);
        else if (!v)
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d is not an Xvr\n", N, j + 1);
        else if (!v->IsKind(XvrKind::Mvr) && !v->IsKind(XvrKind::Dvr))
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d is not a Mvr or Dvr\n", N, j + 1);
        else
            mvrs[j] = v;
        if (!mvrs[j])
            return;
    }
    std::vector<double> c(nmvr);
    for (int j = 0; j < nmvr; ++j) {
        CalcNode* a = Arg(2 + ncvr + nmvr + j);
        if (!a) {
            LogPrintf("%d: CalcLpOpt ERROR: Mvr/Dvr #%d has not an OBJFUN coefficient\n", N, j + 1);
            return;
        }
        c[j] = a->Value;
    }

    // Companions live in the application that runs the calculated model.
    BaseAppl* home = nullptr;
    for (node* p = parent; p && !home; p = p->parent)
        home = dynamic_cast<BaseAppl*>(p);
    std::vector<Companions> cc(ncvr), mc(nmvr);
    for (int i = 0; i < ncvr; ++i)
        cc[i] = {Companion(home, cvrs[i], "RES"), Companion(home, cvrs[i], "LPHI"), Companion(home, cvrs[i], "LPLO")};
    for (int j = 0; j < nmvr; ++j)
        mc[j] = {Companion(home, mvrs[j], "RES"), Companion(home, mvrs[j], "LPHI"), Companion(home, mvrs[j], "LPLO")};

    BaseAppl* P = cvrs[0]->GetAppl();
    if (!P || !P->IsKind(ApplKind::Mpc)) {
        LogPrintf("%d: CalcLpOpt ERROR: Application for %s is not an Vmpc type\n", N, cvrs[0]->Name());
        return;
    }
    if (!P->model || !P->model->IsKind(ModlKind::Transfer)) {
        LogPrintf("%d: CalcLpOpt ERROR: Application %s does not have an EXPR type model\n", N, P->Name());
        return;
    }
    bool foreign = false;
    auto checkHome = [&](Xvr* v) {
        if (v->GetAppl() != P) {
            LogPrintf("%d: CalcLpOpt ERROR: Application for %s is not %s\n", N, v->Name(), P->Name());
            foreign = true;
        }
    };
    for (Cvr* v : cvrs)
        checkHome(v);
    for (Xvr* v : mvrs)
        checkHome(v);
    if (foreign)
        return;

    // Gains, and the data of the controlled variables in their controller
    // scale. A limit that is off and a missing companion bound leave that
    // side free (infinite): no placeholder value enters the programme.
    std::vector<std::vector<double>> A(ncvr, std::vector<double>(nmvr));
    for (int i = 0; i < ncvr; ++i)
        for (int j = 0; j < nmvr; ++j)
            A[i][j] = ModelGain(P->model, cvrs[i], mvrs[j]);
    std::vector<double> yhi(ncvr), ylo(ncvr), y0(ncvr);
    for (int i = 0; i < ncvr; ++i) {
        Cvr* v = cvrs[i];
        double lim = 0.0;
        yhi[i] = LimitOn(v->High, N, lim) ? v->Transform(lim) : Free;
        if (cc[i].hi)
            yhi[i] = Tighter(yhi[i], v->Transform(MeasAt(cc[i].hi, N)), -1);
        ylo[i] = LimitOn(v->Low, N, lim) ? v->Transform(lim) : -Free;
        if (cc[i].lo)
            ylo[i] = Tighter(ylo[i], v->Transform(MeasAt(cc[i].lo, N)), 1);
        y0[i] = v->Transform(v->Status < XvrStatus::ADVISORY ? MeasAt(v, N) : v->SSval);
    }
    std::vector<double> uhi(nmvr), ulo(nmvr), u0(nmvr);
    for (int j = 0; j < nmvr; ++j) {
        Xvr* v = mvrs[j];
        double lim = 0.0;
        if (v->IsKind(XvrKind::Mvr)) {
            uhi[j] = LimitOn(v->High, N, lim) ? lim : Free;
            ulo[j] = LimitOn(v->Low, N, lim) ? lim : -Free;
            u0[j] = v->Status < XvrStatus::ADVISORY ? MeasAt(v, N) : v->SSval;
        } else {
            uhi[j] = DvrHigh;
            ulo[j] = 0.0;
            u0[j] = MeasAt(v, N);
        }
        if (mc[j].hi)
            uhi[j] = Tighter(uhi[j], MeasAt(mc[j].hi, N), -1);
        if (mc[j].lo)
            ulo[j] = Tighter(ulo[j], MeasAt(mc[j].lo, N), 1);
    }
    // Every number must be one.
    auto finite = [N](Xvr* v, std::initializer_list<double> values, bool bounds) {
        for (double x : values)
            if (bounds ? std::isnan(x) : !std::isfinite(x)) {
                LogPrintf("%d: CalcLpOpt ERROR: %s of %s is not a number\n", N, bounds ? "a limit" : "a value",
                          v->Name());
                return false;
            }
        return true;
    };
    for (int i = 0; i < ncvr; ++i) {
        if (!finite(cvrs[i], {y0[i]}, false) || !finite(cvrs[i], {yhi[i], ylo[i]}, true))
            return;
        for (int j = 0; j < nmvr; ++j)
            if (!finite(cvrs[i], {A[i][j]}, false))
                return;
    }
    for (int j = 0; j < nmvr; ++j)
        if (!finite(mvrs[j], {u0[j], c[j]}, false) || !finite(mvrs[j], {uhi[j], ulo[j]}, true))
            return;

    // The programme's variables x >= 0: u_j = base_j + x with a low limit,
    // base_j - x with only a high limit, base_j + x' - x'' when free.
    struct Column {
        int var;
        double sign;
    };
    std::vector<Column> cols;
    std::vector<double> base(nmvr);
    for (int j = 0; j < nmvr; ++j) {
        if (std::isfinite(ulo[j])) {
            base[j] = ulo[j];
            cols.push_back({j, 1.0});
        } else if (std::isfinite(uhi[j])) {
            base[j] = uhi[j];
            cols.push_back({j, -1.0});
        } else {
            base[j] = u0[j];
            cols.push_back({j, 1.0});
            cols.push_back({j, -1.0});
        }
    }
    const int n = int(cols.size());

    // Rows g x <= b: each finite Cvr limit, and the span of each variable
    // limited on both sides. Each row is scaled to a largest coefficient of
    // 1, so that the solver's zero threshold means the same in every row.
    std::vector<std::vector<double>> G;
    std::vector<double> b;
    auto addRow = [&](std::vector<double> g, double rhs) {
        double s = 0.0;
        for (double x : g)
            s = std::max(s, std::fabs(x));
        if (s > 0.0) {
            for (double& x : g)
                x /= s;
            rhs /= s;
        }
        G.push_back(std::move(g));
        b.push_back(rhs);
    };
    for (int i = 0; i < ncvr; ++i) {
        double r0 = y0[i];
        for (int j = 0; j < nmvr; ++j)
            r0 += A[i][j] * (base[j] - u0[j]);
        std::vector<double> g(n);
        for (int k = 0; k < n; ++k)
            g[k] = A[i][cols[k].var] * cols[k].sign;
        if (std::isfinite(yhi[i]))
            addRow(g, yhi[i] - r0);
        if (std::isfinite(ylo[i])) {
            for (double& x : g)
                x = -x;
            addRow(g, -(ylo[i] - r0));
        }
    }
    for (int k = 0; k < n; ++k) {
        const int j = cols[k].var;
        if (std::isfinite(ulo[j]) && std::isfinite(uhi[j])) {
            std::vector<double> g(n, 0.0);
            g[k] = 1.0;
            addRow(g, uhi[j] - ulo[j]);
        }
    }
    const int m = int(G.size());

    // Tableau: the rows with b >= 0 as they are, then the others multiplied
    // by -1 as rows of the form >=.
    SimplexTableau T = SimplexTableauFor(m, n);
    for (int k = 0; k < n; ++k)
        T[1][k + 2] = c[cols[k].var] * cols[k].sign;
    int row = 2;
    int m1 = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < m; ++r) {
            const bool le = b[r] >= 0.0;
            if (le != (pass == 0))
                continue;
            const double sign = le ? 1.0 : -1.0;
            T[row][1] = sign * b[r];
            for (int k = 0; k < n; ++k)
                T[row][k + 2] = -sign * G[r][k];
            ++row;
            if (le)
                ++m1;
        }
    std::vector<int> izrov(n + 1), iposv(m + 1);
    int icase = 0;
    Simplx(T, m, n, m1, m - m1, 0, &icase, izrov, iposv, 1e-6);
    if (icase == SimplexOutcome::Refused)
        return; // logged by the solver; nothing to write

    std::vector<double> u(base);
    for (int i = 1; i <= m; ++i)
        if (iposv[i] >= 1 && iposv[i] <= n) {
            const Column& col = cols[iposv[i] - 1];
            u[col.var] += col.sign * T[i + 1][1];
        }
    std::vector<double> y(y0);
    for (int i = 0; i < ncvr; ++i)
        for (int j = 0; j < nmvr; ++j)
            y[i] += A[i][j] * (u[j] - u0[j]);

    // The solver's word is taken only when the result keeps every limit, to
    // a tolerance from the numbers of that limit's own row.
    bool solved = icase == SimplexOutcome::Optimal;
    if (solved) {
        auto check = [&](Xvr* v, double value, double lo, double hi, double scale) {
            const double tol = RowTolerance * scale;
            const double over = std::max(value - hi, lo - value);
            if (!(over > tol))
                return;
            LogPrintf("%d: CalcLpOpt ERROR: no solution within the limits of %s (%g beyond)\n", N, v->Name(), over);
            solved = false;
        };
        for (int j = 0; j < nmvr; ++j)
            check(mvrs[j], u[j], ulo[j], uhi[j],
                  MaxFinite({u[j], u0[j], ulo[j], uhi[j]}));
        for (int i = 0; i < ncvr; ++i) {
            double scale = MaxFinite({y0[i], ylo[i], yhi[i], y[i]});
            for (int j = 0; j < nmvr; ++j)
                scale = std::max(scale, std::fabs(A[i][j]) * std::max(std::fabs(u[j]), std::fabs(u0[j])));
            check(cvrs[i], y[i], ylo[i], yhi[i], scale);
        }
    }

    double z = 0.0;
    for (int j = 0; j < nmvr; ++j) {
        z += c[j] * u[j];
        PutResult(mc[j].res, N, u[j], solved);
    }
    for (int i = 0; i < ncvr; ++i)
        PutResult(cc[i].res, N, cvrs[i]->InvTransform(y[i]), solved);
    Set(z, solved);
    if (icase != SimplexOutcome::Optimal)
        LogPrintf("%d: CalcLpOpt ERROR: SIMPLX failed, ICASE = %d\n", N, icase);
}
