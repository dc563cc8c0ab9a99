/*
 * Holds one controlled variable's set point, limits, model value and bias as histories indexed by
 * step, and turns them into the weights, evaluation points and predictions a controller step
 * needs. Keywords binds the members to text parameters, Validate brings the entered values into
 * range and derives the filter factors, and UpdBias relies on those factors when PutNomVal hands
 * it a new model value. The linear predictions start from PredSeries, add the effect of the moves
 * collected by GatherMoves on the transformed scale, and convert back. The setters at the end do
 * not assign members; they send a keyword line through the member-update path.
 */
#include "cvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "mvr.h"
#include "parm.h"
#include "updtline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int RW = ParmUse::ReadWrite | ParmUse::NoEffect; // read and written
constexpr int Placeholder = ParmUse::ListOnly; // accepted, skipped, applied by member updates

// Status 1 means good or switched on and 0 means bad or switched off, matching the status pairs
// the histories are given in Keywords.
smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

std::vector<int> Entries(const IVector& v)
{
    // The caller gets its own copy. A vector without storage comes back empty, so no range is
    // formed from a null pointer.
    const int* data = v.Data();
    return data ? std::vector<int>(data, data + v.Size()) : std::vector<int>();
}

} // namespace

Cvr::Cvr()
{
    kind |= Kind::Cvr;
    int nhist = 0;
    int npred = 0;
    CurLengths(nhist, npred);
    const int hist = HistLength(nhist);
    // Histories that also hold future steps need room for nhist plus npred. The sum is taken in
    // long long so that it cannot overflow an int before HistLength turns it into a length.
    const int horizon = HistLength((long long)nhist + npred);
    // Limits and set point start switched off, so neither acts until one is entered. Bias starts
    // as a good 0, which gives the first UpdBias a previous value to filter from.
    High.Init(horizon, Sample(100.0, 0));
    Low.Init(horizon, Sample(0.0, 0));
    SetPnt.Init(horizon, Sample(0.0, 0));
    SetPntFilt.Init(horizon, Sample(0.0, 1));
    Bias.Init(horizon, Sample(0.0, 1));
    NomVal.Init(hist, Sample(0.0, 0));
    CalcSetPnt.Init(hist, Sample(0.0, 1));
    CalcHigh.Init(hist, Sample(0.0, 1));
    CalcLow.Init(hist, Sample(0.0, 1));
    PredSeries.Init(horizon, 0.0);
    ModelSeries.Init(horizon, 0.0);
}

Cvr::~Cvr() = default;

// ---------------------------------------------------------------------------
// Keywords

