/*
 * Carries out what engine variables share: sizing their histories, reading and writing their
 * keywords, auto-scaling the plot range, and moving values between process links, models and
 * histories. An incoming value passes through PutProcValue to StoreMeas, which stamps the
 * variable's Status on it at step N; GetProcValue and GetValueAt choose, by kind and Status, which
 * stored or planned value goes out. The Set methods assign nothing themselves: each sends a line
 * of keyword text, so a change meets the same declarations in Keywords as configuration text does.
 * Histories other than Meas and BaseCase may be unallocated, hence the HasData and null tests
 * before their use.
 */
#include "xvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "parm.h"
#include "pvr.h"
#include "realtext.h"
#include "updtline.h"

#include <charconv>
#include <climits>
#include <cstdio>

namespace {

// The bits that tell one kind from another. Both sides of a comparison must be masked with it, or
// a bit outside it would make equal kinds differ.
constexpr KindWord KindBits = Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask;

// The applications whose variables carry "GrpMask=", "GrpType=" and
// "Span=" (elsewhere these are placeholders).
bool HasSubAppls(KindWord appl)
{
    const KindWord k = appl & KindBits;
    return k == ApplKind::Mpc || k == ApplKind::Btch || k == ApplKind::Srto || k == ApplKind::Dmmy ||
           k == ApplKind::Other;
}

smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

// Null when there is no current application or when it is not a BaseAppl, so callers must test the
// result.
BaseAppl* CurrentAppl()
{
    return dynamic_cast<BaseAppl*>(CurAppl);
}

} // namespace

void Xvr::CurLengths(int& nhist, int& npred)
{
    if (const BaseAppl* appl = CurrentAppl()) {
        nhist = appl->Nhist;
        npred = appl->Npred;
    } else if (const Appl* root = CurSystem) {
        // Without an application the system's lengths serve; with no system either, one stored
        // step and no prediction still give a usable length.
        nhist = root->Nhist;
        npred = root->Npred;
    } else {
        nhist = 1;
        npred = 0;
    }
}

// Every history keeps at least its newest sample, whatever lengths the
// application was given.
int Xvr::HistLength(long long n)
{
    return n < 1 ? 1 : (n > INT_MAX ? INT_MAX : int(n));
}

// ---------------------------------------------------------------------------
// Construction

Xvr::Xvr()
{
    kind |= Kind::Variable;
    // A member of the base class, so it is assigned here rather than initialised with the fields.
    // With PlotMin at 0 the first range is 0..100.
    PlotMax = 100.0f;
    int nhist = 0;
    int npred = 0;
    CurLengths(nhist, npred);
    const smpl none;
    // The cast comes before the addition so that the sum is formed in 64 bits: INT_MAX + 1 would
    // overflow an int, whereas here HistLength brings it back to INT_MAX. Measurements get room
    // for the predicted steps as well, the base case for the past steps alone.
    Meas.Init(HistLength((long long)nhist + npred), none);
    BaseCase.Init(HistLength(nhist), none);
}

Xvr::~Xvr() = default;

bool Xvr::OwnedBy(KindWord applKind) const
{
    // The direct parent is the list and the list's parent is the application. A variable not yet
    // placed in a list is owned by no kind.
    const node* appl = parent ? parent->parent : nullptr;
    return appl && (appl->kind & KindBits) == (applKind & KindBits);
}

BaseAppl* Xvr::GetAppl() const
{
    node* appl = parent ? parent->parent : nullptr;
    // The family is tested before the cast, so a list hanging under some other node gives null.
    if (!appl || (appl->kind & Kind::FamilyMask) != Kind::Application)
        return nullptr;
    return dynamic_cast<BaseAppl*>(appl);
}

// ---------------------------------------------------------------------------
// Keywords

