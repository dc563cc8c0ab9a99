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
    // The system keeps its step interval as a float: 0.2 there is
    // 0.2000000030. Taken as the decimal it was given (seven digits, all a
    // float holds), the plant's time stays on the engine's steps instead
    // of drifting past them by that rounding at every step.
    double rootNsecs = 0.0;
    if (CurSystem) {
        char given[32];
        std::snprintf(given, sizeof given, "%.7g", double(CurSystem->Nsecs));
        rootNsecs = std::strtod(given, nullptr);
    }
    t = step * rootNsecs / Nsecs;
    return true;
}

void VsimModl::EachUnit(void (VsimUnit::*operation)())
{
    for (const std::vector<VsimUnit*>* family : {&pUnits, &wUnits, &cUnits})
        Run(*family, operation);
}

void VsimModl::ResumeUnits(double late)
{
    for (const std::vector<VsimUnit*>* family : {&pUnits, &wUnits, &cUnits})
        for (VsimUnit* unit : *family)
            unit->Calc_Resume(late);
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
    ++evaluations;
    Run(pUnits, &VsimUnit::Calc_A);
    Run(cUnits, &VsimUnit::Calc_A);
    Run(wUnits, &VsimUnit::Calc_A);
    // A node's fluid without properties carried into a tank stops the
    // plant after the step (StopDryFeed).
    if (!feeds.empty() && dryFeed < 0 && !trying) {
        double P = 0.0, T = 0.0;
        for (size_t k = 0; k < feeds.size() && dryFeed < 0; ++k)
            if (feeds[k].Carries() && feeds[k].node->FluidMissing(P, T))
                dryFeed = long(k);
    }
    if (watching)
        WatchTurns();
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
    // The flows watched for a rest (WatchTurns): each judged node's
    // elements whose flow follows the pressures, as the build attached
    // them.
    turnPorts.clear();
    turnFirst.clear();
    for (const PModel* node : judgedNodes) {
        turnFirst.push_back(turnPorts.size());
        for (const Pport* p : node->pport)
            for (const Wport* w = p ? p->first : nullptr; w; w = w->next)
                if (w->W && w->owner && !w->owner->refused && w->owner->Across(p))
                    turnPorts.push_back(w);
    }
    turnFirst.push_back(turnPorts.size());
    ForgetTurns();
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
    RefuseStart(proc);

    if (proc && debug) {
        LogPrintf("\n--- Vsim %s debug config ---\n", Name());
        Listing();
    }
}

