#include "vsimvalves.h"

#include "cnfg.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimsolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr int RW = ParmUse::ReadWrite;
constexpr int Shown = ParmUse::ListOnly;
constexpr int StateAttr = ParmAttr::State | ParmAttr::Send;
// The flow and the speed a unit computes at every step: the link carries
// them as measurements.
constexpr int ComputedAttr = StateAttr | ParmAttr::Computed;
constexpr int Changeable = 0xcf; // Manager and Root may change
constexpr double Kelvin = 273.15;

enum : unsigned {
    FaultFlow = 1,
    FaultHeat = 2,
    FaultProps = 4,
    FaultCapacity = 8,
    FaultDensity = 16,
    FaultDemandHigh = 32, // a demand above the stroke
    FaultDemandLow = 64,  // and below it: each end an episode of its own
};

// The largest heat capacity and heat-transfer coefficient (J/kg K, W/m2 K).
constexpr double LargestHeatCapacity = 1e9;
// The stroke of a valve (%): its position ends at its stops.
constexpr double Shut = 0.0;
constexpr double FullyOpen = 100.0;
// What rounding may put a valve's position beyond its stroke (%).
constexpr double StrokeSlack = 1e-9;
// How much further from its demand (in % of the stroke) a lag may end a
// step than it started, beyond how far the demand moved, before it counts
// as diverging: a link passes the position on as a float and back, which
// moves it by up to 3.8e-6 % near the open end.
constexpr double StraySlack = 1e-5;

// A position or demand held within the stroke (what is no number stays so).
double WithinStroke(double pos)
{
    return pos < Shut ? Shut : pos > FullyOpen ? FullyOpen : pos;
}

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The pressures of the nodes of ports 0 and 1 and the side the flow comes
// from (port 1's node when the pressures are equal).
Upstream Between(const WModel& unit)
{
    Upstream u;
    const Pport* p0 = unit.NodePort(0);
    const Pport* p1 = unit.NodePort(1);
    const double P0 = *p0->P, P1 = *p1->P;
    u.dP = P0 - P1;
    u.top = std::max(std::fabs(P0), std::fabs(P1));
    u.forward = u.dP > 0;
    u.from = u.forward ? p0 : p1;
    u.to = u.forward ? p1 : p0;
    return u;
}

// The flow of a flow coefficient across the nodes of u: Cv f sqrt(rho
// |dP|) with the sign of dP (a density below 0 lets nothing through).
// Within a band of dP = 0 the square root gives way to a line through 0
// that meets it at the band's edge. The root's slope, unbounded at dP = 0,
// would keep a tank at rest against a node (a dead end) from resting under
// IEULER: its Jacobian, taken by moving the states by a hair, then spans
// the kink, and its steps stand off the rest by about that hair and pass
// over it and back, each pass swapping what the tank holds with the node
// (a day of it cooled a tank resting at 122 C against a 20 C header by 2
// K). The band is LaminarShare of the higher of the two pressures, or
// HairWidths times the share by which the Jacobian's step of a node's
// states moves its pressure where that is more (a tank of little mass or
// energy, at a low pressure), up to MaxLaminarShare; the nodes are asked
// for it only where dP lies within that reach. On the line IEULER comes to
// rest.
//
// The flow within the widest band's reach, where the band is decided,
// apart (out of line) from the root's flow that every evaluation of a
// plant away from its rests takes.
__attribute__((noinline)) double NearRestFlow(double Cv, double f, double rho, const Upstream& u, double top)
{
    const double dP = u.dP;
    double hair = 0.0;
    for (const Pport* node : {u.from, u.to})
        if (node->owner)
            hair = std::max(hair, node->owner->PressureHair());
    const double laminar = std::min(MaxLaminarShare, std::max(LaminarShare, HairWidths * hair)) * top;
    const double flow = std::fabs(dP) < laminar
                            ? Cv * f * std::sqrt(std::max(rho, 0.0) * laminar) * (std::fabs(dP) / laminar)
                            : Cv * f * std::sqrt(std::max(rho, 0.0) * std::fabs(dP));
    return dP > 0 ? flow : dP < 0 ? -flow : 0.0;
}

