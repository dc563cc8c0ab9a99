// The simulator objects: a first-principles dynamic model of a plant
// section built from units joined by ports (vsimunit.h), integrated by its
// own solvers (vsimsolver.h).
//
//   VsimModl  "VsimModl:" in an application's "Modls": the application's
//             model, built at initialisation and then, every step,
//             restored, run over the calculation window with the
//             variables' values as inputs, and saved.
//   VsimProc  "VsimProc:" in the root's "Procs": the simulated plant; each
//             engine step its linked unit values become the variables'
//             measurements, the controller's moves become unit inputs, and
//             the model advances one step.
//
// Both own, in this order, the system's "CompDef" list (the first
// simulator of the system made while none exists; vsimsettings.h),
// "PModel", "WModel", "CModel", "VsimXvrs" and "VsimPlots"; a configuration
// fills them below the simulator's header:
//
//   VsimProc: plant  Nsecs= 60  dT= 0.1  method= RK4
//     CompDef: water  Mw= 18
//     Tank: T1  ...                       (units, by family)
//     VsimXvr: LEVEL  Obj= /Procs/plant/PModel/T1  Data= level
//
// Model time t is the system's step N times the root's "Nsecs=" over the
// simulator's "Nsecs=" (seconds of plant time per model time unit); engine
// step k integrates to (k + 1) * root Nsecs / Nsecs.
//
// After each engine step the units check their states against their
// physical bounds (VsimUnit::OutOfBounds; a tank also against the range of
// what is connected to it, PModel::OutsideRange), and the step is judged
// by its integration error. Beside the plant's run the simulator carries
// a run at half the step from its own states: each engine step is first
// integrated by it, from where it ended the last one, then by the run.
// It starts from the run's states and takes a state of the run again only
// where something besides the integration moved it (a build, a restore,
// a resume, a link or an event writing a state), so that the difference
// of the two, taken to the run's error by the method's order (2^p / (2^p
// - 1) times it), is the error the run's values carry from all the steps
// since: a drift that each step adds a little to is seen as well as one
// step's error. A tank's pressure and temperature (PModel::JudgedValues)
// whose error passes a share of the range the value moves in, in this
// plant (PModel::JudgedRange: 0.25 % of the span of its pressure and of
// the pressures that drive its flows, at least 0.1 bar; 1 % of the span
// of its temperature, of what its inflows deliver and of where its heat
// input takes it, at least 15 K),
// was not followed, whatever the plant (a swing around a balance, a flow
// that turns within the step, a slow first implicit step are each judged
// by what the values did).
//
// A tank whose only open element joins it to another node (a dead end)
// comes to rest at that node's pressure; a fixed step passes over it and
// back at every internal step instead (WatchTurns, Resting), each pass
// swapping gas with the node, and each run stands off the pressure by an
// amount its own steps set. The first implicit step away from such a rest
// depends steeply on that amount (the flow's square root): where both runs
// rest, the run at half the step takes the run's pressure (its own
// temperature and composition kept), so that the two leave the rest from
// the same start and compare what they integrate. An explicit method keeps
// passing over and back for as long as the rest lasts, whatever its step:
// a tank in a dead end not followed with EULER or RK4 is named method=
// IEULER (DeadEnd).
//
// A state beyond its bounds or not followed (the
// integration diverged or strayed, or the plant was driven where the
// model does not hold) is reported in the log and to the operator with
// the unit and the integrator settings to change, once per episode. The
// simulated plant (VsimProc) then stops integrating and hands its values
// to the variables as bad, so that no controller acts on them, until it
// is built again or a change of "dT=" or "method=" resumes it from its
// last good state (the state before the step that left the bounds) at
// the present model time; the run at half the step starts again from
// there. A model (VsimModl) stops integrating for the rest of the pass,
// keeps its last good state (and that of the run at half the step) as the
// one the next pass starts from, and tells its controller that its
// results are not valid (ResultsValid) until a history pass stays within
// the bounds.
//
// A setting with which an engine step integrates nothing while there are
// states (a method that integrates nothing, a dT= that is no positive
// number, more internal steps than the solver takes, a dT= too long for
// one to start within the engine step, an Nsecs= that gives no model
// time: StopIdle, StopUntimed) stops the plant as a divergence does, its
// report naming the setting; its frozen values never pass as good. A
// tank whose start has no fluid properties (a gas at or below 0 bar), or
// a boundary node or source without them whose fluid a pump, a given flow
// or the source takes into a tank, keeps the simulator from starting
// (RefuseStart): its values are bad, a model's results not valid, until
// it is built again. One that takes the tank's fluid into such a node
// starts, and stops as at a divergence if its flow turns (StopDryFeed).
//
// An internal step longer than the engine step carries the plant's time
// past the step's end (VsimSolver::Step); the engine steps it covers
// integrate nothing. A link that moves a unit's input in one of them
// moves it within time the plant already integrated with the input it had
// before: the plant did not follow it, and stops as at a divergence, its
// report naming the engine step as the dT= to use. Where the last internal
// step carried the time only part of an engine step past its end (a dT=
// that does not divide it), the run takes a move that much late, and the
// run at half the step takes it on time (HalfRunMovesAt): the judge weighs
// the difference like any other error, carried on from step to step.
//
// A controller's model forecasts in the passes that run its window without
// saving (Forecasting): there a vented tank that spills over its top (as
// the plant does) reports the level it would have were its walls higher,
// what it spilled in the pass counted (PModel::CountOverflow), so that a
// predicted overflow keeps its gain and the controller acts on it.
//
// At the build each lag that the explicit method cannot follow at the
// configured dT= is logged (VsimUnit::StableLag), and at the first engine
// step that tells it (measured where the plant is, not where a flow's
// square root is steep) each node whose states,
// with those of the tanks across its elements, move faster than the
// method follows (PModel::CheckStep, VsimUnit::StableNode); a node is
// measured again when an element attached to it opens much further
// (PModel::OpeningGrew). A divergence's report then names the step below
// which the method follows the unit; a step not followed (and a tank
// beyond its bounds, where a trial keeps it within its tolerance), a step
// that divides the engine step at which its error would be a quarter of
// its tolerance (NamedShare), tried on the step refused (TriedStep): near
// a method's limit or a square root's zero the error falls more slowly
// than the method's order says.
#pragma once

