/*
 * Runs one model-predictive controller: Calc starts, reloads or steps it, and Step passes through
 * a chain of stages that ends at the first one returning false. Statuses are settled first, then
 * the model is simulated over past and future steps, two QPs turn the predictions into moves, and
 * optional re-simulation refines them before the next Mvr values are put out. The stages talk
 * through shared state rather than arguments: the window CalcWinStart to CalcWinEnd, MvrHoldFlag,
 * the workspace's FreeParCount, and each variable's Status and series. Their order therefore
 * matters, since a stage reads what the one before it left there.
 */
#include "vmpcappl.h"
#include "internal/workspace.h"

#include "appl.h"
#include "basemodl.h"
#include "cnfg.h"
#include "cvr.h"
#include "dvr.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "mvr.h"
#include "parm.h"
#include "updtline.h"
#include "mpcutil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

using MpcUtil::Each;
using MpcUtil::Good;
using MpcUtil::HoldWithinApplStatus;
using MpcUtil::Sample;

namespace {

// Controller messages: 19 and 20 replace an earlier line with the same text.
constexpr int Level19 = 3 | MsgLevel::ReplaceBit;
constexpr int Level20 = 4 | MsgLevel::ReplaceBit;

// Model kinds the controller tells apart.
constexpr KindWord PerturbedModel = Kind::Model | 0x200; // built on CtrlModl
constexpr KindWord ExprModel = Kind::Model | 0x100;      // transfer-function model

// A move of 0 is no change, so a cleared Mvr is planned to stay at its value; it does not drive
// the Mvr to zero.
void ClearMoves(Mvr& m)
{
    for (int i = 0; i < m.ParVal.Size(); ++i)
        m.ParVal[i] = 0.0f;
}

} // namespace

// With MasterOn 1 and DesMode ACTIVE, a configuration that sets neither goes for ACTIVE from its
// first due step. The kind bit is OR-ed in so that the bits set by the base classes stay.
VmpcAppl::VmpcAppl()
{
    kind |= ApplKind::Mpc;
    MasterOn = 1;
    DesMode = ApplMode::ACTIVE;
}

// The base's keywords are declared between this class's own name and its parameters. The
// four-valued modes are declared in two calls on the same key and member, marked First and Last,
// two words in each.
int VmpcAppl::Keywords()
{
    DefKeyword(this);
    MpcAppl::Keywords();
    const int Send = ParmAttr::Send;
    const int RW = ParmUse::ReadWrite | ParmUse::NoEffect;
    const int EnumRW = ParmUse::Read | ParmUse::Write | ParmUse::NoEffect; // a split enumeration
    ParmEnum(RW, Send, 0xcf, "MasterOn=", &MasterOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::First | EnumRW, Send, 0x8c, "DesMode=", &DesMode, "STOPPED", ApplMode::STOPPED, "TRACKING",
             ApplMode::TRACKING);
    ParmEnum(ParmUse::Last | EnumRW, Send, 0x8c, "DesMode=", &DesMode, "ADVISORY", ApplMode::ADVISORY, "ACTIVE",
             ApplMode::ACTIVE);
    ParmEnum(ParmUse::First, Send, 0, "Status=", &Status, "STOPPED", ApplMode::STOPPED, "TRACKING",
             ApplMode::TRACKING);
    ParmEnum(ParmUse::Last, Send, 0, "Status=", &Status, "ADVISORY", ApplMode::ADVISORY, "ACTIVE",
             ApplMode::ACTIVE);
    // A count of failed steps: below 0 it would mean what 0 means.
    ParmIntRange(RW, Send, 0xcc, "FailMax=", &FailMax, FailMaxLow, INT_MAX);
    ParmEnum(RW, Send, 0x8c, "PriceOn=", &PriceOn, "ON", 1, "OFF", 0);
    ParmFloat(RW, Send, 0x8c, "PriceScale=", &PriceScale);
    ParmEnum(RW, Send, 0x8c, "IterOpt=", &IterOpt, "ON", 1, "OFF", 0);
    ParmEnum(RW, Send, 0x8c, "IterNewSens=", &IterNewSens, "ON", 1, "OFF", 0);
    ParmInt(RW, Send, 0x8c, "IterQpMax=", &IterQpMax);
    ParmInt(RW, Send, 0x8c, "IterLineMax=", &IterLineMax);
    ParmEnum(RW, Send, 0x8c, "DoStdSolve=", &DoStdSolve, "ON", 1, "OFF", 0);
    ParmEnum(RW, Send, 0x8c, "UnConstrnd=", &UnConstrnd, "ON", 1, "OFF", 0);
    ParmEnum(RW, Send, 0x8c, "OpenFlag=", &OpenFlag, "CONSTMVR", OpenMode::CONSTMVR, "OPTMVR", OpenMode::OPTMVR);
    ParmFloat(RW, Send, 0x8c, "UpdFilt=", &UpdFilt);
    ParmFloat(RW, Send, 0x8c, "RelPert=", &RelPert);
    ParmFeasTol();
    ParmEnum(RW, Send, 0x8c, "EachParam=", &EachParam, "ON", 1, "OFF", 0);
    ParmFloat(RW, Send, 0x8c, "LinErrorLim=", &LinErrorLim);
    ParmEnum(ParmUse::ListOnly, Send, 0x8c, "NewModl=", &NewModl, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0x8c, "ColdStart=", &ColdStart, "ON", 1, "OFF",
             0);
    ParmEnum(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0x8c, "SimOptimal=", &SimOptimal, "ON", 1,
             "OFF", 0);
    return 0;
}

