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
#include "random15.h"
#include "vsimsettings.h"
#include "vsimunit.h"
#include "vsimxvr.h"
#include "xvr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The fewest divisions of a span into at least parts whose length a
// decimal fraction writes exactly: a product of twos and fives (1, 2, 4,
// 5, 8, 10, 16, 20, 25, ...).
double EvenDivisions(double parts)
{
    double best = HUGE_VAL;
    for (double fives = 1; fives < 2 * parts && fives < 1e12; fives *= 5)
        for (double n = fives; n < best && n < 1e12; n *= 2)
            if (n >= parts * (1.0 - 1e-9))
                best = n;
    return std::isfinite(best) ? best : std::ceil(parts);
}

// A number with three significant digits.
std::string Short(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", x);
    return text;
}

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
    delete judge;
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

std::string VsimModl::Label() const
{
    std::string label = dynamic_cast<const VsimProc*>(this) ? "VsimProc " : "VsimModl ";
    label += RawName() ? RawName() : "";
    const Appl* system = shared ? shared->system : nullptr;
    if (system && system->RawName()) {
        label += " (system ";
        label += system->RawName();
        label += ')';
    }
    return label;
}

bool VsimModl::ResultsValid(std::string* why) const
{
    if (invalid.empty())
        return true;
    if (why)
        *why = invalid;
    return false;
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
    if (checking) {
        // The nodes whose pace is still to be measured, at the state this
        // engine step starts from.
        checking = false;
        unchecked.erase(std::remove_if(unchecked.begin(), unchecked.end(), [](PModel* node) { return node->CheckStep(); }),
                        unchecked.end());
    }
    if (opening) {
        // The first evaluation of an engine step sees its starting state.
        opening = false;
        for (PModel* node : ranged)
            node->OpenRange(*this);
    }
    LimitOutflows();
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
    if (judge)
        judge->Reset();
    worst = 0.0;
    worstNode = nullptr;
    PvtResetMessages();
    diverged = false;
    reported = false;
    invalid.clear();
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
    limiters.clear();
    ranged.clear();
    paced.clear();
    unchecked.clear();
    for (VsimUnit* unit : pUnits)
        if (auto* node = dynamic_cast<PModel*>(unit)) {
            if (node->LimitsOutflow())
                limiters.push_back(node);
            if (node->RangeChecked())
                ranged.push_back(node);
            if (node->Paced()) {
                node->ForgetPace();
                paced.push_back(node);
                unchecked.push_back(node);
            }
            // What a model's nodes let go past their limits in a forecast,
            // counted by states after every unit's own, all registered by
            // now (the layout of the model's states stays the plant's).
            if (!proc)
                node->CountOverflow(*this);
        }

    Pvr::InitLinks(VsimXvrs, CalcFlag::Init);

    solver->Init();
    LogPrintf(">>> Total number of dynamic states = %d\n", solver->Nstates());
    // The nodes whose values are judged: a plant of none (lags,
    // controllers, liquid tanks) is judged by its bounds alone and
    // integrated once per step. Their ranges start from where the build
    // put them and what is connected to them; the run at half the step
    // starts from the run's states at its first step.
    judgedNodes.clear();
    for (VsimUnit* unit : pUnits)
        if (auto* node = dynamic_cast<PModel*>(unit)) {
            node->ForgetJudgedRange();
            double P = 0.0, T = 0.0;
            bool withT = false;
            if (node->StateCount() > 0 && node->JudgedValues(P, T, withT)) {
                judgedNodes.push_back(node);
                node->WidenJudgedRange();
            }
        }
    judged = !judgedNodes.empty();
    half.clear();
    halfSaved.clear();
    left.clear();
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
    // A node whose elements opened much further since its pace was
    // measured is measured again.
    for (PModel* node : paced)
        if (node->OpeningGrew() && std::find(unchecked.begin(), unchecked.end(), node) == unchecked.end())
            unchecked.push_back(node);
    const bool judged = JudgeRun(target);
    opening = !ranged.empty();
    checking = !unchecked.empty();
    if (netSolver) {
        double t = time; // the network solver does not move the model time
        netSolver->Step(t, target, this);
    }
    solver->Step(time, target, this);
    // A step that evaluated nothing opened no range.
    opening = checking = false;
    EachUnit(&VsimUnit::Calc_Post);
    // The step's error: the two ends compared as the units left them.
    if (judged)
        JudgeError();
    LimitOutflows(); // what the links read flows in the next step
    CheckBounds();
}