int Cvr::Keywords()
{
    // The header takes the keyword-dump bit out of the mode word; the
    // evaluation points are written in keyword dumps only.
    const bool keywordDump = (CnfgMode & Cnfg::KeywordDump) != 0;
    DefKeyword(this);
    Xvr::Keywords();

    // The owning application decides which keywords are live. For other owners a keyword falls
    // back to Placeholder, so the same text is still accepted there but its value is skipped.
    const bool V = OwnedBy(ApplKind::Mpc);
    const bool B = OwnedBy(ApplKind::Btch);
    const bool P = OwnedBy(ApplKind::Prbs);
    const bool S = OwnedBy(ApplKind::Other);
    const bool vs = V || S;
    const bool vbs = V || B || S;
    const bool vbps = V || B || P || S;
    const bool vp = V || P;
    const int State = ParmAttr::State;
    const int Send = ParmAttr::Send;
    const int Receive = ParmAttr::Receive;

    ParmHist(Placeholder, State | Receive, 0x0c, "NomVal", &NomVal, "=", 1, "Bad=", 0, -1.0f);
    if (vs)
        ParmHist(RW, State | Send, 0xaf, "SetPnt", &SetPnt, "On=", 1, "Off=", 0, MaxChg);
    else
        ParmHist(Placeholder, 0, 0, "SetPnt", &SetPnt, "On=", 1, "Off=", 0, -1.0f);
    ParmHist(RW, State | Send, 0xaf, "High", &High, "On=", 1, "Off=", 0, MaxChg);
    ParmHist(RW, State | Send, 0xaf, "Low", &Low, "On=", 1, "Off=", 0, MaxChg);

    ParmInt(V ? ParmUse::ReadWrite : Placeholder, V ? Send : 0, V ? 0xce : 0, "SetPntPrio=", &SetPntPrio);
    ParmInt(V ? ParmUse::ReadWrite : Placeholder, V ? Send : 0, V ? 0xce : 0, "HighPrio=", &HighPrio);
    ParmInt(V ? ParmUse::ReadWrite : Placeholder, V ? Send : 0, V ? 0xce : 0, "LowPrio=", &LowPrio);
    ParmFloat(V ? ParmUse::ReadWrite : Placeholder, V ? Send : 0, V ? 0x8c : 0, "FulfReScale=", &FulfReScale);
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0xce : 0, "Fulf=", &Fulf);
    ParmFloat(vbs ? ParmUse::ReadOnly : Placeholder, 0, 0, "RelxPnlty=", &RelxPnlty);
    ParmFloat(vbs ? ParmUse::ReadOnly : Placeholder, 0, 0, "RelxLimit=", &RelxLimit);
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0xce : 0, "HighPnlty=", &HighPnlty);
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0xce : 0, "LowPnlty=", &LowPnlty);
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0x8c : 0, "HighLimit=", &HighLimit);
    ParmFloat(vbs ? RW : Placeholder, vbs ? Send : 0, vbs ? 0x8c : 0, "LowLimit=", &LowLimit);
    ParmIntVec(vbs ? ParmUse::ReadWrite : Placeholder, vbs ? State : 0, 0, "RelxParam=", &RelxParam);
    ParmFloat(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0xce : 0, "SetpTref=", &SetpTref);
    ParmHist(Placeholder, vs ? State | Send : 0, vs ? 0x0c : 0, "SetPntFilt", &SetPntFilt, "=", 1, "Off=", 0,
             -1.0f);
    ParmFloat(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0xcc : 0, "BiasTfilt=", &BiasTfilt);
    ParmFloat(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0xcc : 0, "BiasTpred=", &BiasTpred);
    ParmFloat(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0xcc : 0, "ConsTfilt=", &ConsTfilt);
    ParmInt(vbps ? ParmUse::ReadWrite : Placeholder, vbps ? State : 0, vbps ? 0x0c : 0, "Integ=", &Integ);
    ParmEnum(vp ? ParmUse::ReadWrite : Placeholder, vp ? State : 0, vp ? 0x0c : 0, "TransformType=", &TransformType,
             "NOTRANS", CvrTransform::NOTRANS, "DISTLN", CvrTransform::DISTLN);
    ParmInt(Placeholder, vbs ? State : 0, vbs ? 0x0c : 0, "Nhorz=", &Nhorz);
    ParmInt(vs ? RW : Placeholder, vs ? Send : 0, vs ? 0x8c : 0, "BadCntLim=", &BadCntLim);
    ParmInt(vs ? ParmUse::ReadWrite : Placeholder, vs ? State : 0, vs ? 0x08 : 0, "DesHorz=", &DesHorz);
    ParmInt(vs ? ParmUse::ReadWrite : Placeholder, vs ? State : 0, vs ? 0x08 : 0, "Neval=", &Neval);
    // Filled by the model; written in keyword dumps, never read back.
    ParmIntVec(vs && keywordDump ? Placeholder | ParmUse::Write : Placeholder, State, vs ? 0x0c : 0, "Eval=",
               &Eval);
    ParmInt(vs ? ParmUse::ReadWrite : Placeholder, vs ? State : 0, vs ? 0x0c : 0, "EvalDT=", &EvalDT);
    ParmEnum(V ? RW : Placeholder, V ? Send : 0, V ? 0xcf : 0, "KeepTargets=", &KeepTargets, "ON", 1, "OFF", 0);

    // The steady-state targets are listed while the controller trace is on
    // (bit value 2 of "DebugOn="), the variable is above TRACKING and its
    // own set point or limit is on.
    const int N = CurN();
    const bool trace = V && CurSystem && (CurSystem->DebugOn & 2) && Status > XvrStatus::TRACKING;
    const auto listed = [&](bffr& h) { return trace && (h(N).status & SmplBit::Good) ? 0x0c : 0; };
    ParmHist(Placeholder, Send, listed(SetPnt), "CalcSetPnt", &CalcSetPnt, "=", 1, "Off=", 0, -1.0f);
    ParmHist(Placeholder, Send, listed(High), "CalcHigh", &CalcHigh, "=", 1, "Off=", 0, -1.0f);
    ParmHist(Placeholder, Send, listed(Low), "CalcLow", &CalcLow, "=", 1, "Off=", 0, -1.0f);
    ParmFloat(Placeholder, V ? Send : 0, V ? 0x08 : 0, "HighFilt=", &HighFilt);
    ParmFloat(Placeholder, V ? Send : 0, V ? 0x08 : 0, "LowFilt=", &LowFilt);
    return 0;
}

