// Generators of test signals added to measurements. The white-noise
// generator draws from the process-wide generator (random15.h): a generator
// that starts reseeds it for every user of the process.
//
//   NoisWite noise;            // off, not started, amplitude 0
//   noise.Wite = 1;            // "Wite= ON"
//   noise.WiteMaxA = 0.5f;     // "WiteMaxA="
//   float v = noise.Calc(N);   // uniform in [-0.5, 0.5]
#pragma once

// White noise of amplitude WiteMaxA.
struct NoisWite {
    int Wite = 0;          // on-word: 0 off
    int WiteNon = -1;      // step at which it started; -1 while off
    float WiteA = 0.0f;    // the last value
    float WiteMaxA = 0.0f; // amplitude

    // The value at step n: when on, the first call seeds the process-wide
    // generator with (37 n) AND 0x7fff and stores n as the start; the
    // amplitude is made positive (stored) and the value, uniform in
    // [-WiteMaxA, WiteMaxA], is kept in WiteA. When off: 0, and the start
    // is forgotten.
    float Calc(int n);
};
