// The base of every engine variable (Mvr, Cvr, Dvr, Tvr, Svr, Evr,
// SampleTvr): its histories (measurement, manual move, base case, high and
// low limit), status and mode, plot settings, sub-application membership,
// the exchange of values with process links and models, and the keywords
// shared by all variables.
//
// Every operation works on the current system (CurSystem, step N) and,
// where it says so, on the current application (CurAppl).
#pragma once

#include "baseappl.h"
#include "bffr.h"
#include "datalog.h"
#include "node.h"

#include <iosfwd>

class Pvr;

// Status of a variable, set each step by its application.
namespace XvrStatus {
constexpr int FAILED = -1;
constexpr int STOPPED = 0;
constexpr int TRACKING = 1;
constexpr int ADVISORY = 2;
constexpr int ACTIVE = 3;
} // namespace XvrStatus

// Operator mode of a variable.
namespace XvrMode {
constexpr int STOPPED = 0;
constexpr int TRACKING = 1;
constexpr int ACTIVE = 3;
} // namespace XvrMode

// Kind masks of the variables.
namespace XvrKind {
// Any of Mvr, Cvr and the model variables (sub-kinds 0x8000, 0x20000,
// 0x40000): the variables with "Auto=", "MaxChg=" and limit histories.
constexpr KindWord ControllerKinds = 0x768c00;
constexpr KindWord MvrOrDvr = 0x701400;
constexpr KindWord ModelVar = 0x8000; // model variable with an operator mode
constexpr KindWord Mvr = Kind::Variable | Kind::Mvr;
constexpr KindWord Cvr = Kind::Variable | Kind::Cvr;
constexpr KindWord Dvr = Kind::Variable | Kind::Dvr;
constexpr KindWord Tvr = Kind::Variable | Kind::Tvr; // Tvr and SampleTvr
constexpr KindWord Evr = Kind::Variable | Kind::Evr;
constexpr KindWord Svr = Kind::Variable | Kind::Svr;
} // namespace XvrKind

// Bits of a stored measurement's status word.
namespace SmplBit {
constexpr int Good = 0x1;
constexpr int StatusBits = 0xff0; // bits 4-11: cleared before the status bit is set
constexpr int Failed = 0x10;
constexpr int Stopped = 0x20;
constexpr int Tracking = 0x40;
constexpr int Advisory = 0x80;
constexpr int Active = 0x100;
constexpr int Limited = 0x200; // an Mvr in ADVISORY or ACTIVE was limited in the step
constexpr int Manual = 0x400;  // a manual value of a Dvr
// A plant link held the value at the last one it knew over a read that was
// not good. The controller and the models take such a sample as good (the
// variable stays in the problem, and the moves it sees stay whole), but it
// was never read: the plots and the data log show it as not good.
constexpr int Held = 0x1000;
// What the status word of a sample says to those who show or record it: a
// held sample is not good.
inline int ShownStatus(int status) { return status & Held ? status & ~Good : status; }
} // namespace SmplBit

class Xvr : public grph, public MeasHolder, public DataLogVariable {
public:
    // Sizes the histories from the current application (its Nhist and
    // Npred; without one, the system's).
    Xvr();
    ~Xvr() override;

    // Plot-group collection, then auto-scaling of the plot range of the
    // controller kinds with "Auto=" ON.
    int Draw(int type) override;
    // The keywords of every variable (after the texts of cell); some depend
    // on the kind and on the kind of the owning application.
    int Keywords() override;

    // Stores a measurement at N with its quality word (QualityBits).
    virtual void StoreMeas(const smpl& s);
    // The quality word: the caller's word with bits 4-11 replaced by the
    // bit of the variable's Status.
    smpl QualityBits(const smpl& s) const;

    // A value from a process link (null: none): the manual move follows it,
    // the link's validation decides whether it is good, an output-only link
    // stores nothing. The value is taken in single precision; one a history
    // cannot hold (HistHolds) is stored bad.
    void PutProcValue(double value, Pvr* link);
    // The value a link writes to the plant (value: the link's own current
    // value); applies a pending manual move of an Mvr or Dvr.
    double GetProcValue(float value, Pvr* link);
    // The value at step k for models and calculations; out is left as it is
    // when the kind gives no value.
    void GetValueAt(double& out, int k);
    // A simulator or model writes its result for step k (bad when a
    // history cannot hold it).
    void PutSimValue(double value, int k);
    // Nominal value (Cvr) or model value (Svr) at N; other kinds, and a
    // nominal value stored bad, leave out untouched (the second: the
    // measurement when it is good).
    void GetNomVal(double& out);
    void GetNomValOrMeas(double& out);
    virtual void PutNomVal(double value);

    // Called once a step by the owning application after it has set Status
    // (good: Status is TRACKING): marks the sub-applications in use and
    // disqualifies those for which a bad variable is critical.
    void QualifySubAppls(int good);
    // 1 when the variable belongs to a sub-application that the current
    // application holds qualified.
    int InQualifiedSubAppl() const;
    // The application that owns the variable's list, or null.
    BaseAppl* GetAppl() const;

    // The value at step k, stored or planned: an Mvr adds its planned moves
    // to the measurement; the base gives the stored measurement.
    virtual smpl GetPlannedValue(int k);

