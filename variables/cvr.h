// A controlled variable ("Cvr:" in the "Cvrs" list of an application): a
// plant output that the controller keeps at its set point or within its
// limits. Besides the histories of every variable it keeps the set point and
// its reference filter, the priorities, penalties and relaxation settings of
// its targets and limits, the prediction bias and its filters, the scale
// the controller works in (Transform), the evaluation points of the horizon
// and the model's prediction and nominal-value histories.
#pragma once

#include "vector.h"
#include "xvr.h"

#include <string>
#include <vector>

class Mvr;

// The scales of "TransformType=".
namespace CvrTransform {
constexpr int NOTRANS = 0;
constexpr int DISTLN = 1; // percent onto the log-odds scale
} // namespace CvrTransform

class Cvr : public CnfgClass<Cvr, Xvr> {
public:
    static constexpr const char* Keyword = "Cvr:";
    static constexpr int HeaderFlags = 7;
    static node* OwnerList() { return CurApplList(&BaseAppl::Cvrs); }

    // Sizes the histories from the current application: limits Nhist +
    // Npred samples (high 100, low 0, both off), the set point, bias and
    // model series likewise, the nominal and calculated values Nhist.
    Cvr();
    ~Cvr() override;

    int Keywords() override;
    // Documentation page: the type text, the elements from each input of a
    // transfer-function model to this variable, parameters.
    int Doc(int level) override;
    // ".STATE", ".NV", ".SP", ".HI", ".LO", ".MODE" and ".FS" after the value
    // column.
    int DataLogColumns(const DataLogColumn** columns) const override;


    // The per-pass preparation, run by the applications before they use the
    // variable: repairs the span and limits closer than a tenth of the span,
    // turns the time constants into discrete filter factors and puts
    // priorities, penalties, relaxation limits and rescaling into range.
    // Nothing is logged.
    void Validate();
    // RelxPoints from RelxParam (ascending, capped at the last evaluation
    // point) and EvalRelx, the interpolation weights of every evaluation
    // point between the relaxation points around it.
    void CalcEvalRelx();

    // The controller's scale: the value itself, or with DISTLN the log-odds
    // of a percentage (held to 0.05 .. 99.9).
    double Transform(double x) const;
    double InvTransform(double y) const;
    // Weights of the set point and of relaxing the limits; with DISTLN
    // scaled by the set point or limit at N (at least 0.05).
    double GetFulfWeight();
    double GetHighPnltyWeight();
    double GetLowPnltyWeight();

    // The model value of step N: updates the bias from it when the
    // measurement is good and stores it (an integrating variable its
    // increment) as the nominal value.
    void PutNomVal(double value) override;
    // No model value for step N (the model had none, or one no history can
    // hold): the last nominal value is held, marked bad, and so is the last
    // bias at N (the bias's extrapolation to N goes); the integrating
    // model's last value stays as it is.
    void NoNomVal();
    // The bias update of one step from a model value and the measured value:
    // the bias at N follows measured - model through the bias filter and is
    // extrapolated over the application's prediction steps, its increment
    // decaying by BiasPredFactor per step. Steps since the last update that
    // its extrapolation did not reach (a bad measurement, a model without a
    // value) hold the last bias, marked bad.
    void UpdBias(float model, float measured);

    // Linear predictions from the base prediction (PredSeries) and the
    // sensitivities (Amat) times the changes of the move parameters since
    // the base prediction (ParVal - ParValOld) of the Mvrs in ADVISORY or
    // ACTIVE, in the controller's scale and back:
    // at every evaluation point into LinPred;
    void CalcLinPred();
    // at the last evaluation point, returned (nothing stored; the base
    // prediction at N when there are no points);
    double CalcPredEnd();
    // k steps ahead, held to 1 .. the last evaluation point, the move
    // contribution interpolated linearly between the evaluation points
    // (from 0 at step 0 before the first).
    double CalcPredAt(int k);

    // ---- Getters of the operator interface.
    using Xvr::GetNomVal;
    float GetFulf() const { return Fulf; }
    float GetFulfReScale() const { return FulfReScale; }
    double GetSetPnt();     // the current set-point sample's value
    double GetSetPntFilt(); // the current filtered set point
    double GetNomVal();     // the current nominal value
    float GetSetpTref() const { return SetpTref; }
    int GetSetPntPrio() const { return SetPntPrio; }
    float GetHighPnlty() const { return HighPnlty; }
    float GetLowPnlty() const { return LowPnlty; }
    float GetHighLimit() const { return HighLimit; }
    float GetLowLimit() const { return LowLimit; }
    float GetBiasTfilt() const { return BiasTfilt; }
    float GetBiasTpred() const { return BiasTpred; }
    float GetConsTfilt() const { return ConsTfilt; }
    int GetDesHorz() const { return DesHorz; }
    int GetEvalDT() const { return EvalDT; }
    int GetNeval() const { return Neval; }
    int GetNhorz() const { return Nhorz; }
    float GetHighFilt() const { return HighFilt; }
    float GetLowFilt() const { return LowFilt; }
    int NumRelxParam() const { return RelxParam.Size(); }
    int NumEval() const { return Eval.Size(); }
    std::vector<int> GetRelxParam() const;
    std::vector<int> GetEval() const;
    // "NOTRANS", "DISTLN", or "UNKNOWN".
    const char* GetTransformTypeName() const;
    int IsInteg() const { return Integ != 0 ? 1 : 0; }
    int IsKeepTargets() const { return KeepTargets == 1 ? 1 : 0; }

