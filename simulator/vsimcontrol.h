// The controllers of the simulator ("CModel" list):
//
//   PIDCon  a PID controller acting on unit variables: the measurement
//           "y=" of the unit "ObjY=", the manipulated variable "u=" of
//           "ObjU=", an optional feedforward "yff=" of "ObjYFF=", and in a
//           cascade the master named by "ObjRef=" with "refslave= u";
//           with a measurement filter, delay and noise, derivative and
//           feedforward filters, anti-windup, bumpless start, output
//           hysteresis, sampled operation ("DescrOn="), and gain and
//           integral-time tables
//   SumCon  a weighted sum of unit variables, one "Addend:" per term
//
//   PIDCon: LC1  ObjY= /Procs/plant/PModel/T1  y= level
//                ObjU= /Procs/plant/WModel/V1  u= hin
//                ref= 1.5  Kp= -20  Ti= 100  umin= 0  umax= 100
//   SumCon: S1
//   Addend: a1  Obj= /Procs/plant/WModel/V1  Data= W  Scale= 2
//
// The names after "y=", "u=", "refslave=", "yff=" and "Data=" are the
// ones the referenced unit declares for them. A controller without its y
// or u connection is left out of the build.
#pragma once

#include <algorithm>
#include <cmath>

#include "delayline.h"
#include "noisgen.h"
#include "vsimunit.h"

class PIDCon : public CnfgClass<PIDCon, CModel> {
public:
    static constexpr const char* Keyword = "PIDCon:";

    // Values of "Status=" ("AutoOn=" ON and OFF are AUTOMATIC and NOCONTROL).
    enum { NOCONTROL = 0, AUTOMATIC = 1, MANUAL = 2 };
    // Connections (places in con and conUnit).
    enum { ConY = 0, ConU = 1, ConRef = 2, ConYff = 3 };