int Xvr::Keywords()
{
    cell::Keywords();
    constexpr int RW = ParmUse::ReadWrite | ParmUse::NoEffect; // read and written
    constexpr int Placeholder = ParmUse::ListOnly;
    const bool controller = IsAnyKind(XvrKind::ControllerKinds);

    // Status: set by the application; only received over the link and
    // changed by member updates.
    ParmEnum(ParmUse::First, ParmAttr::Receive, 0, "Status=", &Status, "FAILED", XvrStatus::FAILED, "STOPPED",
             XvrStatus::STOPPED);
    // One call takes two words, so the five words of Status are spread over three calls. First
    // opens the enumeration and Last closes it; this middle call carries neither flag and has to
    // stay between them.
    ParmEnum(0, ParmAttr::Receive, 0, "Status=", &Status, "TRACKING", XvrStatus::TRACKING, "ADVISORY",
             XvrStatus::ADVISORY);
    ParmEnum(ParmUse::Last, ParmAttr::Receive, 0, "Status=", &Status, "ACTIVE", XvrStatus::ACTIVE, nullptr, 0);

    if (IsAnyKind(Kind::Variable | Kind::Mvr | Kind::Cvr | XvrKind::ModelVar)) {
        constexpr int EnumRW = ParmUse::Read | ParmUse::Write | ParmUse::NoEffect; // a split enumeration
        ParmEnum(ParmUse::First | EnumRW, ParmAttr::Send, 0, "Mode=", &Mode, "STOPPED", XvrMode::STOPPED, "TRACKING",
                 XvrMode::TRACKING);
        ParmEnum(ParmUse::Last | EnumRW, ParmAttr::Send, 0, "Mode=", &Mode, "ACTIVE", XvrMode::ACTIVE, nullptr, 0);
    } else if (IsKind(XvrKind::Dvr)) {
        // A Dvr has no ACTIVE word. Its two words fit in one call, which therefore needs no First
        // or Last.
        ParmEnum(RW, ParmAttr::Send, 0x08, "Mode=", &Mode, "STOPPED", XvrMode::STOPPED, "TRACKING",
                 XvrMode::TRACKING);
    }
    if (controller)
        ParmEnum(RW, ParmAttr::State, 0xff, "Auto=", &Auto, "ON", 1, "OFF", 0);

    // While the range is automatic it is shown to every level and changed
    // by none.
    const int plotUse = Auto == 1 ? ParmUse::ReadWrite : RW;
    const int plotAccess = Auto == 1 ? 0x0f : 0xff;
    ParmPlotBound(plotUse, plotAccess, true);
    ParmPlotBound(plotUse, plotAccess, false);
    ParmDouble(plotUse, ParmAttr::State, plotAccess, "PlotSpan=", &PlotSpan);
    ParmBits(RW, ParmAttr::State, 0, "PlotGrp=", &PlotGrp, 31);
    ParmBits(RW, ParmAttr::State, 0, "XvrMnu=", &XvrMnu, 8);
    ParmInt(RW, ParmAttr::Send, 0xcc, "Nfix=", &Nfix);
    if (controller)
        ParmFloat(RW, ParmAttr::Send, 0xce, "MaxChg=", &MaxChg);
    ParmChars(RW, ParmAttr::State, 0xce, "Unit=", Unit, UnitSize);
    ParmHist(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Receive, 0x0f, "Meas", &Meas, "=", 1, "Bad=", 0, -1.0f);

    // Without an owner the kind passed is 0, which leads to the placeholders.
    if (HasSubAppls(parent && parent->parent ? parent->parent->kind : 0)) {
        // 31 bits, matching the mask 0x7fffffff that QualifySubAppls and InQualifiedSubAppl put on
        // these words.
        ParmBits(RW, ParmAttr::Send, 0x8c, "GrpMask=", &GrpMask, 31);
        ParmBits(RW, ParmAttr::Send, 0x8c, "GrpType=", &GrpType, 31);
        ParmFloat(RW, ParmAttr::Send, 0xce, "Span=", &Span);
    } else {
        ParmBits(Placeholder, 0, 0, "GrpMask=", &GrpMask, 8);
        ParmBits(Placeholder, 0, 0, "GrpType=", &GrpType, 8);
        ParmFloat(Placeholder, 0, 0, "Span=", &Span);
    }

    // Limits: Mvr and Cvr declare their own.
    if (controller && !IsAnyKind(Kind::Variable | Kind::Mvr | Kind::Cvr)) {
        // MaxChg goes along to restrict how far one update moves a limit. Meas above passes -1 in
        // the same place, which means no restriction.
        ParmHist(RW, ParmAttr::State | ParmAttr::Send, 0xaf, "High", &High, "On=", 1, "Off=", 0, MaxChg);
        ParmHist(RW, ParmAttr::State | ParmAttr::Send, 0xaf, "Low", &Low, "On=", 1, "Off=", 0, MaxChg);
    } else if (!controller) {
        ParmHist(Placeholder, 0, 0, "High", &High, "On=", 1, "Off=", 0, MaxChg);
        ParmHist(Placeholder, 0, 0, "Low", &Low, "On=", 1, "Off=", 0, MaxChg);
    }
    return 0;
}

