#include "vsimunit.h"

#include "appl.h"
#include "cnfg.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsolver.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr double Kelvin = 273.15;
// How far beyond the range of its connections a node may be before its
// state counts as out of bounds: a twentieth of the bound. Whether an
// integration follows the plant inside the bounds is judged by its error
// (VsimModl); a diverging state passes the bound within a step or two.
constexpr double RangeSlack = 0.05;

// When a node's pace is measured (PModel::CheckStep): the pressure
// differences across its elements all at least this share of the largest
// (a flow through a square root is as steep as the root of their ratio:
// within a factor of 2 of each other), or its flows balanced within this
// share of their sum (where it settles, whatever the differences).
constexpr double PaceSpread = 0.25;
constexpr double PaceBalance = 0.1;
// Nor while a pressure difference across one of its elements is within
// this share of the node's pressure: a hundred times the hair its states
// are moved by to measure it, where the element's square root is as good
// as singular.
constexpr double PaceSingular = 1e-4;

// The longest stable step of an explicit method, in time constants of a
// lag: where its factor on the deviation of a lag from its demand reaches
// -1 (0 for the methods that are stable at any step).
double StableSteps(const VsimSolver& solver)
{
    if (solver.method == VsimMethod::EULER)
        return 2.0;
    if (solver.method == VsimMethod::RK4)
        return 2.785;
    return 0.0;
}

const char* const unitTypeNames[VsimType::Count] = {
    "PModel",    "WModel",     "CModel",    "PType1",   "PType2",    "WType1",     "WType2",   "Tank",
    "Tank2",     "Tank4",      "TankLiq",   "LcapTank", "LcapFlow2", "LcapFlow1",  "LcapSplt", "LcapSource",
    "MphaseTank", "Flashtank", "Separator", "Cyclone",  "Column",    "ColA",       "Cokedrum", "Reformer",
    "Scrubber",  "Scrubber2",  "Scrubber3", "Scrubber4", "Node",     "NodeLNG",    "Valve",    "Valve2",
    "ValveLNG",  "Pump",       "Heatex",    "HheatexI", "Source",    "Source2",    "SourceLNG", "Compress",
    "Turbine",   "Coil",       "Pipeline",  "Vorpex",   "PidCon",    "SurgeCon",   "CalcCon"};

// Sums f over a chain of attached ports; ports without a flow, and the
// ports of a unit left out of the build, count 0.
template <class F>
double SumOver(const Wport* w, F f)
{
    double sum = 0.0;
    for (; w; w = w->next)
        if (w->W && !(w->owner && w->owner->refused))
            sum += f(*w);
    return sum;
}

// Whether id names a place of a composition vector; logged when not.
bool ComponentIndex(int id)
{
    if (id >= 0 && id <= 7)
        return true;
    LogPrintf(">>> ERROR: Wport::Z(id)  - id of of range\n");
    return false;
}

} // namespace

const char* VsimUnitTypeName(int code)
{
    return code >= 0 && code < VsimType::Count ? unitTypeNames[code] : "";
}

node* CurVsimList(node* VsimModl::*list)
{
    VsimModl* sim = CurVsim();
    return sim ? sim->*list : nullptr;
}

int ParmComposition(node* decl, int use, int attr, int access, const char* key, Vector* zz)
{
    const int r = decl->ParmDoubleVec(use, attr, access, key, zz);
    if (zz->Size() != CompDef::MaxComps) {
        double kept[CompDef::MaxComps] = {};
        for (int i = 0; i < CompDef::MaxComps && i < zz->Size(); ++i)
            kept[i] = (*zz)[i];
        zz->Resize(CompDef::MaxComps);
        for (int i = 0; i < CompDef::MaxComps; ++i)
            (*zz)[i] = kept[i];
    }
    return r;
}

void InitComposition(Vector& zz)
{
    zz.Resize(CompDef::MaxComps);
    zz[0] = 1.0;
}

void CopyComposition(Vector& to, const Vector* from)
{
    if (!from)
        return;
    for (int i = 0; i < CompDef::Count() && i < to.Size() && i < from->Size(); ++i)
        to[i] = (*from)[i];
}