    PIDCon();
    int Keywords() override;
    bool Buildable() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConRef(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // The sample time, the hysteresis band, the delay line and a sampled
    // controller's integral and feedforward filter travel with the
    // model's saved state.
    void Calc_Save() override;
    void Calc_Restore() override;
    void Calc_Resume(double late) override;
    void HoldStep() override;
    void RewindStep() override;

    // For the GUI's parameter editors.
    double GetDouble(const QString& name, bool* ok) const override;
    int GetInt(const QString& name, bool* ok) const override;
    bool GetBool(const QString& name, bool* ok) const override;

    // The output dead band: a value within low..high gives the held value;
    // any other is held and centres a new band of half-width size.
    struct Hysteresis {
        int on = 0;
        double size = 0.0;
        double low = 0.0;
        double high = 0.0;
        double held = 0.0;
        double Apply(double x);
    };

    // Kp (gain table, by yd) or Ti (Ti table, by the control error) from
    // breakpoints X and values G: G[0] up to X[0], the last value beyond
    // the last breakpoint, linear in between; two equal breakpoints give
    // the value at the first of them. False without a table.
    static bool Lookup(const Vector& X, const Vector& G, double x, double& out);

    int Status = AUTOMATIC;
    int DescrOn = 0;
    int slave = 0;
    int master = 0;
    bool integralOn = false;
    bool derivativeOn = false;
    int BumplessOn = 0;
    double yin = 0.0;
    double ymeas = 0.0;
    double ydel = 0.0;
    double Tmeas = 0.0;
    double dymeas = 0.0;
    double y = 0.0;
    double ymin = -1e12;
    double ymax = 1e12;
    double yFFin = 0.0;
    double yFFf = 0.0;
    double dyFFf = 0.0;
    double u = 0.0;
    double uout = 0.0;
    double umin = -1e12;
    double umax = 1e12;
    double ref = 0.0;
    double Kp = 0.0;
    double KpFF = 0.0;
    double tauFF = 1.0;
    double Ti = 1e12;
    double Td = 0.0;
    double Tdf = 0.0;
    double b = 1.0;
    double Taw = 1e12;
    double I = 0.0;
    double dI = 0.0;
    double ydf = 0.0;
    double dydf = 0.0;
    double yd = 0.0;
    double e = 0.0;
    double dT = 1.0;
    double next = 0.0; // the instant of the last sample
    Hysteresis hyst;
    NoisWite noise;
    int delayOn = 0;
    double delaySize = 0.0;
    int GainScheduleOn = 0;
    Vector GainVec;
    Vector InputVec;
    int TiScheduleOn = 0;
    Vector TiVec;
    Vector TiInputVec;

private:
    // "ObjY=" and "y=", ... : the unit reference and the name of one of
    // its variables.
    void Connection(int k, const char* objKey, const char* key, node* root);
    // A cascade: "refslave=" naming the u of the controller of "ObjRef=".
    void Cascade();
    PIDCon* Master() const;
    // Whether y or u has lost its unit while the simulator runs (a member
    // update of "ObjY=" or "ObjU="): logged once, the values are held.
    bool Unconnected();
    PIDCon* Slave() const;
    // ymeas through the delay line, one push per internal step.
    double Delay(double x);
    // A sampled controller: the number of samples due at this evaluation,
    // counted at the first evaluation of each internal step of the run
    // (see vsimcontrol.cpp); 0 at the others.
    double DueSamples();
    // The next instant lies rest after the start of the present internal
    // step, of length step: wait and lead for it.
    void Place(double rest, double step);
    // One calculation of the output from the measurement (a sampled
    // controller's sample); whether u passed its limits.
    bool Compute();
    void ScheduleGain();
    // Ti from its table; a value the integral cannot divide by is held,
    // with a message when report is set.
    void ScheduleTi(bool report);
    double Clamp(double v, double lo, double hi) const { return v < lo ? lo : v > hi ? hi : v; }
    // I such that u equals the given output.
    double Tracking(double output) const { return output - (b * ref - yd) * Kp - KpFF * yFFf; }
    bool Discrete() const { return DescrOn != 0; }
    // The solver taking the simulator's internal steps now (its Starting
    // and Perturbing tell the evaluation under way); null outside one.
    const VsimSolver* Stepping() const;

    // The integral is a state of the solver (continuous, with an integral
    // time at the build).
    bool integralState = false;
    // The integral is held at an output limit in this internal step.
    bool limited = false;

    int marks[4] = {};
    DelayLine delayLine;
    StepGate gate;
    // A sampled controller's count of internal steps to its next sample:
    // the internal steps after the present one that come before the one
    // that takes it (wait, a whole number), how far that step starts past
    // the sample's instant (lead), and the step length and "dT=" they were
    // counted with; the run's step count at the last evaluation that
    // counted.
    struct SampleCount {
        double wait = 0.0;
        double lead = 0.0;
        double step = 0.0;
        double period = 0.0;
    };
    SampleCount count;
    long long counted = 0;
    // At most this many samples in one internal step (a "dT=" far shorter
    // than the internal step): the rest are left out, with an ERROR.
    static constexpr double MaxSamples = 1000;
    double savedNext = 0.0;
    SampleCount savedCount;
    Hysteresis savedHyst;
    double savedI = 0.0;  // Calc_Save: a sampled controller's integral
    double savedFF = 0.0; // and feedforward filter
    double heldNext = 0.0; // HoldStep
    SampleCount heldCount;
    Hysteresis heldHyst;
    NoisWite heldNoise;
    // The values HoldStep keeps besides (Moved: null after the last).
    double* Moved(int k);
    double heldValues[18] = {};
    bool heldFlags[3] = {};
    double heldOutput = 0.0;
};

class Addend;

class SumCon : public CnfgClass<SumCon, CModel> {
public:
    static constexpr const char* Keyword = "SumCon:";

    // Becomes the current sum, which the next "Addend:" joins.
    SumCon();
    ~SumCon() override;
    int Keywords() override;
    void DefXvrs(VsimRef& ref) override;
    void DefConIO(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    void Calc_D() override;
    void Calc_A() override {}

    // The sum constructed last, while it lives.
    static SumCon* Current;

    double Sum = 0.0;
    node* Addends; // the "Addends" list

private:
    void Add();
};

class Addend : public CnfgClass<Addend, node> {
public:
    static constexpr const char* Keyword = "Addend:";
    static constexpr int HeaderFlags = VsimUnit::HeaderFlags;
    // The current sum takes addends while it belongs to the simulator
    // being read.
    static node* OwnerList();

    int Keywords() override;

    node* Obj = nullptr;    // "Obj=": a node or flow element
    double* Data = nullptr; // "Data=": one of the unit's input/output values
    double Scale = 1.0;     // "Scale="
    int dataMark = 0;
};
