#include "vsimnodes.h"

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
// Tank values sent to peers as state values.
constexpr int StateAttr = ParmAttr::State | ParmAttr::Send;
// Pa per bar times g (9.806 m/s2): the pressure of a liquid column, bar per
// metre and kg/m3.
constexpr double BarPerMetreRho = 0.00009806;
// pi as the tank geometry takes it, and 3 / pi.
constexpr double Pi = 3.14159;
constexpr double ThreeOverPi = 0.9549304651466297;

// Faults of the node equations (VsimUnit::Fault bits).
enum : unsigned {
    FaultEmpty = 1,
    FaultProps = 2,
    FaultMoles = 4,
    FaultGasCap = 8,
    FaultDensity = 16,
    FaultVolume = 32,
    FaultDrained = 64,
    FaultSpill = 128,
};

// The share of what passed through a tank in a step that rounding may
// leave of a component it gave out whole.
constexpr double RoundingShare = 1e-12;
// The share of its volume a vented liquid tank may hold above its top at
// the end of an engine step: what the integration left, spilled in the
// next internal step.
constexpr double SpillSlack = 0.01;

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The sum of the first Ncomp component masses.
double TotalMass(const double* mi)
{
    double m = 0.0;
    for (int i = 0; i < CompDef::Count(); ++i)
        m += mi[i];
    return m;
}

// The state of a tank that integrates its gas (mode 1) out of bounds: no
// mass left, a pressure or temperature that is no number, a pressure
// below 0, or a temperature outside the range of the parameters (the
// pressure's range the node checks).
bool GasStateOutOfBounds(const double* mi, double P, double T, std::string& why)
{
    const double total = TotalMass(mi);
    if (!(total > 0))
        return PModel::Bad(why, "its mass %g kg is not above 0", total);
    if (!std::isfinite(P) || !std::isfinite(T))
        return PModel::Bad(why, "its pressure %g bar or temperature %g C is no finite number", P, T);
    if (P < 0)
        return PModel::Bad(why, "its pressure %g bar is negative", P);
    if (!(T > VsimRange::TempLow && T <= VsimRange::TempHigh))
        return PModel::Bad(why, "its temperature %g C is outside %g .. %g C", T, VsimRange::TempLow,
                           VsimRange::TempHigh);
    return false;
}

// The ratio of enthalpy to internal energy per degree of a tank's fluid
// (cp over cv): 1 + Z R / cv for the ideal gas, 1 for the liquids, whose
// enthalpy is their internal energy. False for the models that compute no
// temperature from the contents.
bool Gamma(const PvtState& pvt, double& gamma)
{
    switch (pvt.Model()) {
    case VsimPvt::Idealgas:
        gamma = 1.0 + pvt.Z * pvt.R / pvt.cv;
        return pvt.cv > 0 && std::isfinite(gamma);
    case VsimPvt::Liquid:
    case VsimPvt::CLiquid:
        gamma = 1.0;
        return true;
    default:
        return false;
    }
}

// The smallest volume (m3) and level (m) a tank computes with.
constexpr double SmallestVolume = 1e-9;
constexpr double SmallestLevel = 1e-6;
// The range of a polytropic exponent and of a compressibility factor.
constexpr double LargestExponent = 100.0;
constexpr double SmallestZ = 1e-3;
constexpr double LargestZ = 1e3;

// The bounds of Tank and Tank2: the node's (PModel::OutOfBounds); when it
// integrates its contents (mode 1), its gas state's and the range of its
// connections (with what heat put in moves it, HeatShift), the
// temperature's where withT and its fluid model gives one.
template <class FluidTank>
bool FluidTankOutOfBounds(FluidTank& tank, bool withT, std::string& why)
{
    if (tank.PModel::OutOfBounds(why))
        return true;
    if (tank.mode != 1)
        return false;
    if (GasStateOutOfBounds(tank.mi, tank.P, tank.T, why))
        return true;
    double gamma = 1.0;
    withT = withT && Gamma(tank.pvt, gamma);
    return tank.OutsideRange(tank.P, tank.T, withT, gamma, why);
}

