// Built-ins that act on a variable: queries, history statistics and
// settings.
#include "appl.h"
#include "basemodl.h"
#include "calcbuiltins.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mvr.h"
#include "xvr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr KindWord CvrOrMvr = Kind::Variable | Kind::Cvr | Kind::Mvr;
constexpr KindWord CvrMvrOrDvr = Kind::Variable | Kind::Cvr | Kind::Mvr | Kind::Dvr;

// A step number from a computed one, held within the range of int (the
// history read then clamps it into its window).
int StepOf(double k)
{
    // Written as a negation so that NaN also ends up here; converting NaN or an out-of-range
    // double to int is undefined.
    if (!(k > double(INT_MIN)))
        return INT_MIN;
    if (k > double(INT_MAX))
        return INT_MAX;
    return int(k);
}

// Calls f(sample, times) for the count steps last, last-1, ..., each read
// clamped into the history's window: the steps after the window all read
// its newest sample and those before it its oldest, so they are taken at
// once, and an absurd count or step costs no more than the window.
template <class F>
void ForSteps(bffr& h, double last, double count, F f)
{
    // Turns away zero, negative and NaN counts alike, so f is then not called at all.
    if (!(count > 0.0))
        return;
    // The bounds are held as doubles so that the differences below cannot overflow int.
    const double n1 = h.n1;
    const double n2 = h.n2;
    auto held = [count](double x) { return x < 0.0 ? 0.0 : (x > count ? count : x); };
    // With a window of 10 to 20, last = 22 and count = 15, the steps are 22 down to 8: after is 2,
    // before is 15 - 13 = 2, and the 11 steps 20 to 10 are read singly.
    const double after = held(last - n2);
    const double before = count - held(last - n1 + 1.0);
    // f gets the repeated newest sample first, then the repeated oldest, then those inside. It
    // must not rely on time order and has to weight by times.
    if (after > 0.0)
        f(h(h.n2), after);
    if (before > 0.0)
        f(h(h.n1), before);
    const double inside = count - after - before;
    if (!(inside > 0.0))
        return;
    // The loop starts at the newest step inside the window, so int(k) stays in range.
    const long long top = (long long)std::min(last, n2);
    for (long long k = top; k > top - (long long)inside; --k)
        f(h(int(k)), 1.0);
}

// The sum of the values at N, N-1, ..., N-count+1.
double SumBack(bffr& h, double count)
{
    double sum = 0.0;
    // A sample standing in for several steps enters with that many times its value, so the sum
    // covers the full count even with a short history.
    ForSteps(h, CurN(), count, [&](const smpl& s, double times) { sum += times * s.value; });
    return sum;
}

// Switches a limit or set-point history on or off at N: the sample at N
// keeps its value and its further word and gets status 1 or 0.
void SwitchHistory(bffr& h, bool on)
{
    // Both callers have checked HasData() before the sample is read here.
    smpl s = h(CurN());
    s.status = on ? 1 : 0;
    h.putt(s);
}

} // namespace

// ---- Queries ----

void CalcAct::Eval(int flags)
{
    SetBad();
    Xvr* v = Variable();
    if (!v || !v->IsAnyKind(CvrOrMvr) || !v->Meas.HasData())
        return;
    const smpl s = v->Meas(CurN());
    // The measured value is delivered either way; it is GOOD only when the variable is at least
    // ADVISORY and the sample itself carries the Good bit.
    Set(s.value, v->Status >= XvrStatus::ADVISORY && (s.status & SmplBit::Good));
}

void CalcTrk::Eval(int flags)
{
    SetBad();
    Xvr* v = Variable();
    if (!v || !v->IsAnyKind(CvrMvrOrDvr) || !v->Meas.HasData())
        return;
    // GOOD here tells that the variable is tracking; the sample's own status is not looked at.
    Set(v->Meas(CurN()).value, v->Status == XvrStatus::TRACKING);
}

void CalcGetSSval::Eval(int flags)
{
    SetBad();
    Xvr* v = Variable();
    if (v && v->IsAnyKind(CvrOrMvr))
        Set(v->SSval, true);
}