#include "basemodl.h"
#include "vector.h"
#include "vsimsettings.h"
#include "vsimsolver.h"

#include <string>
#include <utility>
#include <vector>

class PModel;
class WModel;
struct Wport;
class VsimUnit;

class VsimModl : public CnfgClass<VsimModl, CtrlModl>, public VsimDerivs {
public:
    static constexpr const char* Keyword = "VsimModl:";

    // Kind word 0x500220; takes the data of the current system's
    // simulators, makes the child lists, the main solver and the unit-type
    // table, and the "CompDef" list when the system has none.
    VsimModl();
    // Deletes the links, plot entries, units and (when it owns it) the
    // component list, then the solvers and the table, and lets go of the
    // system's data.
    ~VsimModl() override;

    // Makes the main solver current, then, as the flags ask: 0x1 build,
    // 0x10 restore, 0x20 run the calculation window, 0x400 nominal values
    // of the controlled variables, 0x800 save.
    int Calc(int flags) override;
    // No menu entries (type 32); otherwise as a model.
    int Draw(int type) override;
    int Keywords() override;

    // The derivative evaluation of the solvers: every PModel unit's
    // Calc_A, every CModel unit's, every WModel unit's, then Calc_D of
    // every PModel, WModel and CModel unit, each list in its order.
    void CalcDeriv() override;

    // Model time of step k: (k + 1) * root Nsecs / Nsecs is the target of
    // engine step k. False (nothing moves) while "Nsecs=" is no positive
    // number.
    bool ModelTime(double step, double& t) const;
    double Time() const { return time; }
    VsimSolver* Solver() const { return solver; }
    // The solver taking the internal steps now: the judge's while it runs
    // the step at half the step length, else the model's own.
    const VsimSolver* Stepping() const { return judging && judge ? judge : solver; }
    // Whether the run at half the step is under way.
    bool Judging() const { return judging; }
    // The number of the run's internal step an evaluation belongs to: the
    // main solver's count, and in the network solver's pass (which comes
    // before the run's steps, at the engine step's start) the number of
    // the run's first step, so that the pass and that step are one step to
    // what acts once per internal step (with a main method that takes no
    // steps, the pass and its one evaluation are one).
    long long RunStep() const { return solver->steps + (netPass && solver->Integrates() ? 1 : 0); }
    // Whether the network solver's pass is under way.
    bool NetPass() const { return netPass; }
    // Whether a trial of another step length is under way after a step not
    // followed (the units report no faults of it).
    bool Trying() const { return trying; }
    // A state left its physical bounds in the current pass (a simulated
    // plant stays so until it is built again or resumed).
    bool Diverged() const { return diverged; }
    // False, with the unit that left its bounds, while a pass since the
    // start of the last history pass (the pass that restores and saves)
    // did: the controller then holds its Mvrs. A rebuild, and a history
    // pass that starts after a clean round of passes, clear it.
    bool ResultsValid(std::string* why) const override;
    // A pass that runs the calculation window without saving it is under
    // way: a prediction, perturbation or last simulation of the model's
    // controller, whose values stand for what the plant will do (a plant,
    // and a model's history pass, never forecast).
    bool Forecasting() const { return forecasting; }
    // "VsimProc <name> (system <name>)", or "VsimModl ...": how the log
    // names the simulator.
    std::string Label() const;

