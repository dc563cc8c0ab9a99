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

constexpr double Unbounded = 1e10;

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
    // scale.
    std::vector<std::vector<double>> A(ncvr, std::vector<double>(nmvr));
    for (int i = 0; i < ncvr; ++i)
        for (int j = 0; j < nmvr; ++j)
            A[i][j] = ModelGain(P->model, cvrs[i], mvrs[j]);
    std::vector<double> yhi(ncvr), ylo(ncvr), y0(ncvr);
    for (int i = 0; i < ncvr; ++i) {
        Cvr* v = cvrs[i];
        double lim = 0.0;
        yhi[i] = LimitOn(v->High, N, lim) ? v->Transform(lim) : Unbounded;
        yhi[i] = std::min(yhi[i], v->Transform(cc[i].hi ? MeasAt(cc[i].hi, N) : Unbounded));
        ylo[i] = LimitOn(v->Low, N, lim) ? v->Transform(lim) : -Unbounded;
        ylo[i] = std::max(ylo[i], v->Transform(cc[i].lo ? MeasAt(cc[i].lo, N) : -Unbounded));
        y0[i] = v->Transform(v->Status < XvrStatus::ADVISORY ? MeasAt(v, N) : v->SSval);
    }
    std::vector<double> uhi(nmvr), ulo(nmvr), u0(nmvr);
    for (int j = 0; j < nmvr; ++j) {
        Xvr* v = mvrs[j];
        double lim = 0.0;
        if (v->IsKind(XvrKind::Mvr)) {
            uhi[j] = LimitOn(v->High, N, lim) ? lim : Unbounded;
            ulo[j] = LimitOn(v->Low, N, lim) ? lim : -Unbounded;
            u0[j] = v->Status < XvrStatus::ADVISORY ? MeasAt(v, N) : v->SSval;
        } else {
            uhi[j] = Unbounded;
            ulo[j] = 0.0;
            u0[j] = MeasAt(v, N);
        }
        if (mc[j].hi)
            uhi[j] = std::min(uhi[j], MeasAt(mc[j].hi, N));
        if (mc[j].lo)
            ulo[j] = std::max(ulo[j], MeasAt(mc[j].lo, N));
    }

    // The programme in x = u - ulo >= 0: rows g x <= b.
    const int m = 2 * (ncvr + nmvr);
    std::vector<std::vector<double>> G(m, std::vector<double>(nmvr, 0.0));
    std::vector<double> b(m);
    for (int i = 0; i < ncvr; ++i) {
        double Ad = 0.0;
        for (int j = 0; j < nmvr; ++j)
            Ad += A[i][j] * (ulo[j] - u0[j]);
        G[i] = A[i];
        b[i] = yhi[i] - y0[i] - Ad;
        for (int j = 0; j < nmvr; ++j)
            G[ncvr + i][j] = -A[i][j];
        b[ncvr + i] = -(ylo[i] - y0[i] - Ad);
    }
    for (int j = 0; j < nmvr; ++j) {
        G[2 * ncvr + j][j] = 1.0;
        b[2 * ncvr + j] = uhi[j] - ulo[j];
        G[2 * ncvr + nmvr + j][j] = -1.0;
        b[2 * ncvr + nmvr + j] = 0.0;
    }
    // Tableau: the rows with b >= 0 as they are, then the others multiplied
    // by -1 as rows of the form >=.
    SimplexTableau T = SimplexTableauFor(m, nmvr);
    for (int j = 0; j < nmvr; ++j)
        T[1][j + 2] = c[j];
    int row = 2;
    int m1 = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < m; ++r) {
            const bool le = b[r] >= 0.0;
            if (le != (pass == 0))
                continue;
            const double sign = le ? 1.0 : -1.0;
            T[row][1] = sign * b[r];
            for (int j = 0; j < nmvr; ++j)
                T[row][j + 2] = -sign * G[r][j];
            ++row;
            if (le)
                ++m1;
        }
    std::vector<int> izrov(nmvr + 1), iposv(m + 1);
    int icase = 0;
    Simplx(T, m, nmvr, m1, m - m1, 0, &icase, izrov, iposv, 1e-6);
    if (icase == SimplexOutcome::Refused)
        return; // logged by the solver; nothing to write

    const bool solved = icase == SimplexOutcome::Optimal;
    std::vector<double> u(ulo);
    for (int i = 1; i <= m; ++i)
        if (iposv[i] >= 1 && iposv[i] <= nmvr)
            u[iposv[i] - 1] = ulo[iposv[i] - 1] + T[i + 1][1];
    double z = 0.0;
    for (int j = 0; j < nmvr; ++j) {
        z += c[j] * u[j];
        PutResult(mc[j].res, N, u[j], solved);
    }
    for (int i = 0; i < ncvr; ++i) {
        double y = y0[i];
        for (int j = 0; j < nmvr; ++j)
            y += A[i][j] * (u[j] - u0[j]);
        PutResult(cc[i].res, N, cvrs[i]->InvTransform(y), solved);
    }
    Set(z, solved);
    if (!solved)
        LogPrintf("%d: CalcLpOpt ERROR: SIMPLX failed, ICASE = %d\n", N, icase);
}
