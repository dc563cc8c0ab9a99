// The pressure nodes of the simulator ("PModel" list):
//
//   PType1  boundary node, one port: given P, T and composition
//   PType2  the same with two ports, chosen per element by "PType2Port="
//   Tank    one port; component masses, internal energy (unless "ConstT="
//           ON) and, with "doMolbal=", moles as states; P and T from the
//           fluid model's inverse
//   Tank2   two ports ("Tank2Port="); component masses and energy
//   TankL   liquid tank with a gas cap, one port; component masses as
//           states, level from the liquid volume (upright cylinder, or an
//           apex-down cone with "coneOn="), gas-cap pressure by polytropic
//           compression unless "constP=" ON. Its masses stay at 0 or
//           above: an empty tank lets nothing out (its port is marked
//           empty, and the flow elements drawing from it stop), and in
//           the internal step in which it runs empty the flows out of it
//           are scaled to what it holds and receives (logged once), so
//           that no mass is made or lost. Vented ("constP=" ON, "Vtot="
//           above the liquid), it is full at "Vtot=": what flows in
//           beyond that spills over its top (logged once per episode),
//           in a prediction as in the plant; a model's forecast reports
//           the level counting what it spilled (CountOverflow).
//
//   VsimProc: plant  method= RK4  dT= 0.1
//     CompDef: water  Mw= 18  Cp= 4184
//     TankL: T1  mode= DYNAMIC  V= 2  level= 1  Vtot= 4  rho= 1000
//
// States exist only in mode DYNAMIC and are registered at the build;
// changing "mode=" later changes the equations (STATIC gives zero
// derivatives), not the registered states.
#pragma once

#include <algorithm>
#include <cmath>

#include "vsimunit.h"

// Boundary node with one port.
class PType1 : public CnfgClass<PType1, PModel> {
public:
    static constexpr const char* Keyword = "PType1:";

    PType1();
    int Keywords() override;
    void PortCnfg(Wport* w) override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void Print() override;
    // Density and enthalpy of the boundary fluid from P, T and the
    // composition (the fluid model's forward calculation).
    void Calc_Init() override;
    void Calc_A() override;
    bool NodeTemperature(double& t) const override
    {
        t = T;
        return true;
    }
    bool FluidMissing(double& p, double& t) const override
    {
        p = P;
        t = T;
        return noFluid;
    }

    int mode = 0; // "mode=": STATIC 0, DYNAMIC 1 (no effect)
    double P = 1.0;
    double T = 10.0;
    double rho = 1000.0;
    double h = 1.0;
    double u = 0.0;
    Vector zz;

protected:
    PType1(int typeCode, const char* keyword);
    bool noFluid = false; // FluidMissing
    // The keywords after the class keyword.
    void NodeKeywords();
    // The port report; PType2 adds its second port.
    virtual void PrintPorts();
};

// Boundary node with two ports.
class PType2 : public CnfgClass<PType2, PType1> {
public:
    static constexpr const char* Keyword = "PType2:";

    PType2();
    int Keywords() override;
    // "PType2Port=" (Port0, Port1) of the element at hand chooses the port.
    void PortCnfg(Wport* w) override;

protected:
    void PrintPorts() override;
};

// The keywords every tank declares for its fluid model ("pvt=": Idealgas,
// Liquid, CLiquid, and 3phase when allowed) on the unit's PvtState.
void ParmTankPvt(node* decl, PvtState& pvt, bool threePhase);

class Tank : public CnfgClass<Tank, PModel> {
public:
    static constexpr const char* Keyword = "Tank:";

