// The model-predictive control application ("VmpcAppl:"): the manipulated,
// controlled and disturbance variables of one controller and its one model.
//
// Every "Nstep=" steps a controller step runs: the status of the
// application and of each variable, the model over the steps since the last
// pass (history pass) and over the prediction horizon (prediction pass), the
// sensitivities, the prioritised steady-state and the dynamic QP, optional
// nonlinear iterations with a line search, and finally the next value of
// every manipulated variable with its limit state.
//
// A configuration without a model keeps the application off: it reports
// the missing model at initialisation and then only keeps the statuses
// (all STOPPED) while the rest of the system runs on.
#pragma once

#include "mpcappl.h"

#include <string>
#include <vector>

// "OpenFlag=": the open-loop prediction of a step.
namespace OpenMode {
constexpr int CONSTMVR = 1; // the Mvrs held at their values
constexpr int OPTMVR = 2;   // the previous plan, shifted to the step
} // namespace OpenMode

class VmpcAppl : public CnfgClass<VmpcAppl, MpcAppl> {
public:
    static constexpr const char* Keyword = "VmpcAppl:";

    // Kind word 0x300101, the defaults of the keywords.
    VmpcAppl();
    // Initialise (0x1), reload (0x4), controller step (0x20, when due and
    // not blocked); other bits are ignored.
    int Calc(int flags) override;
    int Keywords() override;
    // The application's documentation page: its variables, the tuning
    // tables of the Mvrs and Cvrs, the step responses of a transfer-function
    // model, the sub-application table and the parameters; then the
    // children's pages.
    int Doc(int level) override;

    // Holds the tuning to its ranges; run at the start of every due step.
    void CheckParams();

    // ---- Operator interface: getters, and setters that send one member
    // update each (apply, log, send to the master).
    int GetIterQpMax() const { return IterQpMax; }
    int GetIterLineMax() const { return IterLineMax; }
    int GetOpenFlag() const { return OpenFlag; }
    double GetRelPert() const { return RelPert; }
    double GetLinErrorLim() const { return LinErrorLim; }
    int GetFailMax() const { return FailMax; }
    double GetUpdFilt() const { return UpdFilt; }
    double GetFeasTol() const { return FeasTol; }
    bool GetIterNewSens() const { return IterNewSens == 1; }
    bool GetSimOptimal() const { return SimOptimal == 1; }
    bool GetColdStart() const { return ColdStart == 1; }
    bool GetIterOpt() const { return IterOpt == 1; }
    bool GetDoStdSolve() const { return DoStdSolve != 0; }
    bool GetUnConstrnd() const { return UnConstrnd != 0; }
    bool GetEachParam() const { return EachParam != 0; }
    bool GetNewModl() const { return NewModl != 0; }
    void SetIterQpMax(int n);
    void SetIterLineMax(int n);
    // 1 sends "CONSTMVR", any other value "OPTMVR".
    void SetOpenFlag(int flag);
    void SetRelPert(double v);
    void SetLinErrorLim(double v);
    void SetFailMax(int n);
    void SetUpdFilt(double v);
    void SetFeasTol(double v);
    void SetIterNewSens(bool on);
    void SetSimOptimal(bool on);
    void SetColdStart(bool on);
    void SetIterOpt(bool on);
    void SetDoStdSolve(bool on);
    void SetUnConstrnd(bool on);
    void SetEachParam(bool on);
    void SetNewModl(bool on);

    // ---- Tuning (FeasTol, LinErrorLim, DoStdSolve, PriceOn, PriceScale,
    // EachParam, RelPert, UpdFilt and LinError are the base's).
    static constexpr int FailMaxLow = 0; // below it a count would mean what 0 means
    int FailMax = 0;        // "FailMax=": failed steps tolerated while ACTIVE
    int IterOpt = 0;        // "IterOpt=": nonlinear iterations
    int IterNewSens = 0;    // "IterNewSens=": new sensitivities in the iterations
    int IterQpMax = 0;      // "IterQpMax=": most outer iterations per step
    int IterLineMax = 0;    // "IterLineMax=": line-search bound per iteration
    int UnConstrnd = 0;     // "UnConstrnd=": the unconstrained move is applied
    int OpenFlag = OpenMode::CONSTMVR; // "OpenFlag="
    int ColdStart = 0;      // "ColdStart=": cold start of the model on becoming ACTIVE
    int SimOptimal = 0;     // "SimOptimal=": a last simulation with the final moves