void VsimModl::Advance(double target)
{
    if (StopIdle(target))
        return;
    dryFeed = -1;
    // A node whose elements opened much further since its pace was
    // measured is measured again.
    for (PModel* node : paced)
        if (node->OpeningGrew() && std::find(unchecked.begin(), unchecked.end(), node) == unchecked.end())
            unchecked.push_back(node);
    const bool judged = JudgeRun(target);
    stepJudged = judged;
    opening = !ranged.empty();
    checking = !unchecked.empty();
    if (netSolver) {
        double t = time; // the network solver does not move the model time
        netPass = true;
        netSolver->Step(t, target, this);
        netPass = false;
    }
    watching = judged;
    solver->Step(time, target, this);
    watching = false;
    // A step that evaluated nothing opened no range.
    opening = checking = false;
    EachUnit(&VsimUnit::Calc_Post);
    if (judged)
        WatchTurns(); // the step's end
    // The step's error: the two ends compared as the units left them.
    if (judged)
        JudgeError();
    LimitOutflows(); // what the links read flows in the next step
    if (StopDryFeed(dynamic_cast<VsimProc*>(this) != nullptr))
        return;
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
    // What the units hold comes back after the run at half the step as the
    // run has it, before that run's states are put in (a controller holds
    // some of its states among its values).
    EachUnit(&VsimUnit::HoldStep);
    // The run at half the step goes on from its own states; a state the
    // run did not leave as it is (or the first step) it takes from the run.
    if (half.size() != size_t(n) || left.size() != size_t(n)) {
        half = held;
        left = held;
        ForgetTurns();
    }
    bool moved = false;
    for (size_t i = 0; i < size_t(n); ++i) {
        if (held[i] != left[i]) {
            half[i] = held[i];
            moved = true;
        }
        *solver->state[i] = half[i];
    }
    // A state moved from outside moved the flows too: no turn of theirs
    // is the integration's.
    if (moved)
        ForgetTurns();
    WatchFrom();
    stepStart = time;
    stepTarget = target;
    stepRun = steps;
    // The ranges as the step starts: a trial of another step measures
    // against them, not against what the run widened them by (TrialError).
    startRanges.resize(2 * judgedNodes.size());
    for (size_t j = 0; j < judgedNodes.size(); ++j)
        for (int k = 0; k < 2; ++k)
            startRanges[2 * j + size_t(k)] = judgedNodes[j]->JudgedRange(k);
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
    watching = true;
    // Each pair ends where the run's step does (VsimSolver::TimeAfter).
    const double start = time;
    for (long long k = 0; k < steps; ++k) {
        solver->steps = --judgedSteps;
        const Random15 pair = ProcessRandom();
        ++halfSteps;
        judge->Internal();
        time = judge->TimeAfter(start, 2 * k + 1, 2 * steps, target);
        ProcessRandom() = pair;
        ++halfSteps;
        judge->Internal();
        time = solver->TimeAfter(start, k + 1, steps, target);
    }
    watching = false;
    // Its end as the run's: what the units set after a step (a lag
    // resting at its stop, an integral reset at an output limit), and the
    // values judged.
    EachUnit(&VsimUnit::Calc_Post);
    WatchTurns();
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
                worstJudged = j;
                worstValue = k;
                worstEnds[0] = values[k];
                worstEnds[1] = other;
                worstError = error;
                worstRange = range;
            }
        }
        // Where both runs rest at the pressure of a node across one of its
        // elements, passing over it and back at each internal step, where
        // each of them stands is set by its steps, not by the plant (the
        // exact solution rests at that pressure); and what follows the rest
        // depends steeply on it, an element's flow rising as the square
        // root of the pressure difference across it (the first implicit
        // step away from such a rest is slow by how close it started). So
        // that the two runs compare what they integrate next from the same
        // start, the run at half the step takes the run's pressure: its
        // contents scaled by the ratio of the two, which keeps what it
        // holds per kg (its temperature, its composition) and so the error
        // the run carries in them.
        const double own = halfValues[2 * j];
        const long long k = Resting(j, true);
        if (k >= 0 && values[0] > 0 && own > 0 && std::isfinite(values[0] / own)) {
            const double scale = values[0] / own;
            const int first = node->FirstState();
            for (int i = first; i < first + node->StateCount() && size_t(i) < half.size(); ++i)
                half[size_t(i)] *= scale;
            for (size_t w = turnFirst[j]; w < turnFirst[j + 1]; ++w)
                halfTurns[w].side = runTurns[w].side;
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
    ForgetTurns();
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

void VsimModl::ForgetTurns()
{
    runTurns.assign(turnPorts.size(), Turns());
    halfTurns.assign(turnPorts.size(), Turns());
    watchedSet.assign(turnPorts.size(), 0);
    watched.clear();
    turnStep[0] = turnStep[1] = -1;
}

void VsimModl::WatchFrom()
{
    if (watchedSet.size() != turnPorts.size())
        return;
    std::vector<char> now(turnPorts.size(), 0);
    watched.clear();
    for (size_t j = 0; j + 1 < turnFirst.size() && j < judgedNodes.size(); ++j) {
        // An element may let something through when it is open (a valve
        // by the demand the step takes), or, one that sets its flow
        // otherwise than by the pressures, when it flows.
        int through = 0;
        for (const Pport* p : judgedNodes[j]->pport)
            for (const Wport* w = p ? p->first : nullptr; w; w = w->next) {
                const WModel* e = w->owner;
                if (e && !e->refused && (e->Opening() > 0 || (!e->Across(p) && w->W && *w->W != 0.0)))
                    ++through;
            }
        if (through > 1)
            continue;
        for (size_t k = turnFirst[j]; k < turnFirst[j + 1]; ++k) {
            watched.push_back(k);
            now[k] = 1;
            // One not watched in the step before starts afresh.
            if (!watchedSet[k])
                runTurns[k] = halfTurns[k] = Turns();
        }
    }
    watchedSet.swap(now);
}

void VsimModl::WatchTurns()
{
    const VsimSolver* stepping = Stepping();
    if (watched.empty() || stepping->Perturbing() || runTurns.size() != turnPorts.size() ||
        halfTurns.size() != turnPorts.size())
        return;
    // Each internal step's evaluations (an RK4 step's stages, which may
    // pass over a pressure that its ends do not) and its end, which the
    // next step's first evaluation or the engine step's end sees.
    std::vector<Turns>& turns = judging ? halfTurns : runTurns;
    const long long step = judging ? halfSteps : solver->steps;
    if (turnStep[judging ? 1 : 0] != step) {
        turnStep[judging ? 1 : 0] = step;
        for (const size_t k : watched) {
            turns[k].before = turns[k].now;
            turns[k].now = 0;
        }
    }
    for (const size_t k : watched) {
        const double W = *turnPorts[k]->W;
        const signed char side = W > 0 ? 1 : W < 0 ? -1 : 0;
        Turns& t = turns[k];
        if (side != 0 && t.side != 0 && side != t.side)
            ++t.now;
        if (side != 0)
            t.side = side;
    }
}

long long VsimModl::Resting(size_t j, bool both) const
{
    if (j + 1 >= turnFirst.size() || j >= judgedNodes.size())
        return -1;
    for (size_t k = turnFirst[j]; k < turnFirst[j + 1] && k < runTurns.size() && k < halfTurns.size(); ++k) {
        const Turns& run = runTurns[k];
        const Turns& other = halfTurns[k];
        if (k >= watchedSet.size() || !watchedSet[k] ||
            !(run.now > 0 && run.before > 0 && (!both || (other.now > 0 && other.before > 0))))
            continue;
        // A dead end: no other element lets anything in or out (a node
        // that others feed or drain is not at rest, whatever one flow does
        // on the way to its balance).
        bool alone = true;
        for (const Pport* p : judgedNodes[j]->pport)
            for (const Wport* w = p ? p->first : nullptr; w && alone; w = w->next)
                alone = w == turnPorts[k] || !w->W || *w->W == 0.0 || (w->owner && w->owner->refused);
        if (alone)
            return (long long)k;
    }
    return -1;
}

long long VsimModl::DeadEnd(size_t j) const
{
    if (j + 1 >= turnFirst.size() || j >= judgedNodes.size())
        return -1;
    long long open = -1;
    for (size_t k = turnFirst[j]; k < turnFirst[j + 1]; ++k)
        if (*turnPorts[k]->W != 0.0) {
            if (open >= 0)
                return -1;
            open = (long long)k;
        }
    if (open < 0)
        return -1;
    for (const Pport* p : judgedNodes[j]->pport)
        for (const Wport* w = p ? p->first : nullptr; w; w = w->next)
            if (w != turnPorts[size_t(open)] && w->W && *w->W != 0.0 && w->owner && !w->owner->refused)
                return -1;
    // A node whose heat input drives it does not come to rest.
    double dP = 0.0, dT = 0.0;
    judgedNodes[j]->HeatShift(1.0, judgedNodes[j]->HeldMass(), dP, dT);
    if (dP != 0.0 || dT != 0.0)
        return -1;
    const Wport* w = turnPorts[size_t(open)];
    const Pport* across = w->owner->Across(w->pport);
    return across && across->owner && across->owner->StateCount() == 0 ? open : -1;
}

double VsimModl::TrialError(int method, double step)
{
    const int n = solver->Nstates();
    if (!stepJudged || !judge || held.size() != size_t(n) || startRanges.size() != 2 * judgedNodes.size() ||
        !(step > 0) || !(stepTarget > stepStart))
        return NAN;
    std::vector<double> end(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        end[size_t(i)] = *solver->state[i];
    const double endTime = time;
    const long long counted = solver->steps;
    const Random15 drawn = ProcessRandom();
    std::vector<double> ends[2];
    trying = true;
    // What the units hold besides their states comes back after each run
    // of the trial: each starts from what the run left (the step's start
    // it held is gone), and so does the run after them.
    EachUnit(&VsimUnit::HoldStep);
    for (int r = 0; r < 2; ++r) {
        judge->Follow(*solver, 1.0);
        judge->method = method;
        judge->dT = r == 0 ? step : step / 2;
        judge->model = this;
        for (int i = 0; i < n; ++i)
            *solver->state[i] = held[size_t(i)];
        time = stepStart;
        judging = true;
        const long long steps = judge->InternalSteps(time, stepTarget);
        for (long long k = 1; k <= steps; ++k) {
            solver->steps = --judgedSteps;
            judge->Internal();
            time = judge->TimeAfter(stepStart, k, steps, stepTarget);
        }
        EachUnit(&VsimUnit::Calc_Post);
        judging = false;
        for (PModel* node : judgedNodes) {
            double P = NAN, T = NAN;
            bool withT = false;
            node->JudgedValues(P, T, withT);
            ends[r].push_back(P);
            ends[r].push_back(withT ? T : NAN);
        }
        EachUnit(&VsimUnit::RewindStep);
    }
    trying = false;
    for (int i = 0; i < n; ++i)
        *solver->state[i] = end[size_t(i)];
    time = endTime;
    solver->steps = counted;
    ProcessRandom() = drawn;
    // The run's values again (its algebraic parts at its end).
    Run(pUnits, &VsimUnit::Calc_A);
    Run(cUnits, &VsimUnit::Calc_A);
    Run(wUnits, &VsimUnit::Calc_A);
    const double scale = std::ldexp(1.0, method == VsimMethod::RK4 ? 4 : 1);
    const double toError = scale / (scale - 1.0);
    double most = 0.0;
    for (size_t j = 0; j < judgedNodes.size(); ++j)
        for (size_t k = 0; k < 2; ++k) {
            const double a = ends[0][2 * j + k], b = ends[1][2 * j + k];
            if (k == 1 && std::isnan(a) && std::isnan(b))
                continue;
            if (!std::isfinite(a) || !std::isfinite(b))
                return HUGE_VAL;
            most = std::max(most, toError * std::fabs(a - b) / (PModel::JudgedShare[k] * startRanges[2 * j + k]));
        }
    return most;
}

double VsimModl::TriedStep(int method, double step, bool* sure)
{
    if (sure)
        *sure = false;
    double from = 0.0, to = 0.0;
    if (!(step > 0) || !ModelTime(0.0, from) || !ModelTime(1.0, to) || !(to > from))
        return step;
    // One that divides the engine step, so that no internal step carries
    // the plant's time past it.
    const double engine = to - from;
    auto divides = [engine](double x) { return engine / EvenDivisions(engine / x); };
    step = divides(step);
    const double span = stepTarget - stepStart;
    const double most = std::max(TrialSteps, TrialShare * double(stepRun));
    const double order = method == VsimMethod::RK4 ? 4.0 : 1.0;
    double before = NAN, beforeError = NAN; // the trial before
    for (int k = 0; k < TrialTries && span / step <= most; ++k) {
        const double error = TrialError(method, step);
        if (std::isnan(error))
            break; // no trial can be made
        if (error <= 2 * NamedShare) {
            if (sure)
                *sure = true;
            break;
        }
        // The next step by the method's order at first, then by the order
        // the last two trials showed (at least 1: the error falls at least
        // as the step, whatever the method's order where the plant is).
        double shown = order;
        if (std::isfinite(beforeError))
            shown = error < beforeError ? std::min(order, std::max(1.0, std::log(beforeError / error) /
                                                                            std::log(before / step)))
                                        : 1.0;
        before = step;
        beforeError = error;
        step = divides(step * (std::isfinite(error) ? std::min(0.5, std::pow(NamedShare / error, 1.0 / shown)) : 0.125));
    }
    return step;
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
    // What to change: the step of the integrator, or an implicit method.
    // A judged node not followed or beyond its bounds (judged is its
    // place): a step tried on the engine step just judged (TriedStep),
    // from the step at which the error it showed would be a quarter of its
    // tolerance (room for what the run still adds to it; the error shrinks
    // as dT to the method's order), at most half the present one, or for
    // a node beyond its bounds from half the present one; no longer than
    // the step the method follows the node at, where that was measured.
    // A node beyond its bounds is named a step only where a trial kept it
    // within its tolerance; otherwise, and for the other units, the bound
    // the method's stability sets, where it is known.
    const auto place = std::find(judgedNodes.begin(), judgedNodes.end(), unit ? unit : strayed);
    const size_t judged = unit ? size_t(place - judgedNodes.begin()) : worstJudged;
    const bool tryIt = place != judgedNodes.end();
    const double stable = unit ? unit->StableStep() : strayed->StableStep();
    // A judged node with no way in or out but one element, to a node at
    // whose pressure it comes to rest (a dead end), or at rest at the
    // pressure of a node across, its steps passing over it and back: at
    // rest each pass swaps what it holds with that node, which the plant
    // at rest does not. An explicit method keeps doing so for as long as
    // the rest lasts, whatever its step (EULER settles into passing over
    // and back by a share of the step's reach, RK4 into stages that
    // straddle the pressure), so that its error grows with the rest at any
    // dT=; the implicit method comes to rest. It is named instead, with a
    // step tried as above from the step at which the present error would
    // be a quarter of its tolerance to a first-order method, at most the
    // present one. dead is the element.
    long long dead = -1;
    if (tryIt && solver->method != VsimMethod::IEULER) {
        dead = Resting(judged, false);
        if (dead < 0)
            dead = DeadEnd(judged);
    }
    double named = 0.0;
    bool sure = false;
    if (tryIt) {
        const double p = dead >= 0 ? 1 : std::max(solver->Order(), 1);
        double from = solver->dT * (dead >= 0 ? 1.0 : 0.5);
        if (!unit)
            from = std::min(from, solver->dT * std::pow(NamedShare / worst, 1.0 / p));
        if (dead < 0 && stable > 0)
            from = std::min(from, stable);
        named = TriedStep(dead >= 0 ? VsimMethod::IEULER : solver->method, from, &sure);
    }
    char step[64];
    if (tryIt && (sure || !unit))
        std::snprintf(step, sizeof step, "a dT= of %.9g or less (now %g)", named, solver->dT);
    else if (stable > 0 && stable < solver->dT && solver->method != VsimMethod::IEULER)
        std::snprintf(step, sizeof step, "a dT= below %.3g (now %g)", stable, solver->dT);
    else
        std::snprintf(step, sizeof step, "a smaller dT= (now %g)", solver->dT);
    char change[160];
    if (dead >= 0 && (sure || !unit))
        std::snprintf(change, sizeof change, "method= IEULER with a dT= of %.9g or less (now %s with dT= %g)", named,
                      VsimMethodName(solver->method), solver->dT);
    else if (solver->method == VsimMethod::IEULER)
        std::snprintf(change, sizeof change, "%s", step);
    else
        std::snprintf(change, sizeof change, "%s or method= IEULER (now %s)", step, VsimMethodName(solver->method));
    const char* outcome = StopOutcome(proc);
    if (unit) {
        LogPrintf(">>> ERROR: %s: %s left its physical bounds at model time %g: %s. The integration diverged or "
                  "the plant left what the unit can model: use %s, or change the unit's settings. %s\n",
                  Label().c_str(), name.c_str(), time, why.c_str(), change, outcome);
    } else {
        const bool pressure = worstValue == 0;
        const char* what = pressure ? "pressure" : "temperature";
        const char* unitOf = pressure ? "bar" : "C";
        const char* spanOf = pressure ? "bar" : "K";
        char resting[400] = "";
        if (dead >= 0) {
            const Wport* w = turnPorts[size_t(dead)];
            const Pport* across = w->owner->Across(w->pport);
            PModel* at = across ? across->owner : nullptr;
            std::snprintf(resting, sizeof resting,
                          "; it has no way in or out but through %s %s and comes to rest at the pressure of %s %s, "
                          "where method= %s passes over that pressure and back at every internal step, swapping what "
                          "it holds with %s, for as long as the rest lasts at any dT=",
                          w->owner->ClassName(), w->owner->Name(), at ? at->ClassName() : "the node",
                          at ? at->Name() : "across it", VsimMethodName(solver->method), at ? at->Name() : "it");
        }
        LogPrintf(">>> ERROR: %s: %s was not followed by its integration at model time %g: its %s is %.9g %s with "
                  "dT= %g, where a run at dT= %g carried alongside it reached %.9g %s: an error of about %.3g %s, "
                  "%.3g times its tolerance (%g %% of the %.3g %s it ranges over)%s: use %s. %s\n",
                  Label().c_str(), name.c_str(), time, what, worstEnds[0], unitOf, solver->dT, solver->dT / 2,
                  worstEnds[1], unitOf, worstError, spanOf, worst, 100 * PModel::JudgedShare[worstValue], worstRange,
                  spanOf, resting, change, outcome);
        why = std::string("its ") + (pressure ? "pressure" : "temperature") + "'s error " + Short(worst) +
              " times its tolerance";
        if (dead >= 0)
            why += ", a dead end";
    }
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "%s %s: %s %s (%s): use %s%s", proc ? "VsimProc" : "VsimModl", Name(),
                  name.c_str(), unit ? "diverged" : "not followed", why.c_str(), change, proc ? "; values bad" : "");
    PostMsg(1, this, text);
}

const char* VsimModl::StopOutcome(bool proc)
{
    return proc ? "The simulator stops; its values go to the variables as bad. A change of dT= or method= resumes it "
                  "from its last good state."
                : "The results of this model are not valid: its controller holds its Mvrs until a history pass stays "
                  "within the bounds.";
}

bool VsimModl::StopUntimed()
{
    if (solver->Nstates() == 0)
        return false;
    const bool proc = dynamic_cast<VsimProc*>(this) != nullptr;
    diverged = true;
    invalid = "nothing integrated: Nsecs= is no positive number";
    if (reported)
        return true;
    reported = true;
    LogPrintf(">>> ERROR: %s: nothing integrated: Nsecs= %g is no positive number: use a positive Nsecs= (seconds of "
              "plant time per model time unit). %s\n",
              Label().c_str(), Nsecs,
              proc ? "The simulator stops; its values go to the variables as bad. A change of Nsecs= resumes it from "
                     "its last good state."
                   : StopOutcome(false));
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "%s %s: nothing integrated (Nsecs= %g): use a positive Nsecs=%s",
                  proc ? "VsimProc" : "VsimModl", Name(), Nsecs, proc ? "; values bad" : "");
    PostMsg(1, this, text);
    return true;
}