    Tank();
    int Keywords() override;
    bool Buildable() override;
    void PortCnfg(Wport* w) override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void DefConIO(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // DYNAMIC: a mass that is not above 0, a negative pressure, or a
    // pressure, temperature or energy that is no finite number; a pressure
    // or temperature beyond what its connections and its heat input allow
    // (OutsideRange; the temperature unless "ConstT=" ON).
    bool OutOfBounds(std::string& why) override;
    // DYNAMIC: its pressure, and its temperature unless "ConstT=" ON.
    bool JudgedValues(double& p, double& t, bool& withT) const override
    {
        p = P;
        t = T;
        withT = !ConstT;
        return mode == 1;
    }
    // The heat input Q over dt (none with "ConstT=" ON).
    void HeatShift(double dt, double mass, double& dP, double& dT) const override;
    double HeatRise() const override;
    bool NodeTemperature(double& t) const override
    {
        t = T;
        return true;
    }
    bool RangeChecked() const override { return mode == 1; }
    double HeldMass() const override { return m; }
    bool Paced() const override { return mode == 1; }
    // Its start state (P=, T=).
    bool FluidMissing(double& p, double& t) const override
    {
        p = startP;
        t = startT;
        return noFluid;
    }
    double PressureHair() const override;

    // "P" and "V" for the GUI's parameter editors.
    double GetDouble(const QString& name, bool* ok) const override;

    int mode = 0;    // "mode=": STATIC 0, DYNAMIC 1
    int ConstT = 0;  // "ConstT=": ON holds the internal energy per kg
    double m = 10000.0;
    double mi[CompDef::MaxComps] = {};
    double dmi[CompDef::MaxComps] = {};
    double P = 1.0;
    double T = 10.0;
    double rho = 1000.0;
    double Z = 1.0;
    double Mw = 100.0;
    double n = 100.0; // moles (kmol) with "doMolbal="
    double dn = 0.0;
    double U = 1.0;   // internal energy, J (the solver sees U in MJ)
    double dU = 0.0;
    double u = 0.0;   // per kg
    double h = 1.0;
    double Q = 0.0;   // heat input, W
    double V = 10.0;
    double tau = 0.0; // residence time m / inflow
    Vector zz;

private:
    // Mass over inflow, or the inflow when there is none.
    void ResidenceTime();

    double Us = 0.0;  // U / 1e6: the registered state
    double dUs = 0.0;
    bool noFluid = false; // FluidMissing
    double startP = 0.0, startT = 0.0;
};

class Tank2 : public CnfgClass<Tank2, PModel> {
public:
    static constexpr const char* Keyword = "Tank2:";

    Tank2();
    int Keywords() override;
    bool Buildable() override;
    // "Tank2Port=" (Port0, Port1) of the element at hand chooses the port.
    void PortCnfg(Wport* w) override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // As Tank.
    bool OutOfBounds(std::string& why) override;
    bool JudgedValues(double& p, double& t, bool& withT) const override
    {
        p = P;
        t = T;
        withT = true;
        return mode == 1;
    }
    void HeatShift(double dt, double mass, double& dP, double& dT) const override;
    double HeatRise() const override;
    bool NodeTemperature(double& t) const override
    {
        t = T;
        return true;
    }
    bool RangeChecked() const override { return mode == 1; }
    double HeldMass() const override { return m; }
    bool Paced() const override { return mode == 1; }
    // Its start state (P=, T=).
    bool FluidMissing(double& p, double& t) const override
    {
        p = startP;
        t = startT;
        return noFluid;
    }
    double PressureHair() const override;

    int mode = 0;
    double m = 0.0;
    double mi[CompDef::MaxComps] = {};
    double dmi[CompDef::MaxComps] = {};
    double U = 0.0;
    double dU = 0.0;
    double Qin = 0.0; // heat input: no keyword, stays 0
    double P = 1.0;
    double T = 10.0;
    double u = 0.0;
    double h = 1.0;
    double rho = 1000.0;
    double Z = 1.0;
    double Mw = 100.0;
    double V = 10.0;
    double tau = 0.0;
    Vector zz;

private:
    bool noFluid = false; // FluidMissing
    double startP = 0.0, startT = 0.0;
};

class TankL : public CnfgClass<TankL, PModel> {
public:
    static constexpr const char* Keyword = "TankL:";

