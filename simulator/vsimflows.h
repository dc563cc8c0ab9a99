// The simple flow elements of the simulator ("WModel" list); none has
// states, their flows come from the configuration or from links:
//
//   WType1   a given flow "W=" into (positive) or out of one node
//   WType2   a given flow from the node of PortP0 to the node of PortP1
//   Source   a boundary stream of given P, T and composition into its node
//            (with "zink=" TRUE and a negative flow: a sink taking the
//            node's fluid)
//   Source2  a boundary stream whose flow, P, T and composition ("Win",
//            "Pin", "Tin", "zzin_<i>" through links) arrive after a
//            transport delay "delay=" (model time units), counted in the
//            main solver's internal steps
//
//   WType2: F1  PortP0= T1  PortP1= T2  W= 2
//   Source: S1  PortP0= T1  W= 1  P= 5  T= 20  zz= 8 1 0 0 0 0 0 0 0
//
// Port 0 carries the flow with the sign of a flow into its node; every
// port must be attached to a node before the build. A given flow that
// would draw from an empty node (vsimnodes.h) reaches the ports as 0
// while the node is empty, and as much as the node holds in the step it
// runs empty; "W=" keeps the given value, while a link, a measurement
// ("y=") or an addend reading "W" reads the flow that passes.
#pragma once

#include "delayline.h"
#include "vsimunit.h"

class WType1 : public CnfgClass<WType1, WModel> {
public:
    static constexpr const char* Keyword = "WType1:";

    WType1();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConU(VsimRef& ref) override;
    void Print() override;
    // The enthalpy of the flow is the node's; a flow out of the node (W
    // below 0) also takes the node's composition.
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override {}

    int mode = 0; // "mode=": read and written, no effect
    double W = 0.0;
    double Wnode = 0.0; // the flow through the port: W, or 0 while it draws from an empty node
    double P = 10.0;
    double T = 10.0;
    double h = 0.0;
    double rho = 1000.0;
    Vector zz;
};

class WType2 : public CnfgClass<WType2, WModel> {
public:
    static constexpr const char* Keyword = "WType2:";

    WType2();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConY(VsimRef& ref) override;
    void DefConU(VsimRef& ref) override;
    void Print() override;
    // Composition and enthalpy from the node the flow leaves (PortP0's
    // when W is above 0, else PortP1's); port 0 carries -W, port 1 W.
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override {}

    int mode = 0;
    double W = 0.0;
    double Wnode = 0.0;  // the flow through port 1: W, or 0 while it draws from an empty node
    double minusW = 0.0; // the flow through port 0
    double h = 1.0;
    double rho = 1000.0;
    Vector zz;
};

class Source : public CnfgClass<Source, WModel> {
public:
    static constexpr const char* Keyword = "Source:";

    Source();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConU(VsimRef& ref) override;
    void DefConIO(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override {}
    // Its own fluid, where it gives it out (not as a sink taking the
    // node's).
    bool FluidMissing(double& p, double& t) const override
    {
        p = P;
        t = T;
        return noFluid && (W >= 0 || !zink);
    }

    int zink = 0; // "zink=": TRUE with W below 0 takes the node's fluid
    double W = 0.0;
    double Wnode = 0.0; // the flow through the port: W, or 0 while it draws from an empty node
    double P = 10.0;
    double T = 10.0;
    double u = 0.0;
    double h = 0.0;
    double Mw = 100.0;
    double rho = 1000.0;
    double Z = 1.0;
    Vector zz;

protected:
    Source(int typeCode, const char* name);
    // The source's own fluid: the last composition entry completes the
    // sum to 1, then rho, u and h from P, T and the composition.
    void OwnFluid();
    // The "pvt =" line of the report.
    void PrintFluid();
    // The fluid parameters checked at the build: W, P, T, Mw, Z.
    void FluidParams();
    bool noFluid = false; // its own fluid has no properties (FluidMissing)
};

class Source2 : public CnfgClass<Source2, Source> {
public:
    static constexpr const char* Keyword = "Source2:";

    Source2();
    int Keywords() override;
    void DefXvrs(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_Save() override;
    void Calc_Restore() override;
    void HoldStep() override;
    void RewindStep() override;
    // Its delay lines move on as it runs.
    bool Repeatable() const override { return !Delayed(); }

    double delay = 0.0; // "delay=", model time units
    double Win = 0.0;
    double Pin = 10.0;
    double Tin = 10.0;
    double rhoin = 1000.0;
    Vector zzin;

private:
    bool Delayed() const { return delay > 1e-6; }

    DelayLine lineW;
    DelayLine lineP;
    DelayLine lineT;
    DelayLine lineZ[CompDef::MaxComps];
    StepGate gate;
};