inline double CoefficientFlow(double Cv, double f, double rho, const Upstream& u)
{
    const double dP = u.dP;
    if (std::fabs(dP) < MaxLaminarShare * u.top)
        return NearRestFlow(Cv, f, rho, u, u.top);
    const double flow = Cv * f * std::sqrt(std::max(rho, 0.0) * std::fabs(dP));
    return dP > 0 ? flow : dP < 0 ? -flow : 0.0;
}

// "<class>::EstCv : <class>::EstCv : Not possible to estimate Cv".
void CvNotPossible(const char* cls)
{
    LogPrintf(">>> %s::EstCv : %s::EstCv : Not possible to estimate Cv\n", cls, cls);
}

// Cv = |W| / divisor, when the divisor is a positive number; else the
// message, and Cv stays.
void EstimateCv(const char* cls, double W, double divisor, double& Cv)
{
    const double cv = std::fabs(W) / divisor;
    if (!(divisor > 0) || !std::isfinite(cv)) {
        CvNotPossible(cls);
        return;
    }
    Cv = cv;
}

// The valve characteristic vectors, made valid in place.
void Normalise(Vector& v)
{
    const int n = v.Size();
    if (n == 0)
        return;
    v[0] = 0.0;
    v[n - 1] = 100.0;
    for (int i = 1; i < n - 1; ++i)
        v[i] = std::min(std::max(v[i], v[i - 1]), 100.0);
}

void FillBreakpoints(Vector& v)
{
    v.Resize(10);
    for (int i = 1; i < 10; ++i)
        v[i] = 100.0;
}

} // namespace

// ---------------------------------------------------------------------------
// Valve

Valve::Valve()
    : CnfgClass(VsimType::Valve)
{
    className = "Valve";
    RecalcAfterStep = true;
    InitComposition(zz);
    FillBreakpoints(hposVec);
    FillBreakpoints(FhposVec);
    MakeWport(0, &minusW, &h, &rho, &zz);
    MakeWport(1, &W, &h, &rho, &zz);
    AddParam(new RealParam("W", "W"));
    AddParam(new RealParam("Cv", "Cv"));
}

int Valve::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, StateAttr, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmEnum(RW, StateAttr, 0x0f, "externW=", &externW, "OFF", 0, "ON", 1);
    ParmEnum(RW, StateAttr, 0x0f, "EstCvON=", &EstCvON, "OFF", 0, "ON", 1);
    ParmEnum(RW, StateAttr, 0x0f, "NonlinON=", &NonlinON, "OFF", 0, "ON", 1);
    ParmEnum(RW, StateAttr, 0x0f, "MultilinON=", &MultilinON, "OFF", 0, "ON", 1);
    ParmDoubleVec(RW, StateAttr, Changeable, "hposVec=", &hposVec);
    ParmDoubleVec(RW, StateAttr, Changeable, "FhposVec=", &FhposVec);
    ParmDouble(RW, ComputedAttr, Changeable, "W=", &W);
    ParmDouble(RW, StateAttr, Changeable, "Cv=", &Cv);
    ParmDouble(RW, StateAttr, 0x0f, "hpos=", &hpos);
    ParmDouble(RW, StateAttr, Changeable, "tau=", &tau);
    ParmDouble(Shown, 0, 0x0f, "hin=", &hin);
    ParmDouble(Shown, 0, 0x0f, "dP=", &dP);
    minusW = -W;
    // The demand starts at the position the keywords give.
    hin = hpos;
    NormaliseVectors();
    return 0;
}

void Valve::NormaliseVectors()
{
    Normalise(hposVec);
    Normalise(FhposVec);
}

bool Valve::Buildable()
{
    if (!PortsAttached(2))
        return false;
    if (MultilinON && (hposVec.Size() != FhposVec.Size() || hposVec.Size() < 2)) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "MultilinON= ON needs hposVec= and FhposVec= of one length of at least 2 (they hold %d and %d)",
                      hposVec.Size(), FhposVec.Size());
        return Refuse(why);
    }
    return true;
}