int Cvr::Doc(int level)
{
    return DocPage(level, DocTypeText,
                   "<b>Denne variabelen p&aring;virkes av f&oslash;lgende "
                   " aktive eksperimentelle modeller:</b><br>");
}

int Cvr::DataLogColumns(const DataLogColumn** columns) const
{
    // The file format counts the "State" tag as six characters here.
    static const DataLogColumn table[] = {
        {".STATE", "State", 6}, {".NV", "NomVal", 6}, {".SP", "SetPnt", 6},     {".HI", "High", 4},
        {".LO", "Low", 3},      {".MODE", "Mode", 4}, {".FS", "FinalStatus", 11},
    };
    *columns = table;
    // Must equal the number of rows in the table above, since the caller gets only a pointer and
    // this count.
    return 7;
}

bffr* Cvr::DataLogHistory(const char* tag)
{
    // Only the set point is resolved here; the other tags of the table, such as NomVal and High,
    // are passed on to Xvr.
    if (std::strcmp(tag, "SetPnt") == 0)
        return &SetPnt;
    return Xvr::DataLogHistory(tag);
}

// ---------------------------------------------------------------------------
// The per-pass preparation

float Cvr::FilterFactor(float T, float nsecs)
{
    // The bilinear discretisation of a first-order lag; 0 when T is at most
    // half a step.
    const float Tm = std::max(T, nsecs / 120);
    // T is in minutes and nsecs in seconds, so f is twice the time constant divided by the step.
    // With T = 1 and nsecs = 60, f = 2 and the factor is 1/3. With T = 0.25, Tm is raised to 0.5,
    // f = 1 and the factor is 0. A higher factor means slower filtering.
    const float f = 120 * Tm / nsecs;
    return (f - 1) / (f + 1);
}