void VmpcAppl::ParmFeasTol()
{
    // The QP solver's accuracy: only a positive number is one. Anything
    // else would be taken as the smallest tolerance at the next step,
    // silently; it is refused like any value out of range, whether it comes
    // from the configuration, a form or the link.
    const int mode = CnfgMode;
    // Kept because ParmFloat writes straight into FeasTol, so a refused value has already replaced
    // the old one by the time it is tested.
    const float before = FeasTol;
    const int r = ParmFloat(ParmUse::ReadWrite | ParmUse::NoEffect, ParmAttr::Send, 0x8c, "FeasTol=", &FeasTol);
    // The negated comparison also catches NaN, for which FeasTol > 0 is false. The log line must
    // come before the restore, because it prints the refused value from the member.
    if ((r == ParmGetKeyword || r == ParmGetPositional) && !(FeasTol > 0.0f)) {
        LogPrintf("** %s **\n", FeasTolRefusal(FeasTol).c_str());
        FeasTol = before;
        // Uses the mode as it was before ParmFloat ran, so the test does not depend on what the
        // call may do to CnfgMode.
        if (mode & Cnfg::Update)
            CnfgMode |= Cnfg::Unreadable;
    }
}

// ---------------------------------------------------------------------------
// Operator interface

void VmpcAppl::SetIterQpMax(int n) { UpdtLine("IterQpMax=").Int(n).Send(this, MmbrFlag::Setter); }
void VmpcAppl::SetIterLineMax(int n) { UpdtLine("IterLineMax=").Int(n).Send(this, MmbrFlag::Setter); }
void VmpcAppl::SetOpenFlag(int flag)
{
    UpdtLine("OpenFlag=").Word(flag == OpenMode::CONSTMVR ? "CONSTMVR" : "OPTMVR").Send(this, MmbrFlag::Setter);
}
void VmpcAppl::SetRelPert(double v) { UpdtLine("RelPert=").Float(v).Send(this, MmbrFlag::Setter); }
void VmpcAppl::SetLinErrorLim(double v) { UpdtLine("LinErrorLim=").Float(v).Send(this, MmbrFlag::Setter); }
void VmpcAppl::SetFailMax(int n) { UpdtLine("FailMax=").Int(n).Send(this, MmbrFlag::Setter); }
void VmpcAppl::SetUpdFilt(double v) { UpdtLine("UpdFilt=").Float(v).Send(this, MmbrFlag::Setter); }
void VmpcAppl::SetFeasTol(double v) { UpdtLine("FeasTol=").Float(v).Send(this, MmbrFlag::Setter); }

std::string VmpcAppl::FeasTolRefusal(double v)
{
    // The value as the engine keeps it (single precision).
    const float kept = float(v);
    if (kept > 0.0f)
        return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "FeasTol= %g of %s out of range, must be above 0, not changed", double(kept),
                  Name());
    return text;
}

namespace {
void SendOnOff(node* obj, const char* key, bool on)
{
    UpdtLine(key).Word(on ? "ON" : "OFF").Send(obj, MmbrFlag::Setter);
}
} // namespace

void VmpcAppl::SetIterNewSens(bool on) { SendOnOff(this, "IterNewSens=", on); }
void VmpcAppl::SetSimOptimal(bool on) { SendOnOff(this, "SimOptimal=", on); }
void VmpcAppl::SetColdStart(bool on) { SendOnOff(this, "ColdStart=", on); }
void VmpcAppl::SetIterOpt(bool on) { SendOnOff(this, "IterOpt=", on); }
void VmpcAppl::SetDoStdSolve(bool on) { SendOnOff(this, "DoStdSolve=", on); }
void VmpcAppl::SetUnConstrnd(bool on) { SendOnOff(this, "UnConstrnd=", on); }
void VmpcAppl::SetEachParam(bool on) { SendOnOff(this, "EachParam=", on); }
void VmpcAppl::SetNewModl(bool on) { SendOnOff(this, "NewModl=", on); }

void VmpcAppl::CheckParams()
{
    // Written so that a value that is no number also lands in range.
    if (!(FeasTol > 1e-12f))
        FeasTol = 1e-12f;
    else if (FeasTol > 0.01f)
        FeasTol = 0.01f;
    if (!(UpdFilt > 0.0f))
        UpdFilt = 0.0f;
    else if (UpdFilt > 1.0f)
        UpdFilt = 1.0f;
    if (!(RelPert > 0.00001f))
        RelPert = 0.00001f;
    if (EachParam != 0 && EachParam != 1)
        EachParam = 0;
}

// ---------------------------------------------------------------------------
// Initialisation and reload

bool VmpcAppl::ModelIsPerturbed() const
{
    return model && model->IsKind(PerturbedModel);
}

bool VmpcAppl::ModelIsExpr() const
{
    return model && model->IsKind(ExprModel);
}

// False without a system, so callers can trace without testing CurSystem themselves.
bool VmpcAppl::Trace() const
{
    return CurSystem && (CurSystem->DebugOn & 4);
}

// The last model in the list wins. With models A, B and C the warning appears twice, naming B and
// then C, so the final log line names the one really used. The pointer is cleared first, so an
// empty list leaves it null and callers must test it.
void VmpcAppl::ChooseModel(bool report)
{
    model = nullptr;
    for (node* c = Modls->First(); c; c = c->Next()) {
        auto* m = dynamic_cast<BaseModl*>(c);
        if (!m)
            continue;
        if (model && report) {
            PostMsg(1, CurRoot(), "** MULTIPLE models for VmpcAppl **");
            LogPrintf("** WARNING: MULTIPLE models for VmpcAppl ** Chosen model will be: %s\n", NameOf(m));
        }
        model = m;
    }
}