void Valve::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W);
    ref.Name("hin", &hin);
    ref.Name("rho", &rho);
    ref.Name("hpos", &hpos);
    ref.Name("Cv", &Cv);
    ref.Name("tau", &tau);
    ref.Name("dP", &dP);
    for (int i = 0; i < Components(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "zz_%d", i);
        ref.Name(name, &zz[i]);
    }
}

void Valve::DefConY(VsimRef& ref)
{
    ref.Name("W", &W);
    ref.Name("hpos", &hpos);
}

void Valve::DefConU(VsimRef& ref)
{
    ref.Name("hin", &hin);
}

void Valve::DefConIO(VsimRef& ref)
{
    ref.Name("W", &W);
    ref.Name("hin", &hin);
}

double Valve::GetDouble(const QString& name, bool* ok) const
{
    const bool known = name == QLatin1String("W") || name == QLatin1String("Cv");
    if (ok)
        *ok = known;
    if (!known)
        return 0.0;
    return name == QLatin1String("W") ? W : Cv;
}

void Valve::SetPortvar(double, double, double, double, double, double, const Vector& composition)
{
    Placeholder("Valve", "SetPortvar");
    CopyComposition(zz, &composition);
}

void Valve::externFlow(double w, double hh, double r, const Vector& composition)
{
    if (!externW)
        return;
    W = w;
    minusW = -W;
    h = hh;
    rho = r;
    CopyComposition(zz, &composition);
}

void Valve::Print()
{
    LogPrintf("\n>>> VALVE model %s\n", Name());
    PrintPort(0);
    PrintPort(1);
    LogPrintf("       W= %g\n", W);
    LogPrintf("       T= %g\n", T);
    LogPrintf("       rho= %g\n", rho);
    LogPrintf("       pos= %g\n", hpos);
    LogPrintf("       dP= %g\n", dP);
    if (externW)
        LogPrintf("       externW= TRUE\n");
}

double Valve::Characteristic(double pos) const
{
    if (NonlinON) {
        // At or below 0 the valve is shut (the formula would turn over
        // at -10).
        if (!(pos > 0))
            return 0.0;
        const double f = (1.0 - 1.0 / (pos * 0.1 + 1.0)) * 110.00000000000001;
        return std::min(std::max(f, 0.0), 100.0);
    }
    if (MultilinON) {
        const int n = std::min(hposVec.Size(), FhposVec.Size());
        if (n < 2)
            return pos;
        int d = 1;
        while (d < n && !(pos <= hposVec[d]))
            ++d;
        if (d >= n)
            return 100.0;
        const double span = hposVec[d] - hposVec[d - 1];
        // Two breakpoints at one position: the value at the first.
        if (!(span > 0))
            return FhposVec[d - 1];
        return (FhposVec[d] - FhposVec[d - 1]) * (pos - hposVec[d - 1]) / span + FhposVec[d - 1];
    }
    return pos;
}

void Valve::EstCv()
{
    minusW = -W;
    if (PortsOpen(2))
        return;
    if (std::fabs(W) < 1e-6 && hpos < 1e-6) {
        CvNotPossible("Valve");
        return;
    }
    const Upstream u = Between(*this);
    dP = u.dP;
    rho = *u.from->rho;
    h = *u.from->h;
    CopyComposition(zz, u.from->zz);
    EstimateCv("Valve", W, Characteristic(WithinStroke(hpos)) * std::sqrt(std::max(rho, 0.0) * std::fabs(dP)), Cv);
}

void Valve::Calc_Init()
{
    if (!Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0))
        minusW = -W;
    Param("Cv=", Cv, 0.0, VsimRange::Coefficient, 0.01);
    if (!Param("hpos=", hpos, -VsimRange::Coefficient, VsimRange::Coefficient, 50.0))
        hin = hpos;
    Param("tau=", tau, -VsimRange::Time, VsimRange::Time, 1.0);
    demand = WithinStroke(hin);
    if (EstCvON && !externW) {
        EstCv();
        EstCvON = 0;
    }
    if (Lagging()) {
        AddState(&hpos, &dhpos);
        StableLag("tau=", tau);
    }
    stepStart = hpos;
}

void Valve::Calc_Restore()
{
    stepStart = hpos;
    evaluated = strayed = false;
    demandMoved = 0.0;
}

