// The base of the model-predictive control applications: the horizon
// ("Nhorz=", "Nstart="), the move blocking of every Mvr, the sensitivity
// storage of every Cvr and every matrix and vector of the steady-state and
// the dynamic quadratic programmes.
//
// Everything is sized once, at initialisation, for the largest possible use
// (every Mvr free, every Cvr with a set point and both limits). A controller
// step fills a leading part of each container and records the part in use
// in a count field; it never allocates. Those containers, with the sizes
// and the counts, are the controller's workspace (MpcWorkspace), declared
// in internal/workspace.h for the controller's sources and its tests only.
#pragma once

#include "baseappl.h"
#include "ql0001.h"
#include "vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class Mvr;
class Cvr;

// Result codes of the controller's QP operations (StdSolve, BuildDynQp,
// DynSolve). Only Solved may be applied; every other code is a failure of
// the step, after which the previous plan is kept.
namespace QpCode {
constexpr int Solved = 0;
constexpr int Inaccurate = 2; // solver IFAIL 2: stopped short of the requested accuracy
constexpr int Infeasible = 3; // solver IFAIL 10 + k: the constraints are inconsistent
constexpr int MaxIter = 4;    // solver IFAIL 1: iteration limit reached
constexpr int WorkArray = 5;  // solver IFAIL 5, or a problem larger than the arrays
constexpr int Singular = 6;   // unconstrained solution: the Hessian cannot be inverted
constexpr int Unbounded = 7;  // solver IFAIL 4: the objective falls without end
constexpr int Unknown = -3;   // any other solver failure (IFAIL 3: non-finite data)

// The failure a code stands for in the controller's messages ("INFEASIBLE
// CONSTRAINTS", ...), or null for a code without a name of its own (an
// "UNKNOWN ERROR", reported with the code).
const char* FailureText(int code);

// The code of a solver outcome (IFAIL): Solved for 0 only, a last iterate
// (IFAIL 1 or 2) being no verified optimum; else the failure.
int FromIfail(int ifail);
} // namespace QpCode

// The QP solver's calling convention (ql0001.h), with the rows' lengths the
// caller keeps between calls (ql0001KeepingNorms) last.
using QldFunction = int (*)(const int*, const int*, const int*, const int*, const int*, const int*,
                            double*, const double*, const double*, const double*, const double*,
                            const double*, double*, double*, const int*, int*, const int*, double*,
                            const int*, int*, const int*, const double*, int*, QlRowNorms*);

// The result of one call of the QP solver (ql0001) as the solver gave it
// (but for IFAIL 0 at a point that is not a finite number, taken as 2).
// IFAIL 0 is a solution; 1 (iteration limit) and 2 (accuracy too low to go
// on) leave only the last iterate, which is not a verified optimum; 3, 5
// and 10 + k are failures. ifail is -1 before the first call.
struct QldOutcome {
    int ifail = -1;
    int iter = 0; // the solver's ITER: 1 + the iterations performed
};

// The phases of a controller step, for a breakdown of where its time goes.
namespace StepPhase {
constexpr int None = -1;       // between steps
constexpr int Model = 0;       // statuses, history and prediction passes, sensitivities
constexpr int CtrlVecs = 1;    // the rows and right-hand sides of both programmes
constexpr int SteadyState = 2; // the steady-state priority passes (their solver calls included)
constexpr int DynBuild = 3;    // the matrices of the dynamic programme
constexpr int DynSolve = 4;    // the QP solver on the dynamic programme
constexpr int Moves = 5;       // the optimum applied: plans, linear predictions, next values
constexpr int Count = 6;
} // namespace StepPhase

// Processor time spent in each phase of the controller steps, summed over
// the steps: the time of the calling thread, so that time the machine gives
// to other processes is not counted. An application given one charges its
// phases to it.
struct StepPhaseTimes {
    double seconds[StepPhase::Count] = {};
    // Charges the time since the last call to the phase then running, and
    // starts next (StepPhase::None: nothing runs).
    void Enter(int next)
    {
        const double now = ThreadSeconds();
        if (phase >= 0 && phase < StepPhase::Count)
            seconds[phase] += now - since;
        phase = next;
        since = now;
    }
    // The calling thread's processor time (seconds).
    static double ThreadSeconds();

private:
    int phase = StepPhase::None;
    double since = 0.0;
};

