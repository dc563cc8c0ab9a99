// Built-ins of numbers and statuses: mathematics, status handling, filters,
// the PI controller, the data-log switch and the checks over lists of
// variables.
#include "appl.h"
#include "calcbuiltins.h"
#include "calcparse.h"
#include "globals.h"
#include "logfile.h"
#include "xvr.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The node's own name is the function name with "()" added, so a call to "max" is labelled
// "max()"; a null name gives just "()".
std::string Label(const char* name)
{
    return std::string(name ? name : "") + "()";
}

} // namespace

// ---- Bases and helpers ----

CalcFunctionNode::CalcFunctionNode(const char* name, const char* args, int maxPieces)
    : CalcNode(Label(name).c_str())
{
    // With maxPieces 0 the argument text is not looked at and the node gets no children from it.
    if (maxPieces != 0)
        ParseArgs(args, maxPieces);
}

CalcVarFunction::CalcVarFunction(const char* name, const char* args, Form form)
    : VarNode(Label(name).c_str(), 0)
{
    // In this form the whole argument text is the variable reference, commas included, and no
    // children are parsed.
    if (form == VariableOnly) {
        Bind(args);
        return;
    }
    // The token is cut out through a writable pointer, so the work is done on a private copy and
    // the caller's text stays as it was.
    std::string text(args ? args : "");
    CalcCursor cursor;
    cursor.p = &text[0];
    const char* ref = CutToken(cursor, ',');
    Bind(ref ? ref : "");
    // Only text left after the first comma becomes children, so Arg(0) is the call's second
    // argument.
    if (!cursor.done)
        ParseArgs(cursor.p, form == VariableAndOne ? 1 : -1);
}

double CalcFilterFactor(double T)
{
    // A factor of 0 means no filtering: the callers then take the new value whole.
    if (!CurSystem)
        return 0.0;
    const double dt = CurSystem->Nsecs;
    // The negated test also turns a T that is not a number into 0.
    if (!(T > 0.0))
        T = 0.0;
    const double lower = float(dt / 120.0);
    // T is in minutes when Nsecs is in seconds. The lower bound of half an interval holds d at
    // about 1 or more, so that the factor does not go negative and make the filter oscillate. With
    // Nsecs 60 and T 5, d is 10 and the factor 9/11; with T 0, d is 1 and the factor 0.
    const double d = std::max(T, lower) * 120.0 / dt;
    return (d - 1.0) / (d + 1.0);
}

bool CalcTraceOn()
{
    return CurSystem && (CurSystem->DebugOn & 4);
}

void CalcTrace(const char* fmt, ...)
{
    // Tested before any formatting, so a trace that is off costs little more than this call.
    if (!CalcTraceOn())
        return;
    char text[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    LogPrintf("%d: %s\n", CurN(), text);
}

Xvr* CalcVariableOf(CalcNode* arg)
{
    // A null argument is accepted, so callers may pass Arg(i) without checking that it exists.
    if (!arg || !arg->IsKind(CalcKind::VarRef))
        return nullptr;
    auto* ref = dynamic_cast<VarNode*>(arg);
    return ref ? ref->Variable() : nullptr;
}

// ---- Mathematics ----

void CalcLog10::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    if (!x)
        SetBad();
    else if (x->Value > 0.0)
        Set(std::log10(x->Value), x->IsGood());
    else
        Set(-CalcHugeValue, false);
}

void CalcLn::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    if (!x)
        SetBad();
    else if (x->Value > 0.0)
        Set(std::log(x->Value), x->IsGood());
    else
        Set(-CalcHugeValue, false);
}

void CalcExp::Eval(int flags)
{
    EvalArgs(flags);
    if (CalcNode* x = Arg(0))
        Set(std::exp(x->Value), x->IsGood());
    else
        SetBad();
}

void CalcAbs::Eval(int flags)
{
    EvalArgs(flags);
    if (CalcNode* x = Arg(0))
        Set(std::fabs(x->Value), x->IsGood());
    else
        SetBad();
}

void CalcSqrt::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    if (!x || x->Value < 0.0)
        SetBad();
    else
        Set(std::sqrt(x->Value), x->IsGood());
}

