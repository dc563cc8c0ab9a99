/*
 * Declares the keywords of a plant input according to the kind of its owning application, repairs
 * its settings, and turns a plan of block moves into values and moves per step. GetPlannedValue
 * and ShiftPar share that plan: ParVal holds the move of each block, ParSamp the block starts and
 * ParStep the step it was made at. ShiftPar rewrites ParVal for the current step, and
 * GetPlannedValue, with GetMove on top of it, reads the result. The setters change no field
 * themselves: each sends an update line whose key has to match a keyword declared in Keywords.
 */
#include "mvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "updtline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int RW = ParmUse::ReadWrite | ParmUse::NoEffect; // read and written
constexpr int Placeholder = ParmUse::ListOnly; // accepted, skipped, applied by member updates

smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

// The operator's own limit when a plant link's tightened limit stands in
// the history (what a configuration written out holds, and what an
// operator's entry is measured from), else null.
const smpl* OwnLimit(bffr& limit, const smpl& own)
{
    // HasData comes first so that Now is not asked of an empty history. The result points at the
    // caller's own member, not at a copy.
    return limit.HasData() && limit.Now().aux == Mvr::StationLimitMark ? &own : nullptr;
}

} // namespace

Mvr::Mvr()
{
    kind |= Kind::Mvr;
    int nhist = 0;
    int npred = 0;
    CurLengths(nhist, npred);
    const int hist = HistLength(nhist);
    // The sum is formed in long long so that two large lengths cannot overflow int before
    // HistLength sees them. Iv and IvFilt get this longer size, past N as well as behind it.
    const int horizon = HistLength((long long)nhist + npred);
    Deas.Init(1, Sample(0.0, 0));
    High.Init(hist, Sample(1e10, 0));
    Low.Init(hist, Sample(-1e10, 0));
    ProcessValue.Init(hist, Sample(0.0, 0));
    Iv.Init(horizon, Sample(0.0, 0));
    IvFilt.Init(horizon, Sample(0.0, 1));
    IvCalc.Init(hist, Sample(0.0, 1));
}

Mvr::~Mvr() = default;

// The history is recognised by its address, so a copy of High or Low would give null.
const smpl* Mvr::OperatorLimit(const bffr* limit)
{
    if (limit == &High)
        return OwnLimit(High, OwnHigh);
    if (limit == &Low)
        return OwnLimit(Low, OwnLow);
    return nullptr;
}

// ---------------------------------------------------------------------------
// Keywords