bool VmpcAppl::Initialise(int flags)
{
    // Moves cannot reach past the end of the prediction. The cut comes first so that the base's
    // start and CtrlSetup below both work with the reduced horizon.
    if (Nhorz > Npred)
        Nhorz = Npred;
    // The Step bit is held back because BeginStep passes it to the base itself, when a step is
    // really due.
    MpcAppl::Calc(flags & ~CalcFlag::Step);
    // A controller that the start cannot size within its bound stops the
    // start there: its model is not built.
    if (CnfgStopped())
        return false;
    ChooseModel(true);
    if (!model) {
        PostMsg(1, CurRoot(), "** MISSING model for VmpcAppl **");
        LogWrite("** FATAL ERROR, program will terminate: Missing model for VmpcAppl **\n");
        return false;
    }
    model->Calc(CalcFlag::Init | CalcFlag::SaveState);
    if (CnfgStopped())
        return false; // the model passed the bound: the system does not run
    model->CtrlHorizons();
    model->CtrlSetup(Nhorz);
    // A transfer-function model gets its sensitivities once here, after the horizons and the
    // set-up, and again only when NewModl is 1. A perturbed model gets them in ReadyToOptimise at
    // each step that passes the status gate.
    if (ModelIsExpr())
        model->CvrAmats();
    Each<Cvr>(Cvrs, [](Cvr& c) { c.CalcEvalRelx(); });
    return true;
}