void CalcPow::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    CalcNode* y = Arg(1);
    // Both arguments must be GOOD here, whereas the functions of one number above still compute
    // from a BAD argument and pass its status on.
    if (x && y && x->IsGood() && y->IsGood())
        Set(std::pow(x->Value, y->Value), true);
    else
        SetBad();
}

namespace {

// The extreme of all children by pick(a, b); GOOD when there is one and
// every child is GOOD.
template <class Pick>
void Extreme(CalcFunctionNode& node, Pick pick)
{
    // The first child seeds the value; a start at 0 would give 0 for the maximum of -3 and -5. BAD
    // children still compete for the value and only spoil the status.
    bool any = false;
    bool good = true;
    for (int i = 0; CalcNode* x = node.Arg(i); ++i) {
        node.Value = any ? pick(node.Value, x->Value) : x->Value;
        any = true;
        good = good && x->IsGood();
    }
    node.Good = any && good ? 1 : 0;
}

} // namespace

void CalcMax::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    Extreme(*this, [](double a, double b) { return std::max(a, b); });
}

void CalcMin::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    Extreme(*this, [](double a, double b) { return std::min(a, b); });
}

void CalcMean::Eval(int flags)
{
    EvalArgs(flags);
    double sum = 0.0;
    int n = 0;
    // BAD children are left out of both sum and count: 2, a BAD 9 and 4 give 3, GOOD.
    for (int i = 0; CalcNode* x = Arg(i); ++i)
        if (x->IsGood()) {
            sum += x->Value;
            ++n;
        }
    if (n > 0)
        Set(sum / n, true);
    else
        SetBad();
}

void CalcOk::Eval(int flags)
{
    EvalArgs(flags);
    // The order of the arguments is their priority, so later ones serve as fallbacks.
    for (int i = 0; CalcNode* x = Arg(i); ++i)
        if (x->IsGood()) {
            Set(x->Value, true);
            return;
        }
    SetBad();
}

void CalcIf::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* c = Arg(0);
    if (!c || !c->IsGood()) {
        SetBad();
        return;
    }
    // Without a third argument, a condition of 0 finds no node and the result is BAD.
    CalcNode* chosen = Arg(c->Value != 0.0 ? 1 : 2);
    if (chosen)
        Set(chosen->Value, chosen->IsGood());
    else
        SetBad();
}

void CalcSetBad::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    Set(x ? x->Value : 0.0, false);
}

void CalcSetGood::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    Set(x ? x->Value : 0.0, true);
}

void CalcGood::Eval(int flags)
{
    EvalArgs(flags);
    // A BAD argument gives 0 with BAD status here, while CalcIsGood reports the same 0 as GOOD.
    if (CalcNode* x = Arg(0))
        Set(x->IsGood() ? 1.0 : 0.0, x->IsGood());
    else
        SetBad();
}

void CalcIsGood::Eval(int flags)
{
    EvalArgs(flags);
    if (CalcNode* x = Arg(0))
        Set(x->IsGood() ? 1.0 : 0.0, true);
    else
        SetBad();
}

void CalcGetAppln::Eval(int flags)
{
    Set(CurN(), true);
}

// ---- Filters and controller ----

void CalcFilt::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    CalcNode* T = Arg(1);
    if (!x || !T) {
        Good = 0;
        return;
    }
    // After a BAD result the filter starts again at x.
    const double b = PrevGood == 1 ? CalcFilterFactor(T->Value) : 0.0;
    // Value on the right is still the previous result: with b 0.8, previous 10 and x 20 the new
    // one is 12.
    Value = (1.0 - b) * x->Value + b * Value;
    Good = x->Good;
    PrevGood = x->Good;
}

void CalcFiltKeep::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    CalcNode* T = Arg(1);
    if (!x || !T) {
        Good = 0;
        return;
    }
    // While x is BAD the previous value is held.
    const double b = x->IsGood() ? CalcFilterFactor(T->Value) : 1.0;
    // With b at 1 the filter resumes from the held value once x is GOOD again, where CalcFilt
    // would restart at x.
    Value = (1.0 - b) * x->Value + b * Value;
    Good = x->Good;
}