int Mvr::Keywords()
{
    DefKeyword(this);
    Xvr::Keywords();

    // Owning application: VMPC, BTCH, PRBS or the kind 0x300007.
    const bool V = OwnedBy(ApplKind::Mpc);
    const bool B = OwnedBy(ApplKind::Btch);
    const bool P = OwnedBy(ApplKind::Prbs);
    const bool S = OwnedBy(ApplKind::Other);
    const int State = ParmAttr::State;
    const int Send = ParmAttr::Send;
    const int Receive = ParmAttr::Receive;

    ParmHist(Placeholder, Send | ParmAttr::Follows, 0xcf, "Deas", &Deas, "On=", 1, "Off=", 0, -1.0f);
    ParmHist(RW, State | Send, 0xaf, "High", &High, "On=", 1, "Off=", 0, MaxChg, OwnLimit(High, OwnHigh));
    ParmHist(RW, State | Send, 0xaf, "Low", &Low, "On=", 1, "Off=", 0, MaxChg, OwnLimit(Low, OwnLow));
    ParmHist(ParmUse::ReadWrite, State | Receive, 0x0f, "ProcessValue", &ProcessValue, "=", 1, "BAD=", 0, -1.0f);
    ParmInt(Placeholder, State, 0x0f, "HasProcessValue=", &HasProcessValue);

    // Each kind of owner gets its own selection from here on. Under PRBS, for example, Iv, MaxUp
    // and MaxDn are read from configuration text, while MovePnlty and Fulf are placeholders.
    if (V || B || P || S)
        ParmHist(RW, State | Send, 0xaf, "Iv", &Iv, "On=", 1, "Off=", 0, MaxChg);
    else
        ParmHist(Placeholder, 0, 0, "Iv", &Iv, "On=", 1, "Off=", 0, -1.0f);

    const bool vbps = V || B || P || S;
    ParmFloat(vbps ? RW : Placeholder, vbps ? Send : 0, vbps ? 0xce : 0, "MaxUp=", &MaxUp);
    ParmFloat(vbps ? RW : Placeholder, vbps ? Send : 0, vbps ? 0xce : 0, "MaxDn=", &MaxDn);

    const bool vbs = V || B || S;
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0xce : 0, "MovePnlty=", &MovePnlty);

    const bool vs = V || S;
    ParmEnum(Placeholder, vs ? Receive : 0, vs ? 0x0e : 0, "WUpHi=", &WUpHi, "ON", 1, "OFF", 0);
    ParmEnum(Placeholder, vs ? Receive : 0, vs ? 0x0e : 0, "WUpLo=", &WUpLo, "ON", 1, "OFF", 0);
    ParmInt(Placeholder, Receive, 0x0c, "LimitStat=", &LimitStat);
    ParmHist(Placeholder, vs ? State | Send : 0, vs ? 0x0c : 0, "IvFilt", &IvFilt, "=", 1, "Off=", 0, -1.0f);
    ParmFloat(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0xce : 0, "IvRoc=", &IvRoc);
    ParmInt(V ? ParmUse::ReadWrite : Placeholder, V ? Send : 0, V ? 0xcc : 0, "IvPrio=", &IvPrio);
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0xce : 0, "Fulf=", &Fulf);
    ParmFloat(V ? ParmUse::ReadWrite : Placeholder, V ? Send : 0, V ? 0x8c : 0, "FulfReScale=", &FulfReScale);
    ParmFloat(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0xce : 0, "Price=", &Price);
    const bool vps = V || P || S;
    ParmEnum(Placeholder, vps ? Send : 0, vps ? 0x0e : 0, "CtrlExtrnl=", &CtrlExtrnl, "ON", 1, "OFF", 0);
    ParmIntVec(vbs ? ParmUse::ReadWrite : Placeholder, vbs ? State : 0, vbs ? 0x0c : 0, "Blocking=", &Blocking);
    ParmIntVec(Placeholder, State, 0, "ParSamp=", &ParSamp);
    ParmFloatVec(Placeholder, State, 0, "ParVal=", &ParVal);
    ParmInt(P ? RW : Placeholder, P ? Send : 0, P ? 0x8c : 0, "PrbsTavg=", &PrbsTavg);
    ParmInt(Placeholder, P ? Send : 0, P ? 0x0c : 0, "PrbsNsw=", &PrbsNsw);
    ParmEnum(Placeholder, P ? Send : 0, P ? 0x8c : 0, "PrbsActive=", &PrbsActive, "ON", 1, "OFF", 0);

    // The steady-state ideal value is listed while the controller trace is
    // on (bit value 2 of "DebugOn=") and the ideal value is on.
    const bool debug = CurSystem && (CurSystem->DebugOn & 2);
    const bool listed = V && debug && (Iv(CurN()).status & SmplBit::Good);
    // CalcIv is declared in either case, so the keyword stays known; the condition changes only
    // the mask.
    ParmHist(Placeholder, Send, listed ? 0x0c : 0, "CalcIv", &IvCalc, "=", 1, "Off=", 0, -1.0f);
    return 0;
}

int Mvr::Doc(int level)
{
    return DocPage(level, DocTypeText,
                   "<b>Denne variabelen har aktive eksperimentelle "
                   "modeller mot f&oslash;lgende regulerte variable:</b><br>");
}