void Xvr::ParmPlotBound(int use, int access, bool upper)
{
    // A member update (a form, the link, a replayed change) keeps PlotMin
    // below PlotMax: a value axis upside down or of no height shows
    // nothing. Configuration text is read as it stands.
    const int mode = CnfgMode;
    float& bound = upper ? PlotMax : PlotMin;
    // Kept because ParmFloat writes straight into the field, and a refused update must put the old
    // bound back.
    const float before = bound;
    const char* key = upper ? "PlotMax=" : "PlotMin=";
    const int r = ParmFloat(use, ParmAttr::State, access, key, &bound);
    // The order check is for an update that has just been read: mode is the copy taken before the
    // call, since CnfgMode is expected to be 0 after it. In other cases the bound stays as
    // ParmFloat left it.
    if (r != ParmGetKeyword || !(mode & Cnfg::Update) || CnfgMode != 0)
        return;
    // Strict, so equal bounds are refused: with PlotMin 0, a PlotMax of 0 is turned down and 0.5
    // is taken. A NaN compares false and is refused too.
    if (upper ? PlotMax > PlotMin : PlotMin < PlotMax)
        return;
    // Copied before the restore, because bound refers to the field itself; the message must quote
    // the refused number.
    const float value = bound;
    bound = before;
    LogPrintf("** %s **\n", ParmOrderRefusal(key, value, Name(), upper ? "above" : "below",
                                              upper ? "PlotMin=" : "PlotMax=", upper ? PlotMin : PlotMax)
                                 .c_str());
    // The method returns nothing, so this flag is how the refusal reaches the code that reads the
    // line.
    CnfgMode |= Cnfg::Unreadable;
}

void Xvr::SetPlotMax(double v)
{
    // The order check in ParmPlotBound looks at one bound at a time, so moving both needs the
    // right order. From 0..100 to 200..300, PlotMax goes first; PlotMin 200 would be refused while
    // PlotMax is still 100.
    UpdtLine("PlotMax=").Float(v).Send(this, MmbrFlag::Apply);
}

void Xvr::SetPlotMin(double v)
{
    UpdtLine("PlotMin=").Float(v).Send(this, MmbrFlag::Apply);
}

// ---------------------------------------------------------------------------
// Drawing