int ParmUnitRef(node* decl, int use, int attr, int access, const char* key, node** ref, node* root)
{
    node* named = *ref;
    const int r = decl->ParmObj(use, attr, access, key, &named, root);
    if (r == ParmGetKeyword && !(CnfgMode & Cnfg::UnknownWord)) {
        if (named && !dynamic_cast<VsimUnit*>(named))
            CnfgMode = Cnfg::UnknownWord;
        else
            *ref = named;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Ports

double Wport::Z(int id) const
{
    if (!ComponentIndex(id))
        return 0.0;
    return SumOver(this, [id](const Wport& w) { return w.zz ? (*w.zz)[id] * *w.W : 0.0; });
}

double Pport::SumW() const
{
    return SumOver(first, [](const Wport& w) { return *w.W; });
}

double Pport::SumWin() const
{
    return SumOver(first, [](const Wport& w) { return *w.W > 0 ? *w.W : 0.0; });
}

double Pport::SumHW() const
{
    return SumOver(first, [](const Wport& w) { return w.h ? *w.h * *w.W : 0.0; });
}

double Pport::SumMolW() const
{
    return SumOver(first, [](const Wport& w) { return *w.W / w.Mw * 1000.0; });
}

double Pport::Z(int id) const
{
    if (first)
        return first->Z(id);
    ComponentIndex(id); // the range is reported without ports too
    return 0.0;
}

void Pport::PrintPortList() const
{
    for (const Wport* w = first; w; w = w->next)
        LogPrintf("             === %s (W=%g)\n", w->owner ? w->owner->Name() : "?", w->W ? *w->W : 0.0);
    LogPrintf("             (Sum W=%g)\n", SumW());
}

// ---------------------------------------------------------------------------
// Reference keywords

VsimRef::VsimRef(node* decl, int use, int attr, int access, const char* key, double** place, int* mark,
                 double** reading)
    : decl_(decl)
    , use_(use & (ParmUse::Read | ParmUse::Write))
    , attr_(attr)
    , access_(access)
    , key_(key)
    , place_(place)
    , mark_(mark)
    , reading_(reading)
{
}

void VsimRef::Open()
{
    decl_->ParmEnum(ParmUse::First | use_, attr_, access_, key_, mark_, nullptr, 0, nullptr, 0);
}

void VsimRef::Name(const char* name, double* address, double* passed)
{
    if (!name || !address)
        return;
    // The enumeration writes and lists the name whose value the mark
    // holds; a name read is told by the declaration clearing the mode.
    *mark_ = *place_ == address ? 1 : 0;
    const int r = decl_->ParmEnum(use_, attr_, access_, key_, mark_, name, 1, nullptr, 0);
    if (r == ParmGetKeyword && CnfgMode == 0) {
        *place_ = address;
        if (reading_)
            *reading_ = passed ? passed : address;
    }
}

void VsimRef::Close()
{
    decl_->ParmEnum(ParmUse::Last | use_, attr_, access_, key_, mark_, nullptr, 0, nullptr, 0);
}

// ---------------------------------------------------------------------------
// VsimUnit

VsimUnit::VsimUnit(KindWord family, int typeCode)
    : type(typeCode)
    , className(family == VsimKind::P ? "PModel" : family == VsimKind::W ? "WModel" : "CModel")
{
    kind = family;
    SetOwner(this);
}

VsimUnit::~VsimUnit()
{
    qDeleteAll(params);
    params.clear();
}

QString VsimUnit::Title() const
{
    return QString::fromLatin1(RawName() ? RawName() : "");
}

void VsimUnit::Calc_Post()
{
    if (RecalcAfterStep)
        Calc_A();
}

void VsimUnit::Init()
{
    if (initialised || refused)
        return;
    initialised = true;
    const VsimSolver* solver = MainSolver();
    firstState = solver ? solver->Nstates() : 0;
    Calc_Init();
    stateCount = solver ? solver->Nstates() - firstState : 0;
}

bool VsimUnit::OutOfBounds(std::string& why)
{
    const VsimSolver* solver = MainSolver();
    if (!solver)
        return false;
    for (int i = firstState; i < firstState + stateCount && i < solver->Nstates(); ++i)
        if (!std::isfinite(*solver->state[i]))
            return Bad(why, "its state %d of %d is %g", i - firstState + 1, stateCount, *solver->state[i]);
    return false;
}

void VsimUnit::EndEpisode()
{
    // A warning met within its own hold-off keeps its episode open.
    unsigned held = 0;
    if (warned) {
        const double now = PlantTime();
        for (unsigned b = 0; b < 32; ++b)
            if ((warned >> b & 1u) && now - warnedAt[b] < WarningHoldOff)
                held |= 1u << b;
    }
    faults &= seen | held;
    warned &= faults;
    seen = 0;
}

double VsimUnit::PlantTime() const
{
    const VsimModl* sim = Sim();
    return sim ? sim->Time() * sim->Nsecs : 0.0;
}

std::string VsimUnit::Where() const
{
    const VsimModl* sim = Sim();
    return sim ? sim->Label() : std::string();
}

void VsimUnit::StableLag(const char* key, double tau)
{
    const VsimSolver* solver = MainSolver();
    if (!solver || !(tau > 0.0001))
        return;
    const double steps = StableSteps(*solver);
    if (!(steps > 0))
        return;
    // A unit with several lags is held to the fastest.
    stableStep = stableStep > 0 ? std::min(stableStep, steps * tau) : steps * tau;
    if (!(solver->dT >= steps * tau))
        return;
    LogPrintf(">>> WARNING: %s: %s %s: %s %g is a lag that method= %s cannot follow at dT= %g (it needs dT= below "
              "%g, %g times %s): use a smaller dT=, method= IEULER, or a longer %s\n",
              Where().c_str(), className, Name(), key, tau, VsimMethodName(solver->method), solver->dT, steps * tau,
              steps, key, key);
}

void VsimUnit::StableNode(double tau)
{
    const VsimSolver* solver = MainSolver();
    if (!solver || !(tau > 0) || !std::isfinite(tau))
        return;
    const double steps = NodeMargin * StableSteps(*solver);
    if (!(steps > 0))
        return;
    stableStep = steps * tau;
    // A measurement again (the node's elements opened) logs only a step
    // notably shorter than the one logged.
    if (!(solver->dT >= stableStep) || (warnedStep > 0 && !(stableStep < 0.9 * warnedStep)))
        return;
    warnedStep = stableStep;
    LogPrintf(">>> WARNING: %s: %s %s: its states move with a time constant of %g (how fast its flows follow what "
              "it holds) that method= %s cannot follow at dT= %g (it needs dT= below %g, %.3g times the time "
              "constant): use a smaller dT= or method= IEULER\n",
              Where().c_str(), className, Name(), tau, VsimMethodName(solver->method), solver->dT, steps * tau, steps);
}

bool VsimUnit::Bad(std::string& why, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    why = text;
    return true;
}

int VsimUnit::Components() const
{
    const VsimModl* sim = Sim();
    return sim ? sim->shared->ncomp : CompDef::Count();
}

bool VsimUnit::Param(const char* key, double& value, double lo, double hi, double standard)
{
    if (value >= lo && value <= hi)
        return true;
    if (lo > 0 && !(value > 0))
        LogPrintf(">>> ERROR: %s %s: %s %g is not a positive number, %g used\n", className, Name(), key, value,
                  standard);
    else
        LogPrintf(">>> ERROR: %s %s: %s %g is outside %g .. %g, %g used\n", className, Name(), key, value, lo, hi,
                  standard);
    value = standard;
    return false;
}

void VsimUnit::Pressure(const char* key, double& value, double standard)
{
    if (!Param(key, value, -VsimRange::Pressure, VsimRange::Pressure, standard))
        return;
    if (value < 0)
        LogPrintf(">>> ERROR: %s %s: %s %g bar is a negative absolute pressure: computed as given\n", className,
                  Name(), key, value);
}

void VsimUnit::Temperature(const char* key, double& value, double standard)
{
    if (value > VsimRange::TempLow && value <= VsimRange::TempHigh)
        return;
    LogPrintf(">>> ERROR: %s %s: %s %g is not above absolute zero (%g) and at most %g, %g used\n", className,
              Name(), key, value, VsimRange::TempLow, VsimRange::TempHigh, standard);
    value = standard;
}

void VsimUnit::StartBuild()
{
    initialised = false;
    faults = seen = warned = 0;
    stableStep = warnedStep = 0.0;
    refused = false;
}

bool VsimUnit::Refuse(const char* why)
{
    LogPrintf(">>> ERROR: %s %s: %s: left out of the simulation\n", className, Name(), why);
    return false;
}

bool VsimUnit::ComponentsDefined(const char* purpose)
{
    if (CompDef::Count() > 0)
        return true;
    char why[96];
    std::snprintf(why, sizeof why, "no components (CompDef:) %s", purpose);
    return Refuse(why);
}

void VsimUnit::Report(bool warning, unsigned bit, const char* format, va_list args)
{
    // A trial of another step length (VsimModl::TriedStep) is not the
    // plant's.
    if (const VsimModl* sim = Sim())
        if (sim->Trying())
            return;
    seen |= bit;
    if (warning) {
        const double now = PlantTime();
        for (unsigned b = 0; b < 32; ++b)
            if (bit >> b & 1u)
                warnedAt[b] = now;
        if (!(faults & bit))
            warned |= bit;
    }
    if (!(faults & bit)) {
        faults |= bit;
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        const std::string where = Where();
        LogPrintf(">>> %s: %s%s%s %s: %s\n", warning ? "WARNING" : "ERROR", where.c_str(), where.empty() ? "" : ": ", className, Name(),
                  text);
    }
}

bool VsimUnit::Fault(unsigned bit, bool bad, const char* format, ...)
{
    if (!bad) // asked in every evaluation: nothing more while all is well
        return false;
    va_list args;
    va_start(args, format);
    Report(false, bit, format, args);
    va_end(args);
    return true;
}

bool VsimUnit::Warning(unsigned bit, bool bad, const char* format, ...)
{
    if (!bad)
        return false;
    va_list args;
    va_start(args, format);
    Report(true, bit, format, args);
    va_end(args);
    return true;
}

VsimSolver* VsimUnit::MainSolver() const
{
    VsimModl* sim = Sim();
    return sim ? sim->Solver() : nullptr;
}

int VsimUnit::Draw(int type)
{
    if (type == DrawType::RegisterMenus)
        return 0;
    return cell::Draw(type);
}

VsimModl* VsimUnit::Sim() const
{
    return parent ? dynamic_cast<VsimModl*>(parent->Parent()) : nullptr;
}

void VsimUnit::Placeholder(const char* base, const char* operation)
{
    LogPrintf("--- %s::%s()  %s\n", base, operation, Name());
}

// ---------------------------------------------------------------------------
// PModel

PModel::PModel(int typeCode)
    : CnfgClass(VsimKind::P, typeCode)
{
}

PModel::~PModel()
{
    for (Pport*& p : pport) {
        if (!p)
            continue;
        for (Wport* w = p->first; w;) {
            Wport* next = w->next;
            w->next = nullptr;
            w->pport = nullptr;
            w->connected = 0;
            if (w->pnode == this)
                w->pnode = nullptr;
            w = next;
        }
        delete p;
        p = nullptr;
    }
}

node* PModel::OwnerList()
{
    return CurVsimList(&VsimModl::PModels);
}

int PModel::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

Pport* PModel::MakePport(int i, double* P, double* h, double* rho, Vector* zz)
{
    if (i < 0 || i >= Ports)
        return nullptr;
    if (!pport[i])
        pport[i] = new Pport;
    Pport* p = pport[i];
    p->P = P;
    p->h = h;
    p->rho = rho;
    p->zz = zz;
    p->owner = this;
    return p;
}

void PModel::Attach(Pport* p, Wport* w)
{
    if (!p || !w)
        return;
    if (w->pport == p && w->connected)
        return;
    Detach(w);
    Wport** end = &p->first;
    while (*end && *end != w)
        end = &(*end)->next;
    if (!*end)
        *end = w;
    w->next = nullptr;
    w->pport = p;
    w->connected = 1;
}

void PModel::Detach(Wport* w)
{
    if (!w)
        return;
    if (Pport* p = w->pport) {
        for (Wport** link = &p->first; *link; link = &(*link)->next) {
            if (*link == w) {
                *link = w->next;
                break;
            }
        }
    }
    w->next = nullptr;
    w->pport = nullptr;
    w->connected = 0;
}

void PModel::PrintPort(int i, const char* label)
{
    const Pport* p = i >= 0 && i < Ports ? pport[i] : nullptr;
    if (p && p->first) {
        LogPrintf("       PORT%d%s\n", i, label ? label : "");
        p->PrintPortList();
    } else {
        LogPrintf("       PORT%d NOT connected\n", i);
    }
}

bool PModel::OutOfBounds(std::string& why)
{
    if (VsimUnit::OutOfBounds(why))
        return true;
    for (const Pport* p : pport)
        if (p && p->P && !(std::fabs(*p->P) <= VsimRange::Pressure))
            return Bad(why, "its pressure %g bar is beyond %g bar", *p->P, VsimRange::Pressure);
    return false;
}

void PModel::OpenRange(const VsimModl& sim)
{
    opened = true;
    ranged = rangedT = false;
    startMass = HeldMass();
    // Kept, not looked up: the lookup of a unit's simulator costs more
    // than the rest of the range.
    stepping = &sim;
    startTime = sim.Time();
    const Pport* own = pport[0];
    if (!own || !own->P)
        return;
    startP = Plo = Phi = *own->P;
    double T = 0.0;
    rangedT = NodeTemperature(T);
    Tlo = Thi = T;
    nodesLo = HUGE_VAL;
    nodesHi = -HUGE_VAL;
    // A node without elements has no range.
    ranged = Span(rangedT) && nodesLo <= nodesHi;
    if (!ranged)
        return;
    startLo = nodesLo;
    startHi = nodesHi;
}

bool PModel::Span(bool withT)
{
    for (const Pport* p : pport) {
        for (const Wport* w = p ? p->first : nullptr; w; w = w->next) {
            const WModel* element = w->owner;
            if (!element || element->refused)
                continue;
            const Pport* across = element->Across(p);
            if (!across || !across->P)
                return false;
            nodesLo = std::min(nodesLo, *across->P);
            nodesHi = std::max(nodesHi, *across->P);
            double T = 0.0;
            if (withT && element->DeliveredTemperature(across, T)) {
                Tlo = std::min(Tlo, T);
                Thi = std::max(Thi, T);
            } else {
                rangedT = withT = false;
            }
        }
    }
    Plo = std::min(Plo, nodesLo);
    Phi = std::max(Phi, nodesHi);
    return true;
}

double PModel::NetInflow() const
{
    double in = 0.0;
    for (const Pport* p : pport)
        if (p)
            in += p->SumW();
    return in;
}

bool PModel::OutsideRange(double P, double T, bool withT, double gamma, std::string& why)
{
    if (!opened)
        return false;
    opened = false; // each step opens its own
    const double mass = HeldMass();
    const double dt = stepping ? stepping->Time() - startTime : 0.0;
    // What the heat put in moves the pressure and temperature by.
    double heatP = 0.0, heatT = 0.0;
    HeatShift(dt, std::min(startMass, mass), heatP, heatT);
    if (!std::isfinite(heatP) || !std::isfinite(heatT))
        heatP = heatT = 0.0;
    const double upP = std::max(heatP, 0.0), downP = std::min(heatP, 0.0);
    // What the nodes across reached by the end of the step.
    const bool spanned = ranged && Span(withT && rangedT);
    ranged = false;
    withT = withT && rangedT && spanned;
    if (spanned) {
        const double slack = RangeSlack * std::max(std::fabs(nodesLo), std::fabs(nodesHi));
        // Never further outside than where the step started (or than its
        // heat takes it).
        if (P < std::min(nodesLo - slack, startP) + downP || P > std::max(nodesHi + slack, startP) + upP) {
            if (heatP != 0)
                return Bad(why,
                           "its pressure %g bar is outside %g .. %g bar, what the nodes across its elements held "
                           "widened by the %g bar its heat input moved it",
                           P, nodesLo + downP, nodesHi + upP, heatP);
            return Bad(why, "its pressure %g bar is outside %g .. %g bar, what the nodes across its elements held", P,
                       nodesLo, nodesHi);
        }
        // From one side of a range that has a width to the other: the
        // exact solution stops inside.
        if (nodesHi > nodesLo &&
            ((startP < startLo && P > nodesHi + upP) || (startP > startHi && P < nodesLo + downP)))
            return Bad(why,
                       "its pressure went from %g to %g bar, over the %g .. %g bar of the nodes across its elements",
                       startP, P, nodesLo, nodesHi);
    }
    if (!withT || !(gamma >= 1) || !std::isfinite(gamma))
        return false;
    const double upT = std::max(heatT, 0.0), downT = std::min(heatT, 0.0);
    const double TK = T + Kelvin;
    const double high = gamma * (Thi + Kelvin);
    double low = Tlo + Kelvin;
    auto inside = [&]() {
        return TK >= low * (1.0 - RangeSlack) + downT && TK <= high * (1.0 + RangeSlack) + upT;
    };
    if (inside())
        return false;
    // Expansion cools a gas; a node at or below 0 bar is the pressure's
    // fault.
    if (P > 0 && Phi > 0 && P < Phi)
        low *= std::pow(P / Phi, 1.0 - 1.0 / gamma);
    if (inside())
        return false;
    return Bad(why, "its temperature %g C is outside %g .. %g C, what its inflows%s allow", T, low + downT - Kelvin,
               high + upT - Kelvin, heatT != 0 ? ", its pressure and its heat input" : " and its pressure");
}

double PModel::JudgedRange(int k) const
{
    const double span = judgedHi[k] - judgedLo[k];
    return span > JudgedFloor[k] ? span : JudgedFloor[k];
}

void PModel::ForgetJudgedRange()
{
    judgedLo[0] = judgedLo[1] = HUGE_VAL;
    judgedHi[0] = judgedHi[1] = -HUGE_VAL;
}

void PModel::WidenJudgedRange()
{
    double P = 0.0, T = 0.0;
    bool withT = false;
    if (!JudgedValues(P, T, withT))
        return;
    auto widen = [this](int k, double x) {
        if (!std::isfinite(x))
            return;
        judgedLo[k] = std::min(judgedLo[k], x);
        judgedHi[k] = std::max(judgedHi[k], x);
    };
    widen(0, P);
    if (withT) {
        widen(1, T);
        widen(1, T + HeatRise());
    }
    for (const Pport* p : pport) {
        for (const Wport* w = p ? p->first : nullptr; w; w = w->next) {
            const WModel* element = w->owner;
            const Pport* across = element && !element->refused ? element->Across(p) : nullptr;
            if (!across || !across->P)
                continue;
            widen(0, *across->P);
            double delivered = 0.0;
            if (withT && element->DeliveredTemperature(across, delivered))
                widen(1, delivered);
        }
    }
}

bool PModel::OpeningGrew() const
{
    for (const auto& o : openings)
        if (o.first->Opening() > OpeningGrowth * o.second)
            return true;
    return false;
}

bool PModel::CheckStep()
{
    VsimSolver* solver = MainSolver();
    const int first = FirstState();
    const int count = StateCount();
    // The implicit method follows any pace.
    if (!solver || !(StableSteps(*solver) > 0) || count == 0 || first + count > solver->Nstates())
        return true;
    // The elements attached to the node (each once), the pressure
    // differences across those whose flow follows the pressures, and the
    // nodes across them that integrate what they hold (each once).
    std::vector<WModel*> elements;
    std::vector<PModel*> across;
    double smallest = HUGE_VAL, largest = 0.0, pressure = 0.0;
    double net = 0.0, gross = 0.0;
    for (const Pport* p : pport) {
        if (p && p->P)
            pressure = std::max(pressure, std::fabs(*p->P));
        for (const Wport* w = p ? p->first : nullptr; w; w = w->next) {
            WModel* element = w->owner;
            if (!element || element->refused)
                continue;
            if (w->W) {
                net += *w->W;
                gross += std::fabs(*w->W);
            }
            if (const Pport* other = element->Across(p)) {
                const double dP = std::fabs(*other->P - *p->P);
                smallest = std::min(smallest, dP);
                largest = std::max(largest, dP);
                PModel* node = other->owner;
                if (node && node != this && !node->refused && node->Paced() && node->StateCount() > 0 &&
                    node->FirstState() + node->StateCount() <= solver->Nstates() &&
                    std::find(across.begin(), across.end(), node) == across.end())
                    across.push_back(node);
            }
            if (std::find(elements.begin(), elements.end(), element) == elements.end())
                elements.push_back(element);
        }
    }
    // At rest at the pressure of everything across it, a node's flows are
    // infinitely steep whichever way it moves: nothing to measure yet.
    if (smallest <= largest && !(largest > 0))
        return false;
    // At the pressure of a node across one of its elements, its flows
    // balanced or not (two tanks built at one pressure, their feeds shut),
    // that element's flow is as steep as the hair the states are moved by
    // makes it: its pace says nothing of the plant's.
    if (smallest <= largest && !(smallest > PaceSingular * pressure))
        return false;
    // Steep where it is (an element with little pressure difference
    // across it while the flows do not balance): the pace there says
    // nothing of the pace it moves at, and at the balance that element
    // heads for the square root is singular; asked again at the next
    // engine step, when the plant has moved.
    if (smallest < PaceSpread * largest && !(std::fabs(net) <= PaceBalance * gross))
        return false;
    for (WModel* element : elements)
        if (!element->Repeatable())
            return true; // its algebraic part moves on when it runs
    const std::function<void()> evaluate = [this, &elements, &across]() {
        Calc_A();
        for (PModel* node : across)
            node->Calc_A();
        for (WModel* element : elements)
            element->Calc_A();
        Calc_D();
        for (PModel* node : across)
            node->Calc_D();
    };
    // Measured where the plant is.
    std::vector<double> held(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        held[size_t(i)] = *solver->state[first + i];
    const double rate = PaceRate(*solver, across, evaluate);
    for (int i = 0; i < count; ++i)
        *solver->state[first + i] = held[size_t(i)];
    evaluate();
    // The largest opening of each element at a measurement.
    std::vector<std::pair<const WModel*, double>> measured;
    for (const WModel* element : elements) {
        double opening = element->Opening();
        for (const auto& o : openings)
            if (o.first == element)
                opening = std::max(opening, o.second);
        measured.emplace_back(element, opening);
    }
    openings.swap(measured);
    if (rate > 0)
        StableNode(1.0 / rate);
    return true;
}

double PModel::PaceRate(const VsimSolver& solver, const std::vector<PModel*>& across,
                        const std::function<void()>& evaluate)
{
    const int first = FirstState();
    const int count = StateCount();
    // The states of the node (block 0) and of the nodes across (blocks 1
    // on), and their derivatives where it is measured.
    struct Block {
        int first, count;
    };
    std::vector<Block> blocks{{first, count}};
    for (const PModel* node : across)
        blocks.push_back({node->FirstState(), node->StateCount()});
    evaluate();
    std::vector<std::vector<double>> base;
    for (const Block& b : blocks) {
        base.emplace_back();
        for (int i = 0; i < b.count; ++i)
            base.back().push_back(*solver.deriv[b.first + i]);
    }
    // Column by column, each state moved by a hair: the node's diagonal
    // block (its trace), its rows in the columns of each node across
    // (toward[n]) and their rows in its columns (from[n]).
    double trace = 0.0;
    std::vector<std::vector<double>> toward(across.size()), from(across.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        for (int j = b.first; j < b.first + b.count; ++j) {
            const double x = *solver.state[j];
            const double d = std::max(std::fabs(x) * 1e-6, 1e-9);
            *solver.state[j] = x + d;
            evaluate();
            if (k == 0) {
                trace += (*solver.deriv[j] - base[0][size_t(j - first)]) / d;
                for (size_t n = 1; n < blocks.size(); ++n)
                    for (int i = 0; i < blocks[n].count; ++i)
                        from[n - 1].push_back((*solver.deriv[blocks[n].first + i] - base[n][size_t(i)]) / d);
            } else {
                for (int i = 0; i < count; ++i)
                    toward[k - 1].push_back((*solver.deriv[first + i] - base[0][size_t(i)]) / d);
            }
            *solver.state[j] = x;
        }
    }
    double rate = -trace;
    for (size_t n = 0; n < across.size(); ++n) {
        // The trace of toward times from: toward is count x m (column c at
        // [c * count + r]), from is m x count (column r at [r * m + c]).
        const int m = blocks[n + 1].count;
        double product = 0.0;
        for (int r = 0; r < count; ++r)
            for (int c = 0; c < m; ++c)
                product += toward[n][size_t(c * count + r)] * from[n][size_t(r * m + c)];
        rate += std::sqrt(std::fabs(product));
    }
    return rate;
}

bool PModel::LimitOutflow(double)
{
    return false;
}

void PModel::PortCnfg(Wport*)
{
    Placeholder("PModel", "PortCnfg");
}

void PModel::DefXvrs(VsimRef&)
{
    Placeholder("PModel", "DefXvrs");
}

void PModel::DefConY(VsimRef&)
{
    Placeholder("PModel", "DefConY");
}

void PModel::DefConU(VsimRef&)
{
    Placeholder("PModel", "DefConU");
}

void PModel::DefConIO(VsimRef&)
{
    Placeholder("PModel", "DefConIO");
}

void PModel::Print()
{
    Placeholder("PModel", "Print");
}

void PModel::Calc_Init()
{
    Placeholder("PModel", "Calc_Init");
}

// ---------------------------------------------------------------------------
// WModel

WModel::WModel(int typeCode)
    : CnfgClass(VsimKind::W, typeCode)
{
}

WModel::~WModel()
{
    for (Wport*& w : wport) {
        PModel::Detach(w);
        delete w;
        w = nullptr;
    }
}

node* WModel::OwnerList()
{
    return CurVsimList(&VsimModl::WModels);
}

int WModel::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    return 0;
}

Wport* WModel::MakeWport(int i, double* W, double* h, double* rho, Vector* zz)
{
    if (i < 0 || i >= Ports)
        return nullptr;
    if (!wport[i])
        wport[i] = new Wport;
    Wport* w = wport[i];
    w->W = W;
    w->h = h;
    w->rho = rho;
    w->zz = zz;
    w->owner = this;
    return w;
}

const Pport* WModel::OtherSide(const Pport* side) const
{
    const Pport* p0 = NodePort(0);
    const Pport* p1 = NodePort(1);
    if (!p0 || !p1)
        return nullptr;
    return side == p0 ? p1 : side == p1 ? p0 : nullptr;
}

bool WModel::DeliveredTemperature(const Pport* across, double& T) const
{
    return across->owner && across->owner->NodeTemperature(T);
}

bool WModel::PortsAttached(int count)
{
    for (int i = 0; i < count; ++i) {
        if (NodePort(i))
            continue;
        char why[40];
        std::snprintf(why, sizeof why, "PORT%d NOT connected", i);
        return Refuse(why);
    }
    return true;
}

bool WModel::PortsOpen(int count)
{
    int open = -1;
    for (int i = 0; i < count && open < 0; ++i)
        if (!NodePort(i))
            open = i;
    return Fault(1u << 31, open >= 0, "PORT%d NOT connected: its values are held", open);
}

void WModel::DeclarePorts()
{
    VsimModl* sim = Sim();
    node* nodes = sim ? sim->PModels : nullptr;
    // A written or listed port is current for its own node's lines only:
    // what a later member update of a node's port choice reaches stays the
    // port named last when the configuration was read.
    int current = curPort;
    for (int i = 0; i < Ports; ++i) {
        Wport* w = wport[i];
        if (!w)
            continue;
        char key[24];
        std::snprintf(key, sizeof key, "PortP%d=", i);
        node* named = w->pnode;
        const int r = ParmUnitRef(this, ParmUse::ReadWrite, 0, 0x0f, key, &named, nodes);
        if (r == ParmGetKeyword && !(CnfgMode & Cnfg::UnknownWord)) {
            auto* target = dynamic_cast<PModel*>(named);
            if (named && !target) {
                CnfgMode = Cnfg::UnknownWord; // a unit that is no node
            } else {
                if (target != w->pnode)
                    PModel::Detach(w);
                w->pnode = target;
                curPort = current = i;
            }
        } else if (r == ParmPutLine) {
            current = i;
        }
        if (w->pnode && i == current)
            w->pnode->PortCnfg(w);
    }
}

void WModel::PrintPort(int i)
{
    const Wport* w = i >= 0 && i < Ports ? wport[i] : nullptr;
    if (w && w->connected && w->pport && w->pport->owner)
        LogPrintf("       PORT%d === %s\n", i, w->pport->owner->Name());
    else
        LogPrintf("       PORT%d NOT connected\n", i);
}

bool WModel::OutOfBounds(std::string& why)
{
    if (VsimUnit::OutOfBounds(why))
        return true;
    for (const Wport* w : wport)
        if (w && w->W && !(std::fabs(*w->W) <= VsimRange::Flow))
            return Bad(why, "its flow %g kg/s is beyond %g kg/s", *w->W, VsimRange::Flow);
    return false;
}

void WModel::ScaleFlow(double s)
{
    for (int i = 0; i < Ports; ++i) {
        double* flow = wport[i] ? wport[i]->W : nullptr;
        bool scaled = false; // two ports may carry one value
        for (int j = 0; flow && j < i && !scaled; ++j)
            scaled = wport[j] && wport[j]->W == flow;
        if (flow && !scaled)
            *flow *= s;
    }
}

void WModel::DefXvrs(VsimRef&)
{
    Placeholder("WModel", "DefXvrs");
}

void WModel::DefConY(VsimRef&)
{
    Placeholder("WModel", "DefConY");
}

void WModel::DefConU(VsimRef&)
{
    Placeholder("WModel", "DefConU");
}

void WModel::DefConIO(VsimRef&)
{
    Placeholder("WModel", "DefConIO");
}

void WModel::SetPortvar(double, double, double, double, double, double, const Vector&)
{
    Placeholder("WModel", "SetPortvar");
}

void WModel::externFlow(double, double, double, const Vector&)
{
    Placeholder("WModel", "externFlow");
}

void WModel::Print()
{
    Placeholder("WModel", "Print");
}

void WModel::Calc_Init()
{
    Placeholder("WModel", "Calc_Init");
}

void WModel::Calc_A()
{
    Placeholder("WModel", "Calc_A");
}

void WModel::Calc_D()
{
    Placeholder("WModel", "Calc_D");
}

// ---------------------------------------------------------------------------
// CModel

CModel::CModel(int typeCode)
    : CnfgClass(VsimKind::C, typeCode)
{
}

node* CModel::OwnerList()
{
    return CurVsimList(&VsimModl::CModels);
}

int CModel::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

void CModel::DefXvrs(VsimRef&)
{
    Placeholder("CModel", "DefXvrs");
}

// Controllers and nodes share one body of DefConIO, named after the node.
void CModel::DefConIO(VsimRef&)
{
    Placeholder("PModel", "DefConIO");
}

void CModel::DefConRef(VsimRef&)
{
    Placeholder("CModel", "DefConRef");
}

void CModel::Print()
{
    Placeholder("CModel", "Print");
}

void CModel::Calc_Init()
{
    Placeholder("CModel", "Calc_Init");
}

void CModel::Calc_A()
{
    Placeholder("CModel", "Calc_A");
}

void CModel::Calc_D()
{
    Placeholder("CModel", "Calc_D");
}
