// The base of every application ("DmmyAppl:", "BlckAppl:", the MPC and
// excitation applications): its variable and model lists, the keywords and
// defaults all applications share, the run-mode and status words and the
// setters the operator interface uses.
#pragma once

#include "bffr.h"
#include "cnfg.h"
#include "node.h"

class BaseModl;

// The calculation window of the pass that is running: the steps a model
// simulates (set by the applications before they run their models; read by
// the models and the variables).
extern int CalcWinStart;
extern int CalcWinEnd;
// Set while the running pass holds the manipulated variables at their
// stored values: a planned value of a future step is then the stored one,
// not the measurement plus the planned moves.
extern int MvrHoldFlag;

// The step k steps after n, held within the range of int (a bad "Nstep=" or
// "Npred=" must not overflow a step number).
int StepAfter(int n, long long k);

// The steps a pass over the calculation window works on: CalcWinStart + 1
// to CalcWinEnd, cut to what the system's histories can hold around the
// current step N: no step before N - ("Nhist=" + "Npred=") + 1 (older
// steps are gone from every ring) and none after N + "Npred=" (a later one
// would push the past out of the rings). Every loop over the window goes
// through it, so that a window of any length costs at most one ring's worth
// of steps.
struct StepSpan {
    long long first;
    long long last;
};
StepSpan CalcWinSteps();
// The last step a pass may write ahead of N when it looks steps ahead:
// N + steps, cut to N + "Npred=" of the system (as CalcWinSteps).
long long StepsAheadEnd(int N, long long steps);

// What an application needs to see of its variables' measurement history.
// The variable classes live in a library above the engine and implement it.
class MeasHolder {
public:
    virtual bffr& MeasHistory() = 0;

protected:
    ~MeasHolder() = default;
};

// Run modes of an application ("DesMode=", "Status=").
namespace ApplMode {
constexpr int STOPPED = 0;
constexpr int TRACKING = 1;
constexpr int ADVISORY = 2;
constexpr int ACTIVE = 3;
} // namespace ApplMode

// Kinds of the applications (family 3 and the class identity).
namespace ApplKind {
constexpr KindWord Mpc = 0x300101;
constexpr KindWord Btch = 0x300102;
constexpr KindWord Prbs = 0x300004;
constexpr KindWord Srto = 0x300006;
constexpr KindWord Dmmy = 0x300003;
constexpr KindWord Blck = 0x300005;
constexpr KindWord Other = 0x300007;
} // namespace ApplKind

class BaseAppl : public grph {
public:
    // Where the header of every application class goes (CnfgClass): in
    // keyword dumps and positional data, appended to the system's "Appls".
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    // Appends the lists "Cvrs", "Mvrs", "Dvrs", "Xvrs" and "Modls" and makes
    // the new application the current one, so that the variable and model
    // headers that follow it go into its lists.
    BaseAppl();
    ~BaseAppl() override;

    // Makes the application current; initialise (0x1): raises the system's
    // "Nhist=" and "Npred=" to its own; initialise or reload: sizes DynIter;
    // step (0x20), unless the system is blocked: the next run step and the
    // step's DynIter sample. Subclasses do their work after it.
    int Calc(int flags) override;
    int Draw(int type) override;
    // The application's documentation page (member tables of its variable
    // lists, parameters), then the pages of its variables and models.
    int Doc(int level) override;
    // The keywords common to all applications; subclasses write their
    // header before calling it and add their own keywords after it.
    int Keywords() override;

    // ---- Getters of the operator interface (GetText1/GetText2 are cell's).
    int GetStatus() const { return Status; }
    int GetDesMode() const { return DesMode; }
    int GetNhist() const { return Nhist; }
    int GetNpred() const { return Npred; }
    int GetNstep() const { return Nstep; }
    bool IsMasterOn() const { return MasterOn == 1; }
    // The 1-based number of the highest sub-application in use (highest set
    // bit among bits 0-30 of GroupUsed); 0 when none.
    int TopGroupUsed() const;

    // ---- Setters: one member update each (apply, log, send to the master).
    // SetDesMode takes STOPPED 0 to ACTIVE 3; other values send nothing.
    void SetDesMode(int mode);
    void SetText1(const char* text);
    void SetText2(const char* text);
    void SetMasterOn(bool on);

    // The first variable with exactly this name in Cvrs, Mvrs, Dvrs, Xvrs
    // (in that order); null when none.
    node* FindVariable(const char* name) const;
    // The oldest step still needed for saving: N minus the system's
    // "Nhist=" (not below 0), raised to the oldest step held by the
    // measurement history of each variable of Cvrs, Dvrs and (except in a
    // BTCH application) Mvrs.
    int FirstStoredStep() const;

    // ---- Fields (plot maximum in grph).
    int LastCalcStep = 0; // N of the last calculation pass (set by subclasses)
    int Nhist = 100;      // "Nhist=": history steps the application needs
    int Npred = 80;       // "Npred=": prediction steps
    int Nstep = 1;        // "Nstep=": steps between runs
    int nextRunStep = 0;  // step at which the application is next due
    int Noptm = 0;        // "Noptm="
    node* Xvrs;           // the lists, children of the application
    node* Mvrs;
    node* Cvrs;
    node* Dvrs;
    node* Modls;
    BaseModl* model = nullptr; // the one model the application runs; not owned
    int NewModl = 0;           // 1: the model changed, its sensitivities are to be rebuilt
    int MasterOn = 0;          // "MasterOn=" ON 1 / OFF 0 (subclasses set the default)
    int DesMode = 0;           // "DesMode=": desired mode (subclasses set the default)
    int Status = ApplMode::TRACKING; // "Status=": effective mode
    int ForcedOff = 0;               // 1 while the application has forced itself off
    int GroupStatus = -1;            // bit i: sub-application i+1 is qualified
    int GroupUsed = 0;               // bit i: some variable belongs to sub-application i+1
    bffr DynIter;                    // iterations of the dynamic solver per step

private:
    void SetTextByUpdate(const char* key, const char* text);
};

// The list of the current application (CurAppl) that the header of a
// variable or model appends to; null without a current application.
node* CurApplList(node* BaseAppl::*list);