// What heat put into a tank that integrates its energy (mode 1) moves its
// pressure and temperature by: the fluid model's inverse at its density
// with heat more internal energy spread over mass.
template <class FluidTank>
void FluidTankHeatShift(const FluidTank& tank, double heat, double mass, double& dP, double& dT)
{
    dP = dT = 0.0;
    if (heat == 0 || tank.mode != 1 || !(mass > 0) || !std::isfinite(heat))
        return;
    PvtState pvt = tank.pvt; // the inverse writes its intermediate results
    double p = tank.P, t = tank.T, hh = tank.h;
    pvt.InvProps(tank.rho, tank.u + heat / mass, tank.zz, p, t, hh);
    if (!AllFinite({p, t}))
        return;
    dP = p - tank.P;
    dT = t - tank.T;
}

// What a tank's heat input lifts its temperature by where its inflows,
// win kg/s, carry it away: heat / (win cp), cp the fluid's heat capacity
// at constant pressure (gamma times cv).
template <class FluidTank>
double FluidTankHeatRise(const FluidTank& tank, double heat, double win)
{
    double gamma = 1.0;
    if (heat == 0 || tank.mode != 1 || !(win > 0) || !Gamma(tank.pvt, gamma))
        return 0.0;
    const double rise = heat / (win * gamma * tank.pvt.cv);
    return std::isfinite(rise) ? rise : 0.0;
}

// The two-port choice keyword of a node ("PType2Port=", "Tank2Port="):
// the element's port goes to Port0 or Port1 of the node.
void ChoosePort(PModel* node, const char* key, Wport* w)
{
    int choice = w->pport && w->pport == node->pport[1] ? 1 : 0;
    node->ParmEnum(RW, 0, 0x0f, key, &choice, "Port0", 0, "Port1", 1);
    PModel::Attach(node->pport[choice], w);
}

// The fluid keywords of Tank and Tank2 after "mode=" (and "ConstT="), in
// their order: "pvt=" to "zz=".
template <class FluidTank>
void ParmFluidTank(FluidTank* tank, bool threePhase)
{
    ParmTankPvt(tank, tank->pvt, threePhase);
    tank->ParmDouble(RW, StateAttr, 0x0f, "P=", &tank->P);
    tank->ParmDouble(RW, StateAttr, 0x0f, "V=", &tank->V);
    tank->ParmDouble(RW, StateAttr, 0x0f, "T=", &tank->T);
    tank->ParmDouble(RW, 0, 0x0f, "Mw=", &tank->Mw);
    tank->ParmDouble(Shown, StateAttr, 0x0f, "rho=", &tank->rho);
    tank->ParmDouble(Shown, 0, 0x0f, "tau=", &tank->tau);
    tank->ParmDouble(RW, StateAttr, 0x0f, "Z=", &tank->Z);
    ParmComposition(tank, RW, StateAttr, 0x0f, "zz=", &tank->zz);
}

void NameComponents(const VsimUnit& unit, VsimRef& ref, const char* stem, double* values)
{
    for (int i = 0; i < unit.Components(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%d", stem, i);
        ref.Name(name, &values[i]);
    }
}

} // namespace

void ParmTankPvt(node* decl, PvtState& pvt, bool threePhase)
{
    constexpr int Names = ParmUse::Read | ParmUse::Write;
    decl->ParmEnum(ParmUse::First | Names, StateAttr, 0x0f, "pvt=", &pvt.pvt, "Idealgas", VsimPvt::Idealgas, "Liquid",
                   VsimPvt::Liquid);
    if (threePhase) {
        decl->ParmEnum(Names, StateAttr, 0x0f, "pvt=", &pvt.pvt, "CLiquid", VsimPvt::CLiquid, nullptr, 0);
        decl->ParmEnum(ParmUse::Last | Names, StateAttr, 0x0f, "pvt=", &pvt.pvt, "3phase", VsimPvt::ThreePhase,
                       nullptr, 0);
    } else {
        decl->ParmEnum(ParmUse::Last | Names, StateAttr, 0x0f, "pvt=", &pvt.pvt, "CLiquid", VsimPvt::CLiquid, nullptr,
                       0);
    }
}

// ---------------------------------------------------------------------------
// PType1, PType2

PType1::PType1()
    : PType1(VsimType::PType1, "PType1")
{
}

PType1::PType1(int typeCode, const char* keyword)
    : CnfgClass(typeCode)
{
    className = keyword;
    RecalcAfterStep = true;
    InitComposition(zz);
    MakePport(0, &P, &h, &rho, &zz);
}