int Mvr::DataLogColumns(const DataLogColumn** columns) const
{
    // The file format counts the "State" tag as six characters here.
    static const DataLogColumn table[] = {
        {".STATE", "State", 6}, {".IV", "Iv", 2},   {".HI", "High", 4},
        {".LO", "Low", 3},      {".MODE", "Mode", 4}, {".FS", "FinalStatus", 11},
    };
    *columns = table;
    // Has to equal the number of rows in the table. The table is static, so the pointer handed out
    // stays valid after the return.
    return 6;
}

bffr* Mvr::DataLogHistory(const char* tag)
{
    if (std::strcmp(tag, "Iv") == 0)
        return &Iv;
    return Xvr::DataLogHistory(tag);
}

// ---------------------------------------------------------------------------
// Measurements and the plan

void Mvr::StoreMeas(const smpl& s)
{
    smpl q = QualityBits(s);
    // LimitStat is signed, +1 to +3 upwards and -1 to -3 downwards, so the test is for nonzero,
    // not for positive. The mark goes into the copy q; the caller's sample is left alone.
    if (Status >= XvrStatus::ADVISORY && LimitStat != 0)
        q.status |= SmplBit::Limited;
    Meas.put(CurN(), q);
}

smpl Mvr::GetPlannedValue(int k)
{
    if (MvrHoldFlag || !Meas.HasData() || k <= Meas.n2)
        return Meas(k);
    const long long N = CurN();
    // A plan read from saved state may be shorter than the blocking: only
    // the blocks that have both a start and a move count.
    int n = Blocking.Size();
    if (ParVal.Size() < n)
        n = ParVal.Size();
    if (ParSamp.Size() < n)
        n = ParSamp.Size();
    float s = 0.0f;
    // ShiftPar re-expresses the moves from the current step without touching ParStep, so a pass
    // later than ParStep means offsets from N. With N = 100, ParSamp 0, 2, 5 and ParVal 1, 0.5,
    // -0.2, step 103 lies beyond 100 and 102 but not 105, which adds 1.5 to the measurement. The
    // break relies on ParSamp being in ascending order.
    if (PassStep > ParStep) {
        // The plan is older than the last pass: its offsets count from N.
        for (int i = 0; i < n; ++i) {
            if (k <= ParSamp[i] + N)
                break;
            s += ParVal[i];
        }
    } else {
        // Made in the last pass or later: its offsets count from ParStep,
        // and the moves that started before N are in the measurement.
        for (int i = 0; i < n; ++i) {
            // With ParStep = 98, N = 100 and offsets 0, 2, 5 the blocks start at 98, 100 and 103.
            // The first is skipped, and step 102 gets the second move only. A block that starts
            // exactly at N still counts as a future move.
            const long long t = (long long)ParSamp[i] + ParStep;
            if (t < N)
                continue;
            if (k <= t)
                break;
            s += ParVal[i];
        }
    }
    return Sample(Meas(int(N)).value + s, 1);
}

double Mvr::GetMove(int k)
{
    if (Status <= XvrStatus::STOPPED)
        return 0.0;
    // A block's move shows one step after its start, because GetPlannedValue adds it only for k
    // beyond the start. A block starting at N = 100 therefore gives its move at k = 101, and 0 at
    // 102 if no other block starts at 101.
    const smpl now = GetPlannedValue(k);
    const smpl before = GetPlannedValue(StepAfter(k, -1));
    if (!(now.status & SmplBit::Good) || !(before.status & SmplBit::Good))
        return 0.0;
    return now.value - before.value;
}

double Mvr::MoveWeight(int b)
{
    int len = 1;
    if (b > 0 && b <= Blocking.Size()) {
        len = Blocking[b - 1];
        if (len <= 1)
            len = 1;
        else if (len > 15)
            len = 15;
    }
    // A longer block weighs less: with MovePnlty 1 and Span 10 a block of 4 steps gives 1 / (2 *
    // 10) = 0.05. Span must not be zero here, which Validate ensures when it has run first.
    return MovePnlty / (std::sqrt(double(len)) * Span);
}