    bffr& MeasHistory() override { return Meas; }

    // Data-log columns: the value column is the measurement at step k; the
    // extra columns a class declares (DataLogColumns) are read by their tag
    // word: "State" the status word of that measurement, "Mode" and
    // "FinalStatus" the current Mode and Status, any other tag the value at
    // k of the history DataLogHistory gives for it.
    void DataLogValue(std::ostream& out, int i, int k) override;

    // The sub-application rows of an application's documentation page: per
    // variable of the list a link to its page and 31 cells, "kritisk" where
    // it is critical for sub-application i+1, "medlem" where it is only a
    // member.
    static void HtmlRow(std::ostream& out, node* list);

    // ---- Getters of the operator interface.
    int GetNfix() const { return Nfix; }
    int GetMode() const { return Mode; }
    int GetStatus() const { return Status; }
    // Position 1..8 of the lowest set bit of XvrMnu; 0 when none.
    int GetXvrMnu() const;
    float GetPlotMax() const { return PlotMax; }
    float GetPlotMin() const { return PlotMin; }
    double GetPlotSpan() const { return PlotSpan; }
    float GetSpan() const { return Span; }
    uint32_t GetGrpMask() const { return GrpMask; }
    uint32_t GetGrpType() const { return GrpType; }
    int IsAuto() const { return Auto == 1 ? 1 : 0; }
    // The value of the current manual-move sample (0 without the history).
    double GetDeas();

    // ---- The plot bounds: member updates, applied and logged but not
    // forwarded (each display keeps its own). PlotMin stays below PlotMax:
    // an update that would turn the value axis over is refused.
    void SetPlotMax(double v);
    void SetPlotMin(double v);

    // ---- Direct stores (not logged, not forwarded).
    void SetAuto(int on) { Auto = on ? 1 : 0; }
    // "PlotSpan=": the height of the forms' sliding plot window.
    void SetPlotSpan(double v) { PlotSpan = v; }

    // ---- Setters: one member update each (apply, log, send to the master).
    void SetMaxChg(double v);
    // STOPPED 0, TRACKING 1, ACTIVE 3; other values send nothing.
    void SetMode(int mode);
    void SetLowOn(double v);
    void SetLowOff(double v);
    void SetHighOn(double v);
    void SetHighOff(double v);
    void SetNfix(int n);
    void SetUnit(const char* text);
    void SetText1(const char* text);
    void SetText2(const char* text);
    void SetSpan(double v);
    void SetGrpMask(uint32_t bits);
    void SetGrpType(uint32_t bits);

    // ---- Fields (PlotGrp in dobj, Text1/Text2 in cell, PlotMax in grph).
    int Auto = 0;        // "Auto=" ON 1 / OFF 0: automatic plot range
    float PlotMin = 0.0f; // "PlotMin="
    bffr Meas;           // measurement history
    static constexpr int UnitSize = 8;
    char Unit[UnitSize] = {0}; // engineering unit
    int Nfix = 1;        // decimals shown by forms
    float MaxChg = -1.0f; // largest change of one limit update; negative: no limit
    bffr Deas;           // manual move (allocated by Mvr and Dvr)
    bffr BaseCase;       // base-case reference values
    bffr High;           // high limit: value, status bit 0 = limit on (allocated by subclasses)
    bffr Low;            // low limit
    float Span = 10.0f;  // engineering range
    int SignalValid = 1; // result of the last signal validation
    uint32_t GrpMask = 1; // bit i: member of sub-application i+1
    uint32_t GrpType = 0; // bit i: critical for sub-application i+1
    uint32_t XvrMnu = 0;  // bit i: listed in the i-th variable submenu
    int Mode = XvrMode::STOPPED;
    int Status = XvrStatus::STOPPED;
    double SSval = 0.0;   // steady-state value of the steady-state optimisation
    double PlotSpan = -1.0; // plot span for forms; negative: not set

protected:
    // "PlotMax=" (upper) or "PlotMin=": a member update that would put
    // PlotMin at or above PlotMax is refused, with the reason logged.
    void ParmPlotBound(int use, int access, bool upper);
    // The nominal history: Cvr NomVal, Svr ModelValue; null for other kinds.
    virtual bffr* NomHistory() { return nullptr; }
    // The history of a data-log tag word: "High", "Low", and the nominal
    // history for "NomVal" and "ModelValue"; classes with further histories
    // ("SetPnt", "Iv") add theirs. Null when the variable has none (the
    // column then reads 0).
    virtual bffr* DataLogHistory(const char* tag);
    // A variable's documentation page: the page head with its type text,
    // the model table under modelsTitle when the owning application is an
    // MPC application running a transfer-function model (no table for a
    // null title), the parameter table and the tail; then the children.
    int DocPage(int level, const char* typeText, const char* modelsTitle);
    // A model result for step k of a Cvr (its model series with the bias).
    virtual void PutModelSeries(int k, double value) {}
    // Whether the application that owns the variable's list is of this
    // kind (family, sub-kind and identity compared exactly).
    bool OwnedBy(KindWord applKind) const;
    // The history lengths of the current application (without one, the
    // system's), which size the histories of a new variable.
    static void CurLengths(int& nhist, int& npred);
    // A history length of n samples: at least one, at most INT_MAX.
    static int HistLength(long long n);
};