    // ---- State.
    int FailCount = 0;      // consecutive failed controller steps
    int IterCount = 0;      // outer nonlinear iterations of this step

private:
    // The declaration of "FeasTol=", which refuses a tolerance not above 0.
    void ParmFeasTol();
    // Why "FeasTol=" refuses a value not above 0: the words it logs; empty
    // when the value is taken.
    std::string FeasTolRefusal(double v);
    // Initialisation; false when no model was found.
    bool Initialise(int flags);
    // The last model of Modls; with report, each further model after the
    // first is reported.
    void ChooseModel(bool report);
    // The controller step, as the sequence of the steps below; each step
    // that returns false ends it.
    void Step(int N);
    // The prologue: the step's tuning, the Mvrs' limit states cleared.
    void BeginStep(int N);
    // The statuses of the application and its variables.
    void StepStatus(int N);
    // The Cvrs' statuses: a bad measurement is tolerated for "BadCntLim="
    // consecutive samples (a negative limit: always). Those the rule takes
    // out of control are named, and again when they are measured once more
    // but still out.
    void CvrStatuses(int N);
    // The status of a Cvr whose measurement is bad now, by its count of bad
    // samples; one the rule takes out of control joins out.
    void BadCountStatus(Cvr& c, int N, std::vector<Cvr*>& out);
    // The cold start, the wait for "Nstart=", the history pass, the
    // references, the free parameters, the open-loop plan and the
    // prediction pass (previous: the application's status before the step).
    bool ModelPasses(int N, int previous);
    // The status gate, the sensitivities, and whether anything is free.
    bool ReadyToOptimise();
    // Both programmes and the applied result.
    bool SolveQps(int N);
    // The unconstrained optimum applied (built: BuildDynQp's result).
    bool ApplyUnconstrained(int built);
    // The dynamic programme solved and applied after a steady state with
    // result ssierr.
    bool ApplyDynamic(int N, int ssierr, int built);
    // Linear predictions, iterations, the last simulation, the Mvrs' next
    // values and limit states.
    void FinishStep(int N);
    void FilterReferences(int N);
    void OpenLoopPlan();
    void Predict(int N);
    void Failure();
    // The model's results not valid (BaseModl::ResultsValid): the
    // predictions are held (HoldPredictions), the Mvrs it would move go
    // FAILED for the step with their moves cleared, and the box says why;
    // true then, and the step ends.
    bool ModelInvalid(int N);
    // The model's results not valid: each Cvr's prediction from N over
    // "Npred=" steps is its value at N, no change, so that the predictions
    // stay whole for the passes after it and none of an invalid pass is
    // shown or used.
    void HoldPredictions(int N);
    void Iterate(int N);
    void SetLimitStates(int N);
    bool ModelIsPerturbed() const; // sub-kind 0x200: sensitivities by perturbation
    bool ModelIsExpr() const;      // transfer-function model
    bool Trace() const;            // "DebugOn=" bit value 4

    // Cvr::CalcLinPred on every Cvr.
    void LinPred();

    int unconstrained = 0; // "UnConstrnd=" as taken at the start of the step

    // The controlled variables (by name) that the bad-count rule or their
    // plant links took out of control and that are still TRACKING: when
    // their measurements come back, the operator is told which to put back.
    std::vector<std::string> badCountOut;
    // Names them in the log and the system's messages: taken out in this
    // step by the rule (out) or by their plant links (outByLink), or
    // measured again while still out (back).
    void ReportBadCountOut(int N, const std::vector<Cvr*>& out, const std::vector<Cvr*>& outByLink,
                           const std::vector<Cvr*>& back);
    // Those messages ask the operator to act: each stays in the message
    // box until none of the variables it names waits any more (taken out:
    // while its measurement is bad; measured again: while it is TRACKING).
    struct ActionLine {
        std::string text;
        std::vector<std::string> names;
        bool measuredAgain;
    };
    std::vector<ActionLine> actionLines;
    void EndActionLines();
};