// The controller's workspace (internal/workspace.h).
struct MpcWorkspace;

class MpcAppl : public BaseAppl {
public:
    // Kind word |= 0x300100; "Nhorz=" 80, "Nstart=" 0; every container empty.
    MpcAppl();
    ~MpcAppl() override;

    // The controller's workspace, made with the application. Its members
    // are known where internal/workspace.h is included.
    MpcWorkspace& Workspace() { return *ws; }
    const MpcWorkspace& Workspace() const { return *ws; }

    // BaseAppl::Calc with the same flags; on initialisation (0x1) then the
    // sizing of the blocking, the Cvr storage and every QP container. A
    // reload (0x4) sizes nothing.
    int Calc(int flags) override;
    // BaseAppl::Draw; collecting the shown plot groups (16) also counts the
    // Cvrs' column display masks.
    int Draw(int type) override;
    // BaseAppl's keywords, then "Nhorz=" and "Nstart=". The concrete
    // application writes its class header before calling it.
    int Keywords() override;

    int GetNhorz() const { return Nhorz; }
    int GetNstart() const { return Nstart; }
    // Stores "Nstart=" directly (no member update).
    void SetNstart(int n) { Nstart = n; }

    // The blocking an Mvr gets when its "Blocking=" is empty.
    static constexpr int DefaultBlockCount = 6;
    static constexpr int DefaultBlocking[DefaultBlockCount] = {2, 4, 7, 11, 16, 22};

    // ---- Parameters.
    int Nhorz = 80; // "Nhorz=": controller horizon, steps (the concrete
                    // application lowers it to "Npred=" before sizing)
    int Nstart = 0; // "Nstart=": first system step at which the controller computes

    // ---- Tuning read by the QPs and the move application. The concrete
    // application declares their keywords; the defaults are its defaults.
    float FeasTol = 1e-10f;      // "FeasTol=": accuracy passed to the QP solver
    float LinErrorLim = 1000.0f; // "LinErrorLim=": 2001 and 2002 also switch the QP dumps
    int DoStdSolve = 1;          // "DoStdSolve=": steady-state QP on
    int PriceOn = 1;             // "PriceOn=": Mvr prices enter the QPs
    float PriceScale = 1.0f;     // "PriceScale="
    float LinError = 0.0f;       // last linearisation error
    // Sensitivities of a model differentiated numerically (the perturbation
    // hooks of the models built on CtrlModl).
    int EachParam = 0;      // "EachParam=": one model run per move parameter (else per Mvr)
    float RelPert = 0.05f;  // "RelPert=": perturbation as a share of the Mvr's span
    float UpdFilt = 0.0f;   // "UpdFilt=": share of the previous matrix kept in a new one
    int FirstPertDone = 0;  // set by the first perturbation run, never cleared

    // The solver both programmes call; null: ql0001. Tests may wrap it.
    QldFunction Qld = nullptr;
    // Where the controller step charges the time of its phases; null (the
    // default): nothing is measured.
    StepPhaseTimes* PhaseTimes = nullptr;
    void EnterPhase(int phase)
    {
        if (PhaseTimes)
            PhaseTimes->Enter(phase);
    }

    // ---- The controller step's QP operations, run after CalcAmats and
    // CalcCtrlVecs have filled the workspace.