void Cvr::Validate()
{
    // Span must be positive before the limit check below, which uses it as the measure of the
    // smallest allowed gap.
    if (Span <= 0)
        Span = 10.0f;

    // Limits that are both on stay at least a tenth of the span apart.
    const smpl highNow = High.Now();
    const smpl lowNow = Low.Now();
    const float hi = float(highNow.value);
    const float lo = float(lowNow.value);
    if (highNow.status == 1 && lowNow.status == 1 && lo + 0.1 * Span > hi) {
        const int N = CurN();
        const smpl high = High(N);
        const smpl low = Low(N);
        // The pair is moved apart around its midpoint, which also untangles a low limit above the
        // high one. With Span 100, high 50 and low 45, the gap of 5 is under 10, so m = 47.5 and
        // the limits become 52.5 and 42.5. Each keeps its own status.
        const float m = (hi + lo) / 2;
        High.putt(Sample(m + 0.05 * Span, high.status));
        Low.putt(Sample(m - 0.05 * Span, low.status));
    }

    // A factor outside 0..1 (also one that is not a number) comes only
    // from a step length that is not positive.
    const float nsecs = CurSystem ? CurSystem->Nsecs : 0.0f;
    // Written as two positive comparisons so that a NaN fails both and is replaced by the
    // fallback; a test for "below 0 or above 1" would let it through.
    const auto inRange = [](float f) { return f >= 0 && f <= 1; };
    if (BiasTfilt <= 0)
        BiasTfilt = 0.0f;
    BiasFiltFactor = FilterFactor(BiasTfilt, nsecs);
    if (!inRange(BiasFiltFactor))
        BiasFiltFactor = 0.0f;
    if (BiasTpred <= 0)
        BiasTpred = 0.0f;
    BiasPredFactor = FilterFactor(BiasTpred, nsecs);
    if (!inRange(BiasPredFactor))
        BiasPredFactor = 0.0f;
    // Unlike the other time constants, a non-positive ConsTfilt stays as entered and only its
    // factor becomes 0. A positive one combined with an unusable step length falls back to 0.8
    // instead of 0.
    ConsFiltFactor = ConsTfilt <= 0 ? 0.0f : FilterFactor(ConsTfilt, nsecs);
    if (!inRange(ConsFiltFactor))
        ConsFiltFactor = 0.8f;
    if (SetpTref <= 0)
        SetpTref = 0.0f;
    SetpFiltFactor = FilterFactor(SetpTref, nsecs);
    if (!inRange(SetpFiltFactor))
        SetpFiltFactor = 0.0f;

    // Priorities run from 1 to 99; anything outside becomes 1 rather than the nearest bound, so
    // 150 also ends as 1.
    for (int* prio : {&SetPntPrio, &HighPrio, &LowPrio})
        if (*prio <= 0 || *prio >= 100)
            *prio = 1;
    // A negative penalty or limit counts as not given and takes the shared Relx value. Zero is a
    // real entry and is kept.
    if (LowPnlty < 0)
        LowPnlty = RelxPnlty;
    if (HighPnlty < 0)
        HighPnlty = RelxPnlty;
    // Has to come before the two limits below, which may copy RelxLimit and would otherwise pick
    // up a negative value.
    if (RelxLimit <= 0)
        RelxLimit = 0.0f;
    if (LowLimit < 0)
        LowLimit = RelxLimit;
    if (HighLimit < 0)
        HighLimit = RelxLimit;
    if (FulfReScale <= 0)
        FulfReScale = 0.0f;
    else if (FulfReScale > 1)
        FulfReScale = 1.0f;
    if (DesHorz < 0)
        DesHorz = 0;
}

void Cvr::CalcEvalRelx()
{
    // Builds a matrix with one row per evaluation point and one column per relaxation point, whose
    // rows hold interpolation weights summing to 1. Eval is taken as ascending, because its last
    // entry serves as the cap. With Eval {2, 5, 10} and RelxParam {1, 8, 20}, the 20 is capped to
    // 10 and the points become {1, 8, 10}.
    const int nEval = Eval.Size();
    // Without evaluation points nothing caps the relaxation points.
    const bool capped = nEval > 0;
    const int last = capped ? Eval[nEval - 1] : 0;
    // The points taken: each capped value above the one taken before. They
    // are counted first, so that a step that finds them as they were keeps
    // its vectors (the controller step runs this for every Cvr).
    auto capOf = [&](int i) { return capped ? std::min(RelxParam[i], last) : RelxParam[i]; };
    int taken = 0;
    // Starting at -1 lets a point at step 0 be taken. Repeats and steps backwards are dropped: {3,
    // 3, 12, 20} with a cap of 10 leaves {3, 10}, since 12 becomes 10 and the capped 20 no longer
    // exceeds it.
    int previous = -1;
    for (int i = 0; i < RelxParam.Size(); ++i) {
        const int c = capOf(i);
        if (c > previous) {
            previous = c;
            ++taken;
        }
    }
    // There is at least one column even when nothing was taken. With a single column each row puts
    // its full weight there, whatever the point's position, so the fixed value 1 does not affect
    // the weights.
    const int nRelx = taken <= 1 ? 1 : taken;
    if (RelxPoints.Size() != nRelx)
        RelxPoints.Resize(nRelx);
    if (taken <= 1) {
        RelxPoints[0] = 1;
    } else {
        int j = 0;
        previous = -1;
        // This pass must select by exactly the same rule as the count above, because j is bounded
        // only by that count and RelxPoints was sized from it.
        for (int i = 0; i < RelxParam.Size(); ++i) {
            const int c = capOf(i);
            if (c > previous) {
                previous = c;
                RelxPoints[j++] = c;
            }
        }
    }

    if (EvalRelx.Rows() != nEval || EvalRelx.Cols() != nRelx)
        EvalRelx.Resize(nEval, nRelx, "EvalRelx");
    for (int i = 0; i < nEval; ++i) {
        const int e = Eval[i];
        // f becomes the last relaxation point at or before e, or stays -1 when e lies before the
        // first one. Outside the range of points the nearest end point takes the whole weight.
        int f = -1;
        for (int j = 0; j < nRelx; ++j)
            if (e >= RelxPoints[j])
                f = j;
        Vector& row = EvalRelx.Row(i);
        row.Fill(0.0);
        if (f < 0) {
            row[0] = 1.0;
        } else if (f == nRelx - 1) {
            row[f] = 1.0;
        } else {
            const double a = RelxPoints[f];
            const double b = RelxPoints[f + 1];
            // The points rise strictly, so b - a is never 0. With points {1, 8, 10} and e = 5, w =
            // 1 - 4/7, and the row becomes {3/7, 4/7, 0}.
            const double w = 1.0 - (e - a) / (b - a);
            row[f] = w;
            row[f + 1] = 1.0 - w;
        }
    }
}