void CalcFiltOpti::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* opt = Arg(0);
    Value = opt ? opt->Value : 0.0;
    Good = 0;
    if (ArgCount() < 5)
        return;
    Good = 1;
    const double on = Arg(4)->Value;
    // When the switch is not 1, within a small tolerance, the first argument passes through
    // unchanged and GOOD.
    if (!(0.999 < on && on < 1.001))
        return;
    const double b = CalcFilterFactor(Arg(2)->Value);
    // The blend is with the first argument, not with this node's last result, so nothing is
    // carried between evaluations. With opt 50, second argument 60, b 0.8 and band 1, f is 52 and
    // the result is held at 51.
    const double f = float((1.0 - b) * Arg(1)->Value + b * opt->Value);
    const double band = float(std::fabs(Arg(3)->Value));
    const double hi = opt->Value + band;
    const double lo = opt->Value - band;
    Value = f > hi ? hi : (f < lo ? lo : f);
}

void CalcPicon::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    if (ArgCount() < 9)
        return;
    double v[9];
    for (int i = 0; i < 9; ++i) {
        CalcNode* x = Arg(i);
        if (!x->IsGood())
            return;
        v[i] = x->Value;
    }
    const double K = v[0], Ti = v[1], a = v[2], b = v[3], u = v[4], lo = v[5], hi = v[6], on = v[7],
                 dir = v[8];
    Good = 1;
    if (on == 0.0) {
        Value = u;
        return;
    }
    const double dt = CurSystem ? CurSystem->Nsecs : 0.0;
    const double f = dt / (2.0 * Ti);
    const double e = dir == 0.0 ? a - b : b - a;
    // Incremental PI form: the change of the error plus its trapezoidal integral over one
    // interval, added to u. With K 2, Ti 600, dt 60, error 3 and previous error 1, f is 0.05 and
    // the step is 2 * (2 + 0.05 * 4) = 4.4.
    double out = u + K * ((e - PrevErr) + f * (e + PrevErr));
    // Should lo exceed hi, lo wins.
    out = std::max(lo, std::min(out, hi));
    Value = out;
    PrevErr = e;
}

// ---- The data-log switch ----

void CalcDataDebug::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* x = Arg(0);
    if (!x) {
        SetBad();
        return;
    }
    Good = x->Good;
    const bool on = x->IsGood() && x->Value == 1.0;
    const bool off = x->IsGood() && x->Value == 0.0;
    // Any other number, or a BAD argument, leaves the switch alone and is answered with -1.
    if (!on && !off) {
        Value = -1.0;
        return;
    }
    Value = on ? 1.0 : 0.0;
    if (Appl* root = CurSystem) {
        const int before = root->DebugOn;
        // Only the lowest bit changes, so the trace bit 4 survives: 4 becomes 5 when switched on
        // and 4 again when off.
        root->DebugOn = on ? (before | 1) : (before & ~1);
        root->DebugON = root->DebugOn;
        CalcTrace("calc datadebug() DebugOn= %d (was %d)", root->DebugOn, before);
    }
}

// ---- Checks over lists of variables ----

void CalcModeChk::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* first = Arg(0);
    // A missing first argument asks for 0 variables, which any count satisfies.
    const double n = first ? std::trunc(first->Value) : 0.0;
    int count = 0;
    for (int i = 1; CalcNode* a = Arg(i); ++i)
        if (Xvr* v = CalcVariableOf(a))
            if (v->Mode > XvrStatus::ADVISORY)
                ++count;
    if (count < n) {
        // Too few active: every active one of them goes to tracking.
        for (int i = 1; CalcNode* a = Arg(i); ++i)
            if (Xvr* v = CalcVariableOf(a))
                if (v->Mode > XvrStatus::ADVISORY) {
                    CalcTrace("calc modechk() %s Mode= %d (was %d)", v->Name(), XvrMode::TRACKING, v->Mode);
                    v->Mode = XvrMode::TRACKING;
                }
    }
    // The count was taken before any mode was changed: with 2 required and one active, that one
    // goes to tracking and the result is 1, BAD.
    Set(count, count >= n);
}

void CalcActChk::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* first = Arg(0);
    const double n = first ? std::trunc(first->Value) : 0.0;
    int count = 0;
    // Unlike CalcModeChk this reads Status rather than Mode and alters no variable; arguments that
    // are not variables are passed over.
    for (int i = 1; CalcNode* a = Arg(i); ++i)
        if (Xvr* v = CalcVariableOf(a))
            if (v->Status > XvrStatus::ADVISORY)
                ++count;
    if (count >= n)
        Set(1.0, true);
    else
        SetBad();
}