    // StdSolve (below, with CalcCtrlVecs, which runs it).
    // AtQ and the Hessian of the move part; ParDelta 0. With unconstrained 1
    // also the unconstrained optimum into ParOpt and ParDelta. Returns
    // QpCode::Solved, or QpCode::Singular when the Hessian cannot be inverted
    // (then ParOpt = ParCur and ParDelta = 0: nothing to apply), or
    // QpCode::WorkArray when the counts in use exceed the containers.
    int BuildDynQp(int unconstrained);
    // The dynamic programme over the horizon (after BuildDynQp in the same
    // step); the optimum into ParOpt and the iterations into DynIter.
    // Returns QpCode::Solved, or Inaccurate, Infeasible, MaxIter, WorkArray,
    // Unbounded, Unknown; after a failure ParOpt = ParCur (the plan stays as
    // it is).
    int DynSolve();
    // Writes the right-hand sides of the dynamic programme to the log.
    void PrintDev();
    // Moves every free parameter from ParCur towards ParOpt by the factor
    // alfa, within its rate limits, and stamps the free Mvrs' plans with N.
    virtual void PutParOpt(float alfa);
    // LinError = the squared, span-scaled distance of the latest model run
    // from the linear prediction at every evaluation point of the ADVISORY
    // and ACTIVE Cvrs; 1 when it is above "LinErrorLim=", else 0.
    int CalcLinError();
    // Writes every Mvr's value for N + 1 (an ACTIVE Mvr planned at N: the
    // measurement plus its first move; any other: the measurement), with the
    // Mvr's status bit and the limited-move bit.
    void PutNewMvs();

    // ---- The controller step's data of the two programmes.
    // Chooses the free move parameters (the Mvrs in ADVISORY or ACTIVE, in
    // the order of the first Cvr's parameter list) and stacks the Cvrs'
    // Amat rows into Asetp (set-point Cvrs), Acons and AconsCvrRelx
    // (constrained Cvrs), and the cumulative moves into Aiv and MvrCons.
    // 0 when some parameter is free and some row exists; 1 when there is
    // nothing to control (the QPs are then skipped).
    int CalcAmats();
    // The right-hand sides and weights of those rows: set-point and limit
    // deviations from the base prediction, move bounds per block, Mvr
    // limits with wind-up and widened for reachability, ideal values; runs
    // the set-point and ideal-value filters over the prediction steps and,
    // with DoStdSolve, the steady-state optimiser, after which the
    // set-point and ideal-value deviations follow the filtered targets.
    // The steady-state result, else 0.
    int CalcCtrlVecs();
    // The steady-state optimisation with its priority passes: the steady-state
    // value of every free Mvr and constrained Cvr, the calculated set points,
    // limits and ideal values, and the rescaled weights and widened limit
    // rows for the dynamic programme. Returns QpCode::Solved, or the outcome
    // of the last pass (Inaccurate, Infeasible, MaxIter, WorkArray,
    // Unbounded, Unknown); after a failure no steady-state result is stored.
    // A pass that fails publishes nothing: its point is not a verified
    // optimum. Its result is what CalcCtrlVecs returns.
    virtual int StdSolve();

protected:
    // The layout of every Mvr and Cvr and the containers, in that order.
    void SizeController();

private:
    std::unique_ptr<MpcWorkspace> ws; // never null