// ---------------------------------------------------------------------------
// Scale and weights

double Cvr::Transform(double x) const
{
    // Under DISTLN, x is a percentage and the result its log-odds: 50 gives 0 and 90 gives about
    // 2.197. The ends are clamped because the logarithm diverges at 0 and 100, so results stay
    // between about -7.6 and 6.9.
    if (TransformType != CvrTransform::DISTLN)
        return x;
    double p = x;
    if (x <= 0.05)
        p = 0.05;
    else if (x >= 99.9)
        p = 99.9;
    return std::log((0.01 * p) / (1.0 - 0.01 * p));
}

// Inverts Transform except for its clamping: an input of 100 comes back as 99.9. The overflow
// check is needed because infinity divided by infinity would give NaN.
double Cvr::InvTransform(double y) const
{
    if (TransformType != CvrTransform::DISTLN)
        return y;
    const double e = std::exp(y);
    // Far up the log-odds scale exp overflows; the percentage is then 100.
    if (std::isinf(e))
        return 100.0;
    return 100.0 * e / (e + 1.0);
}

double Cvr::GetFulfWeight()
{
    if (TransformType != CvrTransform::DISTLN)
        return Fulf;
    // On the log-odds scale the weight is multiplied by the current set point in percent. The
    // factor is floored at 0.05, so a set point of 0 or below cannot cancel the weight or turn its
    // sign. Fulf 2 at a set point of 10 gives 20.
    float s = float(SetPnt(CurN()).value);
    if (s <= 0.05f)
        s = 0.05f;
    return Fulf * s;
}

double Cvr::GetHighPnltyWeight()
{
    if (TransformType != CvrTransform::DISTLN)
        return HighPnlty;
    // Scaled by the current limit in the same way as the set point weight, with the same floor:
    // HighPnlty 2 at a limit of 0.01 gives 0.1.
    return HighPnlty * std::max(High(CurN()).value, 0.05);
}

double Cvr::GetLowPnltyWeight()
{
    if (TransformType != CvrTransform::DISTLN)
        return LowPnlty;
    return LowPnlty * std::max(Low(CurN()).value, 0.05);
}

// ---------------------------------------------------------------------------
// Model values

