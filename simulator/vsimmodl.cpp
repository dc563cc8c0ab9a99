#include "vsimmodl.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "compdef.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "parm.h"
#include "vsimsettings.h"
#include "vsimunit.h"
#include "vsimxvr.h"
#include "xvr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr KindWord ModlKind = 0x500220;
constexpr KindWord ProcKind = 0x400220;
constexpr int TypeNameWidth = 16;

// The units of a list, in order, that can take part in the build (each
// unit that cannot says why and is left out).
void Collect(node* list, std::vector<VsimUnit*>& units)
{
    units.clear();
    for (node* c = list ? list->First() : nullptr; c; c = c->Next())
        if (auto* unit = dynamic_cast<VsimUnit*>(c))
            unit->StartBuild();
    for (node* c = list ? list->First() : nullptr; c; c = c->Next())
        if (auto* unit = dynamic_cast<VsimUnit*>(c)) {
            unit->refused = !unit->Buildable();
            if (!unit->refused)
                units.push_back(unit);
        }
}

void Run(const std::vector<VsimUnit*>& units, void (VsimUnit::*operation)())
{
    for (VsimUnit* unit : units)
        (unit->*operation)();
}

} // namespace

VsimModl* CurVsim()
{
    return dynamic_cast<VsimModl*>(CurModl);
}

// ---------------------------------------------------------------------------
// Construction

VsimModl::VsimModl()
{
    kind = ModlKind;
    shared = VsimAcquire(CurSystem);
    if (!shared->compList) {
        shared->compList = new node("CompDef");
        AddChild(shared->compList);
    }
    PModels = new node("PModel");
    WModels = new node("WModel");
    CModels = new node("CModel");
    VsimXvrs = new node("VsimXvrs");
    VsimPlots = new node("VsimPlots");
    for (node* list : {PModels, WModels, CModels, VsimXvrs, VsimPlots})
        AddChild(list);
    solver = new VsimSolver;
    VsimUnitTypes.Resize(VsimType::Count, TypeNameWidth, "VsimUnitTypes");
    for (int i = 0; i < VsimType::Count; ++i)
        std::strncpy(VsimUnitTypes.Row(i).Data(), VsimUnitTypeName(i), TypeNameWidth - 1);
}

VsimModl::~VsimModl()
{
    if (CurVsimSolver == solver)
        CurVsimSolver = nullptr;
    // Links and controllers point into the units, flow elements into the
    // nodes: each goes before what it points into.
    for (node* list : {VsimXvrs, VsimPlots, CModels, WModels, PModels})
        delete list;
    if (shared->compList && shared->compList->Parent() == this) {
        delete shared->compList; // its components leave the table
        shared->compList = nullptr;
    }
    delete netSolver;
    delete solver;
    VsimRelease(shared);
}

int VsimModl::Keywords()
{
    DefKeyword(this);
    SimKeywords();
    return 0;
}

void VsimModl::SimKeywords()
{
    cell::Keywords();
    constexpr int RW = ParmUse::ReadWrite;
    constexpr int Names = ParmUse::Read | ParmUse::Write;
    ParmDouble(RW, 0, 0x0f, "Nsecs=", &Nsecs);
    ParmDouble(RW, 0, 0x8f, "dT=", &solver->dT);
    ParmInt(ParmUse::ListOnly, 0, 0x0f, "Nstates=", &solver->nstates);
    ParmInt(RW, 0, 0x0f, "updateJ=", &solver->updateJ);
    ParmInt(RW, 0, 0x0f, "leftband=", &solver->leftband);
    ParmInt(RW, 0, 0x0f, "rightband=", &solver->rightband);
    ParmDouble(RW, 0, 0x0f, "dTscaleIEuler=", &solver->dTscaleIEuler);
    int& method = solver->method;
    ParmEnum(ParmUse::First | Names, 0, 0x0f, "method=", &method, "EULER", VsimMethod::EULER, "IEULER",
             VsimMethod::IEULER);
    ParmEnum(Names, 0, 0x0f, "method=", &method, "RK4", VsimMethod::RK4, "DOPRI", VsimMethod::DOPRI);
    ParmEnum(Names, 0, 0x0f, "method=", &method, "DOPRI5", VsimMethod::DOPRI5, "CVODE", VsimMethod::CVODE);
    ParmEnum(ParmUse::Last | Names, 0, 0x0f, "method=", &method, "NONE", VsimMethod::NONE, nullptr, 0);
    // The settings every simulator of the system shares.
    VsimSettings& all = shared->settings;
    ParmEnum(ParmUse::First | Names, 0, 0x0f, "pvt=", &all.pvt, "Idealgas", VsimPvt::Idealgas, "Liquid",
             VsimPvt::Liquid);
    ParmEnum(Names, 0, 0x0f, "pvt=", &all.pvt, "Vapour", VsimPvt::Vapour, "CLiquid", VsimPvt::CLiquid);
    ParmEnum(ParmUse::Last | Names, 0, 0x0f, "pvt=", &all.pvt, "3phase", VsimPvt::ThreePhase, nullptr, 0);
    ParmEnum(RW, 0, 0xcf, "debug=", &debug, "FALSE", 0, "TRUE", 1);
    ParmEnum(RW, 0, 0x0f, "doMolbal=", &all.doMolbal, "FALSE", 0, "TRUE", 1);
    ParmEnum(RW, 0, 0x0f, "XvrRelAddr=", &all.XvrRelAddr, "FALSE", 0, "TRUE", 1);
    ParmEnum(RW, 0, 0x0f, "netSolverOn=", &all.netSolverOn, "ON", 1, "OFF", 0);
}

