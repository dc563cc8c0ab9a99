#include "calcexercise.h"

#include "appl.h"
#include "baseappl.h"
#include "calcmodl.h"
#include "calcnode.h"
#include "calcparse.h"
#include "cvr.h"
#include "dvr.h"
#include "globals.h"
#include "mvr.h"
#include "svr.h"
#include "tvr.h"
#include "xvr.h"

namespace {

smpl Good(double v)
{
    smpl s;
    s.Set(v, 1);
    return s;
}

template <class T>
T* Add(node* list, const char* name, double value)
{
    auto* v = new T;
    v->SetName(name);
    list->Append(v);
    v->Status = XvrStatus::TRACKING;
    v->Meas.put(CurN(), Good(value));
    return v;
}

} // namespace

void ExerciseExpression(const std::string& input)
{
    Appl* const savedSystem = CurSystem;
    node* const savedAppl = CurAppl;
    auto* root = new Appl;
    root->SetName("fuzz");
    root->DebugOn = 4; // settings traced
    CurSystem = root;
    root->N = 5;
    // An application of the MPC kind, so that the controller keywords of
    // its variables are members an expression can name.
    auto* appl = new BaseAppl;
    appl->kind |= ApplKind::Mpc & (Kind::SubKindMask | Kind::IdentityMask);
    appl->SetName("main");
    root->appls->Append(appl);
    CurAppl = appl;
    Add<Tvr>(appl->Xvrs, "a", 2.0);
    Add<Tvr>(appl->Xvrs, "b", -3.0);
    Add<Dvr>(appl->Dvrs, "d", 1.5);
    Add<Evr>(appl->Xvrs, "e", 0.0);
    Add<Svr>(appl->Xvrs, "s", 7.0);
    Add<Mvr>(appl->Mvrs, "m", 4.0)->Mode = XvrMode::ACTIVE;
    Add<Cvr>(appl->Cvrs, "c", 5.0)->Mode = XvrMode::ACTIVE;

    {
        node holder;
        ParseExpr(input.c_str(), &holder);
        for (int n = 5; n < 9; ++n) {
            root->N = n;
            holder.Calc(CalcFlag::Step);
        }
        holder.Calc(CalcFlag::Init | CalcFlag::Measure);
    }

    // The same text as the expression of calculated variables writing a
    // measurement, a Cvr's model series and members of every type, over a
    // window of steps.
    auto* model = new CalcModl;
    model->SetName("calc");
    appl->Modls->Append(model);
    for (const char* target : {"a", "c", "c.SetpTref", "c.SetPntPrio", "c.SetPnt", "m.Nfix", "nowhere"}) {
        auto* p = new CalcPvr;
        p->SetName(target);
        model->Append(p);
        p->Alg.Set(input.c_str());
    }
    root->N = 9;
    model->Calc(CalcFlag::Init);
    CalcWinStart = 8;
    CalcWinEnd = 12;
    model->Calc(CalcFlag::Step | CalcFlag::SaveState);
    model->Calc(CalcFlag::Measure);
    delete root;
    CurSystem = savedSystem;
    CurAppl = savedAppl;
}