// ---------------------------------------------------------------------------
// The per-pass check

void Mvr::Validate()
{
    if (Span <= 0) {
        LogPrintf("VALIDATION WARNING: Span = %g", double(Span));
        Span = 10.0f;
        LogPrintf("  FORCED to Span = %g\n", double(Span));
    }
    const int N = CurN();
    const smpl high = High(N);
    const smpl low = Low(N);
    const float hi = float(high.value);
    const float lo = float(low.value);
    if (hi < lo) {
        // Crossed limits meet halfway, leaving a single permitted value: Low 60 and High 40 both
        // become 50.
        const float m = (hi + lo) / 2;
        LogPrintf("VALIDATION WARNING: Low = %g High = %g\n", double(lo), double(hi));
        LogPrintf("FORCED to Low = %g High = %g\n", double(m), double(m));
        // The samples keep what their writer marked in them (a plant link's
        // tightened limit stays its own).
        smpl h = high, l = low;
        h.Set(m, high.status);
        l.Set(m, low.status);
        High.putt(h);
        Low.putt(l);
    }
    if (MaxUp < 0) {
        LogPrintf("VALIDATION WARNING: %s.MaxUp = %g ----> %g\n", Name(), double(MaxUp), double(-MaxUp));
        MaxUp = -MaxUp;
    }
    if (MaxDn > 0) {
        LogPrintf("VALIDATION WARNING: %s.MaxDn = %g ----> %g\n", Name(), double(MaxDn), double(-MaxDn));
        MaxDn = -MaxDn;
    }
    // Zero and every negative value mean no rate limit, so they are all reduced to the one value
    // -1.
    if (IvRoc <= 0)
        IvRoc = -1.0f;
    if (FulfReScale <= 0)
        FulfReScale = 0.0f;
    else if (FulfReScale > 1)
        FulfReScale = 1.0f;
    // An invalid priority does not go to the nearest bound: 0 becomes 99, not 1.
    if (IvPrio < 1 || IvPrio > 99)
        IvPrio = 99;
}

// ---------------------------------------------------------------------------
// Operator interface

double Mvr::GetIvFilt()
{
    return IvFilt.HasData() ? IvFilt.Now().value : 0.0;
}

std::vector<int> Mvr::GetBlocking() const
{
    // The caller gets a copy, so later changes of the block layout do not reach it. A null data
    // pointer gives an empty vector.
    const int* data = Blocking.Data();
    return data ? std::vector<int>(data, data + Blocking.Size()) : std::vector<int>();
}