    // Working items of the steady-state programme, rebuilt by every
    // StdSolve (capacity reserved at initialisation). Gain rows live in
    // StdAsetp (set-point rows) and StdAcons (constraint rows), one column
    // per free Mvr.
    struct StdSetpRow {
        Cvr* cvr = nullptr;
        int row = 0;          // its Asetp row
        double target = 0.0;  // r, updated by the passes
        double target0 = 0.0; // r as set up
        int prio = 1000;
        int pass = 1;
    };
    struct StdConsRow {
        Cvr* cvr = nullptr;
        int setp = -1;        // its set-point row, or -1
        double high = 1e10, low = -1e10, y = 0.0;
        int highPrio = 1000, lowPrio = 1000;
        int highPass = 1, lowPass = 1;
    };
    struct StdMvrItem {
        Mvr* mvr = nullptr;
        double lower = 0.0, upper = 0.0; // bounds of the steady-state change
        double riv = 0.0;                // ideal-value target
        double u = 0.0;                  // steady-state change reached
        bool ivActive = false;
        int prio = 1000;
        int pass = 1;
    };
    std::vector<StdSetpRow> stdSetp;
    std::vector<StdConsRow> stdCons; // the first stdRelx rows have relaxation variables
    std::vector<StdMvrItem> stdMvrs;
    int stdRelx = 0;
    // The steady-state constraint matrix is written by the first pass of a
    // StdSolve (every pass has the same); the objective matrix's zeros
    // outside the Mvrs' block and the diagonal stay from one call to the
    // next while its size (stdCVars) does.
    bool stdAWritten = false;
    int stdCVars = -1;
    // The part of AconsCvrRelx written by the last CalcAmats: everything
    // outside it is 0. Row r holds entries in columns [relxRowFirst[r],
    // relxRowFirst[r] + relxRowCount[r]) only.
    int relxUsedRows = 0;
    int relxUsedCols = 0;
    IVector relxRowFirst; // nrow
    IVector relxRowCount; // nrow
    // Set by CalcAmats: it ran since the last BuildDynQp (fresh), and it
    // found the set-point rows of Asetp as they were (same).
    bool setpRowsFresh = false;
    bool setpRowsSame = false;
    // The set-point row gathered from the same gains as each constraint row
    // by the last CalcAmats (-1: none).
    IVector consSetpRow; // nrow
    // Set by CalcAmats: it ran since the last DynSolve (fresh), and it found
    // the constraint rows, their relaxation entries and the cumulative moves
    // as they were (same).
    bool consRowsFresh = false;
    bool consRowsSame = false;
    // Set by CalcAmats: it ran since the last BuildDynQp (fresh), and it
    // left Aiv and MvrCons as they were (same).
    bool aivRowsFresh = false;
    bool aivRowsSame = false;
    // The first and last non-zero column of each row of Aiv, found when
    // AtQ's ideal-value columns were last written whole.
    IVector aivFirst; // npar
    IVector aivLast;  // npar
    // The product of the set-point rows, A' Q A (lower triangle, rows of
    // hessParams), with the rows and weights it stands for (-1: none). A
    // step whose rows are those of the last one adds the change of each
    // changed weight; after as many such row updates as there are rows
    // (hessUpdates counts them) it is built afresh, so that the rounding the
    // updates carry stays that of one more product.
    Vector hessProduct; // npar * npar
    FVector hessWeights; // nrow
    int hessRows = -1;
    int hessParams = -1;
    long long hessUpdates = 0;
    IVector hessChanged; // nrow: the rows whose weight changed this step
    static constexpr int HessChunk = 32;
    Vector hessScratch; // 2 * HessChunk * npar: changed rows copied out
    // The part of AtQ that holds ideal-value columns as BuildDynQp last
    // wrote them (every other entry of those columns is 0).
    int atqIvRows = -1;
    int atqIvCols = -1;
    int atqIvOffset = -1;
    // The dynamic programme's constraint matrix in QpA as the last DynSolve
    // wrote it (its first dynAUsed entries), and the layout of QpC it left
    // (every entry outside the move block and the diagonal is 0).
    bool dynAValid = false;
    long long dynAUsed = 0;
    int dynRows = -1, dynParams = -1, dynRelx = -1;
    int dynCVars = -1, dynCParams = -1;
    // Whether this step's constraint matrix is the last one as written, and
    // the lengths of its rows as the solver left them (in dynNormRoom).
    bool dynRowsKept = false;
    std::vector<double> dynNormRoom;
    QlRowNorms dynRowNorms;

    bool CountsFit() const;

    // StdSolve's steps. The items of the programme from the free Mvrs and
    // the rows CalcAmats and CalcCtrlVecs filled; false when they do not fit
    // the steady-state containers.
    bool StdSetUp(int N);
    // An item per free Mvr: the bounds of its steady-state change (its
    // moves' bounds summed, within its limits at its last block), its
    // ideal-value target; StdMvrInt[0] its block-0 parameter.
    bool StdSetUpMvrs(int N);
    // Row s of dst: the gains of row r of src in the free Mvrs' block-0
    // columns (0 for an Mvr without one).
    void StdGatherGains(Matrix& src, int r, Matrix& dst, int s);
    // Set-point rows: each set-point Cvr's row at its last evaluation point.
    bool StdSetUpSetpRows();
    // The set-point item of c, the first (with last: the last); -1: none.
    int StdSetpOf(const Cvr* c, bool last = false) const;
    // Constraint rows: the limited Cvrs' rows at their last evaluation
    // point, which have relaxation variables (stdRelx counts them) ...
    bool StdSetUpLimitRows(int N);
    // ... then a row without limits for every set-point Cvr without one.
    bool StdSetUpSetpOnlyRows();
    // An integrating Cvr cannot settle outside its limits: its target is
    // held inside them. The targets as set up are kept (target0).
    void StdHoldIntegratingTargets();
    void StdPriorities();
    void StdTracePriorities(int N);