bool VsimModl::JudgeRun(double target)
{
    worst = 0.0;
    worstNode = nullptr;
    const int n = solver->Nstates();
    const long long steps = solver->InternalSteps(time, target);
    if (!judged || n == 0 || steps == 0 || !(solver->Order() > 0))
        return false;
    if (!judge)
        judge = new VsimSolver;
    judge->Follow(*solver, 0.5);
    judge->model = this;
    held.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        held[size_t(i)] = *solver->state[i];
    // The run at half the step goes on from its own states; a state the
    // run did not leave as it is (or the first step) it takes from the run.
    if (half.size() != size_t(n) || left.size() != size_t(n)) {
        half = held;
        left = held;
    }
    for (size_t i = 0; i < size_t(n); ++i) {
        if (held[i] != left[i])
            half[i] = held[i];
        *solver->state[i] = half[i];
    }
    EachUnit(&VsimUnit::HoldStep);
    // Measurement noise draws the same numbers in the run. Each pair of
    // half steps draws the numbers the run's internal step will (the
    // second half draws the first's again): a noise that a method weighs
    // over its stages adds over the pair what it adds over the step, so
    // that the judge compares the integrations and not two draws.
    const Random15 drawn = ProcessRandom();
    // Two half steps for each internal step of the run it judges. What
    // acts once per internal step (a delay line) sees one step per pair,
    // numbered apart from the run's own (below every count it reaches),
    // so that the run's first internal step is a new one to it.
    const long long counted = solver->steps;
    judging = true;
    const double start = time;
    for (long long k = 0; k < steps; ++k) {
        solver->steps = --judgedSteps;
        const Random15 pair = ProcessRandom();
        judge->Internal();
        time += judge->dT;
        ProcessRandom() = pair;
        judge->Internal();
        time += judge->dT;
    }
    // Its end as the run's: what the units set after a step (a lag
    // resting at its stop, an integral reset at an output limit), and the
    // values judged.
    EachUnit(&VsimUnit::Calc_Post);
    judging = false;
    halfValues.assign(2 * judgedNodes.size(), NAN);
    for (size_t j = 0; j < judgedNodes.size(); ++j) {
        bool withT = false;
        if (!judgedNodes[j]->JudgedValues(halfValues[2 * j], halfValues[2 * j + 1], withT))
            halfValues[2 * j] = NAN;
        if (!withT)
            halfValues[2 * j + 1] = NAN;
    }
    time = start;
    solver->steps = counted;
    ProcessRandom() = drawn;
    for (int i = 0; i < n; ++i) {
        half[size_t(i)] = *solver->state[i];
        *solver->state[i] = held[size_t(i)];
    }
    EachUnit(&VsimUnit::RewindStep);
    return true;
}

void VsimModl::JudgeError()
{
    // The difference of the two runs is (2^p - 1) / 2^p of the run's own
    // error, which falls as dT^p.
    const double scale = std::ldexp(1.0, solver->Order());
    const double toError = scale / (scale - 1.0);
    worst = 0.0;
    worstNode = nullptr;
    for (size_t j = 0; j < judgedNodes.size() && 2 * j + 1 < halfValues.size(); ++j) {
        PModel* node = judgedNodes[j];
        double values[2] = {};
        bool withT = false;
        if (!node->JudgedValues(values[0], values[1], withT))
            continue;
        node->WidenJudgedRange();
        for (int k = 0; k < (withT ? 2 : 1); ++k) {
            const double other = halfValues[2 * j + size_t(k)];
            // A value that is no number is the bounds' to report.
            if (!std::isfinite(values[k]) || !std::isfinite(other))
                continue;
            const double error = toError * std::fabs(values[k] - other);
            const double range = node->JudgedRange(k);
            const double err = error / (PModel::JudgedShare[k] * range);
            if (err > worst) {
                worst = err;
                worstNode = node;
                worstValue = k;
                worstEnds[0] = values[k];
                worstEnds[1] = other;
                worstError = error;
                worstRange = range;
            }
        }
    }
    const int n = solver->Nstates();
    left.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        left[size_t(i)] = *solver->state[i];
}