int VmpcAppl::Calc(int flags)
{
    CurAppl = this;
    Appl* root = CurSystem;
    // Init and Reload exclude each other, with Init first, but either can be followed by a step in
    // the same call. A failed Init returns before that step.
    if (flags & CalcFlag::Init) {
        badCountOut.clear();
        actionLines.clear();
        if (!Initialise(flags))
            return 0; // nothing more of this call without a model
    } else if (flags & CalcFlag::Reload) {
        MpcAppl::Calc(CalcFlag::Reload);
        // The model is looked up again because the reload may have changed the list, and the old
        // pointer must not outlive it. No warnings this time.
        ChooseModel(false);
        if (model)
            model->Calc(CalcFlag::Reload);
    }
    // The system must exist, be unblocked and have reached nextRunStep; otherwise a call with the
    // Step bit does nothing more here.
    if ((flags & CalcFlag::Step) && root && !root->blockFlag && root->N >= nextRunStep) {
        EnterPhase(StepPhase::Model);
        Step(root->N);
        EnterPhase(StepPhase::None);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Controller step

void VmpcAppl::Step(int N)
{
    BeginStep(N);

    // 2.-7. Statuses.
    const int previous = Status;
    StepStatus(N);
    if (!model)
        return; // reported at initialisation; the application stays off

    // The short circuit fixes the order: the gate needs the predictions and the free-parameter
    // count of the passes, and the QPs need the sensitivities made behind the gate. Where a stage
    // returns false, no new Mvr values are put out.
    if (!ModelPasses(N, previous) || !ReadyToOptimise() || !SolveQps(N))
        return;
    FinishStep(N);
}

void VmpcAppl::BeginStep(int N)
{
    // 1. Prologue.
    IterCount = 0;
    MpcAppl::Calc(CalcFlag::Step);
    // Latched for the whole step, because the same choice must hold when the dynamic QP is built,
    // when it is applied and in each later iteration. A change of UnConstrnd takes effect at the
    // next step.
    unconstrained = UnConstrnd;
    CheckParams();
    LastCalcStep = N;
    Each<Mvr>(Mvrs, [N](Mvr& m) {
        // Cleared ahead of the early returns, so a step that never reaches SetLimitStates does not
        // show the limit states of an earlier one.
        m.LimitStat = 0;
        m.PassStep = N;
    });
}

bool VmpcAppl::ModelPasses(int N, int previous)
{
    // 8. Cold start on becoming ACTIVE.
    if (ColdStart == 1 && Status == ApplMode::ACTIVE && previous != ApplMode::ACTIVE)
        model->Calc(CalcFlag::ColdStart | CalcFlag::SaveState);

    // 9. Waiting for the start.
    if (N < Nstart) {
        PostMsg(Level20, this, "VmpcAppl: N < Nstart, calculations waiting");
        return false;
    }

    // 10. History pass.
    CalcWinStart = StepAfter(N, -(long long)Nstep);
    CalcWinEnd = N;
    // This pass both restores and saves the state, which carries the model forward in time. The
    // prediction passes restore without saving, so each of them starts again from the state saved
    // here.
    model->Calc(CalcFlag::RestoreState | CalcFlag::Step | CalcFlag::Measure | CalcFlag::SaveState);

    // 11.-12. Limit filters, set-point and ideal-value references.
    FilterReferences(N);
    if (ModelInvalid(N))
        return false;

    // 13. Free parameters.
    Workspace().FreeParCount = 0;
    Each<Mvr>(Mvrs, [this](Mvr& m) {
        if (m.Status >= XvrStatus::ADVISORY)
            Workspace().FreeParCount += m.Blocking.Size();
        else
            ClearMoves(m);
    });

    // 14.-15. Open-loop plan and prediction pass.
    OpenLoopPlan();
    Predict(N);
    return true;
}

bool VmpcAppl::ReadyToOptimise()
{
    // 16. Status gate.
    if (Status < ApplMode::ADVISORY) {
        PostMsg(Level20, this, "Application status < ADVISORY");
        return false;
    }

    // 17. Sensitivities.
    Each<Cvr>(Cvrs, [](Cvr& c) { c.CalcEvalRelx(); });
    if (ModelIsPerturbed()) {
        model->CvrAmats();
    } else if (ModelIsExpr() && NewModl == 1) {
        model->CvrAmats();
        NewModl = 0;
    }
    // Tested a second time because CvrAmats above may have run the model again since ModelPasses
    // looked.
    if (ModelInvalid(LastCalcStep))
        return false; // the predictions or the sensitivities

    // 18. Nothing to optimise.
    if (Workspace().FreeParCount <= 0) {
        PostMsg(Level20, this, "No Mvrs to optimize, calculations waiting");
        return false;
    }
    return true;
}

bool VmpcAppl::SolveQps(int N)
{
    // 19. The QPs.
    EnterPhase(StepPhase::CtrlVecs);
    if (CalcAmats() == 1) {
        PostMsg(Level19, this, "VmpcAppl: Unknown ERROR from CalcAmats");
        return false;
    }
    const int ssierr = CalcCtrlVecs();
    // A steady-state failure is reported but does not end the step here. The dynamic QP is still
    // built, and ApplyDynamic then turns ssierr into a counted failure; the unconstrained branch
    // goes by the build result alone.
    if (ssierr != 0) {
        if (Trace())
            PrintDev();
        // The failure the steady state met, by name.
        const char* what = QpCode::FailureText(ssierr);
        PostMsg(Level19, this, (std::string("Steady state: ") + (what ? what : "UNKNOWN ERROR")).c_str());
        LogPrintf("N = %d StdSolve ERROR: ssierr = %d (%s)\n", N, ssierr, what ? what : "UNKNOWN ERROR");
    }
    EnterPhase(StepPhase::DynBuild);
    const int built = BuildDynQp(unconstrained);
    return unconstrained ? ApplyUnconstrained(built) : ApplyDynamic(N, ssierr, built);
}

bool VmpcAppl::ApplyUnconstrained(int built)
{
    // A Hessian that cannot be inverted leaves nothing to apply: that is a
    // failure, not an unconstrained solution.
    if (built != 0) {
        Failure();
        return false;
    }
    EnterPhase(StepPhase::Moves);
    PutParOpt(1.0f);
    if (Trace())
        LogWrite("****UNCONSTRAINED solution applied****\n");
    return true;
}

bool VmpcAppl::ApplyDynamic(int N, int ssierr, int built)
{
    if (ssierr != 0 || built != 0) {
        Failure();
        return false;
    }
    const int ierr = DynSolve();
    EnterPhase(StepPhase::Moves);
    if (ierr != 0) {
        LogPrintf("N = %d DynSolve ERROR: ierr = %d\n", N, ierr);
        Failure();
        return false;
    }
    // 1.0 applies the full QP solution; the line search in Iterate uses fractions of it. Clearing
    // FailCount here is what makes it a count of consecutive failures.
    PutParOpt(1.0f);
    FailCount = 0;
    if (Status == ApplMode::ACTIVE)
        PostMsg(Level19, this, " *** MPC ACTIVE ***");
    else if (Status == ApplMode::ADVISORY)
        PostMsg(Level19, this, " *** MPC ADVISORY ***");
    return true;
}

void VmpcAppl::FinishStep(int N)
{
    // 21. Linear predictions of the solution.
    LinPred();
    // Writes the keyword's own member, so IterOpt= ON goes back to OFF with a transfer-function
    // model, which is not simulated again in this step either.
    if (ModelIsExpr())
        IterOpt = 0;

    // 22. Nonlinear iterations.
    if (IterOpt == 1)
        Iterate(N);

    // 23. A last simulation with the final moves.
    if (!ModelIsExpr() && SimOptimal == 1) {
        EnterPhase(StepPhase::Model);
        MvrHoldFlag = 0;
        CalcWinStart = N;
        CalcWinEnd = StepAfter(N, Npred);
        model->Calc(CalcFlag::RestoreState | CalcFlag::Step);
        EnterPhase(StepPhase::Moves);
    }

    // 24. The Mvrs' next values (none when the last simulations left what
    // the model can compute).
    if (ModelInvalid(N))
        return;
    PutNewMvs();
    MvrHoldFlag = 0;

    // 25. Limit states.
    SetLimitStates(N);
}

void VmpcAppl::StepStatus(int N)
{
    // 2. The application.
    Status = MasterOn == 1 ? DesMode : ApplMode::STOPPED;
    if (!model)
        Status = ApplMode::STOPPED;
    // The masks start as all bits set and no bit used, and must be reset before the first
    // QualifySubAppls call below.
    GroupStatus = -1;
    GroupUsed = 0;

    // 3. Disturbances.
    Each<Dvr>(Dvrs, [N](Dvr& d) {
        if (d.Mode == XvrMode::STOPPED)
            d.Status = XvrStatus::STOPPED;
        else
            d.Status = Good(d.Meas(N)) ? XvrStatus::TRACKING : XvrStatus::FAILED;
        d.QualifySubAppls(d.Status == XvrStatus::TRACKING);
    });

    // 4. Manipulated variables.
    const int desMode = DesMode;
    Each<Mvr>(Mvrs, [N, desMode](Mvr& m) {
        m.Validate();
        if (m.Mode == XvrMode::STOPPED)
            m.Status = XvrStatus::STOPPED;
        else
            m.Status = Good(m.Meas(N)) ? XvrStatus::TRACKING : XvrStatus::FAILED;
        if (m.Status == XvrStatus::TRACKING && m.Mode == XvrMode::ACTIVE &&
            (m.CtrlExtrnl == 1 || desMode < ApplMode::ACTIVE))
            m.Status = XvrStatus::ACTIVE;
        m.QualifySubAppls(m.Status == XvrStatus::ACTIVE);
    });

    // 5. Controlled variables.
    CvrStatuses(N);

    // 6. Sub-applications.
    ForcedOff = 0;
    // A sub-application is possible only where a bit is set in both masks. With GroupUsed 6 and
    // GroupStatus 1 the AND is 0 and the application falls to TRACKING; with GroupUsed 0 the rule
    // does not apply.
    if (GroupUsed != 0 && (GroupUsed & GroupStatus) == 0) {
        if (Status == ApplMode::ACTIVE) {
            ForcedOff = 1;
            PostMsg(Level19, this, "No sub-application possible");
            PostMsg(Level19, this, " *** MPC forced OFF ***");
        }
        if (Status > ApplMode::TRACKING)
            Status = ApplMode::TRACKING;
    }

    // 7. The variables within the application's status.
    HoldWithinApplStatus(*this);
}

void VmpcAppl::CvrStatuses(int N)
{
    std::vector<Cvr*> out, outByLink, back;
    Each<Cvr>(Cvrs, [this, N, &out, &outByLink, &back](Cvr& c) {
        c.Validate();
        const auto listed = std::find(badCountOut.begin(), badCountOut.end(), c.Name());
        // A name leaves the list when its measurement is good again or when the Mode is no longer
        // TRACKING. Only the first case, with the Mode still TRACKING, is reported as measured
        // again; after a change of Mode there is nothing left to ask for.
        if (listed != badCountOut.end() && (c.Mode != XvrMode::TRACKING || Good(c.Meas(N)))) {
            if (c.Mode == XvrMode::TRACKING)
                back.push_back(&c);
            badCountOut.erase(listed);
        }
        // Taken out by its plant link for a bad measurement: named as by
        // the bad-count rule (once, while it stays out).
        if (c.OutForBadQuality) {
            c.OutForBadQuality = 0;
            if (c.Mode == XvrMode::TRACKING &&
                std::find(badCountOut.begin(), badCountOut.end(), c.Name()) == badCountOut.end()) {
                outByLink.push_back(&c);
                badCountOut.push_back(c.Name());
            }
        }
        if (c.Mode == XvrMode::STOPPED)
            c.Status = XvrStatus::STOPPED;
        else if (Good(c.Meas(N)))
            c.Status = XvrStatus::TRACKING;
        else
            BadCountStatus(c, N, out);
        // A good measurement is not enough for control: at least one of set-point, high limit and
        // low limit must be good too, or there is nothing to control towards.
        if (c.Status == XvrStatus::TRACKING && c.Mode == XvrMode::ACTIVE &&
            (Good(c.SetPnt(N)) || Good(c.High(N)) || Good(c.Low(N))))
            c.Status = XvrStatus::ACTIVE;
        c.QualifySubAppls(c.Status == XvrStatus::ACTIVE);
    });
    ReportBadCountOut(N, out, outByLink, back);
    EndActionLines();
}

// Counts bad samples backwards from N up to the first good one. With BadCntLim 3, three bad
// samples leave the Cvr TRACKING, while a fourth gives 4 > 3 and FAILED. The loop stops at
// BadCntLim + 1 samples, which is enough to decide. A negative limit reads no samples and never
// fails the Cvr.
void VmpcAppl::BadCountStatus(Cvr& c, int N, std::vector<Cvr*>& out)
{
    int count = 0;
    for (long long i = 0; i <= (long long)c.BadCntLim; ++i) {
        if (Good(c.Meas(StepAfter(N, -i))))
            break;
        ++count;
    }
    c.BadCount = count;
    if (c.BadCntLim >= 0 && count > c.BadCntLim) {
        c.Status = XvrStatus::FAILED;
        // The Mode is lowered just below, so this holds only in the step that takes the Cvr out,
        // and the message is not repeated. The lowered Mode also keeps the Cvr out once its
        // measurement returns, until someone sets it ACTIVE.
        if (c.Mode > XvrMode::TRACKING) {
            out.push_back(&c);
            badCountOut.push_back(c.Name());
        }
        c.Mode = XvrMode::TRACKING;
    } else {
        c.Status = XvrStatus::TRACKING;
    }
}

void VmpcAppl::ReportBadCountOut(int N, const std::vector<Cvr*>& out, const std::vector<Cvr*>& outByLink,
                                 const std::vector<Cvr*>& back)
{
    const auto names = [](const std::vector<Cvr*>& cvrs) {
        std::string text;
        for (Cvr* c : cvrs)
            text += (text.empty() ? "" : ", ") + std::string(c->Name());
        return text;
    };
    const auto post = [this](const std::string& text, const std::vector<Cvr*>& cvrs, bool measuredAgain) {
        PostMsg(Level19 | MsgLevel::ActionBit, this, text.c_str());
        // The text and the names are kept because EndActionLines needs the names to decide when
        // the message is done, and the exact text to end it.
        ActionLine line{text, {}, measuredAgain};
        for (Cvr* c : cvrs)
            line.names.push_back(c->Name());
        actionLines.push_back(line);
    };
    for (Cvr* c : out)
        LogPrintf("N = %d %s: measurement bad for %d steps, above BadCntLim= %d: taken out of control, Mode= "
                  "TRACKING\n",
                  N, c->Name(), c->BadCount, c->BadCntLim);
    for (Cvr* c : outByLink)
        LogPrintf("N = %d %s: measurement BAD at its plant link: taken out of control, Mode= TRACKING\n", N,
                  c->Name());
    std::vector<Cvr*> all(out);
    // Both causes share one operator message, for example "A, B", while the log lines above give
    // the cause for each Cvr.
    all.insert(all.end(), outByLink.begin(), outByLink.end());
    if (!all.empty())
        post("Measurement bad, taken out of control: " + names(all), all, false);
    if (!back.empty()) {
        const std::string list = names(back);
        LogPrintf("N = %d Measured again, still out of control since their measurement failed (set them ACTIVE to "
                  "put them back): %s\n",
                  N, list.c_str());
        post("Measured again, still out of control: " + list, back, true);
    }
}

// Runs after ReportBadCountOut, when badCountOut is up to date for this step. A line stays while
// at least one of its names still waits, so a message for two Cvrs ends with the second.
void VmpcAppl::EndActionLines()
{
    const auto waits = [this](const ActionLine& line, const std::string& name) {
        if (!line.measuredAgain)
            return std::find(badCountOut.begin(), badCountOut.end(), name) != badCountOut.end();
        // Looked up by name at each step: a variable that no longer exists counts as not waiting,
        // so its line can end.
        const auto* c = dynamic_cast<const Cvr*>(FindVariable(name.c_str()));
        return c && c->Mode == XvrMode::TRACKING;
    };
    for (auto it = actionLines.begin(); it != actionLines.end();) {
        const ActionLine& line = *it;
        if (std::any_of(line.names.begin(), line.names.end(),
                        [&](const std::string& name) { return waits(line, name); })) {
            ++it;
            continue;
        }
        EndActionMsg(Level19, this, line.text.c_str());
        it = actionLines.erase(it);
    }
}

void VmpcAppl::FilterReferences(int N)
{
    Appl* root = CurSystem;
    const int rootNpred = root ? root->Npred : Npred;
    // True while the history window still reaches before step 1. The filters are then seeded with
    // the present values, as there is no earlier filtered value to start from.
    const bool firstPass = CalcWinStart < 1;

    Each<Cvr>(Cvrs, [&](Cvr& c) {
        if (firstPass) {
            c.SetPntFilt.put(CalcWinStart, c.SetPnt(N));
            c.HighFilt = float(c.High(N).value);
            c.LowFilt = float(c.Low(N).value);
        }
        double f = 0.0;
        if (c.ConsTfilt > 0.0f) {
            f = c.ConsFiltFactor;
        } else {
            // Without a filter time the factor follows from the horizon: Nhorz 20 gives h = 4 and
            // f = 0.75. Below 10 the integer division leaves h at 0 or 1, f is 0 and the limits
            // pass unfiltered.
            const int h = c.Nhorz / 5;
            f = h == 0 ? 0.0 : 1.0 - 1.0 / h;
        }
        // Only a tightening limit (a falling High, a rising Low) is filtered.
        const StepSpan window = CalcWinSteps();
        for (long long i = std::max<long long>(window.first, 1); i <= window.last; ++i) {
            const smpl oldHigh = c.High(int(i - 2));
            const smpl newHigh = c.High(int(i - 1));
            // A loosened limit, or one with no good predecessor, is taken at once. A High falling
            // from 10 to 8 with f = 0.75 gives 0.25 * 8 + 0.75 * 10 = 9.5 after the first step and
            // closes in on 8 from there.
            if (newHigh.value > oldHigh.value || !Good(oldHigh))
                c.HighFilt = float(newHigh.value);
            else
                c.HighFilt = float((1.0 - f) * newHigh.value + f * c.HighFilt);
            const smpl oldLow = c.Low(int(i - 2));
            const smpl newLow = c.Low(int(i - 1));
            if (newLow.value < oldLow.value || !Good(oldLow))
                c.LowFilt = float(newLow.value);
            else
                c.LowFilt = float((1.0 - f) * newLow.value + f * c.LowFilt);
        }
        const smpl meas = c.Meas(CalcWinEnd);
        const smpl setp = c.SetPnt(CalcWinEnd);
        // While the Cvr is not controlled or has no good set-point, the reference follows the
        // measurement, so control later starts from where the plant is. The flat fill below
        // repeats the value at N - 1 from N on, and must come after this line.
        if (Good(meas) && (!Good(setp) || c.Status < XvrStatus::ADVISORY))
            c.SetPntFilt.put(StepAfter(N, -1), Sample(meas.value, setp.status));
        const double ref = c.SetPntFilt(StepAfter(N, -1)).value;
        const int status = c.SetPnt(N).status;
        for (int e = 0; e < rootNpred; ++e)
            c.SetPntFilt.put(StepAfter(N, e), Sample(ref, status));
    });

    // The same scheme for the ideal values, except that a good measurement replaces the reference
    // whatever the Mvr's status.
    Each<Mvr>(Mvrs, [&](Mvr& m) {
        if (firstPass)
            m.IvFilt.put(CalcWinStart, m.Iv(N));
        const smpl meas = m.Meas(CalcWinEnd);
        if (Good(meas))
            m.IvFilt.put(StepAfter(N, -1), Sample(meas.value, m.Iv(CalcWinEnd).status));
        const double ref = m.IvFilt(StepAfter(N, -1)).value;
        const int status = m.Iv(N).status;
        for (int e = 0; e < rootNpred; ++e)
            m.IvFilt.put(StepAfter(N, e), Sample(ref, status));
    });
}

void VmpcAppl::OpenLoopPlan()
{
    if (ModelIsPerturbed()) {
        MvrHoldFlag = 0;
        const int flag = OpenFlag;
        Each<Mvr>(Mvrs, [flag](Mvr& m) {
            // Clearing comes before the shift, so Mvrs outside control shift a plan of zeros. With
            // CONSTMVR the whole plan is zeroed and no shift is needed.
            if (flag == OpenMode::CONSTMVR || m.Status < XvrStatus::ADVISORY)
                ClearMoves(m);
        });
        if (flag != OpenMode::CONSTMVR)
            Each<Mvr>(Mvrs, [](Mvr& m) { m.ShiftPar(); });
    } else if (ModelIsExpr()) {
        MvrHoldFlag = 1;
        Each<Mvr>(Mvrs, [](Mvr& m) { ClearMoves(m); });
    }
}

void VmpcAppl::Predict(int N)
{
    CalcWinStart = N;
    CalcWinEnd = StepAfter(N, Npred);
    model->Calc(CalcFlag::RestoreState | CalcFlag::Step);
    if (!ModelIsPerturbed())
        return;
    const StepSpan window = CalcWinSteps();
    // For a perturbed model the nonlinear simulation becomes the prediction that the QP starts
    // from. Both series must have data; a Cvr missing either is left as it is.
    Each<Cvr>(Cvrs, [window](Cvr& c) {
        if (!c.PredSeries.HasData() || !c.ModelSeries.HasData())
            return;
        // A 64-bit counter lets the loop end even when the window's last step is the largest int.
        for (long long k = window.first; k <= window.last; ++k)
            c.PredSeries.put(int(k), c.ModelSeries(int(k)));
    });
}

void VmpcAppl::HoldPredictions(int N)
{
    Each<Cvr>(Cvrs, [this, N](Cvr& c) {
        if (!c.PredSeries.HasData())
            return;
        const double now = c.Meas(N).value;
        // Inclusive bound: Npred + 1 values are written, N itself and the Npred steps after it.
        for (int e = 0; e <= Npred; ++e)
            c.PredSeries.put(StepAfter(N, e), now);
    });
}

// A test with side effects: when it returns true, the statuses, moves and predictions have already
// been changed, and the caller must return without using the model's results.
bool VmpcAppl::ModelInvalid(int N)
{
    std::string why;
    if (model->ResultsValid(&why))
        return false;
    // Whichever pass was not valid (the history, the prediction, a
    // perturbation or a last simulation), no prediction of it stands.
    HoldPredictions(N);
    // As for a plant whose values are bad: every Mvr the controller would
    // move is FAILED for the step and keeps its value.
    Each<Mvr>(Mvrs, [](Mvr& m) {
        if (m.Status >= XvrStatus::ADVISORY) {
            m.Status = XvrStatus::FAILED;
            m.ActiveFlag = 0;
        }
        ClearMoves(m);
    });
    char text[Mssg::LineSize];
    std::snprintf(text, sizeof text, "Model %s not valid (%s): Mvrs held", NameOf(model), why.c_str());
    PostMsg(Level19, this, text);
    return true;
}

void VmpcAppl::Failure()
{
    // 20. The moves of every free parameter go back to 0.
    const MpcWorkspace& w = Workspace();
    // FreeParCount is set in ModelPasses, apart from the two index lists, so the loop is bounded
    // by all three sizes and each entry is checked before use.
    for (int i = 0; i < w.FreeParCount && i < w.ParMvr.Size() && i < w.ParBlock.Size(); ++i) {
        Mvr* m = w.ParMvr[i];
        const int b = w.ParBlock[i];
        if (m && b >= 0 && b < m->ParVal.Size())
            m->ParVal[b] = 0.0f;
    }
    if (FailCount < INT_MAX)
        ++FailCount;
    PostMsg(Level19, this, "Failure Counter = ");
    PostMsgInt(FailCount);
    // With FailMax 2 the third failure in a row (3 > 2) takes an ACTIVE application down; with 0
    // the first one does. The counter stops at INT_MAX instead of wrapping to a negative number,
    // which would pass as no failures.
    if (FailCount > FailMax && Status == ApplMode::ACTIVE) {
        Status = ApplMode::TRACKING;
        ForcedOff = 1;
    }
    if (ForcedOff == 1)
        PostMsg(Level19, this, " *** MPC forced OFF ***");
}

// Re-solves the QP around fresh simulations until CalcLinError no longer returns 1 or IterQpMax is
// reached. E0 is the error of the first simulation and stays the yardstick; G is the error after
// the latest full step.
void VmpcAppl::Iterate(int N)
{
    if (OpenFlag != OpenMode::OPTMVR)
        PostMsg(Level20, this, "Iterations impossible, OpenFlag is CONSTMVR");
    if (DoStdSolve != 0)
        PostMsg(Level19, this, "Iterations impossible, DoStdSolve is ON");
    if (OpenFlag != OpenMode::OPTMVR || DoStdSolve != 0)
        return;

    auto simulate = [this, N]() {
        EnterPhase(StepPhase::Model);
        MvrHoldFlag = 0;
        CalcWinStart = N;
        CalcWinEnd = StepAfter(N, Npred);
        model->Calc(CalcFlag::RestoreState | CalcFlag::Step);
        EnterPhase(StepPhase::Moves);
    };

    simulate();
    int r = CalcLinError();
    PostMsg(Level20, this, "First linearization error = ");
    PostMsgFloat(LinError);
    IterCount = 0;
    int evaluations = 0;
    // Starting at 0 keeps the first iteration out of the line search, as no full step has been
    // judged yet.
    double G = 0.0;
    double alfaMin = 1.0;
    const double E0 = LinError;

    while (r == 1 && IterCount < IterQpMax) {
        ++IterCount;
        if (Trace())
            LogPrintf("Linearization Error: %g > %g ---> New Opt\n", double(LinError), double(LinErrorLim));
        const double target = std::max(0.5 * E0, double(LinErrorLim));
        double alfa = 1.0;
        int k = 0;
        // Entered when the last full step left more than 80 % of E0. With E0 = 1 and LinErrorLim =
        // 0.1 the target is 0.5, and the step is halved until LinError is no longer above it.
        // Since k starts at 0, IterLineMax 3 allows four trials: 0.5, 0.25, 0.125 and 0.0625.
        while (G > 0.8 * E0 && LinError > target && k <= IterLineMax) {
            alfa /= 2.0;
            ++k;
            ++evaluations;
            PutParOpt(float(alfa));
            LinPred();
            simulate();
            CalcLinError();
            if (Trace())
                LogPrintf("Line search: alfa = %g LinError = %g\n", alfa, double(LinError));
        }
        alfaMin = std::min(alfaMin, alfa);
        const StepSpan window = CalcWinSteps();
        // Moves the linearisation point to the latest simulation, and must precede the new
        // sensitivities and the QP, which work from these predictions.
        Each<Cvr>(Cvrs, [window](Cvr& c) {
            if (!c.PredSeries.HasData() || !c.ModelSeries.HasData())
                return;
            for (long long i = window.first; i <= window.last; ++i)
                c.PredSeries.put(int(i), c.ModelSeries(int(i)));
        });
        // New sensitivities cost further model runs, so they are made only in the first iteration
        // and after a step that gained too little. CalcAmats must follow to bring them into the
        // QP.
        if (ModelIsPerturbed() && IterNewSens == 1 && (IterCount == 1 || G > 0.8 * E0)) {
            EnterPhase(StepPhase::Model);
            model->CvrAmats();
            EnterPhase(StepPhase::CtrlVecs);
            CalcAmats();
        }
        EnterPhase(StepPhase::CtrlVecs);
        CalcCtrlVecs();
        EnterPhase(StepPhase::DynBuild);
        const int built = BuildDynQp(unconstrained);
        const bool solved = (unconstrained && built == 0) || (!unconstrained && DynSolve() == 0);
        EnterPhase(StepPhase::Moves);
        // When the QP fails, the moves, r and G keep their earlier values; IterCount still rises,
        // so the loop stays bounded.
        if (solved) {
            PutParOpt(1.0f);
            LinPred();
            simulate();
            r = CalcLinError();
            G = LinError;
        }
    }

    PostMsg(Level20, this, "Line search evaluations  = ");
    PostMsgInt(evaluations);
    PostMsgText(" MIN alfa = ");
    PostMsgFloat(alfaMin);
    PostMsg(Level20, this, "Last linearization error = ");
    PostMsgFloat(LinError);
    PostMsgText(" # iter = ");
    PostMsgInt(IterCount);
    if (Trace())
        LogPrintf("N = %d Final Linearization Error: %g Limit = %g\n", N, double(LinError), double(LinErrorLim));
}

void VmpcAppl::LinPred()
{
    Each<Cvr>(Cvrs, [](Cvr& c) { c.CalcLinPred(); });
}

// The first matching test wins, so an Mvr at both its upward move limit and its High shows 1, not
// 3. Closeness is judged against the span: with Span 50, MaxUp 2 and a move of 1.96, the gap is
// 0.04 / 50 = 0.0008, below 0.001, and the state is 1. Positive states are upward limits and
// negative ones downward.
void VmpcAppl::SetLimitStates(int N)
{
    const int next = StepAfter(N, 1);
    Each<Mvr>(Mvrs, [N, next](Mvr& m) {
        // Mvrs outside control keep the 0 that BeginStep gave them.
        if (m.Status < XvrStatus::ADVISORY)
            return;
        const double value = m.GetPlannedValue(next).value;
        const double move = value - m.GetPlannedValue(N).value;
        const double s = m.Span;
        if (std::fabs(move - m.MaxUp) / s < 0.001)
            m.LimitStat = 1;
        else if (std::fabs(value - m.High(next).value) / s < 0.001)
            m.LimitStat = 3;
        else if (std::fabs(move) < 0.001 && m.WUpHi == 1)
            m.LimitStat = 2;
        else if (std::fabs(move - m.MaxDn) / s < 0.001)
            m.LimitStat = -1;
        else if (std::fabs(value - m.Low(next).value) / s < 0.001)
            m.LimitStat = -3;
        else if (std::fabs(move) < 0.001 && m.WUpLo == 1)
            m.LimitStat = -2;
        else
            m.LimitStat = 0;
    });
}