int PType1::Keywords()
{
    DefKeyword(this);
    NodeKeywords();
    return 0;
}

void PType1::NodeKeywords()
{
    cell::Keywords();
    ParmEnum(RW, 0, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmDouble(RW, 0, 0x0f, "P=", &P);
    ParmDouble(RW, 0, 0x0f, "T=", &T);
    ParmComposition(this, RW, 0, 0x0f, "zz=", &zz);
}

void PType1::PortCnfg(Wport* w)
{
    Attach(pport[0], w);
}

void PType1::DefXvrs(VsimRef& ref)
{
    ref.Name("P", &P);
    ref.Name("T", &T);
}

void PType1::DefConY(VsimRef& ref)
{
    ref.Name("P", &P);
}

void PType1::PrintPorts()
{
    PrintPort(0, " connections :");
}

void PType1::Print()
{
    // Both boundary nodes report as PTYPE1.
    LogPrintf("\n>>> PTYPE1 model %s\n", Name());
    PrintPorts();
}

void PType1::Calc_Init()
{
    Pressure("P=", P, 1.0);
    Temperature("T=", T, 10.0);
    Calc_A();
}

void PType1::Calc_A()
{
    double r = rho, uu = u, hh = h;
    pvt.Props(P, T, zz, r, uu, hh);
    noFluid = NoProperties(r, uu, hh);
    if (Fault(FaultProps, !AllFinite({r, uu, hh}), "no fluid properties at P= %g, T= %g: rho and h held", P, T))
        return;
    rho = r;
    u = uu;
    h = hh;
}

PType2::PType2()
    : CnfgClass(VsimType::PType2, "PType2")
{
    MakePport(1, &P, &h, &rho, &zz);
}

int PType2::Keywords()
{
    DefKeyword(this);
    NodeKeywords();
    return 0;
}

void PType2::PortCnfg(Wport* w)
{
    ChoosePort(this, "PType2Port=", w);
}

void PType2::PrintPorts()
{
    PrintPort(0, " connections :");
    PrintPort(1, " connections :");
}

// ---------------------------------------------------------------------------
// Tank

Tank::Tank()
    : CnfgClass(VsimType::Tank)
{
    className = "Tank";
    RecalcAfterStep = true;
    kind |= 0x400; // a tank also carries the sub-kind 0x400
    InitComposition(zz);
    MakePport(0, &P, &h, &rho, &zz);
    AddParam(new RealParam("P", "Press??"));
    AddParam(new RealParam("V", "Volume"));
}

int Tank::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmEnum(RW, 0, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmEnum(RW, 0, 0x0f, "ConstT=", &ConstT, "ON", 1, "OFF", 0);
    ParmFluidTank(this, true);
    return 0;
}

bool Tank::Buildable()
{
    return ComponentsDefined("to hold");
}

void Tank::PortCnfg(Wport* w)
{
    Attach(pport[0], w);
}

void Tank::DefXvrs(VsimRef& ref)
{
    ref.Name("P", &P);
    ref.Name("T", &T);
    ref.Name("Q", &Q);
    ref.Name("Mw", &Mw);
    ref.Name("rho", &rho);
    ref.Name("z", &Z);
    NameComponents(*this, ref, "zz_", zz.Data());
}

void Tank::DefConY(VsimRef& ref)
{
    ref.Name("P", &P);
}

void Tank::DefConIO(VsimRef& ref)
{
    ref.Name("P", &P);
}

double Tank::GetDouble(const QString& name, bool* ok) const
{
    const bool known = name == QLatin1String("P") || name == QLatin1String("V");
    if (ok)
        *ok = known;
    if (!known)
        return 0.0;
    return name == QLatin1String("P") ? P : V;
}

void Tank::Print()
{
    LogPrintf("\n>>> TANK model %s\n", Name());
    PrintPort(0, " connections :");
    LogPrintf("       mode= %s\n", mode ? "DYNAMIC" : "STATIC");
    LogPrintf("       P= %g\n", P);
    LogPrintf("       T= %g\n", T);
    LogPrintf("       rho= %g\n", rho);
    LogPrintf("       Z= %g\n", pvt.Z);
    LogPrintf("       Mw= %g\n", Mw);
    LogPrintf("       tau= %g\n", tau);
    LogPrintf("       Win= %g\n", pport[0]->SumWin());
    LogPrintf("       mtot= %g\n", m);
}

void Tank::ResidenceTime()
{
    tau = pport[0]->SumWin();
    if (tau > 0)
        tau = m / tau;
}

void Tank::Calc_Init()
{
    Param("V=", V, SmallestVolume, VsimRange::Volume, 10.0);
    Pressure("P=", P, 1.0);
    Temperature("T=", T, 10.0);
    Param("Z=", Z, SmallestZ, LargestZ, 1.0);
    pvt.P0 = P;
    pvt.Z = Z;
    if (Vsim().doMolbal)
        pvt.MwFix = Mw;
    double r = rho, uu = u, hh = h;
    pvt.Props(P, T, zz, r, uu, hh);
    noFluid = NoProperties(r, uu, hh);
    startP = P;
    startT = T;
    if (!Fault(FaultProps, !AllFinite({r, uu, hh}), "no fluid properties at P= %g, T= %g", P, T)) {
        rho = r;
        u = uu;
        h = hh;
    }
    const double mix = pvt.MixMw(zz);
    if (mix > 0 && std::isfinite(mix))
        Mw = mix;
    pport[0]->Mw = Mw;
    m = V * rho;
    n = m / (Mw * 0.001);
    for (int i = 0; i < CompDef::Count(); ++i)
        mi[i] = zz[i] * m;
    U = m * u;
    Us = U * 1e-6;
    ResidenceTime();
    if (mode != 1)
        return;
    for (int i = 0; i < CompDef::Count(); ++i)
        AddState(&mi[i], &dmi[i]);
    if (!ConstT)
        AddState(&Us, &dUs);
    if (Vsim().doMolbal)
        AddState(&n, &dn);
}

void Tank::Calc_A()
{
    if (mode == 1) {
        const double total = TotalMass(mi);
        if (Fault(FaultEmpty, !(total > 0) || !std::isfinite(total),
                  "empty (m= %g): composition, P and T held", total)) {
            pport[0]->Mw = Mw;
            return;
        }
        m = total;
        for (int i = 0; i < CompDef::Count(); ++i)
            zz[i] = mi[i] / m;
        if (Fault(FaultVolume, !(V > 0), "V= %g is not a positive number: P and T held", V)) {
            pport[0]->Mw = Mw;
            return;
        }
        rho = m / V;
        if (!ConstT) {
            U = Us * 1e6;
            u = U / m;
        }
        if (Vsim().doMolbal && !Fault(FaultMoles, !(n > 0), "no moles (n= %g): Mw held", n)) {
            Mw = m / n * 1000.0;
            pvt.MwFix = Mw;
        }
        double p = P, t = T, hh = h;
        pvt.InvProps(rho, u, zz, p, t, hh);
        if (!Fault(FaultProps, !AllFinite({p, t, hh}), "no pressure or temperature at rho= %g, u= %g: P and T held",
                   rho, u)) {
            P = p;
            T = t;
            h = hh;
        }
        if (!Vsim().doMolbal) {
            const double mix = pvt.MixMw(zz);
            if (mix > 0 && std::isfinite(mix))
                Mw = mix;
        }
    } else {
        if (Vsim().doMolbal) {
            pvt.MwFix = Mw;
            pvt.Z = Z;
        }
        double r = rho, uu = u, hh = h;
        pvt.Props(P, T, zz, r, uu, hh);
        if (!Fault(FaultProps, !AllFinite({r, uu, hh}), "no fluid properties at P= %g, T= %g", P, T)) {
            rho = r;
            u = uu;
            h = hh;
        }
    }
    pport[0]->Mw = Mw;
}

namespace {

// The largest share of its value by which the Jacobian's step moves one of
// the given states; each state carries the pressure in proportion (a gas's
// pressure in its mass and energy), so this is the share of the pressure.
double StateHair(std::initializer_list<double> states)
{
    double share = 0.0;
    for (double x : states)
        if (x != 0.0 && std::isfinite(x))
            share = std::max(share, VsimSolver::Perturbation(x) / std::fabs(x));
    return share;
}

double ComponentHair(const double* mi, double energy)
{
    double share = StateHair({energy});
    for (int i = 0; i < CompDef::Count(); ++i)
        share = std::max(share, StateHair({mi[i]}));
    return share;
}

} // namespace

double Tank::PressureHair() const
{
    // Computed when a flow asks, near its rest only.
    return mode == 1 ? ComponentHair(mi, ConstT ? 0.0 : Us) : 0.0;
}

double Tank2::PressureHair() const
{
    return mode == 1 ? ComponentHair(mi, U) : 0.0;
}

bool Tank::OutOfBounds(std::string& why)
{
    return FluidTankOutOfBounds(*this, !ConstT, why);
}

double Tank::HeatRise() const
{
    return FluidTankHeatRise(*this, ConstT ? 0.0 : Q, pport[0]->SumWin());
}

void Tank::HeatShift(double dt, double mass, double& dP, double& dT) const
{
    // "ConstT=" ON holds the energy per kg: heat moves nothing.
    FluidTankHeatShift(*this, ConstT ? 0.0 : Q * dt, mass, dP, dT);
}

void Tank::Calc_D()
{
    ResidenceTime();
    if (mode != 1) {
        for (double& d : dmi)
            d = 0.0;
        dU = dUs = dn = 0.0;
        return;
    }
    for (int i = 0; i < CompDef::Count(); ++i)
        dmi[i] = pport[0]->Z(i);
    if (!ConstT) {
        dU = pport[0]->SumHW() + Q;
        dUs = dU * 1e-6;
    }
    dn = Vsim().doMolbal ? pport[0]->SumMolW() : 0.0;
}

// ---------------------------------------------------------------------------
// Tank2

Tank2::Tank2()
    : CnfgClass(VsimType::Tank2)
{
    className = "Tank2";
    RecalcAfterStep = true;
    InitComposition(zz);
    MakePport(0, &P, &h, &rho, &zz);
    MakePport(1, &P, &h, &rho, &zz);
}

int Tank2::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmEnum(RW, 0, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmFluidTank(this, false);
    return 0;
}

bool Tank2::Buildable()
{
    return ComponentsDefined("to hold");
}

void Tank2::PortCnfg(Wport* w)
{
    ChoosePort(this, "Tank2Port=", w);
}

void Tank2::DefXvrs(VsimRef& ref)
{
    ref.Name("P", &P);
    ref.Name("T", &T);
}

void Tank2::DefConY(VsimRef& ref)
{
    ref.Name("P", &P);
}

void Tank2::Print()
{
    LogPrintf("\n>>> TANK2 model %s\n", Name());
    PrintPort(0, " ");
    PrintPort(1, " ");
}

void Tank2::Calc_Init()
{
    Param("V=", V, SmallestVolume, VsimRange::Volume, 10.0);
    Pressure("P=", P, 1.0);
    Temperature("T=", T, 10.0);
    Param("Z=", Z, SmallestZ, LargestZ, 1.0);
    pvt.Z = Z;
    double r = rho, uu = u, hh = h;
    pvt.Props(P, T, zz, r, uu, hh);
    noFluid = NoProperties(r, uu, hh);
    startP = P;
    startT = T;
    if (!Fault(FaultProps, !AllFinite({r, uu, hh}), "no fluid properties at P= %g, T= %g", P, T)) {
        rho = r;
        u = uu;
        h = hh;
    }
    m = V * rho;
    for (int i = 0; i < CompDef::Count(); ++i)
        mi[i] = zz[i] * m;
    U = u * m;
    if (mode != 1)
        return;
    for (int i = 0; i < CompDef::Count(); ++i)
        AddState(&mi[i], &dmi[i]);
    AddState(&U, &dU);
}

void Tank2::Calc_A()
{
    const double total = TotalMass(mi);
    if (Fault(FaultEmpty, !(total > 0) || !std::isfinite(total), "empty (m= %g): P and T held", total))
        return;
    if (Fault(FaultVolume, !(V > 0), "V= %g is not a positive number: P and T held", V))
        return;
    m = total;
    rho = m / V;
    u = U / m;
    double p = P, t = T, hh = h;
    pvt.InvProps(rho, u, zz, p, t, hh);
    if (Fault(FaultProps, !AllFinite({p, t, hh}), "no pressure or temperature at rho= %g, u= %g: P and T held", rho,
              u))
        return;
    P = p;
    T = t;
    h = hh;
}

bool Tank2::OutOfBounds(std::string& why)
{
    return FluidTankOutOfBounds(*this, true, why);
}

double Tank2::HeatRise() const
{
    return FluidTankHeatRise(*this, Qin, pport[0]->SumWin() + pport[1]->SumWin());
}

void Tank2::HeatShift(double dt, double mass, double& dP, double& dT) const
{
    FluidTankHeatShift(*this, Qin * dt, mass, dP, dT);
}

void Tank2::Calc_D()
{
    if (mode != 1) {
        for (double& d : dmi)
            d = 0.0;
        dU = 0.0;
        return;
    }
    for (int i = 0; i < CompDef::Count(); ++i)
        dmi[i] = pport[1]->Z(i) + pport[0]->Z(i);
    dU = pport[1]->SumHW() + pport[0]->SumHW() + Qin;
}

// ---------------------------------------------------------------------------
// TankL

TankL::TankL()
    : CnfgClass(VsimType::TankLiq)
{
    className = "TankL";
    RecalcAfterStep = true;
    InitComposition(zz);
    MakePport(0, &P, &h, &rho, &zz);
}

int TankL::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmEnum(RW, 0, 0x0f, "mode=", &mode, "STATIC", 0, "DYNAMIC", 1);
    ParmEnum(RW, 0, 0x0f, "constP=", &constP, "OFF", 0, "ON", 1);
    ParmEnum(RW, 0, 0x8f, "coneOn=", &coneOn, "ON", 1, "OFF", 0);
    ParmTankPvt(this, pvt, false);
    ParmDouble(RW, StateAttr, 0x0f, "P=", &P);
    ParmDouble(RW, StateAttr, 0x0f, "V=", &Vliq);
    ParmDouble(RW, 0, 0x0f, "Vtot=", &Vtot);
    ParmDouble(RW, 0, 0x0f, "level=", &level);
    ParmDouble(RW, StateAttr, 0x0f, "rho=", &rho);
    ParmDouble(RW, 0, 0x0f, "n=", &n);
    ParmComposition(this, RW, StateAttr, 0x0f, "zz=", &zz);
    return 0;
}