// ---- Predictions of a Cvr ----

// The Cvr's own linear predictions of the controller's plan: at its last
// evaluation point, or k steps ahead.
bool CalcCvrPrediction(Cvr& c, int k, bool atEnd, double& out)
{
    // k has no effect when atEnd is set. A prediction that is not finite counts as a failure, and
    // the callers then keep their BAD result.
    out = atEnd ? c.CalcPredEnd() : c.CalcPredAt(k);
    return std::isfinite(out);
}

CalcCvpo::CalcCvpo(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

void CalcCvpo::Eval(int flags)
{
    SetBad();
    // The cast gives null for a missing variable as well as for one of another class, so one test
    // covers both.
    auto* c = dynamic_cast<Cvr*>(Variable());
    if (!c || !c->IsKind(XvrKind::Cvr) || c->NumEval() < 1)
        return;
    double v = 0.0;
    if (CalcCvrPrediction(*c, 0, true, v))
        Set(v, true);
}

CalcCvpred::CalcCvpred(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndOne) {}

void CalcCvpred::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    auto* c = dynamic_cast<Cvr*>(Variable());
    CalcNode* k = Arg(0);
    if (!c || !c->IsKind(XvrKind::Cvr) || !k || !k->IsGood() || c->NumEval() < 1)
        return;
    double v = 0.0;
    // A fractional k is cut toward zero, so 2.7 asks for 2 steps ahead; StepOf holds extreme
    // values within int.
    if (CalcCvrPrediction(*c, StepOf(std::trunc(k->Value)), false, v))
        Set(v, true);
}

void CalcMvmGet::Eval(int flags)
{
    SetBad();
    Xvr* v = Variable();
    if (!v || !v->IsKind(XvrKind::Mvr))
        return;
    const int N = CurN();
    // An ACTIVE variable answers with its planned value for the next step, any other mode with the
    // measurement at N. The INT_MAX test keeps N + 1 from overflowing.
    if (v->Mode == XvrMode::ACTIVE)
        Set(v->GetPlannedValue(N == INT_MAX ? N : N + 1).value, true);
    else if (v->Meas.HasData())
        Set(v->Meas(N).value, true);
}

void CalcGetMode::Eval(int flags)
{
    SetBad();
    if (Xvr* v = Variable())
        Set(v->Mode, true);
}

void CalcGetFinalStatus::Eval(int flags)
{
    SetBad();
    if (Xvr* v = Variable())
        Set(v->Status, true);
}

// ---- History statistics ----

void CalcMoveAvg::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    bffr* h = History();
    CalcNode* n = Arg(0);
    if (!h || !n)
        return;
    // Divided by n as given, not by the number of values summed.
    Set(SumBack(*h, std::trunc(n->Value)) / n->Value, true);
}

void CalcMoveStd::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    bffr* h = History();
    CalcNode* n = Arg(0);
    if (!h || !n)
        return;
    // Two passes over the same steps: the mean first, then the squared deviations. The divisor is
    // n, not n - 1, so the values 1 and 3 with n = 2 give mean 2 and deviation 1.
    const double count = std::trunc(n->Value);
    const double mean = SumBack(*h, count) / n->Value;
    double squares = 0.0;
    ForSteps(*h, CurN(), count, [&](const smpl& s, double times) {
        const double d = s.value - mean;
        squares += times * d * d;
    });
    Set(std::sqrt(squares / n->Value), true);
}

void CalcDelta::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    bffr* h = History();
    if (!h)
        return;
    CalcNode* k = Arg(0);
    // Without k the change from N-1 to N is taken; k = 3 gives the value at N-3 minus that at N-4.
    // The arithmetic is in double so that a large k cannot overflow before StepOf limits it.
    const double at = double(CurN()) - (k ? std::trunc(k->Value) : 0.0);
    Set((*h)(StepOf(at)).value - (*h)(StepOf(at - 1.0)).value, true);
}

