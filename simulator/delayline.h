// A transport delay of a unit value, in whole internal steps of the
// simulator's main solver: a value pushed at one internal step comes out n
// steps later, n being the delay over the solver's step length (at most
// 100 samples). The owner pushes once per internal step; the evaluations
// within one step (four with RK4, the Jacobian's with IEULER) read the
// value of that step.
//
//   DelayLine line;
//   line.Start(x0, delay, solver->dT);     // build: n samples of x0
//   if (gate.NewStep(solver)) out = line.Push(x);   // each evaluation
//   else out = line.value;
#pragma once

#include "vector.h"

class VsimSolver;

class DelayLine {
public:
    static constexpr int MaxSamples = 100;

    // On when delay is above 1e-6 and covers at least one step of dT:
    // n = delay / dT (whole steps), cut to 100 with delay then 100 dT (the
    // delay used is given back through delay); every sample and value are
    // x. Otherwise off: Push passes its value through. The start is also
    // the saved state until the first Save.
    void Start(double x, double& delay, double dT);
    // The sample of n pushes ago; x takes its place. Off: x.
    double Push(double x);
    // Copies the samples, the ring position and the value, and back (the
    // simulator's save and restore phases).
    void Save();
    void Restore();
    // The same in a slot of its own: the simulator holds the line at the
    // start of an engine step that it integrates twice (VsimModl), apart
    // from what its save phase keeps.
    void Hold();
    void Rewind();

    bool On() const { return on; }
    int Length() const { return n; }

    double value = 0.0; // the last output

private:
    void Fill(double x, double& delay, double dT);

    bool on = false;
    int n = 0;
    int index = 0;
    Vector samples;
    Vector savedSamples;
    int savedIndex = 0;
    double savedValue = 0.0;
    Vector heldSamples;
    int heldIndex = 0;
    double heldValue = 0.0;
};

// Tells the first evaluation of each internal step of a solver from the
// others.
class StepGate {
public:
    // True at the first call within an internal step of the solver (and
    // when there is no solver); false in an evaluation aside from the
    // solver's steps (the network solver's pass, which does not count
    // them: after the run at half the step it was taken for a step of its
    // own, and a delay line moved twice in the engine step's first).
    bool NewStep(const VsimSolver* solver, bool aside = false);
    // The solver's current step counts as seen: the next new step is the
    // solver's next internal step (at the build).
    void Reset(const VsimSolver* solver);

private:
    long long last = -1;
};
