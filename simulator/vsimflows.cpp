/*
 * Supplies streams whose flow is set rather than computed from pressures, either at a boundary or
 * between two nodes. The elements hand their ports the addresses of their own members, so updating
 * those members is enough for a node to see the new stream. VsimModl::CalcDeriv runs Calc_A of the
 * nodes first and of the flow elements last, so the node values read here belong to the same
 * evaluation. Source2 reuses the port and fluid code of Source and puts delay lines ahead of it,
 * which the model saves, restores, holds and rewinds around its runs.
 */
#include "vsimflows.h"

#include "cnfg.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsolver.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int RW = ParmUse::ReadWrite;
constexpr int Shown = ParmUse::ListOnly;
// Values Manager and Root may change, sent to peers as state values. The
// flows, pressures, temperatures and fluid data of a boundary move with the
// connections and lines that drive them at every step: the link carries
// them as measurements (ParmAttr::Computed).
constexpr int StateAttr = ParmAttr::State | ParmAttr::Send | ParmAttr::Computed;
constexpr int Changeable = 0xcf;

enum : unsigned { FaultProps = 1 };

// The ranges of a molar mass (kg/kmol) and of a compressibility factor.
constexpr double SmallestMw = 1e-3;
constexpr double LargestMw = 1e9;
constexpr double SmallestZ = 1e-3;
constexpr double LargestZ = 1e3;

// Registers one name per component, zz_0, zz_1 and so on for the stem "zz_". The addresses point
// into the caller's storage, which must hold at least Components() entries and stay where it is
// while the names are in use.
void NameComponents(const VsimUnit& unit, VsimRef& ref, const char* stem, double* values)
{
    for (int i = 0; i < unit.Components(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", stem, i);
        ref.Name(name, &values[i]);
    }
}

// The fluid model keyword of a source ("pvt=" of its PvtState; 0, the
// global model, is not written).
void ParmSourcePvt(node* decl, PvtState& pvt)
{
    constexpr int Names = ParmUse::Read | ParmUse::Write;
    // One call takes two words, so the list is spread over three calls on the same key; First and
    // Last mark its ends and nullptr fills an unused place.
    decl->ParmEnum(ParmUse::First | Names, 0, 0x0f, "pvt=", &pvt.pvt, "Idealgas", 1, "Liquid", 2);
    decl->ParmEnum(Names, 0, 0x0f, "pvt=", &pvt.pvt, "CLiquid", 3, nullptr, 0);
    decl->ParmEnum(ParmUse::Last | Names, 0, 0x0f, "pvt=", &pvt.pvt, "3phase", 5, nullptr, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// WType1

WType1::WType1()
    : CnfgClass(VsimType::WType1)
{
    className = "WType1";
    RecalcAfterStep = true;
    InitComposition(zz);
    MakeWport(0, &Wnode, &h, &rho, &zz);
}

int WType1::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, 0, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmDouble(RW, StateAttr, Changeable, "W=", &W);
    ParmDouble(RW, StateAttr, Changeable, "P=", &P);
    ParmDouble(RW, StateAttr, Changeable, "T=", &T);
    ParmComposition(this, RW, 0, 0x0f, "zz=", &zz);
    // Brings the port in line with W at once, ahead of the next Calc_A.
    Wnode = W;
    return 0;
}

bool WType1::Buildable()
{
    return PortsAttached(1);
}

void WType1::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W, &Wnode);
    ref.Name("T", &T);
}

void WType1::DefConU(VsimRef& ref)
{
    ref.Name("W", &W);
}

void WType1::Print()
{
    LogPrintf("\n>>> WType1 model %s\n", Name());
    PrintPort(0);
    LogPrintf("       W= %g\n", W);
}

void WType1::Calc_Init()
{
    Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0);
    // Run after the range check, so the port starts with the checked flow and the node's enthalpy.
    Calc_A();
}

void WType1::Calc_A()
{
    // Set afresh at each call, so a 0 from an empty node does not stick: with W= -2 the port
    // carries 0 while the node is empty and -2 again once it holds something.
    Wnode = W;
    // An open port has no node to read, so this must come before NodePort is used.
    if (PortsOpen(1))
        return;
    const Pport* node = NodePort(0);
    h = *node->h;
    if (W < 0) {
        CopyComposition(zz, node->zz);
        if (node->empty)
            Wnode = 0.0;
    }
}

// ---------------------------------------------------------------------------
// WType2