bool VsimModl::StopIdle(double target)
{
    // The engine step in model time, to the float the system keeps (a
    // margin of rounding is all it sets).
    const double span = CurSystem && Nsecs > 0 ? double(CurSystem->Nsecs) / Nsecs : 0.0;
    const VsimSolver::Idle idle = solver->Idles(time, target, span);
    if (idle == VsimSolver::Idle::None)
        return false;
    const double dT = solver->dT;
    char what[200] = "";
    char change[200] = "";
    switch (idle) {
    case VsimSolver::Idle::Method:
        std::snprintf(what, sizeof what, "method= %s integrates nothing", VsimMethodName(solver->method));
        std::snprintf(change, sizeof change, "method= EULER, RK4 or IEULER");
        break;
    case VsimSolver::Idle::Length:
        std::snprintf(what, sizeof what, "dT= %g is no positive number", dT);
        std::snprintf(change, sizeof change, "a positive dT= of at most the engine step, %g", span);
        break;
    case VsimSolver::Idle::Steps:
        std::snprintf(what, sizeof what, "dT= %g takes %.3g internal steps to the end of the engine step (at most %.0f)",
                      dT, (target - time) / dT, VsimSolver::MaxInternalSteps);
        std::snprintf(change, sizeof change,
                      "a dT= of %.4g or more (now %g), or a shorter engine step (the system's Nsecs= %g)",
                      (target - time) / VsimSolver::MaxInternalSteps, dT, CurSystem ? double(CurSystem->Nsecs) : 0.0);
        break;
    default:
        std::snprintf(what, sizeof what, "dT= %g is so long that no internal step starts within the engine step of %g",
                      dT, span);
        std::snprintf(change, sizeof change, "a dT= of %g or less (now %g)", span, dT);
        break;
    }
    diverged = true;
    invalid = std::string("nothing integrated: ") + what;
    if (reported)
        return true;
    reported = true;
    const bool proc = dynamic_cast<VsimProc*>(this) != nullptr;
    LogPrintf(">>> ERROR: %s: nothing integrated at model time %g: %s: use %s. %s\n", Label().c_str(), time, what,
              change, StopOutcome(proc));
    // A box keeps a line of its first LineSize - 1 characters.
    const std::string line = std::string(proc ? "VsimProc " : "VsimModl ") + Name() + ": nothing integrated (" + what +
                             "): use " + change + (proc ? "; values bad" : "");
    PostMsg(1, this, line.substr(0, Mssg::LineSize - 1).c_str());
    return true;
}