void CalcGetHist::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    bffr* h = History();
    CalcNode* k = Arg(0);
    if (!h || !k)
        return;
    CalcNode* count = Arg(1);
    // Without a count the mean is that of a single sample, the one k steps back.
    const double n = count ? std::trunc(count->Value) : 1.0;
    // A mean of no values means nothing.
    if (!(n >= 1.0))
        return;
    // At N = 100 with k = 5 and a count of 3, steps 95, 94 and 93 are averaged.
    const double last = double(CurN()) - std::trunc(k->Value);
    double sum = 0.0;
    bool good = true;
    ForSteps(*h, last, n, [&](const smpl& s, double times) {
        sum += times * s.value;
        // One sample without the Good bit makes the whole mean BAD, though its value is still part
        // of the sum.
        good = good && (s.status & SmplBit::Good);
    });
    Set(sum / n, good);
}

// ---- Settings ----

void CalcSetMode::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    Xvr* v = Variable();
    CalcNode* mArg = Arg(0);
    if (!v || !mArg || !mArg->IsGood() || !std::isfinite(mArg->Value))
        return;
    const double m = mArg->Value;
    int mode;
    if (v->IsAnyKind(CvrOrMvr)) {
        // Controller variables: 0 STOPPED, 1 TRACKING, 3 ACTIVE.
        mode = m <= 0.0 ? 0 : (m > 3.0 ? 3 : int(m));
        // There is no mode 2 for these variables: 1.9 is cut to 1, but 2 and above become ACTIVE.
        if (mode > 1)
            mode = XvrMode::ACTIVE;
    } else {
        // Other variables know only 0 and 1: 0.5 is cut to 0 and anything above 1 becomes 1.
        mode = m <= 0.0 ? 0 : (m <= 1.0 ? int(m) : 1);
    }
    // Traced before the assignment, while v->Mode still holds the old mode.
    CalcTrace("calc setmode() %s Mode= %d (was %d)", v->Name(), mode, v->Mode);
    v->Mode = mode;
    Set(mode, true);
}

void CalcLimitOn::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    Xvr* v = Variable();
    CalcNode* on = Arg(0);
    if (!v || !on || !v->IsAnyKind(CvrOrMvr))
        return;
    // One class serves both limits and tells them apart by its own name, parentheses included; any
    // name but "highon()" works on the low limit.
    const bool high = std::strcmp(Name(), "highon()") == 0;
    bffr& h = high ? v->High : v->Low;
    // Only exactly 1 or 0 is accepted; another value, NaN included, leaves the history untouched
    // and the result BAD.
    if (!h.HasData() || (on->Value != 1.0 && on->Value != 0.0))
        return;
    const bool switchOn = on->Value == 1.0;
    CalcTrace("calc %s %s %s %s", Name(), v->Name(), high ? "High" : "Low", switchOn ? "ON" : "OFF");
    SwitchHistory(h, switchOn);
    Set(switchOn ? 1.0 : 0.0, true);
}

void CalcSetDeas::Eval(int flags)
{
    EvalArgsIfBound(flags);
    SetBad();
    Xvr* v = Variable();
    CalcNode* x = Arg(0);
    if (!v || !v->IsKind(XvrKind::Dvr) || !x || !x->IsGood() || !v->Deas.HasData())
        return;
    // A second argument that is absent, BAD or not 1 gives status 0. The value is written to the
    // history all the same, but the result is then BAD.
    CalcNode* on = Arg(1);
    const int status = on && on->IsGood() && on->Value == 1.0 ? 1 : 0;
    smpl s;
    s.Set(x->Value, status);
    CalcTrace("calc setdeas() %s Deas= %g status %d", v->Name(), x->Value, status);
    v->Deas.put(CurN(), s);
    Set(x->Value, status == 1);
}