WType2::WType2()
    : CnfgClass(VsimType::WType2)
{
    className = "WType2";
    RecalcAfterStep = true;
    InitComposition(zz);
    // Both ports share one h, rho and zz because it is a single stream; only the sign differs.
    // With W= 2, port 0 carries -2 and port 1 carries 2.
    MakeWport(0, &minusW, &h, &rho, &zz);
    MakeWport(1, &Wnode, &h, &rho, &zz);
}

int WType2::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, 0, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmDouble(RW, StateAttr, Changeable, "W=", &W);
    Wnode = W;
    minusW = -W;
    return 0;
}

bool WType2::Buildable()
{
    return PortsAttached(2);
}

void WType2::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W, &Wnode);
}

void WType2::DefConY(VsimRef& ref)
{
    ref.Name("W", &Wnode); // a measurement: the flow that passes
}

void WType2::DefConU(VsimRef& ref)
{
    ref.Name("W", &W);
}

void WType2::Print()
{
    LogPrintf("\n>>> WType2 model %s\n", Name());
    PrintPort(0);
    PrintPort(1);
    LogPrintf("       W= %g\n", W);
}

void WType2::Calc_Init()
{
    Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0);
    Calc_A();
}

void WType2::Calc_A()
{
    Wnode = W;
    minusW = -W;
    if (PortsOpen(2))
        return;
    // The node the stream leaves gives the fluid. With W= -3 that is port 1's node, port 0 then
    // carrying 3 and port 1 -3. A flow of 0 also reads port 1, which moves nothing.
    const Pport* from = NodePort(W > 0 ? 0 : 1);
    CopyComposition(zz, from->zz);
    h = *from->h;
    if (from->empty) {
        // Both signs go to 0 together; clearing one alone would create or lose mass between the
        // two nodes.
        Wnode = 0.0;
        minusW = 0.0;
    }
}

// ---------------------------------------------------------------------------
// Source

Source::Source()
    : Source(VsimType::Source, "Source")
{
}

// Lets Source2 pass its own type code and name while the port and composition are set up once,
// here.
Source::Source(int typeCode, const char* name)
    : CnfgClass(typeCode)
{
    className = name;
    RecalcAfterStep = true;
    InitComposition(zz);
    MakeWport(0, &Wnode, &h, &rho, &zz);
}

int Source::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmEnum(RW, 0, 0x8f, "zink=", &zink, "FALSE", 0, "TRUE", 1);
    ParmDouble(RW, StateAttr, Changeable, "W=", &W);
    ParmDouble(RW, StateAttr, Changeable, "P=", &P);
    ParmDouble(RW, StateAttr, Changeable, "T=", &T);
    ParmDouble(RW, StateAttr, Changeable, "Mw=", &Mw);
    ParmDouble(RW, StateAttr, Changeable, "Z=", &Z);
    ParmComposition(this, RW, 0, 0x0f, "zz=", &zz);
    ParmSourcePvt(this, pvt);
    Wnode = W;
    return 0;
}

bool Source::Buildable()
{
    if (!PortsAttached(1))
        return false;
    // OwnFluid writes the entry Count() - 1, so at least one component has to exist before it
    // runs.
    return ComponentsDefined("to make its fluid of");
}

void Source::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W, &Wnode);
    ref.Name("T", &T);
    ref.Name("P", &P);
    ref.Name("Mw", &Mw);
}

void Source::DefConU(VsimRef& ref)
{
    ref.Name("W", &W);
}

void Source::DefConIO(VsimRef& ref)
{
    ref.Name("W", &Wnode); // read: the flow that passes
}

void Source::PrintFluid()
{
    PrintPort(0);
    // Only these two models get a line; the others, the global one included, print none.
    if (pvt.pvt == 1)
        LogPrintf("       pvt = IDGAS\n");
    else if (pvt.pvt == 2)
        LogPrintf("       pvt = LIQUID\n");
    LogPrintf("       W= %g\n", W);
    LogPrintf("       T= %g\n", T);
    LogPrintf("       rho= %g\n", rho);
}

void Source::Print()
{
    LogPrintf("\n>>> SOURCE model %s\n", Name());
    PrintFluid();
}