bool VsimModl::Feed::Carries() const
{
    return *from->W < 0 && *into->W > 0;
}

namespace {

std::string UnitLabel(const VsimUnit* unit)
{
    return std::string(unit->ClassName()) + " " + (unit->RawName() ? unit->RawName() : "");
}

// What to set where a unit's P and T give its fluid no properties.
const char* SetState(double P)
{
    return P <= 0 ? "set its P= above 0 bar" : "set its P= and T= to a state its fluid has properties at";
}

} // namespace

void VsimModl::CollectFeeds()
{
    feeds.clear();
    dryFeed = -1;
    for (VsimUnit* unit : pUnits) {
        auto* node = dynamic_cast<PModel*>(unit);
        if (!node || node->StateCount() > 0)
            continue;
        // A valve lets nothing out of a node at or below 0 bar into a tank
        // above it; an element that sets its own flow may.
        for (const Pport* p : node->pport)
            for (const Wport* w = p ? p->first : nullptr; w; w = w->next) {
                const WModel* e = w->owner;
                if (!w->W || !e || e->refused || e->Across(p))
                    continue;
                for (const Wport* q : e->wport)
                    if (q && q != w && q->W && q->connected && q->pport && q->pport != p && q->pport->owner &&
                        q->pport->owner->StateCount() > 0)
                        feeds.push_back({node, e, w, q, q->pport->owner});
            }
    }
}