double Valve::Demand()
{
    if (!(hin < Shut || hin > FullyOpen))
        return hin;
    Warning(hin > FullyOpen ? FaultDemandHigh : FaultDemandLow, true,
            "its demand hin= %g %% is beyond the stroke 0 .. 100 %%: the valve goes to %g %%", hin, WithinStroke(hin));
    return WithinStroke(hin);
}

void Valve::Calc_A()
{
    if (externW) {
        minusW = -W;
        return;
    }
    demand = Demand();
    // How far the demand moved over the evaluations of the step.
    if (evaluated)
        demandMoved += std::fabs(demand - lastDemand);
    else
        firstDemand = demand;
    evaluated = true;
    lastDemand = demand;
    if (!Lagging())
        hpos = demand;
    if (PortsOpen(2))
        return;
    const Upstream u = Between(*this);
    dP = u.dP;
    rho = *u.from->rho;
    h = *u.from->h;
    Mw = u.from->Mw;
    CopyComposition(zz, u.from->zz);
    // Nothing leaves an empty node.
    const double w = u.from->empty ? 0.0 : CoefficientFlow(Cv, Characteristic(WithinStroke(hpos)), rho, u);
    if (!Fault(FaultFlow, !std::isfinite(w), "no flow at pos= %g, dP= %g, rho= %g: W held", hpos, dP, rho))
        W = w;
    minusW = -W;
    wport[0]->Mw = Mw;
    wport[1]->Mw = Mw;
}

void Valve::Calc_D()
{
    if (externW)
        return;
    dhpos = Lagging() ? (demand - hpos) / tau : 0.0;
}


void Valve::Calc_Post()
{
    // The position rests at the stop it was carried past: a lag driven
    // into a stop by a demand at that stop, or one integrated stably (at
    // a step between one and two lags EULER overshoots its demand, less
    // each step) past a demand near it. A lag that ends the step further
    // from its demand than it started diverged: beyond the stroke,
    // OutOfBounds.
    if (Lagging() && !externW && (hpos > FullyOpen || hpos < Shut)) {
        const bool atStop = hpos > FullyOpen ? demand >= FullyOpen : demand <= Shut;
        if (atStop || std::fabs(hpos - demand) <= std::fabs(stepStart - demand) + StrokeSlack)
            hpos = WithinStroke(hpos);
    }
    WModel::Calc_Post();
    // A lag comes no further from its demand than it was at the start of
    // the step, but for how far the demand moved in it (a stable method
    // does the same, passing the demand by less than it was away): one
    // that ends further away diverged, within the stroke too. Only an
    // explicit method can drive a lag so: a linearly implicit step follows
    // a lag at any step, and its evaluations do not see the demand the
    // step ends with (a controller's output moves with it), so the test
    // would take a move with that demand for a divergence.
    // The demand the step ends with is not evaluated: it lies from the
    // last evaluation's about as far as the demand moved over the step,
    // and a lag that follows a demand within rounding moves by more than
    // the rounding of its position: neither is a divergence, which
    // multiplies the distance at each step.
    const VsimSolver* solver = MainSolver();
    strayed = Lagging() && !externW && evaluated && solver && solver->Explicit() &&
              std::fabs(hpos - demand) > std::fabs(stepStart - firstDemand) + 2.0 * demandMoved + StraySlack;
    strayedFrom = stepStart;
    stepStart = hpos;
    evaluated = false;
    demandMoved = 0.0;
}

const Pport* Valve::Across(const Pport* side) const
{
    return externW ? nullptr : OtherSide(side);
}

double Valve::Opening() const
{
    // Without a lag the position is the demand as the next evaluation
    // takes it.
    return externW ? 0.0 : Cv * Characteristic(WithinStroke(Lagging() ? hpos : hin));
}

bool Valve::OutOfBounds(std::string& why)
{
    if (WModel::OutOfBounds(why))
        return true;
    // The demand is held within the stroke and a lag does not pass its
    // demand: beyond the stroke (and rounding) the integration overshot.
    if (Lagging() && !externW && !(hpos >= -StrokeSlack && hpos <= 100.0 + StrokeSlack))
        return Bad(why, "its position %g %% is outside 0 .. 100 %%", hpos);
    if (strayed)
        return Bad(why, "its position went from %g to %g %%, away from its demand of %g %%", strayedFrom, hpos,
                   demand);
    return false;
}