int Xvr::Draw(int type)
{
    grph::Draw(type);
    if (!IsAnyKind(XvrKind::ControllerKinds) || Auto != 1)
        return 0;
    // The range covers the limits that are on, with a fifth of the range
    // beyond each of them. It is reckoned from the limits as they read (the
    // shortest text of each float), so that limits of 0.1 and 0.7 give
    // bounds of -0.02 and 0.82, not the floats next to them that the
    // binary digits of 0.1f and 0.7f would give: the plot fields show the
    // bounds kept, and show them short.
    const auto decimal = [](double v) {
        const std::string text = FloatText(float(v), 1);
        // Preset to v, since from_chars leaves its result alone when it cannot parse the text.
        double d = v;
        std::from_chars(text.data(), text.data() + text.size(), d); // in any locale
        return d;
    };
    const smpl high = High.HasData() ? High.Now() : smpl();
    const smpl low = Low.HasData() ? Low.Now() : smpl();
    const bool highOn = high.status == 1;
    const bool lowOn = low.status == 1;
    // A side whose limit is off keeps its present bound, which still counts in the width of the
    // range.
    const double hi = highOn ? decimal(high.value) : double(PlotMax);
    const double lo = lowOn ? decimal(low.value) : double(PlotMin);
    // Limits 80 and 20 give d = 12 and a range of 8..92. With the high limit alone at 80 and
    // PlotMin 0, d = 16 and the range is 0..96. Repeated draws do not widen it: a side that is on
    // starts from its limit, not from the last bound.
    const double d = 0.2 * (hi - lo);
    PlotMax = float(highOn ? hi + d : hi);
    PlotMin = float(lowOn ? lo - d : lo);
    return 0;
}

// ---------------------------------------------------------------------------
// Measurements

smpl Xvr::QualityBits(const smpl& s) const
{
    smpl q = s;
    // Bits outside 4-11 survive: 0x1011 on an ACTIVE variable becomes 0x1001 here and 0x1101
    // below. Limited and Manual lie inside the cleared range, so they have to be added after this
    // call.
    q.status &= ~SmplBit::StatusBits;
    switch (Status) {
    case XvrStatus::FAILED:
        q.status |= SmplBit::Failed;
        break;
    case XvrStatus::STOPPED:
        q.status |= SmplBit::Stopped;
        break;
    case XvrStatus::TRACKING:
        q.status |= SmplBit::Tracking;
        break;
    case XvrStatus::ADVISORY:
        q.status |= SmplBit::Advisory;
        break;
    case XvrStatus::ACTIVE:
        q.status |= SmplBit::Active;
        break;
    default:
        break;
    }
    return q;
}

void Xvr::StoreMeas(const smpl& s)
{
    Meas.put(CurN(), QualityBits(s));
}

void Xvr::PutProcValue(double in, Pvr* link)
{
    const int N = CurN();
    // A value no history can hold (a model's arithmetic that overflowed) is
    // no measurement: it is stored bad, never held at the bound as good.
    const bool holds = HistHolds(in);
    // Converting a double beyond the float range is undefined, so the cast is made just for a
    // value that fits.
    const float value = holds ? float(in) : 0.0f;
    const double stored = holds ? double(value) : in;
    // An operator who switches the manual move on starts from the process
    // value.
    if (IsAnyKind(XvrKind::MvrOrDvr) && Deas.HasData() && !(Deas(N).status & SmplBit::Good))
        Deas.put(N, Sample(stored, 0));
    // Done before the output-only return, so such a link still updates SignalValid. Both bounds
    // are included. Without a validating link the last result stands, 1 as constructed.
    if (link && link->SgnlVldt != 0)
        SignalValid = (holds && link->SgnlLow <= value && value <= link->SgnlHigh) ? 1 : 0;
    if (link && link->Slct != 0)
        return; // an output-only link
    StoreMeas(Sample(stored, holds ? SignalValid : 0));
}