int VsimModl::Draw(int type)
{
    if (type == DrawType::RegisterMenus)
        return 0;
    return CtrlModl::Draw(type);
}

// ---------------------------------------------------------------------------
// Phases

bool VsimModl::ModelTime(double step, double& t) const
{
    if (!(Nsecs > 0) || !std::isfinite(Nsecs))
        return false;
    const double rootNsecs = CurSystem ? double(CurSystem->Nsecs) : 0.0;
    t = step * rootNsecs / Nsecs;
    return true;
}

void VsimModl::EachUnit(void (VsimUnit::*operation)())
{
    for (const std::vector<VsimUnit*>* family : {&pUnits, &wUnits, &cUnits})
        Run(*family, operation);
}

template <class F>
void VsimModl::EachLink(F f)
{
    for (node* c = VsimXvrs->First(); c; c = c->Next())
        if (auto* link = dynamic_cast<VsimXvr*>(c))
            if (link->xvr && link->Data)
                f(*link, *link->xvr, *link->Data);
}

void VsimModl::CalcDeriv()
{
    Run(pUnits, &VsimUnit::Calc_A);
    Run(cUnits, &VsimUnit::Calc_A);
    Run(wUnits, &VsimUnit::Calc_A);
    Run(pUnits, &VsimUnit::Calc_D);
    Run(wUnits, &VsimUnit::Calc_D);
    Run(cUnits, &VsimUnit::Calc_D);
}

void VsimModl::Enter(int flags)
{
    CurVsimSolver = solver;
    VsimMakeCurrent(shared);
    if (shared->settings.netSolverOn && (flags & CalcFlag::Init) && !netSolver) {
        netSolver = new VsimSolver;
        netSolver->method = VsimMethod::IEULER;
        netSolver->dT = solver->dT;
    }
}

void VsimModl::Build(bool proc)
{
    LogPrintf("\n\n>>> %s %s\n", proc ? "VsimProc" : "VsimModl", Name());
    if (proc && CurSystem)
        CurSystem->waitPeers = 1; // the TCP/IP master waits for lagging peers
    // A second build (a reload) registers every state again.
    solver->Reset();
    if (netSolver)
        netSolver->Reset();
    PvtResetMessages();
    diverged = false;
    reported = false;
    if (!ModelTime(CurSystem ? CurSystem->N : 0, time))
        LogPrintf("** %s: Nsecs= %g is not a positive number: the model does not move **\n", Name(), Nsecs);

    node* comps = shared->compList;
    for (node* c = comps ? comps->First() : nullptr; c; c = c->Next())
        if (auto* comp = dynamic_cast<CompDef*>(c)) {
            comp->ReadCdf();
            comp->CheckValues();
        }
    for (node* c = comps ? comps->First() : nullptr; c; c = c->Next())
        if (auto* comp = dynamic_cast<CompDef*>(c))
            comp->Print();
    LogPrintf(">>> Total number of components = %d\n", shared->ncomp);
    if (!proc && shared->settings.doMolbal && shared->ncomp != 1) {
        LogPrintf(">>> Molar balance allowed only if CompDef::Ncomp == 1\n");
        shared->settings.doMolbal = 0;
    }

    Collect(PModels, pUnits);
    Collect(WModels, wUnits);
    Collect(CModels, cUnits);
    Run(pUnits, &VsimUnit::Calc_PreInit);
    Run(wUnits, &VsimUnit::Calc_PreInit);
    EachUnit(&VsimUnit::Init);

    Pvr::InitLinks(VsimXvrs, CalcFlag::Init);

    solver->Init();
    LogPrintf(">>> Total number of dynamic states = %d\n", solver->Nstates());
    if (netSolver) {
        netSolver->Init();
        LogPrintf(">>> Total number of dynamic netsolver states = %d\n", netSolver->Nstates());
    }
    solver->CheckSettings();

    VsimPlots->Calc(CalcFlag::Init);
    savedTime = time;

    if (proc && debug) {
        LogPrintf("\n--- Vsim %s debug config ---\n", Name());
        Listing();
    }
}