void Cvr::UpdBias(float model, float measured)
{
    const int N = CurN();
    const float f = BiasFiltFactor;
    const float p = BiasPredFactor;
    const double b = Bias(StepAfter(N, -1)).value;
    // The ring stays whole: a write past its newest step would leave the
    // slots between holding older steps. The steps between had no update:
    // they hold the last bias, marked bad.
    for (long long k = (long long)Bias.n2 + 1; k < N; ++k)
        Bias.put(int(k), Sample(b, 0));
    // First-order filter on the model error: f = 0 takes the new error at once, while f near 1
    // hardly moves the bias. With b = 1, a model value of 10, a measurement of 13 and f = 0.5, the
    // new bias is 1 + 0.5 * (3 - 1) = 2.
    const double now = b + (1 - f) * ((measured - model) - b);
    Bias.put(N, Sample(now, 1));

    // The owning application's horizon comes before the system's. With neither, npred stays 0 and
    // only the current step is written.
    int npred = 0;
    if (const BaseAppl* appl = GetAppl())
        npred = appl->Npred;
    else if (CurSystem)
        npred = CurSystem->Npred;
    // Steps beyond one ring would overwrite the newer ones.
    npred = std::min(npred, Bias.n - 1);
    // The bias is carried into the future with each increment p times the one before. From 1 and 2
    // with p = 0.5 it runs 2.5, 2.75 and on towards 3; with p = 0 it stays at 2.
    double prev2 = b;
    double prev1 = now;
    for (int i = 1; i <= npred; ++i) {
        const double v = (1 + p) * prev1 - p * prev2;
        Bias.put(StepAfter(N, i), Sample(v, 1));
        prev2 = prev1;
        prev1 = v;
    }
}

void Cvr::PutNomVal(double value)
{
    const int N = CurN();
    // A value the history cannot hold is handled as a missing one, before it can reach the bias
    // filter or PrevModelValue.
    if (!HistHolds(value)) {
        NoNomVal();
        return;
    }
    const float v = float(value);
    // The bias compares absolute values, so it is updated from v before any differencing. With a
    // bad measurement the bias is left as it was.
    const smpl meas = Meas(N);
    if (meas.status & SmplBit::Good)
        UpdBias(v, float(meas.value));
    // For an integrating variable the history holds the change since the last accepted model
    // value: 40 followed by 42.5 stores 2.5. The first steps store 0 because there is nothing to
    // subtract. PrevModelValue must be overwritten only after this subtraction.
    float stored = v;
    if (Integ != 0)
        stored = N < 2 ? 0.0f : v - PrevModelValue;
    PrevModelValue = v;
    NomVal.put(N, Sample(stored, 1));
}

void Cvr::NoNomVal()
{
    // Held rather than stored as it came: a value no history holds reads
    // as the history's bound, which the plots would scale to.
    const int N = CurN();
    NomVal.put(N, Sample(NomVal(StepAfter(N, -1)).value, 0));
    // No bias was measured at N: what an earlier update extrapolated to it
    // gives way to the last bias, marked bad, as over any other gap.
    if (Bias.HasData())
        Bias.put(N, Sample(Bias(StepAfter(N, -1)).value, 0));
}

// ---------------------------------------------------------------------------
// Linear predictions

int Cvr::GatherMoves()
{
    // ParMoveCol and ParChange are laid out with the parameter list.
    const int count = std::min({ParCount, ParListMvr.Size(), ParListBlock.Size(), Amat.Cols(),
                                ParMoveCol.Size(), ParChange.Size()});
    // Packs the active moves to the front of ParMoveCol and ParChange and returns how many there
    // are. If column 1 of four is inactive, ParMoveCol starts {0, 2, 3} and the result is 3.
    // Entries past the count are left over from earlier calls, so callers must stay within it.
    int moves = 0;
    for (int c = 0; c < count; ++c) {
        Mvr* m = ParListMvr[c];
        // A manipulated variable below ADVISORY adds nothing to the prediction, nor does one whose
        // block index lies outside either value vector.
        if (!m || m->Status < XvrStatus::ADVISORY)
            continue;
        const int b = ParListBlock[c];
        if (b < 0 || b >= m->ParVal.Size() || b >= m->ParValOld.Size())
            continue;
        const float change = m->ParVal[b] - m->ParValOld[b];
        ParMoveCol[moves] = c;
        ParChange[moves] = change;
        ++moves;
    }
    return moves;
}