    TankL();
    int Keywords() override;
    bool Buildable() override;
    void PortCnfg(Wport* w) override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    // DYNAMIC: the mass from the component masses (a negative one counts
    // 0), the composition of the contents, and whether the tank is empty
    // (logged when it becomes so); then level, gas cap and pressures.
    void Calc_A() override;
    // DYNAMIC: what flows in and out; vented and full, less what spills
    // (in a model's forecast also counted, CountOverflow).
    void Calc_D() override;
    // What it spilled since the pass began goes back to none.
    void Calc_Restore() override;
    // DYNAMIC and vented, in a controller's model: what it spills over its
    // top in a forecast is counted by a state of its own (none when the
    // solver has no room for one: logged), and the level its links read
    // is then the level the liquid held and spilled would stand at were
    // its walls higher. What it holds, its pressures and the level its
    // controllers read stay the physical ones.
    void CountOverflow(VsimModl& model) override;
    // DYNAMIC: a component mass that rounding left within a hair of 0 (of
    // what passed through the tank in the step) is 0; then Calc_A.
    void Calc_Post() override;
    // More liquid than the tank holds (the gas cap full, or with "constP="
    // ON a liquid volume above "Vtot=" by more than its spill leaves), a
    // component mass below 0, or a level or pressure beyond the range of
    // the parameters or no finite number; with a closed gas cap, its
    // pressure beyond what its connections allow (OutsideRange).
    bool OutOfBounds(std::string& why) override;
    // A liquid tank's level follows its flows alone, and where it runs
    // empty or spills over its top within a step its own limits hold it
    // (LimitOutflow, the spill), limits of each internal step that the two
    // step lengths meet at different times by design: it is judged by
    // its bounds, not by the step's error (PModel::JudgedValues). A vented
    // tank keeps its pressure whatever its neighbours hold.
    bool RangeChecked() const override { return mode == 1 && !constP; }
    double HeldMass() const override { return m; }
    bool Paced() const override { return mode == 1; }
    // DYNAMIC: the flows out of it are limited to what it holds.
    bool LimitsOutflow() const override { return mode == 1; }
    // For each component, what an internal step of dt takes out of the
    // tank is at most what it holds plus what flows in: the flow elements
    // drawing from it are scaled by the smallest such share (logged once,
    // with the mass held).
    bool LimitOutflow(double dt) override;

    // The apex-down cone of "coneOn=".
    struct Cone {
        double h = 1.0;
        double r = 1.0;
        double area = 3.14159;
        double volume = 0.0;
        double halfAngle = 0.7853981633974483; // atan(1)
    };

    int mode = 0;
    int constP = 0;  // "constP=": ON holds the gas-cap pressure
    int coneOn = 0;  // "coneOn=": the liquid fills an apex-down cone
    double m = 1000.0;
    double mi[CompDef::MaxComps] = {};
    double dmi[CompDef::MaxComps] = {};
    double P = 1.0;        // gas-cap pressure, bar
    double Pout = 0.09806; // bottom pressure
    double rho = 1000.0;
    double n = 1.0;        // polytropic exponent of the gas cap
    double h = 1.0;
    double Vliq = 1.0;     // "V="
    double area = 1.0;
    double level = 1.0;
    double Vtot = 0.0;
    double Vgas = 0.0;
    double Vgas0 = 0.0;
    double P0 = 1.0;
    Cone cone;
    Vector zz;

private:
    bool gasCap = true; // the gas cap exists (Vtot above the liquid at the build)
    // The largest mass that passed through the tank in an internal step
    // of the engine step (held, in and out), and whether its outflows were
    // scaled: what Calc_Post counts as rounding.
    double throughput = 0.0;
    bool drained = false;
    const VsimSolver* stepper = nullptr; // the main solver: its internal step
    // The level at the liquid volume v, of the tank's shape.
    double LevelAt(double v) const;
    // What a model's vented tank spilled since the pass began (kg; a
    // state while counted is set) and the level its links read.
    const VsimModl* counted = nullptr;
    double spilt = 0.0;
    double dspilt = 0.0;
    double shownLevel = 1.0;
};