bool TankL::Buildable()
{
    return ComponentsDefined("to hold");
}

void TankL::PortCnfg(Wport* w)
{
    Attach(pport[0], w);
}

void TankL::DefXvrs(VsimRef& ref)
{
    ref.Name("Pout", &Pout);
    ref.Name("P", &P);
    // In a model's forecast its links read the level counting what it
    // spilled (CountOverflow).
    ref.Name("level", &level, &shownLevel);
    ref.Name("area", &area);
    ref.Name("Vliq", &Vliq);
    ref.Name("Vgas", &Vgas);
}

void TankL::DefConY(VsimRef& ref)
{
    ref.Name("level", &level);
    ref.Name("P", &P);
}

void TankL::Print()
{
    LogPrintf("\n>>> TANK model %s\n", Name());
    PrintPort(0, " ");
}

void TankL::Calc_Init()
{
    Param("rho=", rho, VsimRange::DensityLow, VsimRange::DensityHigh, 1000.0);
    Param("level=", level, SmallestLevel, VsimRange::Level, 1.0);
    if (!(Vliq >= 0) || !std::isfinite(Vliq)) {
        LogPrintf(">>> ERROR: TankL %s: V= %g is no liquid volume, 1 used\n", Name(), Vliq);
        Vliq = 1.0;
    }
    Param("V=", Vliq, 0.0, VsimRange::Volume, 1.0);
    Param("Vtot=", Vtot, 0.0, VsimRange::Volume, 0.0);
    Pressure("P=", P, 1.0);
    Param("n=", n, 0.0, LargestExponent, 1.0);
    pport[0]->empty = false;
    if (coneOn) {
        if (Vliq > 0) {
            cone.r = std::sqrt(Vliq * ThreeOverPi / level);
            cone.halfAngle = std::atan(cone.r / level);
            cone.h = level;
            cone.volume = Vliq;
        } else {
            // An empty cone has no shape to take: the default one (45
            // degrees) is used.
            LogPrintf(">>> ERROR: TankL %s: an empty cone (V= 0) has no shape: half-angle %g used\n", Name(),
                      cone.halfAngle);
            cone.r = 0.0;
        }
        cone.area = cone.r * cone.r * Pi;
        area = cone.area;
    } else {
        area = Vliq / level;
        if (!(area > 0)) {
            LogPrintf(">>> ERROR: TankL %s: V= %g and level= %g give no area: area 1 used\n", Name(), Vliq, level);
            area = 1.0;
        }
    }
    P0 = P;
    m = rho * Vliq;
    Pout = rho * level * BarPerMetreRho + P;
    Vgas = Vgas0 = Vtot - Vliq;
    gasCap = Vgas0 > 0;
    if (!gasCap && !constP)
        LogPrintf(">>> ERROR: TankL %s: Vtot= %g leaves no gas cap above V= %g: P held at %g\n", Name(), Vtot, Vliq,
                  P);
    for (int i = 0; i < CompDef::Count(); ++i)
        mi[i] = zz[i] * m;
    stepper = MainSolver();
    counted = nullptr;
    spilt = dspilt = 0.0;
    shownLevel = level;
    if (mode == 1)
        for (int i = 0; i < CompDef::Count(); ++i)
            AddState(&mi[i], &dmi[i]);
}