void CalcSetFulf::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    Xvr* v = Variable();
    CalcNode* x = Arg(0);
    if (!v || !x)
        return;
    // Negative input becomes 0. The variable stores a float, while the function returns the value
    // in double precision.
    const float fulf = float(std::max(x->Value, 0.0));
    // Both the C++ class and the kind must match; a variable that is neither an Mvr nor a Cvr
    // leaves the result BAD.
    if (auto* m = dynamic_cast<Mvr*>(v); m && v->IsKind(XvrKind::Mvr)) {
        CalcTrace("calc setfulf() %s Fulf= %g (was %g)", v->Name(), fulf, m->Fulf);
        m->Fulf = fulf;
    } else if (auto* c = dynamic_cast<Cvr*>(v); c && v->IsKind(XvrKind::Cvr)) {
        CalcTrace("calc setfulf() %s Fulf= %g (was %g)", v->Name(), fulf, c->Fulf);
        c->Fulf = fulf;
    } else {
        return;
    }
    Set(std::max(x->Value, 0.0), true);
}

void CalcSpivOn::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    Xvr* v = Variable();
    CalcNode* on = Arg(0);
    if (!v || !on)
        return;
    bffr* h = nullptr;
    const char* which = "";
    // The switch acts on the set point of a Cvr and on Iv of an Mvr. For other variables h stays
    // null and the test below ends the call.
    if (auto* c = dynamic_cast<Cvr*>(v); c && v->IsKind(XvrKind::Cvr)) {
        h = &c->SetPnt;
        which = "SetPnt";
    } else if (auto* m = dynamic_cast<Mvr*>(v); m && v->IsKind(XvrKind::Mvr)) {
        h = &m->Iv;
        which = "Iv";
    }
    if (!h || !h->HasData() || (on->Value != 1.0 && on->Value != 0.0))
        return;
    const bool switchOn = on->Value == 1.0;
    CalcTrace("calc spivon() %s %s %s", v->Name(), which, switchOn ? "ON" : "OFF");
    SwitchHistory(*h, switchOn);
    Set(switchOn ? 1.0 : 0.0, true);
}

void CalcWindup::Eval(int flags)
{
    SetBad();
    auto* m = dynamic_cast<Mvr*>(Variable());
    if (!m || !m->IsKind(XvrKind::Mvr))
        return;
    // Low counts 1 and high 2, so 3 means both at once.
    const int value = (m->WUpLo == 1 ? 1 : 0) + (m->WUpHi == 1 ? 2 : 0);
    // Saturated both ways: the variable can no longer be moved.
    if (value == 3 && m->Mode >= XvrMode::TRACKING) {
        // This query also acts: an ACTIVE variable drops to TRACKING, while a mode below TRACKING
        // is left as it is.
        CalcTrace("calc windup() %s Mode= %d (was %d)", m->Name(), XvrMode::TRACKING, m->Mode);
        m->Mode = XvrMode::TRACKING;
    }
    Set(value, true);
}

// ---- Gains of a controller model ----

void CalcSubrMpcGain::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    auto* c = dynamic_cast<Cvr*>(CalcVariableOf(Arg(0)));
    auto* u = dynamic_cast<Mvr*>(CalcVariableOf(Arg(1)));
    if (!c || !u || !c->IsKind(XvrKind::Cvr) || !u->IsKind(XvrKind::Mvr))
        return;
    BaseAppl* appl = c->GetAppl();
    // Both variables must belong to the same Mpc application, and its model must be a controller
    // model, before the gain matrix is consulted.
    if (!appl || appl != u->GetAppl() || !appl->IsKind(ApplKind::Mpc) || !appl->model ||
        !appl->model->IsKind(ModlKind::CtrlModl))
        return;
    // The gain is read from the row of the last evaluation point. NumEval() of 0 gives row -1 and
    // is refused.
    const int row = c->NumEval() - 1;
    if (row < 0 || row >= c->Amat.Rows())
        return;
    // Column j of Amat belongs to entry j of ParListMvr. The smallest of the three sizes keeps j
    // valid in both.
    const int cols = std::min({c->ParCount, c->ParListMvr.Size(), c->Amat.Cols()});
    // The first match ends the search; an Mvr that is not in the list leaves the result BAD.
    for (int j = 0; j < cols; ++j)
        if (c->ParListMvr[j] == u) {
            Set(c->Amat.Row(row)[j], true);
            return;
        }
}
