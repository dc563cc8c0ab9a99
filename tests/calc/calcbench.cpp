/*
 * Builds a one-application system in memory and runs expressions against it. The Add methods make
 * the bench's application current, then store a measurement at the step current at that moment, so
 * a step set with SetN must come before them. Parse fills the holder with a tree, and Eval
 * calculates that tree in place.
 */
#include "calcbench.h"

#include "calcparse.h"
#include "cvr.h"
#include "dmmyappl.h"
#include "dvr.h"
#include "globals.h"
#include "mvr.h"
#include "tvr.h"

smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

KindVar::KindVar(KindWord subKind, const char* name)
{
    kind = Kind::Variable | subKind;
    SetName(name);
    // Status 0 leaves the planned moves not GOOD, while both limits, 0 and 100, start GOOD.
    Deas.Init(10, Sample(0.0, 0));
    High.Init(10, Sample(100.0, 1));
    Low.Init(10, Sample(0.0, 1));
}

CalcBench::CalcBench(int n) : sys("calc")
{
    sys.root->N = n;
    appl = new DmmyAppl;
    appl->SetName("main");
    sys.root->appls->Append(appl);
    CurAppl = appl;
}

CalcBench::~CalcBench()
{
    // The tree goes while the system and the current application still exist.
    holder.DeleteChildren();
    CurAppl = nullptr;
}

Xvr* CalcBench::AddTvr(const char* name, double value, bool good)
{
    CurAppl = appl;
    auto* v = new Tvr;
    v->SetName(name);
    appl->Xvrs->Append(v);
    v->Meas.put(CurN(), Sample(value, good ? 1 : 0));
    return v;
}

Xvr* CalcBench::AddVar(KindWord subKind, const char* name, double value, bool good)
{
    CurAppl = appl;
    Xvr* v = nullptr;
    node* list = appl->Xvrs;
    if (subKind == Kind::Dvr) {
        v = new Dvr;
        v->SetName(name);
    } else {
        v = new KindVar(subKind, name);
    }
    // The bits are tested in order, so a sub-kind with both the Mvr and Dvr bits goes into Mvrs.
    if (subKind & Kind::Mvr)
        list = appl->Mvrs;
    else if (subKind & Kind::Cvr)
        list = appl->Cvrs;
    else if (subKind & Kind::Dvr)
        list = appl->Dvrs;
    list->Append(v);
    v->Meas.put(CurN(), Sample(value, good ? 1 : 0));
    return v;
}

Mvr* CalcBench::AddMvr(const char* name, double value)
{
    CurAppl = appl;
    auto* v = new Mvr;
    v->SetName(name);
    appl->Mvrs->Append(v);
    v->Meas.put(CurN(), Sample(value, 1));
    return v;
}

Cvr* CalcBench::AddCvr(const char* name, double value)
{
    CurAppl = appl;
    auto* v = new Cvr;
    v->SetName(name);
    appl->Cvrs->Append(v);
    v->Meas.put(CurN(), Sample(value, 1));
    return v;
}

BaseAppl* CalcBench::AddAppl(const char* name)
{
    auto* a = new DmmyAppl;
    a->SetName(name);
    sys.root->appls->Append(a);
    // The new application must not become current: names are still to be evaluated from "main".
    CurAppl = appl;
    return a;
}

CalcNode* CalcBench::Parse(const char* text)
{
    // Node pointers from an earlier Parse or Eval are invalid from here on.
    holder.DeleteChildren();
    ParseExpr(text, &holder);
    return FirstCalcNode(&holder);
}

CalcNode* CalcBench::Eval()
{
    // Without a new Parse the same nodes are calculated again, so whatever they remember carries
    // over between calls.
    holder.Calc(CalcFlag::Step);
    return FirstCalcNode(&holder);
}

CalcNode* CalcBench::Eval(const char* text)
{
    Parse(text);
    return Eval();
}
