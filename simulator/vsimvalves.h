// The two-port flow elements with their own physics ("WModel" list). Port
// 0 is the inlet side, port 1 the outlet side; the ports carry -W and W,
// so a positive W runs from the node of PortP0 to the node of PortP1. Each
// takes density, enthalpy, molar mass and composition from the upstream
// node: the one with the higher pressure, PortP1's when they are equal.
//
//   Valve    W = Cv f(pos) sqrt(rho |dP|), f linear, "NonlinON=" or a
//            piecewise-linear "MultilinON=" characteristic; DYNAMIC: the
//            position follows the demand "hin" with the lag "tau="
//   Pump     W = (dp dWdp + c0) n rho against a higher outlet pressure, 0
//            otherwise; DYNAMIC: the speed follows "nin" with "tau="
//   HeatEx   flow through Cv, counter-current exchange with a coolant
//            (duty from the inlet temperatures, UA and both flows);
//            DYNAMIC: the outlet temperature lags with "Tvv="
//   HeatExI  flow through Cv with a given outlet temperature "Tout="
//
//   Valve: V1  PortP0= T1  PortP1= T2  Cv= 0.05  mode= DYNAMIC  tau= 5
//
// The stroke is 0 to 100 %: a demand beyond it is taken as the stop it
// points at (and logged once per episode), so that the position, STATIC or
// lagging, stays within the stroke; a lag carried into a stop rests there.
//
// Within a hair of dP = 0 (LaminarShare of the higher pressure, wider for a
// node whose states the Jacobian's step moves by more) the flows
// through a coefficient (Valve, HeatEx, HeatExI) run on a line through 0
// that meets the root, so that a tank can come to rest against a node
// under IEULER.
//
// "EstCvON=" ON estimates Cv once at the build from the configured flow.
// A lag whose time constant is 0.0001 or less acts as none: the value
// follows its demand at once.
#pragma once

#include "vsimunit.h"

// The pressure difference of two node ports and the upstream one.
struct Upstream {
    double dP = 0.0;          // P of port 0's node minus P of port 1's node
    const Pport* from = nullptr; // the node port the flow comes from
    const Pport* to = nullptr;
    bool forward = false;     // dP above 0: the flow runs from port 0 to port 1
    double top = 0.0;         // the higher of the two pressures' magnitudes
};

// The share of the higher of its nodes' pressures within which a flow
// through a flow coefficient runs linear in the pressure difference
// instead of as its square root (see the flows in vsimvalves.cpp): a few
// times the relative step (1e-10) by which IEULER's Jacobian moves a
// tank's states, so that at a rest the Jacobian sees the line and not the
// root's kink, and far below any pressure difference the plant tells.
constexpr double LaminarShare = 3e-9;
// A band of that many times the share by which the Jacobian's step of a
// node's states moves its pressure (PModel::PressureHair), where that is
// wider: the same margin over the step as LaminarShare gives over 1e-10.
constexpr double HairWidths = 30.0;
// The widest band, a share of the higher pressure: a tank of a few grams
// still rests, and no flow a plant tells is changed.
constexpr double MaxLaminarShare = 1e-5;

class Valve : public CnfgClass<Valve, WModel> {
public:
    static constexpr const char* Keyword = "Valve:";

    Valve();
    int Keywords() override;
    // Both ports attached, and with "MultilinON=" ON two vectors of one
    // length of at least two breakpoints.
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void DefConU(VsimRef& ref) override;
    void DefConIO(VsimRef& ref) override;
    void SetPortvar(double W, double h, double rho, double Mw, double P, double T, const Vector& zz) override;
    void externFlow(double W, double h, double rho, const Vector& zz) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // A lag carried past a stop is held at the stop (unless it diverged:
    // further from its demand than at the start of the step); then
    // Calc_A.
    void Calc_Post() override;
    void Calc_Restore() override;
    void HoldStep() override { heldStart = stepStart; }
    void RewindStep() override
    {
        stepStart = heldStart;
        strayed = false;
    }
    // DYNAMIC: a position outside 0 .. 100 %, or further from its demand
    // than the step started and the demand moved (the lag diverged).
    bool OutOfBounds(std::string& why) override;
    // Its lag is judged by what it moves in the nodes (PModel::JudgedValues).
    // Its flow follows the pressures unless it is set from outside.
    const Pport* Across(const Pport* side) const override;
    // Cv times the characteristic at its position (without a lag, at its
    // demand; 0 with its flow set from outside).
    double Opening() const override;

    // "W" and "Cv" for the GUI's parameter editors.
    double GetDouble(const QString& name, bool* ok) const override;

    // The characteristic f(pos), both in percent.
    double Characteristic(double pos) const;
    // Cv from the configured flow and position and the nodes' pressures;
    // logs and keeps Cv when that is not possible.
    void EstCv();
    // The breakpoint vectors made valid: first 0, last 100, each one
    // between its predecessor and 100.
    void NormaliseVectors();

