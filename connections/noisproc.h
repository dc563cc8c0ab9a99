// Test signals added to measurements: a "NoisProc:" process connection
// holds "NoisXvr:" links, each adding to its variable's measurement, in the
// read phase of every step, the sum of a sine or square wave, a bias, a
// limited ramp, white noise and integrated white noise, passed through a
// first-order filter (the generators are in noisgen.h).
//
//   NoisProc: noise
//   NoisXvr: TI101  Wite= ON WiteMaxA= 0.2  Filt= ON FiltT1= 2
//
// Placed after the plant's own connection in the configuration, the
// connection adds its signals to the values just read. A controlled
// variable gets the whole signal added every step; any other variable only
// its change since the last step (the first step adds the whole signal), so
// that a value a variable keeps from step to step does not pile it up.
#pragma once

#include "basemodl.h"
#include "noisgen.h"
#include "pvr.h"

class NoisProc : public CnfgClass<NoisProc, CtrlModl> {
public:
    static constexpr const char* Keyword = "NoisProc:";
    static node* OwnerList() { return BaseProc::OwnerList(); }

    NoisProc();
    // 0x1 initialises every link, 0x80 adds the signals of the bound links;
    // nothing is written to the plant.
    int Calc(int flags) override;
    int Keywords() override;
};

class NoisXvr : public CnfgClass<NoisXvr, Pvr> {
public:
    static constexpr const char* Keyword = "NoisXvr:";

    NoisXvr();
    // 0x1 binds the link and forgets the last signal (the generators keep
    // their state); 0x80 adds the signal at the current step.
    int Calc(int flags) override;
    int Keywords() override;

    // The filtered signal at step n for a step of ts seconds (the
    // generators advance).
    float Signal(int n, float ts);

    float LastSignal = 0.0f; // the signal added in the previous step
    NoisSine Sine;
    NoisBias Bias;
    NoisRamp Ramp;
    NoisWite Wite;
    NoisIwite Iwite;
    NoisFilt Filt;
};