void Source::OwnFluid()
{
    double rest = 1.0;
    // With three components and 0.5 and 0.3 in the first two, the last becomes 0.2 whatever was
    // entered for it. With a single component the loop does not run and its fraction is 1.
    for (int i = 0; i < CompDef::Count() - 1; ++i)
        rest -= zz[i];
    zz[CompDef::Count() - 1] = rest;
    // Props works on copies, since the port points at rho and h: a result that is not finite must
    // not reach the node.
    double r = rho, uu = u, hh = h;
    pvt.Props(P, T, zz, r, uu, hh);
    noFluid = NoProperties(r, uu, hh);
    if (Fault(FaultProps, !std::isfinite(r) || !std::isfinite(uu) || !std::isfinite(hh),
              "no fluid properties at P= %g, T= %g: rho and h held", P, T))
        return;
    rho = r;
    u = uu;
    h = hh;
}

void Source::FluidParams()
{
    Param("W=", W, -VsimRange::Flow, VsimRange::Flow, 0.0);
    Pressure("P=", P, 10.0);
    Temperature("T=", T, 10.0);
    Param("Mw=", Mw, SmallestMw, LargestMw, 100.0);
    Param("Z=", Z, SmallestZ, LargestZ, 1.0);
}

void Source::Calc_Init()
{
    FluidParams();
    // Cleared first because the sink branch below does not evaluate the source's own fluid and
    // would leave the result of an earlier build.
    noFluid = false;
    Wnode = W;
    if (PortsOpen(1))
        return;
    const Pport* node = NodePort(0);
    // A negative flow takes the node's fluid only with zink TRUE; with W= -1 and zink FALSE the
    // source still computes its own. FluidMissing and Calc_A use the same condition, so the three
    // must change together.
    if (W >= 0 || !zink) {
        pvt.Z = Z;
        double r = rho, uu = u, hh = h;
        pvt.Props(P, T, zz, r, uu, hh);
        noFluid = NoProperties(r, uu, hh);
        if (!Fault(FaultProps, !std::isfinite(r) || !std::isfinite(uu) || !std::isfinite(hh),
                   "no fluid properties at P= %g, T= %g: rho and h held", P, T)) {
            rho = r;
            u = uu;
            h = hh;
        }
    } else {
        h = *node->h;
        rho = *node->rho;
        CopyComposition(zz, node->zz);
    }
    // The port holds Mw as a value, not an address, so it has to be copied after each change.
    wport[0]->Mw = Mw;
}

void Source::Calc_A()
{
    Wnode = W;
    if (PortsOpen(1))
        return;
    if (W >= 0 || !zink) {
        OwnFluid();
    } else {
        const Pport* node = NodePort(0);
        rho = *node->rho;
        h = *node->h;
        Mw = node->Mw;
        CopyComposition(zz, node->zz);
    }
    // A negative flow draws from the node.
    if (W < 0 && NodePort(0)->empty)
        Wnode = 0.0;
    wport[0]->Mw = Mw;
}

// ---------------------------------------------------------------------------
// Source2

Source2::Source2()
    : CnfgClass(VsimType::Source2, "Source2")
{
    u = 1000.0;
    h = 1000.0;
    InitComposition(zzin);
}

int Source2::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmDouble(RW, StateAttr, Changeable, "W=", &W);
    ParmDouble(RW, StateAttr, Changeable, "P=", &P);
    ParmDouble(RW, StateAttr, Changeable, "T=", &T);
    ParmDouble(RW, StateAttr, Changeable, "Mw=", &Mw);
    ParmDouble(Shown, 0, 0x0f, "rho=", &rho);
    ParmDouble(RW, StateAttr, Changeable, "Z=", &Z);
    ParmComposition(this, RW, 0, 0x0f, "zz=", &zz);
    // Read and written, so that a configured delay takes effect.
    ParmDouble(RW, 0, 0x0f, "delay=", &delay);
    ParmDouble(Shown, 0, 0x0f, "Win=", &Win);
    ParmSourcePvt(this, pvt);
    return 0;
}

void Source2::DefXvrs(VsimRef& ref)
{
    // Registered without Wnode, unlike in Source: Calc_A limits W itself to 0 or more, so the two
    // are equal.
    ref.Name("W", &W);
    ref.Name("T", &T);
    ref.Name("P", &P);
    ref.Name("Mw", &Mw);
    ref.Name("rho", &rho);
    ref.Name("Z", &Z);
    ref.Name("Win", &Win);
    ref.Name("Tin", &Tin);
    ref.Name("Pin", &Pin);
    ref.Name("rhoin", &rhoin);
    NameComponents(*this, ref, "zz_", zz.Data());
    NameComponents(*this, ref, "zzin_", zzin.Data());
}

void Source2::Print()
{
    LogPrintf("\n>>> Source2 model %s\n", Name());
    PrintFluid();
    LogPrintf("       delay= %g\n", delay);
}

