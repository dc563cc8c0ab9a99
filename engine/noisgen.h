// Generators of test signals added to measurements (NoisXvr) and to the
// simulator's controller outputs, kept in the engine so that the
// connections and the simulator share them without depending on each
// other. Each is a plain record whose fields are its configuration
// keywords; Calc gives its value at step n for a step of ts seconds and
// keeps its state between steps. The white-noise generators draw from the
// process-wide generator (random15.h): a generator that starts reseeds it
// for every user of the process.
//
//   NoisWite noise;            // off, not started, amplitude 0
//   noise.Wite = 1;            // "Wite= ON"
//   noise.WiteMaxA = 0.5f;     // "WiteMaxA="
//   float v = noise.Calc(N);   // uniform in [-0.5, 0.5]
//
// A switched generator (all but the bias) has an on-word and a start step:
// the step at which it was first evaluated while on, -1 while off. Off, it
// gives 0 (the filter passes its input) and forgets its start; its other
// state (ramp value, integrated sum, filter state) is kept, so switching on
// again continues from it.
#pragma once

// Sine (on-word 1) or square wave (2) of amplitude SineA and period SineT
// minutes (at least one minute), starting at phase 0.
struct NoisSine {
    int Sine = 0;
    int SineNon = -1;
    float SineT = 1.0f;
    float SineA = 0.0f;
    float Calc(int n, float ts);
};

// A constant.
struct NoisBias {
    float BiasA = 0.0f;
    float Calc(int, float) const { return BiasA; }
};

// A ramp of RampR per minute, held within -RampMaxA..RampMaxA.
struct NoisRamp {
    int Ramp = 0;
    int RampNon = -1;
    float RampA = 0.0f;
    float RampR = 0.0f;
    float RampMaxA = 0.0f;
    float Calc(int n, float ts);
};

// White noise of amplitude WiteMaxA.
struct NoisWite {
    int Wite = 0;          // on-word: 0 off
    int WiteNon = -1;      // step at which it started; -1 while off
    float WiteA = 0.0f;    // the last value
    float WiteMaxA = 0.0f; // amplitude
    bool WiteSeedDue = false; // started ahead (Start): the first draw still seeds

    // The value at step n: when on, the first call seeds the process-wide
    // generator with (37 n) AND 0x7fff and stores n as the start; the
    // amplitude is made positive (stored) and the value, uniform in
    // [-WiteMaxA, WiteMaxA], is kept in WiteA. When off: 0, and the start
    // is forgotten. The step length plays no part.
    float Calc(int n, float ts = 0.0f);
    // On and not started: starts at step n as the first call would
    // (seeds, stores n and the positive amplitude) without drawing; the
    // first draw then seeds again, as a first call does.
    void Start(int n);
};

// Integrated white noise: the sum of white-noise increments of amplitude
// IwiteMaxA (the last increment in IwiteA).
struct NoisIwite {
    int Iwite = 0;
    int IwiteNon = -1;
    float IwiteA = 0.0f;
    float IwiteMaxA = 0.0f;
    float IwiteSum = 0.0f;
    float Calc(int n, float ts);
};

// First-order filter of time constant FiltT1 minutes; FiltA is its state.
struct NoisFilt {
    int Filt = 0;
    int FiltNon = -1;
    float FiltA = 0.0f;
    float FiltT1 = 0.0f;
    // The filtered value of u at step n; the first call after switching on
    // starts the filter at u.
    float Calc(int n, float ts, float u);
};
