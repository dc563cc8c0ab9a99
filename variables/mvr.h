// A manipulated variable ("Mvr:" in the "Mvrs" list of an application): a
// plant input that the application moves. Besides the histories of every
// variable it keeps its move limits and ideal value, the plan of future
// moves the controller computed, the controller's weights, the wind-up and
// external-control flags from the plant and the excitation settings.
//
// The plan: ParVal[i] is the move of block i, starting ParSamp[i] steps
// after the step of the plan (ParStep); GetPlannedValue adds the moves due
// by a step to the measurement at N.
#pragma once

#include "vector.h"
#include "xvr.h"

#include <vector>

class Mvr : public CnfgClass<Mvr, Xvr> {
public:
    static constexpr const char* Keyword = "Mvr:";
    static constexpr int HeaderFlags = 7;
    static node* OwnerList() { return CurApplList(&BaseAppl::Mvrs); }

    // Sizes the histories from the current application: manual move 1
    // sample, limits Nhist samples (high 1e10, low -1e10, both off).
    Mvr();
    ~Mvr() override;

    // The keywords of every variable, then the Mvr's; which of them apply
    // depends on the kind of the owning application.
    int Keywords() override;
    // Documentation page: the type text, the elements from this input to
    // the controlled variables of a transfer-function model, parameters.
    int Doc(int level) override;
    // ".STATE", ".IV", ".HI", ".LO", ".MODE" and ".FS" after the value column.
    int DataLogColumns(const DataLogColumn** columns) const override;
    // As the base; a move limited in this step while ADVISORY or ACTIVE is
    // marked with SmplBit::Limited.
    void StoreMeas(const smpl& s) override;


    // The value at step k: the stored measurement for k up to the newest
    // stored step (or for every k while MvrHoldFlag is set); beyond it the
    // measurement at N plus the planned moves due by k, marked good.
    smpl GetPlannedValue(int k) override;
    // The planned move at k: planned value at k minus the one at k-1; 0 when
    // STOPPED or when either value is bad.
    double GetMove(int k);
    // Move-penalty weight of move block b (1-based; b <= 0 counts as a block
    // of one step): MovePnlty / (sqrt(length) * Span), the block length held
    // to 1..15.
    double MoveWeight(int b);
    // At the start of a controller step: the previous move plan (made at
    // ParStep from ParBaseValue) re-expressed from the current step. The old
    // plan is read as a piecewise linear curve through the values reached at
    // its block starts; each new block's move takes the curve from the
    // measurement at N (block 0) or from the previous block's value. All
    // moves become 0 while the Mvr is TRACKING or below, before the first
    // plan and for a plan older than the application's previous pass.
    void ShiftPar();
    // The per-pass check of the settings, run by the applications before
    // they use the variable: repairs a non-positive span, crossed limits,
    // move limits of the wrong sign, and ideal-value settings out of range;
    // the first three are reported in the log.
    void Validate();

    // ---- Getters of the operator interface (GetDeas is the base's).
    float GetMaxUp() const { return MaxUp; }
    float GetIvRoc() const { return IvRoc; }
    int GetLimitStat() const { return LimitStat; }
    // The value of the current filtered ideal value sample.
    double GetIvFilt();
    float GetFulfReScale() const { return FulfReScale; }
    int IsWUpHi() const { return WUpHi == 1 ? 1 : 0; }
    int IsWUpLo() const { return WUpLo == 1 ? 1 : 0; }
    int IsCtrlExtrnl() const { return CtrlExtrnl == 1 ? 1 : 0; }
    std::vector<int> GetBlocking() const;
    int GetPrbsTavg() const { return PrbsTavg; }
    int IsPrbsActive() const { return PrbsActive == 1 ? 1 : 0; }

    // ---- Setters: one member update each (apply, log, send to the master).
    void SetIvOn(double v);
    void SetIvOff(double v);
    void SetMaxUp(double v);
    void SetMaxDn(double v);
    void SetFulf(double v);
    void SetMovePnlty(double v);
    void SetIvRoc(double v);
    void SetIvPrio(int prio);
    // The manual move on with a value; off, keeping the current value.
    void SetDeasOn(double v);
    void SetDeasOff();
    void SetFulfReScale(double v);
    void SetPrbsTavg(int steps);
    void SetPrbsActive(int on);

    // ---- Fields.
    bffr ProcessValue;        // second plant value ("process value" curve)
    int HasProcessValue = 0;  // 1 once a connection supplies ProcessValue
    bffr Iv;                  // ideal value; status bit 0 = on
    float IvRoc = -1.0f;      // largest change of the filtered ideal value per step; <= 0: none
    bffr IvFilt;              // filtered ideal value (kept by the controller)
    int IvPrio = 99;          // priority 1..99 of the ideal value
    int CtrlExtrnl = 1;       // ON 1: external control allowed
    int WUpHi = 0;            // 1: the control loop below is saturated upwards
    int WUpLo = 0;            // 1: saturated downwards
    float MaxUp = 10.0f;      // largest increase per step
    float MaxDn = -10.0f;     // largest decrease per step (negative)
    float Fulf = 1.0f;        // weight of the ideal value
    float FulfReScale = 0.0f; // rescaling of Fulf, 0..1
    float Price = 0.0f;       // price for the economic terms
    float MovePnlty = 1.0f;   // move penalty
    IVector Blocking;         // entry b-1: steps of move block b
    FVector ParVal;           // planned move per block
    FVector ParValOld;        // the moves behind the base prediction
    IVector ParSamp;          // first step of each block, from the step of the plan
    int ParStep = -1;         // N at which ParVal and ParSamp were last written
    int PassStep = -1;        // N of the owning MPC application's last pass
    float ParBaseValue = 0.0f; // measured value at ParStep
    int ActiveFlag = 0;       // 1: ACTIVE in the application's last pass
    // The step whose measurement its plant link held at the station's last
    // known set point over one read that was not good: the controller keeps
    // the Mvr in its problem in that step, but does not move it.
    int HeldStep = -1;
    // A plant link whose station tightens the limits stores the tightened
    // limit with StationLimitMark in the sample's aux and keeps the
    // operator's own limit in OwnHigh / OwnLow (a sample without the mark
    // was set by someone else, and is the operator's). A configuration
    // written out (a save, a data log's configuration) holds the
    // operator's limit for a marked sample, so that a restart reads the
    // operator's limit back, not the station's; the running controller
    // keeps the tightened one.
    static constexpr int StationLimitMark = 0x53544e; // "STN"
    smpl OwnHigh, OwnLow;
    // The operator's own limit behind High's or Low's current sample when
    // a plant link's tightened limit stands there, else null (another
    // history, or the operator's limit in use). An operator's entry of the
    // limit is measured from it.
    const smpl* OperatorLimit(const bffr* limit);
    // Why the last move was limited: +1/-1 MaxUp/MaxDn, +2/-2 wind-up
    // WUpHi/WUpLo, +3/-3 High/Low reached; 0 not limited.
    int LimitStat = 0;
    bffr IvCalc;              // ideal value from the steady-state optimisation
    int PrbsTavg = 0;         // average switching time of the excitation, steps
    IVector PrbsSeq;          // the excitation sequence over the horizon
    int PrbsNsw = 0;          // number of switches of the sequence
    int PrbsActive = 1;       // ON 1: the variable takes part in the excitation
    int lastpert = 0;         // start of the last move block (set with the plan's layout)

    // Type text of the documentation page.
    static constexpr const char* DocTypeText = "Manipulert variabel ";

protected:
    // "Iv" besides the base's.
    bffr* DataLogHistory(const char* tag) override;
};