bool VsimModl::DryFeed(const Feed& feed, std::string& why, double& P)
{
    double T = 0.0;
    if (!feed.Carries() || !feed.node->FluidMissing(P, T))
        return false;
    char text[400];
    std::snprintf(text, sizeof text, "%s has no fluid properties at P= %g bar and T= %g C, and %s takes its fluid into %s",
                  UnitLabel(feed.node).c_str(), P, T, UnitLabel(feed.element).c_str(), UnitLabel(feed.tank).c_str());
    why = text;
    return true;
}

void VsimModl::RefuseStart(bool proc)
{
    unstartable.clear();
    CollectFeeds();
    std::string why;
    double P = 0.0, T = 0.0;
    char text[400];
    // A tank whose start has no fluid properties; a node without them
    // whose fluid an element takes into a tank at the start (its flow out
    // of the node by its direction and the sign of its flow): one that
    // takes the tank's fluid into the node starts, and stops if its flow
    // turns (StopDryFeed).
    for (VsimUnit* unit : pUnits) {
        auto* node = dynamic_cast<PModel*>(unit);
        if (!node || node->StateCount() == 0 || !node->FluidMissing(P, T))
            continue;
        std::snprintf(text, sizeof text, "%s starts at P= %g bar and T= %g C, where its fluid has no properties",
                      UnitLabel(node).c_str(), P, T);
        why = text;
        break;
    }
    for (const Feed& feed : feeds)
        if (why.empty() && DryFeed(feed, why, P))
            break;
    for (VsimUnit* unit : wUnits) {
        auto* e = dynamic_cast<WModel*>(unit);
        if (!why.empty() || !e || !e->FluidMissing(P, T))
            continue;
        for (int k = 0; k < WModel::Ports && why.empty(); ++k) {
            const Pport* q = e->NodePort(k);
            if (!q || !q->owner || q->owner->StateCount() == 0)
                continue;
            std::snprintf(text, sizeof text, "%s gives out a fluid without properties at P= %g bar and T= %g C into %s",
                          UnitLabel(e).c_str(), P, T, UnitLabel(q->owner).c_str());
            why = text;
        }
    }
    if (why.empty())
        return;
    unstartable = why;
    diverged = true;
    invalid = why;
    reported = true;
    const char* set = SetState(P);
    LogPrintf(">>> ERROR: %s: %s: %s. %s\n", Label().c_str(), why.c_str(), set,
              proc ? "The simulator does not start; its values go to the variables as bad."
                   : "The results of this model are not valid: its controller holds its Mvrs.");
    char line[Mssg::LineSize];
    std::snprintf(line, sizeof line, "%s %s does not start: %s: %s", proc ? "VsimProc" : "VsimModl", Name(), why.c_str(),
                  set);
    PostMsg(1, this, line);
}

