// Process-engineering built-ins of the calculation language: lab-sample
// validation (labupdt), the steady-state LP optimiser (lpopt), property
// correlations of petroleum fractions and steam (hliq, hvap, pfmw, hvapw)
// and blending rules (distmix, linmix, flashmix, viscmix, cloudmix).
//
// Units of the correlations: temperatures in degrees Celsius, densities in
// kg/m3, the Watson characterisation factor, pressures in bar gauge;
// enthalpies come out in Btu/lb times 2.3244.
#pragma once

#include "calcbuiltins.h"

#include <cstdio>

class SampleTvr;

// ---- Property correlations: every argument present and GOOD, else 0.0
// and BAD (with one log line when an argument is present but BAD).

class CalcCorrelation : public CalcFunctionNode {
public:
    CalcCorrelation(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    // The arguments' values when there are count of them and all are GOOD;
    // a BAD one logs "N: <error> NAME = value status ..." with names[i].
    bool Inputs(int count, const char* error, const char* const* names, double* out);
};

class CalcHliq : public CalcCorrelation {
public:
    using CalcCorrelation::CalcCorrelation;

protected:
    void Eval(int flags) override;
};

class CalcHvap : public CalcCorrelation {
public:
    using CalcCorrelation::CalcCorrelation;

protected:
    void Eval(int flags) override;
};

class CalcPfmw : public CalcCorrelation {
public:
    using CalcCorrelation::CalcCorrelation;

protected:
    void Eval(int flags) override;
};

class CalcHvapw : public CalcCorrelation {
public:
    using CalcCorrelation::CalcCorrelation;

protected:
    void Eval(int flags) override;
};

// ---- Blending rules: a component count n, then per component a volume and
// its property (three values for distmix); at most MaxComponents.

constexpr int MixMaxComponents = 10;

// linmix, flashmix, viscmix and cloudmix: the rule is picked by the name.
class CalcMixRule : public CalcFunctionNode {
public:
    CalcMixRule(const char* n, const char* a);

protected:
    void Eval(int flags) override;

private:
    enum Rule { Linear, Flash, Viscosity, Cloud } rule;
};

// distmix(A, B, n, V1, T1, S1, ...): the blend's temperature at B percent
// distilled, from each component's temperature Tk at A percent and slope Sk
// in degrees per percentage point.
class CalcDistMix : public CalcFunctionNode {
public:
    CalcDistMix(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

// ---- Lab-sample validation: labupdt(sample, model).
class CalcLabUpdt : public CalcFunctionNode {
public:
    CalcLabUpdt(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

    SampleTvr* SampleVar = nullptr; // the lab-sample variable (not owned)
    Xvr* ModelVar = nullptr;        // the model variable
    Xvr* RejectVar = nullptr;       // the reject counter
    double RampIncr = 0.0;          // correction per evaluation of the ramp
    unsigned char RampOn = 0;       // a ramp is in progress
    int RampLeft = 0;               // evaluations left on the ramp
    unsigned char FirstEval = 1;    // the arguments are not yet bound

protected:
    void Eval(int flags) override;

private:
    void Bind();
    void Validate(int N, FILE* out);
    void CountReject(int N);
};

// ---- LP optimiser: lpopt(ncvr, nmvr, Cvrs..., Mvrs/Dvrs..., c1 ... cn).
class CalcLpOpt : public CalcFunctionNode {
public:
    CalcLpOpt(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

    // The largest programme the optimiser takes: ncvr + nmvr variables.
    static constexpr int MaxVariables = 11;

protected:
    void Eval(int flags) override;
};