void TankL::Calc_A()
{
    if (mode == 1 && !Fault(FaultDensity, !(rho > 0), "rho= %g is not a positive number: level held", rho)) {
        // A component mass below 0 (drawn beyond the contents within an
        // integration step) counts as none.
        m = 0.0;
        for (int i = 0; i < CompDef::Count(); ++i)
            m += mi[i] > 0 ? mi[i] : 0.0;
        const bool empty = !(m > 0);
        pport[0]->empty = empty;
        if (empty) {
            // A tank fed less than it is drawn runs empty again and again:
            // while it does, one episode, logged once.
            Fault(FaultEmpty, true, "empty: it lets nothing out until something flows in");
            FaultLasts(FaultDrained);
        } else {
            for (int i = 0; i < CompDef::Count(); ++i)
                zz[i] = (mi[i] > 0 ? mi[i] : 0.0) / m;
        }
        Vliq = m / rho;
        if (coneOn) {
            const double t = std::tan(cone.halfAngle);
            cone.r = std::cbrt(t * Vliq * ThreeOverPi);
            level = cone.r / t;
            area = cone.r * cone.r * Pi;
        } else {
            level = Vliq / area;
        }
    }
    Vgas = Vtot - Vliq;
    if (!constP && gasCap &&
        !Fault(FaultGasCap, !(Vgas > 0), "the gas cap is full (Vgas= %g): P held", Vgas)) {
        const double p = std::pow(Vgas0 / Vgas, n) * P0;
        if (!Fault(FaultProps, !std::isfinite(p), "no gas-cap pressure at Vgas= %g: P held", Vgas))
            P = p;
    }
    Pout = level * rho * BarPerMetreRho + P;
    shownLevel = level;
    if (counted && spilt > 0 && counted->Forecasting() && rho > 0)
        shownLevel = LevelAt(Vliq + spilt / rho);
}

