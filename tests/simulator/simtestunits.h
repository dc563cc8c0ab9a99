// Small units for the simulator tests, built on the unit framework the way
// the plant units are:
//
//   LagNode:  a node holding one state x with dx/dt = (u - x) / tau plus
//             the net flow into its port 0; two ports, chosen per flow
//             element by "LagNodePort=" (Port0, Port1); "Data=" names
//             "x" and "u".
//   FlowLink: a flow element moving "W=" from the node of port 1 to the
//             node of port 0; "Data=" name "W".
//   TraceCon: a controller that only records its calls.
//
// Every Calc_A and Calc_D call is appended to Trace() as "<unit>.A" or
// "<unit>.D" while tracing is on.
#pragma once

#include <cmath>
#include "vsimunit.h"

#include <string>
#include <vector>

void RegisterSimTestUnits();
// How often part stands in text (the log lines a test expects once).
size_t Occurrences(const std::string& text, const std::string& part);
std::vector<std::string>& Trace();
extern bool Tracing;
// Derivative evaluations seen by LagNode units (Calc_D calls).
extern long long LagEvaluations;

class LagNode : public CnfgClass<LagNode, PModel> {
public:
    // A lag to test the frame's phases with, at any step: not a plant
    // whose integration error is judged (PModel::JudgedValues).
    static constexpr const char* Keyword = "LagNode:";

    LagNode();
    int Keywords() override;
    void PortCnfg(Wport* w) override;
    void DefXvrs(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;

    double x = 0.0;
    double dx = 0.0;
    double u = 0.0;
    double tau = 1.0;
    double P = 1.0;
    double h = 0.0;
    double rho = 1000.0;
    Vector zz;
};

class FlowLink : public CnfgClass<FlowLink, WModel> {
public:
    static constexpr const char* Keyword = "FlowLink:";

    FlowLink();
    int Keywords() override;
    void DefXvrs(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override {}
    void Calc_A() override;
    void Calc_D() override;

    double W = 0.0;
    double minusW = 0.0;
    double h = 0.0;
    double rho = 1000.0;
    Vector zz;
};

class TraceCon : public CnfgClass<TraceCon, CModel> {
public:
    static constexpr const char* Keyword = "TraceCon:";

    TraceCon();
    int Keywords() override;
    void Print() override;
    void Calc_Init() override {}
    void Calc_A() override;
    void Calc_D() override;
};