bool VsimModl::StopDryFeed(bool proc)
{
    if (dryFeed < 0)
        return false;
    const Feed& feed = feeds[size_t(dryFeed)];
    dryFeed = -1;
    std::string why;
    double P = 0.0;
    if (!DryFeed(feed, why, P)) {
        // Found in an evaluation within the step, not at its end.
        double T = 0.0;
        feed.node->FluidMissing(P, T);
        char text[400];
        std::snprintf(text, sizeof text, "%s has no fluid properties at P= %g bar and T= %g C, and %s took its fluid "
                      "into %s", UnitLabel(feed.node).c_str(), P, T, UnitLabel(feed.element).c_str(),
                      UnitLabel(feed.tank).c_str());
        why = text;
    }
    diverged = true;
    invalid = why;
    if (reported)
        return true;
    reported = true;
    const char* set = SetState(P);
    LogPrintf(">>> ERROR: %s: %s at model time %g: %s. %s\n", Label().c_str(), why.c_str(), time, set,
              StopOutcome(proc));
    const std::string line = std::string(proc ? "VsimProc " : "VsimModl ") + Name() + ": " + why + ": " + set +
                             (proc ? "; values bad" : "");
    PostMsg(1, this, line.substr(0, Mssg::LineSize - 1).c_str());
    return true;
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
            invalid = unstartable;
            EachUnit(&VsimUnit::EndEpisode);
        }
        // A model starts each pass from its saved state (one that did not
        // start stays stopped).
        diverged = !unstartable.empty();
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
            } else if (!diverged) {
                StopUntimed();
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
        std::vector<std::pair<double*, double>> movedFrom; // each moved input and its value before
        EachLink([&movedFrom](VsimXvr& link, Xvr& v, double& value) {
            const double before = value;
            const float out = float(value);
            value = v.GetProcValue(out, &link);
            if (!(float(value) == out))
                movedFrom.emplace_back(&value, before);
        });
        inputsMoved = inputsMoved || !movedFrom.empty();
        const double N = CurSystem ? CurSystem->N : 0;
        double now = 0.0, target = 0.0;
        if (ModelTime(N, now) && ModelTime(N + 1, target)) {
            if (diverged)
                ResumeOnChange(now);
            if (!diverged && StopIdle(target))
                HoldStopped();
            // An engine step whose end the last internal step already
            // passed integrates nothing; an input that a link moved since
            // that step was integrated over the plant's time past now with
            // the value it had before: the plant did not follow it.
            // One that the last internal step carried past now takes the
            // move from its own time on, that much late; the run at half
            // the step takes it at now, so that the judge measures what
            // coming late does to the plant.
            if (!diverged && !solver->Reached(time, target)) {
                if (inputsMoved)
                    HalfRunMovesAt(now, movedFrom);
                inputsMoved = false;
            } else if (!diverged && inputsMoved) {
                StopAhead(now);
            }
            if (!diverged) {
                // The last good state, for a resume after a divergence.
                savedTime = time;
                solver->SaveState();
                EachUnit(&VsimUnit::Calc_Save);
                const unsigned long long before = Evaluations();
                Advance(target);
                // An engine step that starts no internal step evaluates
                // nothing: it cannot tell that a fault stayed away, and
                // ends no episode (a fault met at every internal step is
                // logged once also where the engine's step is shorter).
                if (Evaluations() != before)
                    EachUnit(&VsimUnit::EndEpisode);
                stoppedDT = solver->dT;
                stoppedMethod = solver->method;
                stoppedNsecs = Nsecs;
            }
        } else if (!diverged && StopUntimed()) {
            HoldStopped();
        }
        if (debug) {
            LogPrintf("\n--- Vsim %s debug menue ---\n", Name());
            Listing();
        }
    }
    return 0;
}