double TankL::LevelAt(double v) const
{
    if (!coneOn)
        return v / area;
    const double t = std::tan(cone.halfAngle);
    return std::cbrt(t * v * ThreeOverPi) / t;
}

void TankL::CountOverflow(VsimModl& model)
{
    if (mode != 1 || !constP || !gasCap)
        return;
    VsimSolver* solver = model.Solver();
    if (solver->Nstates() >= VsimSolver::MAXSTATES) {
        LogPrintf(">>> WARNING: %s: TankL %s: no room for a state counting what it spills (%d states): its "
                  "predicted level stops at its top\n",
                  Where().c_str(), Name(), solver->Nstates());
        return;
    }
    solver->Add(&spilt, &dspilt);
    counted = &model;
}

void TankL::Calc_Restore()
{
    spilt = dspilt = 0.0;
}

void TankL::Calc_D()
{
    dspilt = 0.0;
    double in = 0.0;
    for (int i = 0; i < CompDef::Count(); ++i) {
        dmi[i] = mode == 1 ? pport[0]->Z(i) : 0.0;
        in += dmi[i];
    }
    if (mode != 1 || !constP || !gasCap || !(rho > 0))
        return;
    // Vented, it spills over its top what it cannot hold: within the
    // internal step it would fill past its top, the contents above the
    // top and what flows in beyond go over it (as the tank's mixture).
    // (The internal step of the run at half the step while it is judged.)
    const VsimSolver* steps = stepper;
    if (const VsimModl* sim = Sim(); sim && steps == sim->Solver())
        steps = sim->Stepping();
    const double dt = steps ? steps->StepLength() : 0.0;
    const double spill = dt > 0 ? in + (m - rho * Vtot) / dt : 0.0;
    if (!(spill > 0))
        return;
    Warning(FaultSpill, true, "full: it spills over its top (Vtot= %g m3) what flows in beyond what it holds", Vtot);
    for (int i = 0; i < CompDef::Count(); ++i)
        dmi[i] -= spill * zz[i];
    if (counted && counted->Forecasting())
        dspilt = spill;
}

