#include "calcexercise.h"

#include "appl.h"
#include "calcnode.h"
#include "calcparse.h"
#include "cvr.h"
#include "dmmyappl.h"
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
    auto* appl = new DmmyAppl;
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
    delete root;
    CurSystem = savedSystem;
    CurAppl = savedAppl;
}