// ---------------------------------------------------------------------------
// Pump

Pump::Pump()
    : CnfgClass(VsimType::Pump)
{
    className = "Pump";
    RecalcAfterStep = true;
    InitComposition(zz);
    MakeWport(0, &minusW, &h, &rho, &zz);
    MakeWport(1, &W, &h, &rho, &zz);
}

int Pump::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, StateAttr, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmDouble(RW, ComputedAttr, Changeable, "W=", &W);
    ParmDouble(RW, StateAttr, Changeable, "dWdp=", &dWdp);
    ParmDouble(RW, ComputedAttr, Changeable, "n=", &n);
    ParmDouble(RW, StateAttr, Changeable, "tau=", &tau);
    minusW = -W;
    // The demand starts at the speed the keywords give.
    nin = n;
    return 0;
}

bool Pump::Buildable()
{
    return PortsAttached(2);
}

void Pump::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W);
    ref.Name("nin", &nin);
    ref.Name("rho", &rho);
    ref.Name("n", &n);
}

void Pump::DefConY(VsimRef& ref)
{
    ref.Name("W", &W);
}

void Pump::DefConU(VsimRef& ref)
{
    ref.Name("nin", &nin);
}

void Pump::SetPortvar(double, double, double, double, double, double, const Vector& composition)
{
    Placeholder("Pump", "SetPortvar");
    CopyComposition(zz, &composition);
}

void Pump::Print()
{
    LogPrintf("\n>>> Pump model %s\n", Name());
    PrintPort(0);
    PrintPort(1);
}

void Pump::Calc_Init()
{
    Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0);
    Param("dWdp=", dWdp, -VsimRange::Coefficient, VsimRange::Coefficient, 0.0);
    if (!Param("n=", n, -VsimRange::Coefficient, VsimRange::Coefficient, 50.0))
        nin = n;
    Param("tau=", tau, -VsimRange::Time, VsimRange::Time, 1.0);
    if (Lagging()) {
        AddState(&n, &dn);
        StableLag("tau=", tau);
    }
    if (PortsOpen(2))
        return;
    const double dp = *NodePort(0)->P - *NodePort(1)->P;
    if (dp >= 0) {
        // The curve is fitted against a pressure rise only: without one the
        // configured flow is dropped and the pump never delivers.
        if (W != 0)
            LogPrintf(">>> ERROR: Pump %s: no pressure rise at the build (outlet %g bar, inlet %g bar): W= %g is not "
                      "fitted and the pump delivers nothing\n",
                      Name(), *NodePort(1)->P, *NodePort(0)->P, W);
        W = 0.0;
    } else {
        const Pport* inlet = NodePort(0);
        rho = *inlet->rho;
        h = *inlet->h;
        CopyComposition(zz, inlet->zz);
        if (n > 1e-12 &&
            !Fault(FaultDensity, !(rho > 0), "rho= %g of the inlet is no density: the pump curve is not fitted", rho))
            c0 = W / n / rho - dp * dWdp;
    }
    minusW = -W;
}

void Pump::Calc_A()
{
    if (!Lagging())
        n = nin;
    if (PortsOpen(2))
        return;
    const double dp = *NodePort(0)->P - *NodePort(1)->P;
    double w = 0.0;
    if (dp < 0) {
        const Pport* inlet = NodePort(0);
        rho = *inlet->rho;
        h = *inlet->h;
        CopyComposition(zz, inlet->zz);
        // An empty inlet node gives nothing.
        w = inlet->empty ? 0.0 : (dp * dWdp + c0) * n * rho;
    }
    if (!Fault(FaultFlow, !std::isfinite(w), "no flow at n= %g, dp= %g: W held", n, dp))
        W = w > 0 ? w : 0.0;
    minusW = -W;
}

void Pump::Calc_D()
{
    dn = Lagging() ? (nin - n) / tau : 0.0;
}

