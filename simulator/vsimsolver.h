// The fixed-step integrator of the process simulator.
//
// A solver sees a list of pairs (address of a state value, address of its
// time derivative), all doubles owned by the simulator's units, and one
// callback that evaluates every derivative from the current state values.
// The units register their states while the simulator builds them:
//
//   void Tank::Calc_Init() { AddState(&m, &dm); }   // with the current main solver
//   void Tank::Calc_D()    { dm = port->SumW(); }    // run by CalcDeriv
//
// and the simulator then advances them together:
//
//   solver.Step(t, target, sim);   // whole dT steps while t is below target
//
// The model time is kept as a count of internal steps, not as their sum:
// Step decides once how many steps an engine step takes (the fewest that
// reach its target, within a millionth of dT), and each ends at the start
// time plus its number times dT. A last step that ends within that
// millionth of the target ends on the target itself, so an engine step
// that is a whole number of internal steps ends exactly on the engine's
// time and nothing is carried from one engine step into the next (summed,
// the steps of 0.1 s fell more than a millionth of a step short of the
// engine's time after some hours of plant time: that engine step took one
// internal step more, and from then on the plant ran one internal step
// ahead of the engine's steps). Where the engine step is no whole number of steps the last
// one ends past the target and the next engine step starts there. The
// run at half the step and the trials of other steps (VsimModl) count
// their steps by the same rule (InternalSteps, TimeAfter).
//
// Methods: NONE evaluates the derivatives once and moves nothing; EULER
// explicit Euler; IEULER linearly implicit Euler, (I - hJ) x1 = x0 + h f(x0)
// - h J x0, with a forward-difference Jacobian J reused over "updateJ="
// steps and optionally limited to a band. With a band the columns are
// perturbed in groups that no derivative reads two of (after the first
// Jacobian, computed whole, has shown how far the states couple): L + U - 1
// evaluations instead of one per state when the model couples within the
// band, the same matrix entries either way; RK4 the classic fourth-order
// Runge-Kutta method; DOPRI, DOPRI5 and CVODE integrate nothing.
//
// The first evaluation of each internal step sees the states the step
// starts from, and there only a unit may move a state of its own (a
// controller's integral reset at its output limit, Starting): every method
// steps from the states that evaluation leaves.
#pragma once

#include "vector.h"

#include <cmath>
#include <cstdio>

// The derivative evaluation the solvers call back: reads the current state
// values and writes every registered derivative.
class VsimDerivs {
public:
    virtual void CalcDeriv() = 0;

protected:
    ~VsimDerivs() = default;
};

// Values of "method=".
namespace VsimMethod {
constexpr int NONE = 0;
constexpr int EULER = 1;
constexpr int IEULER = 2;
constexpr int RK4 = 3;
constexpr int DOPRI = 4;
constexpr int DOPRI5 = 5;
constexpr int CVODE = 6;
} // namespace VsimMethod

// The name of a method ("EULER", ...; "?" for a value that names none).
const char* VsimMethodName(int method);

class VsimSolver {
public:
    static constexpr int MAXSTATES = 400;
    // A Step that would need more internal steps than this is refused: the
    // states stay, time goes on to the target (a dT far too small for the
    // time to cover would otherwise hold the engine step for minutes).
    static constexpr double MaxInternalSteps = 1e6;
    // With a band, every this many Jacobians one is computed whole (one
    // evaluation per state), so that a coupling the earlier ones did not
    // show (a valve that was shut) widens the groups of columns.
    static constexpr int WholeJacobianEvery = 100;

    VsimSolver();
    // Closes the output file of DOPRI5 or CVODE.
    ~VsimSolver();
    VsimSolver(const VsimSolver&) = delete;
    VsimSolver& operator=(const VsimSolver&) = delete;

    // Appends a pair; with MAXSTATES pairs registered it logs the limit and
    // registers nothing. Null addresses are refused with a log line.
    void Add(double* x, double* dx);
    // Forgets every registered pair (a simulator that is built again
    // registers its states again).
    void Reset();
    // Once after the units registered their states: sizes the Jacobian
    // (IEULER), opens "dopri5_out" (DOPRI5) or "cvode_out" (CVODE), and
    // takes the state values as the saved state, so that a restore before
    // the first save starts from them.
    void Init();
    // Logs what keeps the settings from integrating: a dT that is not
    // positive with EULER, IEULER or RK4, or a method that integrates
    // nothing. True when the solver integrates.
    bool CheckSettings();
    // Advances time (the caller's model time) to target, see the methods;
    // model receives every derivative evaluation.
    void Step(double& time, double target, VsimDerivs* model);
    // Copies the state values into saved, and back; a restore makes the
    // next IEULER step compute a fresh Jacobian.
    void SaveState();
    void RestoreState();