bool TankL::LimitOutflow(double dt)
{
    if (mode != 1)
        return false;
    const int count = CompDef::Count();
    double in[CompDef::MaxComps] = {};
    double out[CompDef::MaxComps] = {};
    double passing = 0.0;
    for (const Wport* w = pport[0]->first; w; w = w->next) {
        if (!w->W || !w->zz || (w->owner && w->owner->refused))
            continue;
        const double flow = *w->W;
        for (int i = 0; i < count; ++i)
            (flow > 0 ? in : out)[i] += (*w->zz)[i] * std::fabs(flow);
        passing += std::fabs(flow);
    }
    double held = 0.0;
    double share = 1.0;
    for (int i = 0; i < count; ++i) {
        const double has = mi[i] > 0 ? mi[i] : 0.0;
        held += has;
        if (out[i] > 0)
            share = std::min(share, (has + dt * in[i]) / (dt * out[i]));
    }
    throughput = std::max(throughput, held + dt * passing);
    // Within rounding of the whole outflow, nothing is scaled.
    if (!(share < 1.0 - RoundingShare))
        return false;
    share = std::max(share, 0.0);
    Fault(FaultDrained, true, "runs empty: it gives out the %g kg it holds (outflows scaled by %g)", held, share);
    FaultLasts(FaultEmpty);
    drained = true;
    // Each flow element once, whatever number of its ports draws from the
    // tank.
    for (const Wport* w = pport[0]->first; w; w = w->next) {
        if (!w->W || !(*w->W < 0) || !w->owner || w->owner->refused)
            continue;
        bool before = false;
        for (const Wport* v = pport[0]->first; v != w && !before; v = v->next)
            before = v->owner == w->owner && v->W && *v->W < 0;
        if (!before)
            w->owner->ScaleFlow(share);
    }
    return true;
}