double Xvr::GetProcValue(float value, Pvr* link)
{
    const int N = CurN();
    const bool mvrOrDvr = IsAnyKind(XvrKind::MvrOrDvr);
    // A manual move is applied once, as the next measurement, and switched
    // off.
    if (mvrOrDvr && Mode <= XvrMode::TRACKING && Deas.HasData()) {
        const smpl manual = Deas(N);
        if (manual.status & SmplBit::Good) {
            // Written to the next step with the good bit, so the Meas read further down returns
            // this manual value when Status is TRACKING or lower.
            Meas.put(StepAfter(N, 1), Sample(manual.value, 1));
            // The value stays but the good bit goes, which ends the move and lets PutProcValue
            // make Deas follow the process again.
            Deas.put(N, Sample(manual.value, 0));
        }
    }
    const bool mvr = IsKind(XvrKind::Mvr);
    // Must precede the general ACTIVE case, which would otherwise answer for this link with the
    // next step's value. Here the value comes from near the end of the prediction: Npred 50 gives
    // step N + 48.
    if (mvr && link && link->Slct != 0 && Status == XvrStatus::ACTIVE) {
        const int npred = CurSystem ? CurSystem->Npred : 0;
        return GetPlannedValue(StepAfter(N, (long long)npred - 2)).value;
    }
    if (mvr && Status == XvrStatus::ACTIVE)
        return GetPlannedValue(StepAfter(N, 1)).value;
    if (mvrOrDvr && Status <= XvrStatus::TRACKING)
        return Meas(StepAfter(N, 1)).value;
    if (IsKind(XvrKind::Evr))
        return Meas(N).value;
    // Reached, among others, by an Mvr or Dvr in ADVISORY: the link gets its own value back.
    return value;
}

void Xvr::GetValueAt(double& out, int k)
{
    if (Status > XvrStatus::STOPPED) {
        if (IsKind(XvrKind::Mvr)) {
            int at = k;
            // Shifts a step counted from the calculation window to the current step: with
            // CalcWinStart 100 and N 120, k = 100 reads step 120 and k = 105 reads step 125.
            if (CurAppl && CurAppl->IsKind(ApplKind::Btch))
                at = StepAfter(k, (long long)CurN() - CalcWinStart);
            out = GetPlannedValue(at).value;
        } else if (IsKind(XvrKind::Dvr)) {
            out = Meas(k).value;
        }
    } else if (IsKind(XvrKind::Tvr)) {
        out = Meas(k).value;
    }
}

void Xvr::PutSimValue(double value, int k)
{
    const int good = HistHolds(value) ? 1 : 0;
    if (IsKind(XvrKind::Cvr))
        PutModelSeries(k, value);
    if (IsKind(XvrKind::Evr))
        Meas.put(k, Sample(value, good));
    if (IsKind(XvrKind::Svr))
        if (bffr* model = NomHistory())
            model->put(k, Sample(value, good));
    if (IsKind(XvrKind::Mvr) && OwnedBy(ApplKind::Btch) && Status < XvrStatus::TRACKING) {
        const int N = CurN();
        // The status word of the present measurement is carried over, and a value that does not
        // fit just loses the good bit. This branch writes at N, whatever k is.
        const smpl s = Sample(value, good ? Meas(N).status : Meas(N).status & ~SmplBit::Good);
        // At the first step, step 0 gets the same value, so a look one step back finds no jump.
        if (N == 1)
            Meas.put(0, s);
        StoreMeas(s);
    }
}

smpl Xvr::GetPlannedValue(int k)
{
    return Meas(k);
}

void Xvr::GetNomVal(double& out)
{
    bffr* nominal = NomHistory();
    if (!nominal)
        return;
    // A bad nominal value (one no history could hold) is not handed back
    // clamped: the model keeps its own.
    const smpl s = (*nominal)(CurN());
    if (s.status & SmplBit::Good)
        out = s.value;
}

void Xvr::GetNomValOrMeas(double& out)
{
    // A kind without a nominal history gets nothing, not even a good measurement.
    if (!NomHistory())
        return;
    const smpl meas = Meas(CurN());
    if (meas.status & SmplBit::Good)
        out = meas.value;
    else
        GetNomVal(out);
}

void Xvr::PutNomVal(double value)
{
    if (bffr* nominal = NomHistory())
        nominal->put(CurN(), Sample(value, HistHolds(value) ? 1 : 0));
}

// ---------------------------------------------------------------------------
// Sub-applications