    // The child lists ("PModel", "WModel", "CModel", "VsimXvrs",
    // "VsimPlots").
    node* VsimXvrs;
    node* VsimPlots;
    node* PModels;
    node* WModels;
    node* CModels;
    VsimShared* shared;              // settings and components of the system's simulators
    VsimSolver* solver;              // the main solver
    VsimSolver* netSolver = nullptr; // made at the build when "netSolverOn=" is ON
    double time = 0.0;               // model time t
    double savedTime = 0.0;          // t at the last save
    double Nsecs = 1.0;              // "Nsecs=": plant seconds per model time unit
    int debug = 0;                   // "debug=": one-shot request for the structure listing
    CMatrix VsimUnitTypes;           // 47 rows of 16 characters: the unit-type names

protected:
    // The plant's time lies carried past now, where links moved inputs
    // (each given with its value before): the run takes the new values
    // that much late. The run at half the step takes them at now, to first
    // order in that time (its states moved by it times what the move
    // changes in their derivatives), so that the two runs' difference
    // shows what coming late does to the plant, carried on as any error.
    void HalfRunMovesAt(double now, const std::vector<std::pair<double*, double>>& moved);
    // The keywords after the class keyword (shared with VsimProc).
    void SimKeywords();
    // The build: components, units, links, solvers, plot entries. proc
    // names the object "VsimProc" in the log and leaves out the molar-
    // balance check.
    void Build(bool proc);
    // The main solver current, and the network solver made when asked for.
    void Enter(int flags);
    // Network solver from a copy of t, main solver from t, to target (its
    // first evaluation opens the ranges of the nodes that check theirs,
    // the first evaluation of each internal step follows their mass
    // balances); then every unit's Calc_Post, the limits of the nodes'
    // outflows and the check of the bounds (Diverged()).
    void Advance(double target);
    // The nodes that give out no more than they hold (PModel::LimitOutflow)
    // scale the flows out of them for one internal step; a node that
    // scales takes from the next one what flows in, so the passes repeat
    // (at most once per node) until none scales.
    void LimitOutflows();
    // Print of every PModel, WModel and CModel unit; debug back to FALSE.
    void Listing();
    // What follows a stop in its report: the plant's values go bad (proc),
    // or the model's results are not valid.
    static const char* StopOutcome(bool proc);
    // At the end of the build: a tank whose start has no fluid properties
    // (VsimUnit::FluidMissing), or a boundary node or source without them
    // whose fluid an element that sets its own flow (a pump, a given flow)
    // or the source itself takes into a tank, keeps the simulator from
    // starting: reported with the unit and what to set, the plant's values
    // bad (a model's results not valid) until it is built again.
    void RefuseStart(bool proc);
    // A node that holds no states (a boundary) joined to a tank by an
    // element that sets its own flow (a pump, a given flow): the element's
    // ports at the two. The element takes the node's fluid into the tank
    // while its flow runs out of the node and into the tank (Carries).
    struct Feed {
        const PModel* node;
        const WModel* element;
        const Wport* from; // at the node
        const Wport* into; // at the tank
        const PModel* tank;
        bool Carries() const;
    };
    // The feeds of the build (RefuseStart).
    void CollectFeeds();
    // Whether the feed carries a fluid without properties into its tank
    // now; why then tells it, P the node's pressure.
    static bool DryFeed(const Feed& feed, std::string& why, double& P);
    // After an internal step that carried a node's fluid without
    // properties into a tank (a given flow turned, a node's pressure fell
    // to 0): reported with the unit and what to set (once per episode),
    // and the simulator stops as at a divergence; true then.
    bool StopDryFeed(bool proc);
    // An engine step to target whose internal steps would integrate
    // nothing while there are states (VsimSolver::Idles): the method,
    // a dT= that is no positive number, too many internal steps, or a dT=
    // too long to start one within the engine step. Reported with the
    // setting to change (once per episode), and the simulator stops as
    // at a divergence; true then.
    bool StopIdle(double target);
    // The same when "Nsecs=" is no positive number (no model time) while
    // there are states.
    bool StopUntimed();
    // Calls f on every link that is bound to a variable and has a unit value.
    template <class F>
    void EachLink(F f);