bool Pump::OutOfBounds(std::string& why)
{
    if (WModel::OutOfBounds(why))
        return true;
    if (Lagging() && !(std::fabs(n) <= VsimRange::Coefficient))
        return Bad(why, "its speed %g is beyond %g", n, VsimRange::Coefficient);
    return false;
}

// ---------------------------------------------------------------------------
// HeatEx

HeatEx::HeatEx()
    : CnfgClass(VsimType::Heatex)
{
    className = "HeatEx";
    RecalcAfterStep = true;
    InitComposition(zz);
    MakeWport(0, &minusW, &h0, &rho, &zz);
    MakeWport(1, &W, &h1, &rho, &zz);
}

int HeatEx::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, StateAttr, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmEnum(RW, StateAttr, 0x8f, "EstCvON=", &EstCvON, "OFF", 0, "ON", 1);
    ParmDouble(RW, StateAttr, 0x0f, "W=", &W);
    ParmDouble(RW, StateAttr, 0x0f, "Wc=", &Wc);
    ParmDouble(RW, StateAttr, 0x0f, "Cv=", &Cv);
    ParmDouble(RW, StateAttr, 0x0f, "cp=", &cp);
    ParmDouble(RW, StateAttr, 0x0f, "cpc=", &cpc);
    ParmDouble(RW, StateAttr, 0x0f, "Tcin=", &Tcin);
    ParmDouble(RW, StateAttr, 0x0f, "Tcout=", &Tcout);
    ParmDouble(RW, StateAttr, 0x0f, "deltaT=", &deltaT);
    ParmDouble(RW, StateAttr, 0x0f, "Ucoeff=", &Ucoeff);
    ParmDouble(RW, StateAttr, 0x0f, "A=", &A);
    ParmDouble(RW, StateAttr, 0x0f, "Tvv=", &Tvv);
    minusW = -W;
    return 0;
}

bool HeatEx::Buildable()
{
    return PortsAttached(2);
}

void HeatEx::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W);
    ref.Name("Wc", &Wc);
    ref.Name("Tcin", &Tcin);
    ref.Name("Tcout", &Tcout);
    ref.Name("Tin", &Tin);
    ref.Name("Tout", &Tout);
    ref.Name("Q", &Q);
    ref.Name("Qcv", &Qcv);
    ref.Name("Qc", &Qc);
    ref.Name("Qv", &Qv);
}

void HeatEx::DefConY(VsimRef& ref)
{
    ref.Name("Tout", &Tout);
}

void HeatEx::DefConU(VsimRef& ref)
{
    ref.Name("Wc", &Wc);
}

void HeatEx::SetPortvar(double, double, double, double, double, double, const Vector& composition)
{
    Placeholder("HeatEx", "SetPortvar");
    CopyComposition(zz, &composition);
}

void HeatEx::Print()
{
    LogPrintf("\n>>> HeatEx model %s\n", Name());
    PrintPort(0);
    PrintPort(1);
}

bool HeatEx::HeatCapacitiesValid()
{
    return !Fault(FaultCapacity, !(cp > 0) || !(cpc > 0),
                  "cp= %g and cpc= %g must be positive: temperatures and duties held", cp, cpc);
}