void VsimModl::RestoreHalfRun()
{
    // The run's states are the saved ones: so are those of the run at half
    // the step, which goes on from where it was then.
    const int n = solver->Nstates();
    if (halfSaved.size() != size_t(n)) {
        half.clear();
        return;
    }
    half = halfSaved;
    left.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        left[size_t(i)] = *solver->state[i];
}

void VsimModl::SaveHalfRun()
{
    const int n = solver->Nstates();
    if (half.size() == size_t(n) && left.size() == size_t(n)) {
        // A state moved since the last judged step is the run's own again.
        halfSaved = half;
        for (int i = 0; i < n; ++i)
            if (*solver->state[i] != left[size_t(i)])
                halfSaved[size_t(i)] = *solver->state[i];
    } else {
        halfSaved.clear();
    }
}

void VsimModl::LimitOutflows()
{
    if (limiters.empty())
        return;
    const double dt = (judging ? judge : solver)->StepLength();
    if (!(dt > 0))
        return;
    for (size_t pass = 0; pass < limiters.size(); ++pass) {
        bool scaled = false;
        for (PModel* node : limiters)
            scaled = node->LimitOutflow(dt) || scaled;
        if (!scaled)
            break;
    }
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
    // Within its bounds, a step the integration did not follow.
    PModel* strayed = !unit && worst > 1 ? worstNode : nullptr;
    if (!unit && !strayed)
        return;
    diverged = true;
    const std::string name = unit ? std::string(unit->ClassName()) + " " + unit->Name()
                                  : std::string(strayed->ClassName()) + " " + strayed->Name();
    invalid = name + (unit ? " left its physical bounds" : " was not followed by its integration");
    if (reported)
        return;
    reported = true;
    const bool proc = dynamic_cast<VsimProc*>(this) != nullptr;
    // What to change: the step of the integrator (below the step the
    // method follows the unit at, when that was measured and the step is
    // longer; for a step it did not follow, the step at which the error
    // it showed would be within its tolerance), or an implicit method.
    char step[64];
    double stable = unit ? unit->StableStep() : 0.0;
    if (!unit) {
        // The error shrinks as dT to the method's order: the step that
        // brings it to a quarter of its tolerance (room for what the run
        // still adds to it), at most half the present one and no longer
        // than the step the method follows the node at, where that was
        // measured; one that divides the engine step, so that no internal
        // step carries the plant's time past it.
        const double p = std::max(solver->Order(), 1);
        stable = solver->dT * std::min(0.5, std::pow(NamedShare / worst, 1.0 / p));
        if (strayed->StableStep() > 0)
            stable = std::min(stable, strayed->StableStep());
        double from = 0.0, to = 0.0;
        if (ModelTime(0.0, from) && ModelTime(1.0, to) && to > from && stable > 0)
            stable = (to - from) / EvenDivisions((to - from) / stable);
        std::snprintf(step, sizeof step, "a dT= of %.9g or less (now %g)", stable, solver->dT);
    } else if (stable > 0 && stable < solver->dT && solver->method != VsimMethod::IEULER) {
        std::snprintf(step, sizeof step, "a dT= below %.3g (now %g)", stable, solver->dT);
    } else {
        std::snprintf(step, sizeof step, "a smaller dT= (now %g)", solver->dT);
    }
    char change[160];
    if (solver->method == VsimMethod::IEULER)
        std::snprintf(change, sizeof change, "%s", step);
    else
        std::snprintf(change, sizeof change, "%s or method= IEULER (now %s)", step, VsimMethodName(solver->method));
    const char* outcome = proc ? "The simulator stops; its values go to the variables as bad. A change of dT= or "
                                 "method= resumes it from its last good state."
                               : "The results of this model are not valid: its controller holds its Mvrs until a "
                                 "history pass stays within the bounds.";
    if (unit) {
        LogPrintf(">>> ERROR: %s: %s left its physical bounds at model time %g: %s. The integration diverged or "
                  "the plant left what the unit can model: use %s, or change the unit's settings. %s\n",
                  Label().c_str(), name.c_str(), time, why.c_str(), change, outcome);
    } else {
        const bool pressure = worstValue == 0;
        const char* what = pressure ? "pressure" : "temperature";
        const char* unitOf = pressure ? "bar" : "C";
        const char* spanOf = pressure ? "bar" : "K";
        LogPrintf(">>> ERROR: %s: %s was not followed by its integration at model time %g: its %s is %.9g %s with "
                  "dT= %g, where a run at dT= %g carried alongside it reached %.9g %s: an error of about %.3g %s, "
                  "%.3g times its tolerance (%g %% of the %.3g %s it ranges over): use %s. %s\n",
                  Label().c_str(), name.c_str(), time, what, worstEnds[0], unitOf, solver->dT, solver->dT / 2,
                  worstEnds[1], unitOf, worstError, spanOf, worst, 100 * PModel::JudgedShare[worstValue], worstRange,
                  spanOf, change, outcome);
        why = std::string("its ") + (pressure ? "pressure" : "temperature") + "'s error " + Short(worst) +
              " times its tolerance";
    }
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "%s %s: %s %s (%s): use %s%s", proc ? "VsimProc" : "VsimModl", Name(),
                  name.c_str(), unit ? "diverged" : "not followed", why.c_str(), change, proc ? "; values bad" : "");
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
    forecasting = (flags & CalcFlag::Step) && !(flags & CalcFlag::SaveState);
    if (flags & CalcFlag::Init)
        Build(false);

    if (flags & CalcFlag::RestoreState) {
        if (flags & CalcFlag::SaveState) {
            // A history pass opens a round of passes: the faults and
            // divergences the last round did not meet end their episodes.
            if (invalid.empty())
                reported = false;
            invalid.clear();
            EachUnit(&VsimUnit::EndEpisode);
        }
        diverged = false; // a model starts each pass from its saved state
        time = savedTime;
        solver->RestoreState();
        RestoreHalfRun();
        if (netSolver)
            netSolver->RestoreState();
        EachUnit(&VsimUnit::Calc_Restore);
    }

    if (flags & CalcFlag::Step) {
        for (long long k = (long long)CalcWinStart + 1; k <= CalcWinEnd; ++k) {
            const int step = int(k);
            EachLink([step](VsimXvr&, Xvr& v, double& value) { v.GetValueAt(value, step); });
            double target = 0.0;
            if (ModelTime(double(k) + 1, target)) {
                // Past a divergence the states stay; time goes on.
                if (diverged)
                    time = target;
                else
                    Advance(target);
            }
            EachLink([step](VsimXvr& link, Xvr& v, double&) { v.PutSimValue(link.Value(), step); });
        }
    }

    // Only the controlled variables take a nominal value; a pass that left
    // the bounds has none to give (the last one is held, marked bad).
    if (flags & CalcFlag::Measure) {
        const bool none = diverged;
        EachLink([none](VsimXvr& link, Xvr& v, double&) {
            if (auto* cvr = dynamic_cast<Cvr*>(&v)) {
                if (none)
                    cvr->NoNomVal();
                else
                    cvr->PutNomVal(float(link.Value()));
            }
        });
    }

    if (flags & CalcFlag::SaveState) {
        // A pass that left the bounds keeps the last good state as the one
        // the next pass starts from, at the present time.
        savedTime = time;
        if (!diverged) {
            solver->SaveState();
            SaveHalfRun();
            if (netSolver)
                netSolver->SaveState();
            EachUnit(&VsimUnit::Calc_Save);
        }
    }
    forecasting = false;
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
        EachLink([good](VsimXvr& link, Xvr&, double&) { link.PutMeas(link.Value(), good); });
    }

    if (flags & CalcFlag::WriteOutputs) {
        // The unit value goes out as a float and comes back as the
        // controller's move or the variable's own value; a link that
        // gives back another value moved an input.
        bool moved = false;
        EachLink([&moved](VsimXvr& link, Xvr& v, double& value) {
            const float out = float(value);
            value = v.GetProcValue(out, &link);
            moved = moved || !(float(value) == out);
        });
        inputsMoved = inputsMoved || moved;
        const double N = CurSystem ? CurSystem->N : 0;
        double now = 0.0, target = 0.0;
        if (ModelTime(N, now) && ModelTime(N + 1, target)) {
            if (diverged)
                ResumeOnChange(now);
            // An engine step whose end the last internal step already
            // passed integrates nothing; an input that a link moved since
            // that step was integrated over the plant's time past now with
            // the value it had before: the plant did not follow it.
            if (!diverged && !solver->Reached(time, target))
                inputsMoved = false;
            else if (!diverged && inputsMoved)
                StopAhead(now);
            if (!diverged) {
                // The last good state, for a resume after a divergence.
                savedTime = time;
                solver->SaveState();
                EachUnit(&VsimUnit::Calc_Save);
                Advance(target);
                EachUnit(&VsimUnit::EndEpisode);
                stoppedDT = solver->dT;
                stoppedMethod = solver->method;
            }
        }
        if (debug) {
            LogPrintf("\n--- Vsim %s debug menue ---\n", Name());
            Listing();
        }
    }
    return 0;
}