    int Nstates() const { return nstates; }
    // The length of one internal step: dT (times "dTscaleIEuler=" for
    // IEULER, whose formula takes that step).
    double StepLength() const { return method == VsimMethod::IEULER ? dTscaleIEuler * dT : dT; }
    // Whether method and dT let Step integrate.
    bool Integrates() const;
    // One internal step of the method (EULER, IEULER, RK4) from the state
    // values, with model as the callback; time and the step count are the
    // caller's.
    void Internal();
    // EULER or RK4: a method whose step is stable only below a limit.
    bool Explicit() const { return method == VsimMethod::EULER || method == VsimMethod::RK4; }
    // The order of the method's error in dT: 1 for EULER and IEULER, 4 for
    // RK4 (0 for a method that integrates nothing).
    int Order() const;
    // The internal steps Step takes from time to target (0 when it takes
    // none), and the model time it ends at.
    long long InternalSteps(double time, double target, double* end = nullptr) const;
    // The model time after k of the n internal steps from start to target:
    // start + k dT, or the target itself for the last step where it ends
    // within the rounding Step allows of it.
    double TimeAfter(double start, long long k, long long n, double target) const;
    // Whether the solver integrates and time is already at target (within
    // the rounding Step allows): the last internal step carried it there.
    bool Reached(double time, double target) const;
    // What keeps Step from time to target from integrating the registered
    // states, span being the engine step the target ends: a method that
    // integrates nothing, a dT that is no positive number, more internal
    // steps than MaxInternalSteps, or a dT so long that no internal step
    // starts though time lies short of target by more than rounding (Step
    // ends its steps within a millionth of dT of the target, a margin that
    // passes the engine step at a dT of a million of them). None when the
    // states are integrated, when none are registered, or when the last
    // internal step already carried time to target.
    enum class Idle { None, Method, Length, Steps, Never };
    Idle Idles(double time, double target, double span) const;
    // Whether the evaluation under way is one of the Jacobian's (IEULER),
    // at states moved by a hair, not one of the step's.
    bool Perturbing() const { return perturbing; }
    // The forward-difference step by which the Jacobian moves a state of
    // value x: 1e-10 of it, at least 1e-10.
    static double Perturbation(double x)
    {
        const double d = x * 1e-10;
        return std::fabs(d) < 1e-10 ? 1e-10 : d;
    }
    // Whether the evaluation under way is the first of an internal step,
    // at the states the step starts from. There a unit may move a state of
    // its own (a controller's integral reset at its output limit), and
    // every method steps from the states that evaluation leaves: EULER
    // adds to them, RK4 combines its stages from them, IEULER solves from
    // them. The other evaluations of the step (RK4's stages, the
    // Jacobian's) move no state.
    bool Starting() const { return starting; }
    // Takes the settings of another solver (method, dT and the IEULER
    // settings) and its states, with dT scaled by share: a solver that
    // integrates the other's model again at a shorter step. Its Jacobian
    // is computed afresh at its next IEULER step.
    void Follow(const VsimSolver& other, double share);

    VsimDerivs* model = nullptr;     // the callback of the running Step
    int method = VsimMethod::EULER;  // "method="
    double dT = 1.0;                 // "dT=": internal step in model time units
    int nstates = 0;                 // registered pairs ("Nstates=")
    double* state[MAXSTATES] = {};
    double* deriv[MAXSTATES] = {};
    double saved[MAXSTATES] = {};
    double start[MAXSTATES] = {};    // state values at the start of an RK4 step
    Matrix jacobian;                 // nstates x nstates, IEULER only (with a band, the band is current)
    int updateJ = 0;                 // "updateJ=": IEULER steps per Jacobian
    int reuse = 0;                   // IEULER steps left before the next Jacobian
    double dTscaleIEuler = 1.0;      // "dTscaleIEuler="
    int leftband = 0;                // "leftband=": 0 with rightband 0 is the full matrix
    int rightband = 0;               // "rightband="
    FILE* out = nullptr;             // "dopri5_out" or "cvode_out"
    // Internal steps taken so far (EULER, IEULER, RK4), counted at the start
    // of each: units that act once per internal step (delay lines) tell the
    // evaluations of one step from those of the next by it.
    long long steps = 0;

private:
    void Euler();
    void IEuler();
    void RK4();
    // The Jacobian at the states (Perturb computes it, Perturbing true).
    void Jacobian();
    void Perturb();
    // Whether the internal steps from time to target may run; logs a
    // refusal once until a Step runs again.
    bool MayStep(double time, double target);
    // The internal steps from time to target of an integrating dT (no
    // check of the method or of MaxInternalSteps).
    long long Count(double time, double target) const;

    // Work storage of RK4 and IEULER, kept between steps.
    double k[4][MAXSTATES] = {};
    Vector x0;
    Vector f0;
    Vector rhs;
    Vector sol;
    Vector base;  // the derivatives at x0, for the Jacobian
    Vector delta; // the perturbation of each state
    Matrix M;
    // The widest distance below and above the diagonal of an entry a
    // whole Jacobian found not 0 (-1 before the first), and the Jacobians
    // computed since Init.
    int coupledBelow = -1;
    int coupledAbove = -1;
    long long jacobians = 0;
    bool refusalLogged = false;
    bool perturbing = false; // Perturbing
    bool starting = false;   // Starting
    // The first evaluation of an internal step (Starting).
    void Start();
};

// The current main solver (process-wide): a simulator makes its own main
// solver current at the start of each of its calculations; null outside.
extern VsimSolver* CurVsimSolver;

// Registers a state and its derivative with the current main solver; logs
// and registers nothing when no solver is current.
void AddState(double* x, double* dx);