void HeatEx::Calc_Init()
{
    Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0);
    Param("Wc=", Wc, -VsimRange::Flow, VsimRange::Flow, 1.0);
    Param("Cv=", Cv, 0.0, VsimRange::Coefficient, 0.01);
    Param("cp=", cp, -LargestHeatCapacity, LargestHeatCapacity, 4184.0);
    Param("cpc=", cpc, -LargestHeatCapacity, LargestHeatCapacity, 4184.0);
    Temperature("Tcin=", Tcin, 10.0);
    Temperature("Tcout=", Tcout, 15.0);
    Param("deltaT=", deltaT, -VsimRange::TempHigh, VsimRange::TempHigh, 10.0);
    Param("Ucoeff=", Ucoeff, -LargestHeatCapacity, LargestHeatCapacity, 1.0);
    Param("A=", A, -VsimRange::Volume, VsimRange::Volume, 1.0);
    Param("Tvv=", Tvv, -VsimRange::Time, VsimRange::Time, 0.0);
    if (Lagging()) {
        AddState(&Tout, &dTout);
        StableLag("Tvv=", Tvv);
    }
    if (PortsOpen(2))
        return;
    if (EstCvON) {
        minusW = -W;
        if (std::fabs(W) >= 1e-6) {
            const Upstream u = Between(*this);
            EstimateCv("HeatEx", W, std::sqrt(std::max(*u.from->rho, 0.0) * std::fabs(u.dP)), Cv);
        } else {
            CvNotPossible("HeatEx");
        }
        EstCvON = 0;
    }
    const Pport* p0 = NodePort(0);
    const Pport* p1 = NodePort(1);
    h0 = *p0->h;
    h1 = *p1->h;
    const Pport* from = W > 0 ? p0 : p1;
    rho = *from->rho;
    hin = W > 0 ? h0 : h1;
    CopyComposition(zz, from->zz);
    if (HeatCapacitiesValid()) {
        Tin = hin / cp - Kelvin;
        Tout = Tset = Tin - deltaT;
        Q = Qc = Qv = Qcv = cp * deltaT * W;
        hout = cp * (Tout + Kelvin);
        const double span = std::fabs(Tcout - Tcin);
        Wc = span >= 1e-12 ? Q / cpc / span : 0.0;
        const double g = Tin + Tout - Tcin - Tcout;
        if (std::fabs(g) >= 1e-12) {
            if (A > 0 && std::isfinite(A))
                Ucoeff = Q * 2 / A / g;
            else
                LogPrintf(">>> ERROR: HeatEx %s: A= %g is no area: Ucoeff= %g kept\n", Name(), A, Ucoeff);
        }
    }
}

void HeatEx::Calc_A()
{
    if (PortsOpen(2))
        return;
    const Upstream u = Between(*this);
    rho = *u.from->rho;
    CopyComposition(zz, u.from->zz);
    hin = *u.from->h;
    (u.forward ? h0 : h1) = hin;
    const double w = u.from->empty ? 0.0 : CoefficientFlow(Cv, 1.0, rho, u);
    if (!Fault(FaultFlow, !std::isfinite(w), "no flow at dP= %g, rho= %g: W held", u.dP, rho))
        W = w;
    minusW = -W;
    if (!HeatCapacitiesValid())
        return;

    const double tin = hin / cp - Kelvin;
    if (Wc < 0)
        Wc = 0.0;
    const double UA = A * Ucoeff;
    double q = 0.0;
    if (std::fabs(UA) > 1e-12 && std::fabs(W) > 1e-12 && std::fabs(Wc) > 1e-12)
        q = (tin - Tcin) / (1 / (2 * Wc * cpc) + 1 / (2 * cp * W) + 1 / UA);
    double tcout = std::fabs(Wc) < 1e-21 ? tin : q / Wc / cpc + Tcin;
    double tset = std::fabs(W) < 1e-21 ? tcout : tin - q / W / cp;
    // Temperature cross: neither stream may pass the other's inlet. The
    // outlet is judged by its new target: judged by the outlet of the last
    // evaluation, a static exchanger would swap between the two answers
    // at every evaluation.
    if (tin < tcout) {
        tcout = tin;
        q = Ucoeff * A * (Tout - Tcin) * 0.5;
        tset = std::fabs(W) < 1e-21 ? tin : tin - q / W / cp;
    } else if (Tcin > tset) {
        tset = Tcin;
        q = (tin + Tout - Tcin - tcout) * A * Ucoeff * 0.5;
        tcout = std::fabs(Wc) < 1e-21 ? tin : Tcin + q / Wc / cpc;
    }
    if (Fault(FaultHeat, !AllFinite({tin, q, tcout, tset}), "no heat balance at W= %g, Wc= %g: temperatures held", W,
              Wc))
        return;
    Tin = tin;
    Q = q;
    Tcout = tcout;
    Tset = tset;
    if (!Lagging())
        Tout = Tset;
    hout = (Tout + Kelvin) * cp;
    Qc = -(Tcin - Tcout) * cpc * Wc;
    Qv = cp * (Tin - Tout) * W;
    Qcv = (Tin + Tout - Tcin - Tcout) * A * Ucoeff * 0.5;
    (u.forward ? h1 : h0) = hout;
}

