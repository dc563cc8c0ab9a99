#include "dmmyappl.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mssg.h"
#include "parm.h"
#include "tvr.h"
#include "xvr.h"

#include <cstdio>

namespace {

// Runs f on every variable of the lists, in list order.
template <class F>
void EachVariable(std::initializer_list<node*> lists, F f)
{
    for (node* list : lists)
        for (node* c = list->First(); c; c = c->Next())
            if (auto* v = dynamic_cast<Xvr*>(c))
                f(*v);
}

smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

} // namespace

// ---- DmmyAppl ----

DmmyAppl::DmmyAppl()
{
    kind |= ApplKind::Dmmy;
    MasterOn = 1;
    DesMode = ApplMode::ACTIVE;
    Npred = 0;
}

int DmmyAppl::Keywords()
{
    DefKeyword(this);
    BaseAppl::Keywords();
    constexpr int RW = ParmUse::Read | ParmUse::Write | ParmUse::NoEffect;
    ParmEnum(ParmUse::Both | RW, ParmAttr::Send, 0xcf, "MasterOn=", &MasterOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::First | RW, ParmAttr::Send, 0x8c, "DesMode=", &DesMode, "STOPPED", ApplMode::STOPPED,
             "TRACKING", ApplMode::TRACKING);
    ParmEnum(ParmUse::Last | RW, ParmAttr::Send, 0x8c, "DesMode=", &DesMode, "ADVISORY", ApplMode::ADVISORY,
             "ACTIVE", ApplMode::ACTIVE);
    ParmEnum(ParmUse::First, ParmAttr::Send, 0, "Status=", &Status, "STOPPED", ApplMode::STOPPED, "TRACKING",
             ApplMode::TRACKING);
    ParmEnum(ParmUse::Last, ParmAttr::Send, 0, "Status=", &Status, "ADVISORY", ApplMode::ADVISORY, "ACTIVE",
             ApplMode::ACTIVE);
    return 0;
}

int DmmyAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    if (flags & CalcFlag::Init)
        Modls->Calc(CalcFlag::Init | CalcFlag::SaveState);
    else if (flags & CalcFlag::Reload)
        Modls->Calc(flags);
    Appl* root = CurSystem;
    if ((flags & CalcFlag::Step) && root && !root->blockFlag)
        Step(root->N);
    return 0;
}

void DmmyAppl::Step(int N)
{
    Status = MasterOn ? DesMode : ApplMode::STOPPED;
    GroupStatus = -1;
    GroupUsed = 0;

    // Each variable's status from its mode and its measurement.
    EachVariable({Dvrs, Mvrs, Cvrs}, [N](Xvr& v) {
        if (v.Mode == XvrMode::STOPPED)
            v.Status = XvrStatus::STOPPED;
        else
            v.Status = (v.Meas(N).status & SmplBit::Good) ? XvrStatus::TRACKING : XvrStatus::FAILED;
        v.QualifySubAppls(v.Status == XvrStatus::TRACKING);
    });

    if (Status > ApplMode::ACTIVE)
        Status = ApplMode::ACTIVE;
    ForcedOff = 0;
    // No sub-application in use is qualified: the application goes off.
    if (GroupUsed != 0 && (GroupUsed & GroupStatus) == 0 && Status == ApplMode::ACTIVE) {
        char text[Cnfg::TokenSize + 64];
        std::snprintf(text, sizeof text, " ** %s application forced OFF **", Name());
        PostMsg(3 | MsgLevel::ReplaceBit, this, text);
        Status = ApplMode::STOPPED;
        ForcedOff = 1;
    }

    const int applStatus = Status;
    EachVariable({Dvrs, Mvrs, Cvrs}, [applStatus](Xvr& v) {
        if (v.Status > applStatus)
            v.Status = applStatus;
        if (!v.InQualifiedSubAppl() && v.Status > XvrStatus::STOPPED)
            v.Status = XvrStatus::STOPPED;
    });

    // Estimated variables over the steps since the last run: the
    // operator's value, or the last value held. Only the steps the history
    // can hold are written.
    CalcWinStart = StepAfter(N, -(long long)Nstep);
    CalcWinEnd = N;
    for (node* c = Xvrs->First(); c; c = c->Next()) {
        auto* e = dynamic_cast<Evr*>(c);
        if (!e || !e->IsKind(XvrKind::Evr) || !e->Meas.HasData())
            continue;
        long long from = (long long)CalcWinStart + 1;
        if (from < (long long)CalcWinEnd - e->Meas.n + 1)
            from = (long long)CalcWinEnd - e->Meas.n + 1;
        for (long long k = from; k <= CalcWinEnd; ++k) {
            const smpl s = e->UserInput == 1 ? Sample(e->UserMeas, SmplBit::Good) : e->Meas(int(k) - 1);
            e->Meas.put(int(k), s);
        }
    }

    Modls->Calc(CalcFlag::SaveState | CalcFlag::Step | CalcFlag::RestoreState);

    // The prediction pass starts from the state the history pass saved:
    // the save leaves the models' working state behind (a transfer-function
    // model keeps its previous free response there), so the pass restores
    // it first, as the controller's own prediction pass does.
    if (Npred > 0 && Status != ApplMode::STOPPED) {
        CalcWinStart = N;
        CalcWinEnd = StepAfter(N, Npred);
        Modls->Calc(CalcFlag::RestoreState | CalcFlag::Step);
    }
}

// ---- BlckAppl ----

BlckAppl::BlckAppl()
{
    kind |= ApplKind::Blck;
}

int BlckAppl::Keywords()
{
    DefKeyword(this);
    BaseAppl::Keywords();
    return 0;
}

int BlckAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    Appl* root = CurSystem;
    if (!root)
        return 0;
    nextRunStep = root->N;
    // Only a plain step decides: the system is held until the first
    // disturbance variable reads above 0.
    if (flags != CalcFlag::Step)
        return 0;
    root->blockFlag = 1;
    auto* first = dynamic_cast<Xvr*>(Dvrs->First());
    if (first && first->Meas(root->N).value > 0)
        root->blockFlag = 0;
    return 0;
}