double Cvr::MoveContribution(int e, int moves)
{
    // An evaluation point without a row in Amat contributes nothing. Otherwise GatherMoves must
    // have run first, since the sum reads the two lists it fills.
    if (e < 0 || e >= Amat.Rows())
        return 0.0;
    // moves is at most the column count and the lengths of both lists.
    const double* row = Amat.Row(e).Data();
    const int* cols = ParMoveCol.Data();
    const double* change = ParChange.Data();
    double sum = 0.0;
    for (int t = 0; t < moves; ++t)
        sum += row[cols[t]] * change[t];
    return sum;
}

void Cvr::CalcLinPred()
{
    const long long N = CurN();
    // The moves are the same for every evaluation point, so they are gathered once before the
    // loop.
    const int moves = GatherMoves();
    for (int e = 0; e < Eval.Size(); ++e) {
        // Model effects are added on the transformed scale and the sum is converted back
        // afterwards; adding them to the plain percentage would give a different result under
        // DISTLN.
        const double y = Transform(PredSeries(StepAfter(int(N), Eval[e]))) + MoveContribution(e, moves);
        // LinPred is not resized here, so it must already have an entry for each evaluation point.
        LinPred[e] = float(InvTransform(y));
    }
}

double Cvr::CalcPredEnd()
{
    const int N = CurN();
    const int last = Eval.Size() - 1;
    // Without evaluation points the result is the prediction series at the current step, with no
    // moves added.
    if (last < 0)
        return PredSeries(N);
    const double y = Transform(PredSeries(StepAfter(N, Eval[last]))) + MoveContribution(last, GatherMoves());
    return InvTransform(y);
}

double Cvr::CalcPredAt(int k)
{
    const int N = CurN();
    const int n = Eval.Size();
    const int last = n > 0 ? Eval[n - 1] : 0;
    // The step is held within 1 to the last evaluation point. Without evaluation points a is 1 for
    // any k, and no moves are added.
    int a = k;
    if (k <= 0 || last <= 0)
        a = 1;
    else if (k > last)
        a = last;
    const double c = Transform(PredSeries(StepAfter(N, a)));
    double contribution = 0.0;
    if (n > 0) {
        const int moves = GatherMoves();
        // Finds the first evaluation point at or after a, with Eval taken as ascending. Running
        // off the end is possible only when the last point is at step 0 or earlier, since a is
        // otherwise capped to it.
        int i = 0;
        while (i < n && Eval[i] < a)
            ++i;
        if (i == n) {
            contribution = MoveContribution(n - 1, moves);
        } else if (i == 0) {
            // Before the first point the contribution rises linearly from 0
            // at step 0.
            contribution = Eval[0] > 0 ? MoveContribution(0, moves) * a / Eval[0] : MoveContribution(0, moves);
        } else {
            // Here Eval[d] < a <= Eval[i], and the contribution is interpolated between the two.
            // With points at 5 and 10 contributing 2 and 4, step 7 gets 2 + 2 * 2 / 5 = 2.8.
            const int d = i - 1;
            const double sd = MoveContribution(d, moves);
            const double si = MoveContribution(i, moves);
            const int span = Eval[i] - Eval[d];
            contribution = span > 0 ? sd + double(a - Eval[d]) * (si - sd) / span : si;
        }
    }
    return InvTransform(c + contribution);
}

void Cvr::PutModelSeries(int k, double value)
{
    // k is a step number shared by both histories, not an offset from now. The bias is added as it
    // stands, so UpdBias should have run for this pass before the series is written.
    ModelSeries.put(k, value + Bias(k).value);
}

// ---------------------------------------------------------------------------
// Operator interface

double Cvr::GetSetPnt()
{
    return SetPnt.Now().value;
}

double Cvr::GetSetPntFilt()
{
    return SetPntFilt.Now().value;
}

double Cvr::GetNomVal()
{
    return NomVal.Now().value;
}

std::vector<int> Cvr::GetRelxParam() const
{
    return Entries(RelxParam);
}