    int mode = 0;
    int externW = 0;
    int EstCvON = 0;
    int NonlinON = 0;
    int MultilinON = 0;
    Vector hposVec;
    Vector FhposVec;
    double W = 0.0;
    double minusW = 0.0;
    double h = 0.0;
    double T = 10.0;
    double rho = 1000.0;
    Vector zz;
    double Mw = 100.0;
    double Cv = 0.01;
    double hpos = 50.0;
    double dhpos = 0.0;
    double tau = 1.0;
    double hin = 50.0;
    double dP = 0.0;

private:
    bool Lagging() const { return mode == 1 && tau > 0.0001; }
    // hin held within the stroke; a demand beyond it is logged once per
    // episode.
    double Demand();

    double demand = 50.0; // hin within the stroke, as the last evaluation took it
    double stepStart = 50.0; // the position at the start of the engine step
    double heldStart = 50.0; // stepStart held (HoldStep)
    // The demands the evaluations of the engine step took: the first, the
    // last, and how far they moved in all (Calc_Post resets them).
    bool evaluated = false;
    double firstDemand = 50.0;
    double lastDemand = 50.0;
    double demandMoved = 0.0;
    bool strayed = false;      // the last step ended further from the demand (OutOfBounds)
    double strayedFrom = 50.0; // where it started that step
};

class Pump : public CnfgClass<Pump, WModel> {
public:
    static constexpr const char* Keyword = "Pump:";

    Pump();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void DefConU(VsimRef& ref) override;
    void SetPortvar(double W, double h, double rho, double Mw, double P, double T, const Vector& zz) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // DYNAMIC: a speed beyond VsimRange::Coefficient.
    bool OutOfBounds(std::string& why) override;

    int mode = 0;
    double W = 0.0;
    double minusW = 0.0;
    double T = 10.0;
    double h = 1.0;
    double rho = 1000.0;
    Vector zz;
    double c0 = 0.0;   // pump-curve constant, fitted at the build
    double dWdp = 0.0; // "dWdp="
    double n = 50.0;   // speed
    double dn = 0.0;
    double tau = 1.0;
    double nin = 50.0; // speed demand

private:
    bool Lagging() const { return mode == 1 && tau > 0.0001; }
};

class HeatEx : public CnfgClass<HeatEx, WModel> {
public:
    static constexpr const char* Keyword = "HeatEx:";

    HeatEx();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void DefConU(VsimRef& ref) override;
    void SetPortvar(double W, double h, double rho, double Mw, double P, double T, const Vector& zz) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // DYNAMIC: an outlet temperature outside the range of the parameters.
    bool OutOfBounds(std::string& why) override;
    // Its flow follows the pressures. What it delivers carries the enthalpy
    // of its own heat capacity, which the node's fluid model may take for
    // another temperature: it tells none.
    const Pport* Across(const Pport* side) const override { return OtherSide(side); }
    bool DeliveredTemperature(const Pport*, double&) const override { return false; }

    int mode = 0;
    int EstCvON = 0;
    double W = 0.0;
    double minusW = 0.0;
    double Wc = 1.0;   // coolant flow
    double Cv = 0.01;
    double Tset = 20.0; // outlet temperature the exchange gives
    double Tin = 20.0;
    double Tout = 10.0;
    double dTout = 0.0;
    double deltaT = 10.0; // design cooling of the stream at the build
    double Tcin = 10.0;
    double Tcout = 15.0;
    double h0 = 1.0;
    double h1 = 1.0;
    double hin = 0.0;
    double hout = 0.0;
    double rho = 1000.0;
    double cp = 4184.0;
    double cpc = 4184.0;
    double Q = 0.0;
    double Qc = 0.0;
    double Qv = 0.0;
    double Qcv = 0.0;
    double A = 1.0;
    double Ucoeff = 1.0;
    double Tvv = 0.0; // outlet lag
    Vector zz;

private:
    bool Lagging() const { return mode == 1 && Tvv > 0.0001; }
    // Heat capacities the temperatures are divided by: logged and held
    // while not positive.
    bool HeatCapacitiesValid();
};

class HeatExI : public CnfgClass<HeatExI, WModel> {
public:
    static constexpr const char* Keyword = "HeatExI:";

    HeatExI();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void SetPortvar(double W, double h, double rho, double Mw, double P, double T, const Vector& zz) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override {}
    // Its flow follows the pressures. What it delivers carries the enthalpy
    // of its own heat capacity, which the node's fluid model may take for
    // another temperature: it tells none.
    const Pport* Across(const Pport* side) const override { return OtherSide(side); }
    bool DeliveredTemperature(const Pport*, double&) const override { return false; }

    int mode = 0;
    int EstCvON = 0;
    double W = 0.0;
    double minusW = 0.0;
    double Cv = 0.01;
    double Tout = 10.0;
    double hout = 1.0;
    double h0 = 1.0;
    double h1 = 1.0;
    double rho = 1000.0;
    double Mw = 100.0;
    double Z = 1.0;
    Vector zz;
};