void TankL::Calc_Post()
{
    if (mode == 1) {
        const double hair = RoundingShare * throughput;
        for (int i = 0; i < CompDef::Count(); ++i)
            if (mi[i] < 0 ? mi[i] >= -hair : drained && mi[i] <= hair)
                mi[i] = 0.0;
    }
    throughput = 0.0;
    drained = false;
    PModel::Calc_Post();
}

bool TankL::OutOfBounds(std::string& why)
{
    if (PModel::OutOfBounds(why))
        return true;
    if (!std::isfinite(level) || !std::isfinite(P) || !std::isfinite(Pout))
        return Bad(why, "its level %g m or pressure %g bar is no finite number", level, P);
    for (int i = 0; mode == 1 && i < CompDef::Count(); ++i)
        if (mi[i] < 0)
            return Bad(why, "its mass of component %d is %g kg, below 0", i + 1, mi[i]);
    // Vented, it spills what passes its top (within an internal step, a
    // little may stay above it); with a closed gas cap its pressure keeps
    // what flows in from filling it.
    if (mode == 1 && gasCap && (constP ? Vliq > Vtot * (1.0 + SpillSlack) : !(Vgas > 0)))
        return Bad(why, "its liquid volume %g m3 fills the tank volume Vtot= %g m3", Vliq, Vtot);
    if (!(std::fabs(level) <= VsimRange::Level) || !(std::fabs(Pout) <= VsimRange::Pressure))
        return Bad(why, "its level %g m or bottom pressure %g bar is beyond %g m or %g bar", level, Pout,
                   VsimRange::Level, VsimRange::Pressure);
    // Its gas cap's pressure, which the flows through its port see.
    return mode == 1 && OutsideRange(P, 0.0, false, 1.0, why);
}
