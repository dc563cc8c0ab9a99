#include "calcexercise.h"

#include "appl.h"
#include "baseappl.h"
#include "calcmodl.h"
#include "calcnode.h"
#include "calcparse.h"
#include "cvr.h"
#include "dvr.h"
#include "exprmodl.h"
#include "globals.h"
#include "mvr.h"
#include "sampletvr.h"
#include "subrmodl.h"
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

// An application of the MPC kind named name, appended to the system.
BaseAppl* MpcKindAppl(Appl* root, const char* name)
{
    auto* appl = new BaseAppl;
    appl->kind |= ApplKind::Mpc & (Kind::SubKindMask | Kind::IdentityMask);
    appl->SetName(name);
    root->appls->Append(appl);
    CurAppl = appl;
    return appl;
}

// The transfer-function model of appl, with the gains of c to m (2) and to
// d (-1), for lpopt and the model-gain functions.
void AddTransferModel(BaseAppl* appl)
{
    auto* model = new ExprModl;
    model->SetName("lin");
    appl->Modls->Append(model);
    appl->model = model;
    CurAppl = appl;
    model->Calc(CalcFlag::Init | CalcFlag::SaveState);
    const struct {
        const char* input;
        float gain;
    } gains[] = {{"m", 2.0f}, {"d", -1.0f}};
    for (const auto& g : gains)
        if (ExprIvr* e = model->FindElement("c", g.input)) {
            e->A.Resize(3);
            e->A[0] = 0.25f * g.gain;
            e->A[1] = 0.75f * g.gain;
            e->A[2] = g.gain;
        }
}

// A second application of the MPC kind, "sub", whose model is
// subroutine-coded: its Cvr c2 has sensitivities to Mvr m2 (two
// evaluation points, one move block), for subrmpcgain.
void AddSubroutineModelAppl(Appl* root)
{
    BaseAppl* appl = MpcKindAppl(root, "sub");
    auto* model = new SubrModl;
    model->SetName("model3");
    appl->Modls->Append(model);
    appl->model = model;
    Add<Mvr>(appl->Mvrs, "m2", 1.0)->Mode = XvrMode::ACTIVE;
    auto* c2 = Add<Cvr>(appl->Cvrs, "c2", 3.0);
    c2->Mode = XvrMode::ACTIVE;
    c2->Eval.Resize(2);
    c2->Amat.Resize(2, 1, "Amat");
    c2->ParCount = 1;
    c2->ParListMvr.Resize(1);
    c2->ParListMvr[0] = dynamic_cast<Mvr*>(appl->Mvrs->First());
    c2->Amat.Row(0)[0] = 0.5;
    c2->Amat.Row(1)[0] = 1.5;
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
    // lpopt's companions of c, m and d.
    for (const char* name : {"cRES", "mRES", "dRES", "mLPHI"})
        Add<Tvr>(appl->Xvrs, name, 0.0);
    // labupdt's reject counters: the calculated model's and the common one.
    for (const char* name : {"calc_LABREJECT", "LABREJECT"})
        Add<Tvr>(appl->Xvrs, name, 0.0);
    // A lab value of 6 received now for a sample taken at the step before,
    // within the limits and the largest difference from its model.
    auto* lab = Add<SampleTvr>(appl->Xvrs, "lab", 6.0);
    lab->HighLimit = 10.0;
    lab->LowLimit = 1.0;
    lab->MaxDiff = 2.0;
    lab->SampleTime = root->N - 1;
    lab->RecievedTime = root->N;
    AddTransferModel(appl);
    AddSubroutineModelAppl(root);
    CurAppl = appl;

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