std::vector<int> Cvr::GetEval() const
{
    return Entries(Eval);
}

const char* Cvr::GetTransformTypeName() const
{
    switch (TransformType) {
    case CvrTransform::NOTRANS:
        return "NOTRANS";
    case CvrTransform::DISTLN:
        return "DISTLN";
    default:
        return "UNKNOWN";
    }
}

void Cvr::SetFulf(double v)
{
    UpdtLine("Fulf=").Float(v).Send(this, MmbrFlag::Setter);
}

namespace {
// A set point goes from a remote display to its master, and from a master
// to its remote displays.
int SetPointFlags(node* obj)
{
    // Without a system above it the object counts as a master: the change is applied here and
    // passed to the remotes.
    const Appl* root = SystemOf(obj);
    return root && root->IsRemoteDisplay() ? MmbrFlag::Setter : MmbrFlag::Apply | MmbrFlag::ToRemotes;
}
} // namespace

void Cvr::SetSetPntOn(double v)
{
    // The keyword joins the history name with a status tag from Keywords, so choosing SetPntOn= or
    // SetPntOff= sends the on/off state together with the value.
    UpdtLine("SetPntOn=").Float(v).Send(this, SetPointFlags(this));
}

void Cvr::SetSetPntOff(double v)
{
    UpdtLine("SetPntOff=").Float(v).Send(this, SetPointFlags(this));
}

void Cvr::SetSetpTref(double v)
{
    UpdtLine("SetpTref=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetSetPntPrio(int prio)
{
    UpdtLine("SetPntPrio=").Int(prio).Send(this, MmbrFlag::Setter);
}

void Cvr::SetHighPrio(int prio)
{
    UpdtLine("HighPrio=").Int(prio).Send(this, MmbrFlag::Setter);
}

void Cvr::SetLowPrio(int prio)
{
    UpdtLine("LowPrio=").Int(prio).Send(this, MmbrFlag::Setter);
}

void Cvr::SetHighPnlty(double v)
{
    UpdtLine("HighPnlty=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetLowPnlty(double v)
{
    UpdtLine("LowPnlty=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetHighLimit(double v)
{
    UpdtLine("HighLimit=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetLowLimit(double v)
{
    UpdtLine("LowLimit=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetBiasTfilt(double v)
{
    UpdtLine("BiasTfilt=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetBiasTpred(double v)
{
    UpdtLine("BiasTpred=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetConsTfilt(double v)
{
    UpdtLine("ConsTfilt=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetBadCntLim(int n)
{
    UpdtLine("BadCntLim=").Int(n).Send(this, MmbrFlag::Setter);
}

void Cvr::SetFulfReScale(double v)
{
    UpdtLine("FulfReScale=").Float(v).Send(this, MmbrFlag::Setter);
}

void Cvr::SetRelxParam(const std::vector<int>& points)
{
    // The count comes first, then the points: {1, 8, 20} becomes "3 1 8 20".
    std::string value = std::to_string(points.size());
    for (int p : points)
        value += ' ' + std::to_string(p);
    // A list cut short would not match its count: refuse it whole.
    const size_t room = size_t(UpdtLine::Size - 1) - std::char_traits<char>::length("RelxParam= ");
    if (value.size() > room) {
        MmbrUpdtRefuse(this, "RelxParam= of " + std::string(Name()) + ": " + std::to_string(points.size()) +
                                 " points do not fit one update line, not changed");
        return;
    }
    // Only RelxParam changes with this update; RelxPoints and the weights in EvalRelx follow when
    // CalcEvalRelx next runs.
    UpdtLine("RelxParam=").Word(value.c_str()).Send(this, MmbrFlag::Apply | MmbrFlag::ToMaster |
                                                               MmbrFlag::ToRemotes);
}

void Cvr::SetKeepTargets(int on)
{
    // The words must match the names given to KeepTargets in Keywords. Any nonzero argument counts
    // as ON.
    UpdtLine("KeepTargets=").Word(on ? "ON" : "OFF").Send(this, MmbrFlag::Setter);
}