void VsimProc::StopAhead(double now)
{
    diverged = true;
    inputsMoved = false;
    invalid = "an input moved within an internal step";
    if (reported)
        return;
    reported = true;
    double from = 0.0, to = 0.0;
    const double step = ModelTime(0.0, from) && ModelTime(1.0, to) ? to - from : 0.0;
    char change[96];
    std::snprintf(change, sizeof change, "a dT= of %g or less (now %g)", step, solver->dT);
    LogPrintf(">>> ERROR: %s: an input moved at model time %g, within the internal step that carried the plant to %g: "
              "its values were integrated with the input it had before: use %s, which no internal step passes. The "
              "simulator stops; its values go to the variables as bad. A change of dT= or method= resumes it from "
              "its last good state.\n",
              Label().c_str(), now, time, change);
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "VsimProc %s: an input moved within an internal step: use %s; values bad", Name(),
                  change);
    PostMsg(1, this, text);
}

void VsimProc::ResumeOnChange(double now)
{
    if (solver->dT == stoppedDT && solver->method == stoppedMethod)
        return;
    stoppedDT = solver->dT;
    stoppedMethod = solver->method;
    if (!solver->Integrates()) {
        LogPrintf(">>> %s: dT= %g with method= %s integrates nothing: the simulator stays stopped\n",
                  Label().c_str(), solver->dT, VsimMethodName(solver->method));
        return;
    }
    solver->RestoreState();
    EachUnit(&VsimUnit::Calc_Restore);
    solver->Init(); // the new method's work storage, a fresh Jacobian
    LogPrintf(">>> %s: dT= %g, method= %s: resumed from its last good state (model time %g) at model time %g\n",
              Label().c_str(), solver->dT, VsimMethodName(solver->method), savedTime, now);
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "VsimProc %s: resumed with dT= %g, method= %s", Name(), solver->dT,
                  VsimMethodName(solver->method));
    PostMsg(1, this, text);
    time = now;
    diverged = false;
    reported = false;
    inputsMoved = false;
    invalid.clear();
}
