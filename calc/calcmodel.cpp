// Built-ins on the gains of an MPC application's transfer-function model:
// modget(), modset(), modgain() and modsched().
#include "appl.h"
#include "baseappl.h"
#include "calcbuiltins.h"
#include "exprmodl.h"
#include "globals.h"
#include "logfile.h"
#include "xvr.h"

#include <cmath>

namespace {

// The element of Cvr c and input u in the transfer-function model of their
// common MPC application; null when there is none or it has no active step
// response.
ExprIvr* FindGainElement(CalcNode* cArg, CalcNode* uArg, BaseAppl** applOut)
{
    Xvr* c = CalcVariableOf(cArg);
    Xvr* u = CalcVariableOf(uArg);
    if (!c || !u || !c->IsKind(XvrKind::Cvr) || !u->IsAnyKind(XvrKind::MvrOrDvr))
        return nullptr;
    BaseAppl* appl = c->GetAppl();
    if (!appl || appl != u->GetAppl() || !appl->IsKind(ApplKind::Mpc) || !appl->model ||
        !appl->model->IsKind(ModlKind::Transfer))
        return nullptr;
    for (node* e = appl->model->First(); e; e = e->Next()) {
        auto* link = dynamic_cast<ExprCvr*>(e);
        if (!link || link->xvr != c)
            continue;
        for (node* i = link->First(); i; i = i->Next()) {
            auto* element = dynamic_cast<ExprIvr*>(i);
            if (element && element->Ivr == u && element->A.Size() > 0) {
                *applOut = appl;
                return element;
            }
        }
    }
    return nullptr;
}

// The element's gain: its last active coefficient times Scale.
double Gain(ExprIvr* e)
{
    return e->StepCoef(e->A.Size() - 1);
}

// The switch of a setting: GOOD and exactly 1.
bool SwitchedOn(CalcNode* on)
{
    return on && on->IsGood() && on->Value == 1.0;
}

void SetScale(ExprIvr* e, BaseAppl* appl, float scale, const char* fn)
{
    if (scale == e->Scale)
        return;
    CalcTrace("calc %s %s Scale= %g (was %g), NewModl= 1", fn, e->Name(), scale, e->Scale);
    e->Scale = scale;
    appl->NewModl = 1;
}

} // namespace

void CalcModGet::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    BaseAppl* appl = nullptr;
    if (ExprIvr* e = FindGainElement(Arg(0), Arg(1), &appl))
        Set(Gain(e), true);
}

void CalcModSet::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    BaseAppl* appl = nullptr;
    ExprIvr* e = ArgCount() >= 4 ? FindGainElement(Arg(0), Arg(1), &appl) : nullptr;
    if (!e)
        return;
    CalcNode* g = Arg(2);
    if (SwitchedOn(Arg(3)) && g->IsGood())
        SetScale(e, appl, float(g->Value), "modset()");
    Set(Gain(e), true);
}

void CalcModGain::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    BaseAppl* appl = nullptr;
    ExprIvr* e = ArgCount() >= 4 ? FindGainElement(Arg(0), Arg(1), &appl) : nullptr;
    if (!e)
        return;
    CalcNode* g = Arg(2);
    const float gain = float(Gain(e));
    if (SwitchedOn(Arg(3)) && g->IsGood() && gain != 0.0f)
        SetScale(e, appl, float(e->Scale * g->Value / gain), "modgain()");
    Set(Gain(e), true);
}

void CalcModSched::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    BaseAppl* appl = nullptr;
    ExprIvr* e = ArgCount() >= 8 ? FindGainElement(Arg(0), Arg(1), &appl) : nullptr;
    if (!e)
        return;
    CalcNode* apply = Arg(7);
    Set(apply->Value, true);
    if (!SwitchedOn(apply))
        return;
    float p[5];
    for (int i = 0; i < 5; ++i) {
        CalcNode* x = Arg(2 + i);
        if (!x->IsGood())
            return;
        p[i] = float(x->Value);
    }
    // The same parameters again change nothing: the response is built and
    // applied once per change, not at every evaluation.
    bool same = appliedOnce && element == e;
    for (int i = 0; i < 5 && same; ++i)
        same = applied[i] == p[i];
    if (same)
        return;
    element = e;
    appliedOnce = true;
    for (int i = 0; i < 5; ++i)
        applied[i] = p[i];
    // Without a time constant no response is built; the candidate left in
    // the element must not be applied in its place.
    if (!(p[1] > 0.0f))
        return;
    CalcTrace("calc modsched() %s ampl= %g lag1= %g lag2= %g lead1= %g delay= %g", e->Name(), p[0], p[1], p[2],
              p[3], p[4]);
    e->SetTransfer(p[0], p[1], p[2], p[3], p[4], 1);
    e->ApplyCmodl();
}