void VsimModl::Advance(double target)
{
    if (netSolver) {
        double t = time; // the network solver does not move the model time
        netSolver->Step(t, target, this);
    }
    solver->Step(time, target, this);
    EachUnit(&VsimUnit::Calc_Post);
    CheckBounds();
}

void VsimModl::CheckBounds()
{
    std::string why;
    VsimUnit* unit = nullptr;
    for (const std::vector<VsimUnit*>* family : {&pUnits, &wUnits, &cUnits}) {
        for (VsimUnit* u : *family)
            if (u->OutOfBounds(why)) {
                unit = u;
                break;
            }
        if (unit)
            break;
    }
    if (!unit)
        return;
    diverged = true;
    if (reported)
        return;
    reported = true;
    const bool proc = dynamic_cast<VsimProc*>(this) != nullptr;
    const char* self = proc ? "VsimProc" : "VsimModl";
    // What to change: the step of the integrator, or an implicit method.
    char change[160];
    if (solver->method == VsimMethod::IEULER)
        std::snprintf(change, sizeof change, "a smaller dT= (now %g)", solver->dT);
    else
        std::snprintf(change, sizeof change, "a smaller dT= (now %g) or method= IEULER (now %s)", solver->dT,
                      VsimMethodName(solver->method));
    LogPrintf(">>> ERROR: %s %s: %s %s left its physical bounds at model time %g: %s. The integration diverged or "
              "the plant left what the unit can model: use %s, or change the unit's settings. %s\n",
              self, Name(), unit->ClassName(), unit->Name(), time, why.c_str(), change,
              proc ? "The simulator stops; its values go to the variables as bad."
                   : "The predictions of this model are not valid.");
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "%s %s: %s %s diverged (%s): use %s%s", self, Name(), unit->ClassName(),
                  unit->Name(), why.c_str(), change, proc ? "; values bad" : "");
    PostMsg(1, this, text);
}

void VsimModl::Listing()
{
    EachUnit(&VsimUnit::Print);
    debug = 0;
}

int VsimModl::Calc(int flags)
{
    Enter(flags);
    if (flags & CalcFlag::Init)
        Build(false);

    if (flags & CalcFlag::RestoreState) {
        diverged = false; // a model starts each pass from its saved state
        time = savedTime;
        solver->RestoreState();
        if (netSolver)
            netSolver->RestoreState();
        EachUnit(&VsimUnit::Calc_Restore);
    }

    if (flags & CalcFlag::Step) {
        for (long long k = (long long)CalcWinStart + 1; k <= CalcWinEnd; ++k) {
            const int step = int(k);
            EachLink([step](VsimXvr&, Xvr& v, double& value) { v.GetValueAt(value, step); });
            double target = 0.0;
            if (ModelTime(double(k) + 1, target))
                Advance(target);
            EachLink([step](VsimXvr&, Xvr& v, double& value) { v.PutSimValue(value, step); });
        }
    }

    if (flags & CalcFlag::Measure) {
        // Only the controlled variables take a nominal value.
        EachLink([](VsimXvr&, Xvr& v, double& value) {
            if (auto* cvr = dynamic_cast<Cvr*>(&v))
                cvr->PutNomVal(float(value));
        });
    }

    if (flags & CalcFlag::SaveState) {
        savedTime = time;
        solver->SaveState();
        if (netSolver)
            netSolver->SaveState();
        EachUnit(&VsimUnit::Calc_Save);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// VsimProc

VsimProc::VsimProc()
{
    kind = ProcKind;
}

int VsimProc::Keywords()
{
    DefKeyword(this);
    SimKeywords();
    return 0;
}

int VsimProc::Calc(int flags)
{
    Enter(flags);
    if (flags & CalcFlag::Init)
        Build(true);

    if (flags & CalcFlag::ReadInputs) {
        // Values of a plant that left its bounds go as bad.
        const bool good = !diverged;
        EachLink([good](VsimXvr& link, Xvr&, double& value) { link.PutMeas(value, good); });
    }

    if (flags & CalcFlag::WriteOutputs) {
        // The unit value goes out as a float and comes back as the
        // controller's move or the variable's own value.
        EachLink([](VsimXvr& link, Xvr& v, double& value) { value = v.GetProcValue(float(value), &link); });
        double target = 0.0;
        if (!diverged && ModelTime(double(CurSystem ? CurSystem->N : 0) + 1, target))
            Advance(target);
        if (debug) {
            LogPrintf("\n--- Vsim %s debug menue ---\n", Name());
            Listing();
        }
    }
    return 0;
}