    // One priority pass k: the programme filled, solved and its result
    // taken. Returns QpCode::Solved after the last pass, 1 after another
    // solved one, else the failure's code; iter: the solver's ITER.
    int StdRunPass(int N, int k, bool trace, int& iter);
    // The programme of a pass: nF free Mvrs, P limited rows with relaxation
    // variables, nC constraint rows; nx variables and m rows, ld the leading
    // dimension of its constraint matrix.
    struct StdShape {
        int nF = 0, P = 0, nC = 0;
        int nx = 0, m = 0, ld = 1;
    };
    // The objective (QpCwork), its linear term and the start point cleared.
    void StdClearObjective(const StdShape& p);
    // Set points and ideal values weighted from their own pass on, the
    // prices in the last pass, the bounds of the Mvrs' changes.
    void StdPutTargets(const StdShape& p, int k);
    // The relaxations of the limited rows: their bounds (free within a
    // limit's allowance up to its pass and its set point's) and weights
    // (its penalty from its pass on).
    void StdPutRelaxations(const StdShape& p, int k, bool trace);
    // The constraint matrix A (written in the first pass of a call) and the
    // rows' constants.
    void StdPutRows(const StdShape& p, double* A);
    // The pass's result code for the solver's IFAIL (iters: its
    // iterations), reporting a failure.
    int StdPassResult(const StdShape& p, int N, int k, int ifail, int iters, bool trace);
    // The steady-state changes reached, and every constraint row's Cvr's
    // steady-state value (a solved pass only).
    void StdTakePass(const StdShape& p, int N);
    void StdUpdatePass(int N, int k, bool trace);

    // The results of a solved programme: the Mvrs', the set points' and
    // the limits'.
    void StdStoreResults(int N, bool trace);
    // The Mvr's steady-state value, its calculated ideal value and the
    // weight of its ideal-value rows.
    void StdStoreMvr(const StdMvrItem& it, int N, bool trace);
    // Set points (the Cvr of set-point row r, the first of its rows, and
    // its item s): the part of the set-point change that the steady state
    // cannot reach moves the calculated set point; where that set point
    // does not lie between the prediction and the operator's set point, the
    // weights near the start of the horizon shrink towards FulfReScale.
    void StdStoreSetPoint(int r, int s, int N, bool trace);
    // The limits of the Cvr of constraint row r, the first of its rows:
    // the calculated limits, widened by what the steady state misses, and
    // so its rows' limit deviations.
    void StdWidenLimits(int r, int N, bool trace);
    void StdFailureReport(int N, int k, int ifail, int iter, int nx, int m, const char* accuracy);
    // Fills nothing; calls the solver on the QLD arrays as filled (m rows,
    // n variables) with the objective matrix C and the constraint matrix A
    // (cSize and aSize elements long), after the dump of kind (0 steady
    // state, 1 dynamic) when LinErrorLim asks for one; rows: the rows'
    // lengths kept from call to call, or null. Returns IFAIL; 5 without a
    // call when the problem does not fit the arrays; 2 where the solver
    // gave 0 at a point that is not a finite number (logged).
    int CallQld(int m, int n, double* C, long long cSize, const double* A, long long aSize, int dumpKind, int N,
                int pass, int& iter, QlRowNorms* rows = nullptr);
    // The steady-state programme's constraint matrix (m rows, nx columns):
    // the end of QpA; null when it does not fit.
    double* StdConstraintMatrix(int m, int nx);
    // The set-point product (hessProduct) for this step's rows and weights.
    void BuildSetpProduct(bool rowsKept);
    // The ideal-value columns of AtQ.
    void BuildAtqIdealValues();
    // Move-penalty weight of free parameter j; the linear term of every
    // free parameter in the dynamic programme into g (FreeParCount values).
    double DynMoveWeight(int j);
    void DynGradients(double* g);