    // ---- Setters: one member update each. The set point also goes to the
    // remote displays (to the master from a remote display); the relaxation
    // points go both ways; the rest apply, log and go to the master.
    void SetFulf(double v);
    void SetSetPntOn(double v);
    void SetSetPntOff(double v);
    void SetSetpTref(double v);
    void SetSetPntPrio(int prio);
    void SetHighPrio(int prio);
    void SetLowPrio(int prio);
    void SetHighPnlty(double v);
    void SetLowPnlty(double v);
    void SetHighLimit(double v);
    void SetLowLimit(double v);
    void SetBiasTfilt(double v);
    void SetBiasTpred(double v);
    void SetConsTfilt(double v);
    void SetBadCntLim(int n);
    void SetFulfReScale(double v);
    // A list that does not fit into one update line is refused with
    // "ERROR for MmbrUpdt: RelxParam=" and nothing changes.
    void SetRelxParam(const std::vector<int>& points);
    void SetKeepTargets(int on);

    // ---- Fields.
    bffr SetPnt;                 // set point; status bit 0 = on
    float SetpTref = 0.0f;       // time constant of the reference trajectory, minutes
    float SetpFiltFactor = 0.0f; // its discrete factor
    bffr SetPntFilt;             // filtered set point (kept by the controller)
    float HighFilt = 0.0f;       // filtered limits (kept by the controller)
    float LowFilt = 0.0f;
    float Fulf = 1.0f;           // weight of the set point
    float FulfReScale = 0.001f;  // rescaling of Fulf, 0..1
    int BadCntLim = 0;           // consecutive bad measurements tolerated
    int BadCount = 0;            // consecutive bad measurements counted
    // Set by a plant link that took the variable out of control (Mode
    // ACTIVE to TRACKING) for a bad measurement; the controller names it,
    // and again once it is measured while still TRACKING.
    int OutForBadQuality = 0;
    int SetPntPrio = 1;          // priorities 1..99 of set point and limits
    int HighPrio = 1;
    int LowPrio = 1;
    float RelxPnlty = 1.0f;      // default penalty of a relaxed limit
    float HighPnlty = -1.0f;     // negative: RelxPnlty
    float LowPnlty = -1.0f;
    float RelxLimit = 1000.0f;   // default largest relaxation
    float HighLimit = -1.0f;     // negative: RelxLimit
    float LowLimit = -1.0f;
    IVector RelxParam;           // steps ahead of the relaxation variables
    IVector RelxPoints;          // RelxParam cleaned by CalcEvalRelx
    Matrix EvalRelx;             // weights: evaluation point x relaxation point
    float BiasFiltFactor = 0.0f; // discrete factor of BiasTfilt
    float BiasTfilt = 0.0f;      // bias filter time constant, minutes
    float BiasPredFactor = 0.0f; // discrete factor of BiasTpred
    float BiasTpred = 0.0f;      // bias prediction time constant, minutes
    float ConsFiltFactor = 0.0f; // discrete factor of ConsTfilt
    float ConsTfilt = -1.0f;     // limit filter time constant, minutes; <= 0: none
    bffr Bias;                   // prediction bias (measured minus model)
    int Integ = 0;               // non-zero: integrating (nominal values as increments)
    int TransformType = CvrTransform::NOTRANS;
    int KeepTargets = 0;         // ON 1
    int Nhorz = 60;              // horizon, steps
    int DesHorz = 0;             // desired horizon, steps
    int Neval = 5;               // number of evaluation points wanted
    int EvalDT = 0;              // offset of the first evaluation point
    // Evaluation points, steps ahead, ascending. The MPC application
    // allocates room for its whole horizon; the model's set-up then sets the
    // length to the points in use (SetLength), so Size() is their count.
    IVector Eval;
    Matrix Amat;                 // step-response rows: evaluation point x parameter
    // Working storage of the controller, sized by the MPC application at its
    // initialisation for every move parameter of the application: the
    // parameter list (per column of Amat the Mvr and its block; entries are
    // written in place, never appended), its count, the display marks of the
    // columns, the linear prediction per evaluation point and the
    // parameter changes of the moving columns (ParChange[t] of column
    // ParMoveCol[t]).
    int ParCount = 0;
    VectorOf<Mvr*> ParListMvr;
    IVector ParListBlock;
    IVector AColMask;
    FVector LinPred;
    Vector ParChange;
    IVector ParMoveCol;
    bffr NomVal;                 // nominal model value
    float PrevModelValue = 0.0f; // model value of the previous PutNomVal
    bffr CalcSetPnt;             // set point and limits from the steady-state optimisation
    bffr CalcHigh;
    bffr CalcLow;
    bddr PredSeries;             // model prediction
    bddr ModelSeries;            // model value plus bias

    // Type text of the documentation page.
    static constexpr const char* DocTypeText = "Kontrollert variabel ";

protected:
    bffr* NomHistory() override { return &NomVal; }
    // "SetPnt" besides the base's.
    bffr* DataLogHistory(const char* tag) override;
    void PutModelSeries(int k, double value) override;

private:
    // The columns of the parameter list whose Mvr is in ADVISORY or ACTIVE,
    // in order, into ParMoveCol, with the change of each (ParVal -
    // ParValOld) into ParChange; returns their number.
    int GatherMoves();
    // The move contribution at evaluation point e (index into Eval) of the
    // moves gathered.
    double MoveContribution(int e, int moves);
    // The discrete factor of a time constant of T minutes.
    static float FilterFactor(float T, float nsecs);
};