void Xvr::QualifySubAppls(int good)
{
    BaseAppl* appl = CurrentAppl();
    if (!appl)
        return;
    // Marked before the test of good, since a sub-application is in use whether its variables are
    // good or bad. The mask keeps bit 31 out of the signed word.
    appl->GroupUsed |= int(GrpMask & 0x7fffffffu);
    if (good)
        return;
    // Critical counts only together with membership: GrpMask 5 and GrpType 6 give 4, which is bit
    // 2, sub-application 3.
    const uint32_t critical = GrpMask & GrpType & 0x7fffffffu;
    for (int i = 0; i <= 30; ++i) {
        if (!(critical & (1u << i)))
            continue;
        // Bits are cleared here and not set again, so one bad critical variable outweighs good
        // ones handled after it.
        appl->GroupStatus &= ~(1 << i);
        char text[Cnfg::TokenSize + 64];
        std::snprintf(text, sizeof text, "Sub-application %d disqualified by %s", i + 1, Name());
        PostMsg(4 | MsgLevel::ReplaceBit, appl, text);
    }
}

int Xvr::InQualifiedSubAppl() const
{
    const BaseAppl* appl = CurrentAppl();
    // One qualified sub-application in common is enough.
    return appl && (GrpMask & uint32_t(appl->GroupStatus) & 0x7fffffffu) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Operator interface

int Xvr::GetXvrMnu() const
{
    // Searches from bit 0 upwards: XvrMnu 12 has bits 2 and 3 set and gives 3.
    for (int i = 0; i < 8; ++i)
        if (XvrMnu & (1u << i))
            return i + 1;
    return 0;
}

double Xvr::GetDeas()
{
    return Deas.HasData() ? Deas.Now().value : 0.0;
}

void Xvr::SetMaxChg(double v)
{
    UpdtLine("MaxChg=").Float(v).Send(this, MmbrFlag::Setter);
}

void Xvr::SetMode(int mode)
{
    const char* word = nullptr;
    if (mode == XvrMode::STOPPED)
        word = "STOPPED";
    else if (mode == XvrMode::TRACKING)
        word = "TRACKING";
    else if (mode == XvrMode::ACTIVE)
        word = "ACTIVE";
    // "Mode=" is read as a word, so a number without one, such as 2, is dropped here.
    if (word)
        UpdtLine("Mode=").Word(word).Send(this, MmbrFlag::Setter);
}

void Xvr::SetLowOn(double v)
{
    // The key joins the "Low" and "On=" declared in Keywords, where On= stands for status 1 and
    // Off= for 0. One line thus carries both the limit's value and its switch.
    UpdtLine("LowOn=").Float(v).Send(this, MmbrFlag::Setter);
}

void Xvr::SetLowOff(double v)
{
    UpdtLine("LowOff=").Float(v).Send(this, MmbrFlag::Setter);
}

void Xvr::SetHighOn(double v)
{
    UpdtLine("HighOn=").Float(v).Send(this, MmbrFlag::Setter);
}

void Xvr::SetHighOff(double v)
{
    UpdtLine("HighOff=").Float(v).Send(this, MmbrFlag::Setter);
}

void Xvr::SetNfix(int n)
{
    UpdtLine("Nfix=").Int(n).Send(this, MmbrFlag::Setter);
}

void Xvr::SetUnit(const char* text)
{
    UpdtLine("Unit=").Text(text).Send(this, MmbrFlag::Setter);
}

void Xvr::SetText1(const char* text)
{
    UpdtLine("Text1=").Text(text).Send(this, MmbrFlag::Setter);
}

void Xvr::SetText2(const char* text)
{
    UpdtLine("Text2=").Text(text).Send(this, MmbrFlag::Setter);
}

void Xvr::SetSpan(double v)
{
    UpdtLine("Span=").Float(v).Send(this, MmbrFlag::Setter);
}

void Xvr::SetGrpMask(uint32_t bits)
{
    // The width of 31 must agree with the one Keywords declares for the key.
    UpdtLine("GrpMask=").Bits(bits, 31).Send(this, MmbrFlag::Setter);
}

void Xvr::SetGrpType(uint32_t bits)
{
    UpdtLine("GrpType=").Bits(bits, 31).Send(this, MmbrFlag::Setter);
}