    // DynSolve's steps. The programme of Nd variables and M rows (leading
    // dimension ld of its constraint matrix) fits the QLD arrays.
    bool DynArraysFit(int Nd, int ld, int M) const;
    // The objective matrix QpC: the move block from Hess.
    void PutDynHessian(int Nd);
    // The constraint matrix QpA, rewritten only when its rows changed.
    void PutDynConstraintMatrix(int ld);
    // The move variables' linear term, bounds and start point.
    void PutDynMoveColumns();
    // The relaxation variables' weights, bounds and start point (Np: the
    // step at the end of the prediction).
    void PutDynRelaxationColumns(int Nd, int Np);
    // The rows' constants QpB.
    void PutDynRowOffsets();
    // The QpCode for the solver's IFAIL, posting the failure's message.
    int DynResultCode(int ifail);
    // Relaxations within a millionth of their Cvr's span count as none.
    void ClearSmallRelaxations();
    // The iterations and the result to the messages and, with trace, the
    // relaxations in use to the log; the deviations after a failure.
    void ReportDynResult(int code, int iters, bool fits, bool trace);
    // The optimum into ParOpt (ParCur after a failure), the iterations into
    // DynIter.
    void ApplyDynResult(int code, int iters, bool fits);

    // CalcAmats' steps. What GatherCvrRows stacked: the set-point and
    // constraint rows and the relaxation columns, and whether every
    // set-point row, and every constraint row with its relaxation entries,
    // holds the bits it held before.
    struct AmatRows {
        int setp = 0;
        int cons = 0;
        int relx = 0;
        bool setpSame = true;
        bool consSame = true;
    };
    // The free parameters into ParMvr, ParBlock, ParIndex and FreeMvrs;
    // true when they are those of the last call.
    bool ChooseFreeParams();
    // The free columns of a sensitivity row g (a column beyond its width
    // reads 0) into row; true when row held the same bits before (then
    // nothing is written). allFree: every parameter is free, the free
    // columns are the row's first ones.
    bool GatherFreeColumns(double* row, const double* g, int width, bool allFree) const;
    // The rows of AconsCvrRelx whose relaxation entries are tracked.
    int RelxRowsKept() const;
    // Row row of AconsCvrRelx for relaxation entries in the columns
    // [first, first + count), every other entry 0: the part another call
    // left is cleared first (then same becomes false).
    double* RelxRow(int row, int first, int count, bool& same);
    // The rows of one Cvr in ADVISORY or ACTIVE with a set point or a limit,
    // stacked behind those in at.
    void GatherRowsOf(Cvr& c, int N, bool paramsSame, bool allFree, AmatRows& at);
    AmatRows GatherCvrRows(bool paramsSame);
    // The cumulative moves into Aiv and MvrCons: row b of an Mvr sums its
    // moves up to block b.
    void LayCumulativeMoveRows();

    // CalcCtrlVecs' steps, in their order.
    // The set-point rows' deviations of the set point from the prediction
    // at their evaluation points, and their weights.
    void PutSetpRows(int N);
    // The constraint rows' limit deviations, the limits filtered along the
    // evaluation points (the rows of one Cvr follow each other).
    void PutConsRows(int N);
    // The move at the start of a block may change by at most the rate
    // limit times the steps since the previous move.
    void PutParamBounds();
    // The Mvrs' limits per block as deviations from the plan, held at the
    // measurement while the loop below is wound up.
    void PutMvrLimits(int N);
    // Reachability: a band the rate limits cannot reach is widened to what
    // they can reach.
    void WidenUnreachableLimits();
    // The ideal-value rows (Aiv row i belongs to free parameter i).
    void PutIdealValueRows(int N);
    // The steady-state optimiser (StdSolve, its result returned), then the
    // set-point and ideal-value filters towards its targets over the Np
    // prediction steps; after a failure both filters hold where they were
    // at the step before.
    int SteadyStateTargets(int N, int Np);
    // The dynamic programme follows the filtered targets.
    void FollowFilteredTargets(int N);

    void LayOutMvr(Mvr& m);
    void LayOutCvr(Cvr& c);
    void SizeContainers(int nM, int nC);
    void CountColumnMasks();
};