    // Runs an operation of every unit the last build initialised: the
    // PModel units, then the WModel and the CModel units, each in list
    // order.
    void EachUnit(void (VsimUnit::*operation)());
    // Calc_Resume of every unit, in the same order.
    void ResumeUnits(double late);
    // The derivative evaluations so far (CalcDeriv).
    unsigned long long Evaluations() const { return evaluations; }

private:
    // The first unit, in the order of the lists, whose state is beyond its
    // bounds, or else the unit of the state whose integration error over
    // the step passed its tolerance (JudgeError): reported (once per
    // build), and diverged set.
    void CheckBounds();
    // The judge of an engine step: before the run to target, the run at
    // half the step integrates the same step from its own states
    // (JudgeRun; what the units hold besides their states, HoldStep, then
    // comes back, and so do the run's states), and after it the judged
    // values of the two are compared (JudgeError). False when the step
    // integrates nothing.
    bool JudgeRun(double target);
    void JudgeError();
    // A model's restore and save phases: the run at half the step comes
    // back to, and is kept at, where the saved state left it.
    void RestoreHalfRun();
    void SaveHalfRun();
    // At each evaluation of an internal step of the run or of the run at
    // half the step (not the Jacobian's), and at the end of an engine
    // step: whether the flow through each element of a judged node whose
    // flow follows the pressures turned (changed its direction) since the
    // evaluation before (Turns). Only the elements of the nodes that at the
    // start of the engine step have no more than one element that may let
    // anything through (WatchFrom): no other node can rest.
    void WatchTurns();
    void WatchFrom();
    // The watched element of judged node j whose flow turned in each of the
    // last two internal steps of the run (and of the run at half the step
    // too, with both) while no other element of the node lets anything
    // through: the node rests at the pressure of the node across it (a
    // dead end; the exact solution comes to that pressure and stays), its
    // steps passing over that pressure and back. Its index in turnPorts,
    // or -1.
    long long Resting(size_t j, bool both) const;
    // The watched element of judged node j that is its only way in or out
    // (every other element of the node lets nothing through) to a node
    // that holds no states (a boundary), the node taking no heat: it heads
    // for rest at that node's pressure (a dead end). Its index in
    // turnPorts, or -1.
    long long DeadEnd(size_t j) const;
    // The largest error over its tolerance, as JudgeError measures it, of
    // the engine step just judged integrated again from its start with
    // method at the step length step and at half of it, both from the
    // step's start (no run carried alongside); everything comes back as
    // it was after the run, and the units report nothing of it (Trying).
    // HUGE_VAL where a value ends no number, NAN when no trial can be made
    // (no step judged).
    double TrialError(int method, double step);
    // A step length for method that divides the engine step, no longer
    // than step, at which the engine step just judged ends within its
    // tolerance: step as given when a trial (TrialError) finds its error
    // within twice NamedShare, else shorter by what each trial found (by
    // the method's order at first, then by the order the trials showed),
    // while the trials take no more than TrialSteps internal steps (nor
    // more than TrialShare times the run's) each. sure tells whether a
    // trial found the step returned within.
    double TriedStep(int method, double step, bool* sure = nullptr);
    static constexpr int TrialTries = 6;
    static constexpr double TrialSteps = 1000;
    static constexpr double TrialShare = 64;
    // The share of its tolerance that the error of a step not followed
    // would come to at the step its report names.
    static constexpr double NamedShare = 0.25;
    bool judged = false;           // a node's values are judged (the build tells)
    VsimSolver* judge = nullptr;   // the run at half the step
    std::vector<double> held;      // the run's states at the start of the step
    std::vector<double> half;      // the states of the run at half the step
    std::vector<double> halfSaved; // ... at a model's last save
    std::vector<double> left;      // the run's states as its last judged step left them
    std::vector<PModel*> judgedNodes; // the nodes whose values are judged (PModel::JudgedValues)
    std::vector<double> halfValues;   // their pressure and temperature at the end of the run at half the step
    bool judging = false;          // the run at half the step is under way
    bool trying = false;           // a trial of another step is under way (Trying)
    bool netPass = false;          // the network solver's pass is under way (RunStep)
    unsigned long long evaluations = 0; // the derivative evaluations so far (CalcDeriv)
    double stepStart = 0.0;        // the model time the judged step started at
    double stepTarget = 0.0;       // ... and its target
    long long stepRun = 0;         // the internal steps the run took in it
    bool stepJudged = false;       // the last engine step was judged (its start held)
    std::vector<double> startRanges; // the judged nodes' ranges (P, T) as it started
    long long judgedSteps = 0;     // the step count of the judging runs (down from -1)
    // The turns of a watched flow (WatchTurns), in one of the runs.
    struct Turns {
        signed char side = 0; // its direction at the last evaluation (0: none yet)
        int now = 0;          // its turns in the internal step under way
        int before = 0;       // ... in the one before
    };
    std::vector<const Wport*> turnPorts; // the watched ports: the judged nodes' elements whose flow follows the pressures
    std::vector<size_t> turnFirst;       // per judged node, its first watched port (and their count at the end)
    std::vector<Turns> runTurns;         // per watched port, in the run
    std::vector<Turns> halfTurns;        // ... in the run at half the step
    std::vector<size_t> watched;         // the watched ports watched in this engine step (WatchFrom)
    std::vector<char> watchedSet;        // per watched port, whether it is in watched (and at the next WatchFrom, was)
    long long halfSteps = 0;             // internal steps the run at half the step took
    long long turnStep[2] = {-1, -1};    // the internal step of each run's last watched evaluation
    bool watching = false;               // the evaluations under way are watched
    // The largest error over its tolerance in the last step, and where:
    // the node, the value (0 pressure, 1 temperature), the run's value and
    // that of the run at half the step, the error and the range.
    double worst = 0.0;
    PModel* worstNode = nullptr;
    size_t worstJudged = 0; // its place in judgedNodes
    int worstValue = 0;
    double worstEnds[2] = {};
    double worstError = 0.0;
    double worstRange = 0.0;
    // The units the last build initialised, per family, in list order:
    // the ones every later phase runs.
    std::vector<VsimUnit*> pUnits;
    std::vector<VsimUnit*> wUnits;
    std::vector<VsimUnit*> cUnits;
    std::vector<PModel*> limiters; // the nodes whose outflows are limited
    std::vector<PModel*> ranged;   // the nodes that check their range (PModel::RangeChecked)
    std::vector<PModel*> paced;    // the nodes whose pace is measured (PModel::Paced)
    std::vector<PModel*> unchecked; // the nodes whose pace is still to be measured (PModel::CheckStep)
    bool opening = false;          // the next evaluation opens the ranges of an engine step
    bool checking = false;         // the next evaluation measures the pace of the unchecked nodes
    bool forecasting = false;      // a forecast pass runs (Forecasting)
    std::vector<Feed> feeds;       // CollectFeeds
    long dryFeed = -1;             // the feed an evaluation of this step found dry (StopDryFeed)

protected:
    // Nothing turned yet: the states moved otherwise than by the runs'
    // integration (a build, a restore, a resume, a state written).
    void ForgetTurns();
    bool diverged = false;
    bool reported = false; // the divergence of this episode was logged
    std::string invalid;   // what left its bounds since the last history pass
    std::string unstartable; // why the last build does not start (RefuseStart)
};