void HeatEx::Calc_D()
{
    dTout = Lagging() ? -(Tout - Tset) / Tvv : 0.0;
}

bool HeatEx::OutOfBounds(std::string& why)
{
    if (WModel::OutOfBounds(why))
        return true;
    if (Lagging() && !(Tout > VsimRange::TempLow && Tout <= VsimRange::TempHigh))
        return Bad(why, "its outlet temperature %g C is outside %g .. %g C", Tout, VsimRange::TempLow,
                   VsimRange::TempHigh);
    return false;
}

// ---------------------------------------------------------------------------
// HeatExI

HeatExI::HeatExI()
    : CnfgClass(VsimType::Heatex)
{
    className = "HeatExI";
    RecalcAfterStep = true;
    InitComposition(zz);
    MakeWport(0, &minusW, &h0, &rho, &zz);
    MakeWport(1, &W, &h1, &rho, &zz);
}

int HeatExI::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, StateAttr, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmEnum(RW, StateAttr, 0x8f, "EstCvON=", &EstCvON, "OFF", 0, "ON", 1);
    // Flow and flow coefficient, so that the coefficient can be given or
    // estimated from a given flow.
    ParmDouble(RW, StateAttr, 0x0f, "W=", &W);
    ParmDouble(RW, StateAttr, 0x0f, "Cv=", &Cv);
    ParmDouble(RW, StateAttr, 0x0f, "Tout=", &Tout);
    minusW = -W;
    return 0;
}

bool HeatExI::Buildable()
{
    return PortsAttached(2);
}

void HeatExI::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W);
    ref.Name("Tout", &Tout);
}

void HeatExI::DefConY(VsimRef& ref)
{
    ref.Name("Tout", &Tout);
}

void HeatExI::SetPortvar(double, double, double, double, double, double, const Vector& composition)
{
    Placeholder("HeatExI", "SetPortvar");
    CopyComposition(zz, &composition);
}

void HeatExI::Print()
{
    LogPrintf("\n>>> HeatExI model %s\n", Name());
    PrintPort(0);
    PrintPort(1);
    LogPrintf("       W= %g\n", W);
    LogPrintf("       Tout= %g\n", Tout);
    LogPrintf("       rho= %g\n", rho);
}

void HeatExI::Calc_Init()
{
    Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0);
    Param("Cv=", Cv, 0.0, VsimRange::Coefficient, 0.01);
    Temperature("Tout=", Tout, 10.0);
    if (PortsOpen(2))
        return;
    if (EstCvON) {
        minusW = -W;
        if (std::fabs(W) >= 1e-6) {
            const Upstream u = Between(*this);
            EstimateCv("HeatExI", W, std::sqrt(std::max(*u.from->rho, 0.0) * std::fabs(u.dP)), Cv);
        } else {
            CvNotPossible("HeatExI");
        }
        EstCvON = 0;
    }
    Calc_A();
}

void HeatExI::Calc_A()
{
    if (PortsOpen(2))
        return;
    const Upstream u = Between(*this);
    rho = *u.from->rho;
    (u.forward ? h0 : h1) = *u.from->h;
    Mw = u.from->Mw;
    CopyComposition(zz, u.from->zz);
    const double w = u.from->empty ? 0.0 : CoefficientFlow(Cv, 1.0, rho, u);
    if (!Fault(FaultFlow, !std::isfinite(w), "no flow at dP= %g, rho= %g: W held", u.dP, rho))
        W = w;
    minusW = -W;
    if (Vsim().doMolbal) {
        pvt.MwFix = Mw;
        pvt.Z = Z;
    }
    double r = rho, scratchU = 0.0, hh = hout;
    pvt.Props(*u.to->P, Tout, zz, r, scratchU, hh);
    if (!Fault(FaultProps, !AllFinite({r, hh}), "no outlet properties at Tout= %g: hout held", Tout)) {
        rho = r;
        hout = hh;
    }
    (u.forward ? h1 : h0) = hout;
    wport[0]->Mw = Mw;
    wport[1]->Mw = Mw;
}