void VsimModl::HalfRunMovesAt(double now, const std::vector<std::pair<double*, double>>& moved)
{
    const int n = solver->Nstates();
    // Reached: no time (or only rounding) carried past now.
    if (moved.empty() || n == 0 || half.size() != size_t(n) || solver->Reached(now, time))
        return;
    const double late = time - now;
    // The derivatives at the plant's state with the inputs before the move
    // and after it; the units report nothing of these evaluations, and
    // what they hold besides their states comes back after them.
    std::vector<double> before(static_cast<size_t>(n));
    const Random15 drawn = ProcessRandom();
    trying = true;
    EachUnit(&VsimUnit::HoldStep);
    std::vector<double> after(moved.size());
    for (size_t k = 0; k < moved.size(); ++k) {
        after[k] = *moved[k].first;
        *moved[k].first = moved[k].second;
    }
    CalcDeriv();
    for (int i = 0; i < n; ++i)
        before[size_t(i)] = *solver->deriv[i];
    for (size_t k = 0; k < moved.size(); ++k)
        *moved[k].first = after[k];
    CalcDeriv();
    for (int i = 0; i < n; ++i)
        half[size_t(i)] += late * (*solver->deriv[i] - before[size_t(i)]);
    EachUnit(&VsimUnit::RewindStep);
    trying = false;
    ProcessRandom() = drawn;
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

void VsimProc::HoldStopped()
{
    // Nothing moved: the present state is the last good one.
    savedTime = time;
    solver->SaveState();
    EachUnit(&VsimUnit::Calc_Save);
    stoppedDT = solver->dT;
    stoppedMethod = solver->method;
    stoppedNsecs = Nsecs;
}

void VsimProc::ResumeOnChange(double now)
{
    if (!unstartable.empty() ||
        (solver->dT == stoppedDT && solver->method == stoppedMethod && Nsecs == stoppedNsecs))
        return;
    stoppedDT = solver->dT;
    stoppedMethod = solver->method;
    stoppedNsecs = Nsecs;
    if (!solver->Integrates()) {
        LogPrintf(">>> %s: dT= %g with method= %s integrates nothing: the simulator stays stopped\n",
                  Label().c_str(), solver->dT, VsimMethodName(solver->method));
        return;
    }
    solver->RestoreState();
    EachUnit(&VsimUnit::Calc_Restore);
    ResumeUnits(now - savedTime);
    solver->Init(); // the new method's work storage, a fresh Jacobian
    ForgetTurns();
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