void Source2::Calc_Init()
{
    FluidParams();
    Param("delay=", delay, 0.0, VsimRange::Time, 0.0);
    // This stream only feeds its node, which is why Calc_A needs no test for an empty one.
    if (W < 0)
        W = 0.0;
    Wnode = W;
    pvt.Z = Z;
    double r = rho, uu = u, hh = h;
    pvt.Props(P, T, zz, r, uu, hh);
    noFluid = NoProperties(r, uu, hh);
    if (!Fault(FaultProps, !std::isfinite(r) || !std::isfinite(uu) || !std::isfinite(hh),
               "no fluid properties at P= %g, T= %g: rho and h held", P, T)) {
        rho = r;
        u = uu;
        h = hh;
    }
    const double mix = pvt.MixMw(zz);
    // A mixture value that is zero, negative, infinite or no number leaves the configured Mw in
    // place.
    if (mix > 0 && std::isfinite(mix))
        Mw = mix;
    if (Delayed()) {
        // The inputs start equal to the stream itself, so the outlet sees no jump until a link
        // changes them.
        Win = W;
        Pin = P;
        Tin = T;
        for (int i = 0; i < CompDef::MaxComps; ++i)
            zzin[i] = zz[i];
        rhoin = rho;
        const VsimSolver* solver = MainSolver();
        const double dT = solver ? solver->dT : 0.0;
        // Each line may cut the delay to 100 steps; all cut it alike.
        lineW.Start(W, delay, dT);
        lineP.Start(P, delay, dT);
        lineT.Start(T, delay, dT);
        for (int i = 0; i < CompDef::Count(); ++i)
            lineZ[i].Start(zz[i], delay, dT);
        gate.Reset(solver);
    }
    wport[0]->Mw = Mw;
}

void Source2::Calc_A()
{
    if (PortsOpen(1))
        return;
    if (Delayed()) {
        // One push per internal step of the main solver: the delay is
        // model time, whatever the evaluations per step.
        const VsimModl* sim = Sim();
        // An RK4 step evaluates at least four times; a push at each evaluation would shorten a
        // delay of 100 steps to about 25.
        if (gate.NewStep(MainSolver(), sim && sim->NetPass())) {
            lineW.Push(Win);
            lineP.Push(Pin);
            lineT.Push(Tin);
            for (int i = 0; i < CompDef::Count(); ++i)
                lineZ[i].Push(zzin[i]);
        }
        // Taken at every evaluation, pushed or not. While a delay is active, a value written to W,
        // P, T or zz is therefore replaced here, and the inputs to drive are Win, Pin, Tin and
        // zzin.
        W = lineW.value;
        P = lineP.value;
        T = lineT.value;
        for (int i = 0; i < CompDef::Count(); ++i)
            zz[i] = lineZ[i].value;
        // Only the density of the arriving fluid is kept, so u and h go to scratch variables. If
        // the result is not finite, the last rhoin stays and no fault is raised.
        double scratchU = 0.0, scratchH = 0.0, r = rhoin;
        pvt.Props(Pin, Tin, zzin, r, scratchU, scratchH);
        if (std::isfinite(r))
            rhoin = r;
    }
    // Limited after the delay line, because a link may have put a negative Win into it.
    if (W < 0)
        W = 0.0;
    Wnode = W;
    // Must follow the line values, as it computes rho, u and h from the P, T and zz that have just
    // arrived.
    OwnFluid();
    wport[0]->Mw = Mw;
}

void Source2::Calc_Save()
{
    lineW.Save();
    lineP.Save();
    lineT.Save();
    for (DelayLine& line : lineZ)
        line.Save();
}

// The model calls this before each pass, so repeated forecasts start from the same fluid in
// transit.
void Source2::Calc_Restore()
{
    lineW.Restore();
    lineP.Restore();
    lineT.Restore();
    for (DelayLine& line : lineZ)
        line.Restore();
}

// Needs a place apart from Calc_Save: the simulator saves its last good state and then holds the
// lines within the same engine step, and must still be able to go back to that state.
void Source2::HoldStep()
{
    lineW.Hold();
    lineP.Hold();
    lineT.Hold();
    for (DelayLine& line : lineZ)
        line.Hold();
}

// Has to work more than once per HoldStep: VsimModl::TrialError holds once and rewinds after each
// of its two runs.
void Source2::RewindStep()
{
    lineW.Rewind();
    lineP.Rewind();
    lineT.Rewind();
    for (DelayLine& line : lineZ)
        line.Rewind();
}