class VsimProc : public CnfgClass<VsimProc, VsimModl> {
public:
    static constexpr const char* Keyword = "VsimProc:";
    static node* OwnerList() { return BaseProc::OwnerList(); }

    // Kind word 0x400220.
    VsimProc();
    // Makes the main solver current, then: 0x1 build (as VsimModl, and the
    // root waits for lagging peers), 0x80 unit values to the variables as
    // measurements, 0x40 the variables' values to the units and one engine
    // step (stopped after a divergence: a resume when "dT=" or "method="
    // changed).
    int Calc(int flags) override;
    int Keywords() override;

private:
    // Stopped, with "dT=", "method=" or "Nsecs=" changed since the stop:
    // the last good state comes back at model time now, and the plant runs
    // on (a setting that integrates nothing is logged and keeps it
    // stopped). A plant that did not start (RefuseStart) stays stopped.
    void ResumeOnChange(double now);

    // A link moved an input while the plant's time was past the engine
    // step (see the header): reported once, and the plant stops as at a
    // divergence.
    void StopAhead(double now);
    // Stopped before integrating anything (StopIdle, StopUntimed): the
    // present state is the last good one, and the settings it stopped with
    // are those a change resumes from.
    void HoldStopped();

    double stoppedDT = 0.0; // the settings the plant diverged with
    int stoppedMethod = 0;
    double stoppedNsecs = 0.0;
    bool inputsMoved = false; // a link moved an input since the last internal step
};

// The simulator that takes units, links, plot entries and components now:
// the current model when it is a simulator, else null.
VsimModl* CurVsim();