void Mvr::SetIvOn(double v)
{
    // The key is the name "Iv" joined with its "On=" form from Keywords, so one update carries
    // both the value and the on state.
    UpdtLine("IvOn=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetIvOff(double v)
{
    UpdtLine("IvOff=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetMaxUp(double v)
{
    UpdtLine("MaxUp=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetMaxDn(double v)
{
    UpdtLine("MaxDn=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetFulf(double v)
{
    UpdtLine("Fulf=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetMovePnlty(double v)
{
    UpdtLine("MovePnlty=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetIvRoc(double v)
{
    UpdtLine("IvRoc=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetIvPrio(int prio)
{
    // The number is sent as entered; Validate later replaces one outside 1..99.
    UpdtLine("IvPrio=").Int(prio).Send(this, MmbrFlag::Setter);
}

void Mvr::SetDeasOn(double v)
{
    UpdtLine("DeasOn=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetDeasOff()
{
    UpdtLine("DeasOff=").Float(GetDeas()).Send(this, MmbrFlag::Setter);
}

void Mvr::SetFulfReScale(double v)
{
    UpdtLine("FulfReScale=").Float(v).Send(this, MmbrFlag::Setter);
}

void Mvr::SetPrbsTavg(int steps)
{
    UpdtLine("PrbsTavg=").Int(steps).Send(this, MmbrFlag::Setter);
}

void Mvr::SetPrbsActive(int on)
{
    // Any nonzero argument counts as on. The words have to be those of the "PrbsActive=" keyword.
    UpdtLine("PrbsActive=").Word(on ? "ON" : "OFF").Send(this, MmbrFlag::Setter);
}

// ---------------------------------------------------------------------------
// Carrying the plan to the next controller step

void Mvr::ShiftPar()
{
    // The measurement at N must be stored before this runs, since the first new move is measured
    // from it.
    const int N = CurN();
    const int n = std::min(ParVal.Size(), ParSamp.Size());
    const BaseAppl* appl = GetAppl();
    const int nstep = appl ? appl->Nstep : 1;
    // With N = 100 and Nstep = 5 a plan made at step 95 is still carried over, while one from 94
    // is cleared. Without an owning application a step length of 1 is used.
    if (Status <= XvrStatus::TRACKING || ParStep < 1 || ParStep < StepAfter(N, -(long long)nstep)) {
        ParVal.Fill(0.0f);
        return;
    }
    const long long s = ParStep;
    const double base = ParBaseValue;
    // The old plan: its value after the move of block j, at step s + ParSamp[j].
    auto start = [&](int j) { return s + ParSamp[j]; };
    auto reached = [&](int j) {
        double v = base;
        for (int i = 0; i <= j; ++i)
            v += ParVal[i];
        return v;
    };
    // New values are collected here first because reached() still needs the old moves in ParVal.
    // The buffer is kept between calls and only grows, so entries from n on are leftovers.
    static thread_local std::vector<double> planned;
    if (int(planned.size()) < n)
        planned.resize(size_t(n));
    // Example: ParStep 99, N 100, base 50, ParSamp 0, 2, 6 and ParVal 1, 2, 4. The old curve
    // reaches 51 at step 99, 53 at 101 and 57 at 105. The new starts 100, 102 and 106 then read
    // 52, 54 and 57.
    for (int i = 0; i < n; ++i) {
        const long long e = (long long)N + ParSamp[i];
        int c = -1; // the last old block starting at or before e
        while (c + 1 < n && start(c + 1) <= e)
            ++c;
        const double vc = c >= 0 ? reached(c) : base;
        if (c + 1 < n) {
            const long long cs = c >= 0 ? start(c) : s;
            const long long b = start(c + 1);
            // Before the first old block the line runs from the base value at ParStep. The
            // equality test prevents a division by zero when that block starts at ParStep itself.
            planned[size_t(i)] = b == cs ? vc : vc + (reached(c + 1) - vc) * double(e - cs) / double(b - cs);
        } else {
            // After the last old start the curve stays flat at the plan's final value.
            planned[size_t(i)] = vc;
        }
    }
    const bool trace = CurSystem && (CurSystem->DebugOn & 4);
    if (trace) {
        LogPrintf("ShiftPar for MVR %s\nOld params:", Name());
        for (int i = 0; i < n; ++i)
            LogPrintf(" %g", double(ParVal[i]));
        LogPrintf("\n");
    }
    const double meas = Meas(N).value;
    // Block 0 absorbs the gap between plan and measurement, so the moves still end at the planned
    // final value. Continuing the example with a measurement of 51.5, the moves become 0.5, 2 and
    // 3, which lead to 57.
    for (int i = 0; i < n; ++i)
        ParVal[i] = float(planned[size_t(i)] - (i == 0 ? meas : planned[size_t(i - 1)]));
    if (trace) {
        LogPrintf("New params:");
        for (int i = 0; i < n; ++i)
            LogPrintf(" %g", double(ParVal[i]));
        LogPrintf("\n\n");
    }
}
