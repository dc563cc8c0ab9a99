/*
 * Delays a value through a ring of samples whose index marks the oldest one. Start sizes and fills
 * the ring, and Push swaps one sample a call, so the delay is right only if StepGate lets one push
 * through per solver step. Save and Hold keep separate copies of the ring.
 */
#include "delayline.h"

#include "vsimsolver.h"

#include <cmath>

void DelayLine::Start(double x, double& delay, double dT)
{
    value = x;
    index = 0;
    n = 0;
    on = false;
    samples.Resize(0);
    if (delay > 1e-6 && dT > 0 && std::isfinite(dT))
        Fill(x, delay, dT);
    Save();
}

void DelayLine::Fill(double x, double& delay, double dT)
{
    const double steps = delay / dT;
    // Compared as a double, before the conversion to int, which a huge ratio would overflow. A
    // delay of 5 with dT 0.01 asks for 500 samples and becomes 100 samples and a delay of 1.
    if (steps > MaxSamples) {
        n = MaxSamples;
        delay = MaxSamples * dT;
    } else {
        n = int(steps);
    }
    // A delay shorter than one step holds no sample: it passes its value.
    on = n > 0;
    samples.Resize(n);
    for (int i = 0; i < n; ++i)
        samples[i] = x;
}

double DelayLine::Push(double x)
{
    if (!on) {
        value = x;
        return x;
    }
    // Read before it is overwritten: this slot was filled n pushes ago.
    value = samples[index];
    samples[index] = x;
    if (++index >= n)
        index = 0;
    return value;
}

void DelayLine::Save()
{
    savedSamples.Assign(samples);
    savedIndex = index;
    savedValue = value;
}

void DelayLine::Restore()
{
    if (savedSamples.Size() != samples.Size())
        return; // never saved since the start
    samples.Assign(savedSamples);
    index = savedIndex;
    value = savedValue;
}

void DelayLine::Hold()
{
    heldSamples.Assign(samples);
    heldIndex = index;
    heldValue = value;
}

void DelayLine::Rewind()
{
    if (heldSamples.Size() != samples.Size())
        return; // never held since the start
    samples.Assign(heldSamples);
    index = heldIndex;
    value = heldValue;
}

void StepGate::Reset(const VsimSolver* solver)
{
    last = solver ? solver->steps : -1;
}

bool StepGate::NewStep(const VsimSolver* solver, bool aside)
{
    if (!solver)
        return true;
    if (aside || solver->steps == last)
        return false;
    last = solver->steps;
    return true;
}
