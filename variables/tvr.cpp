#include "tvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "realtext.h"
#include "updtline.h"

#include <cfloat>
#include <cmath>

namespace {
// Whether the system forwards member updates over a TCP/IP link.
bool HasLink()
{
    return CurSystem && (CurSystem->masterLink || CurSystem->remoteLink);
}
} // namespace

// ---- Tvr ----

Tvr::Tvr()
{
    kind |= Kind::Tvr;
}

int Tvr::Keywords()
{
    DefKeyword(this);
    Xvr::Keywords();
    ParmColor();
    return 0;
}

int Tvr::Doc(int level)
{
    return DocPage(level, "Trendet variabel ", nullptr);
}

void Tvr::ParmColor()
{
    constexpr int RW = ParmUse::Read | ParmUse::Write;
    ParmEnum(ParmUse::First | RW, ParmAttr::State, 0, "Color=", &Color, "BLUE", TvrColor::BLUE, "GREEN",
             TvrColor::GREEN);
    ParmEnum(RW, ParmAttr::State, 0, "Color=", &Color, "RED", TvrColor::RED, "YELLOW", TvrColor::YELLOW);
    ParmEnum(ParmUse::Last | RW, ParmAttr::State, 0, "Color=", &Color, "MAGENTA", TvrColor::MAGENTA, nullptr, 0);
}

// ---- Evr ----

Evr::Evr()
{
    kind = (kind & ~Kind::Tvr) | Kind::Evr;
}

int Evr::Doc(int level)
{
    return DocPage(level, "Estimert variabel ", nullptr);
}

int Evr::Keywords()
{
    DefKeyword(this);
    Xvr::Keywords();
    if (OwnedBy(ApplKind::Dmmy)) {
        constexpr int RW = ParmUse::ReadWrite;
        ParmEnum(RW, ParmAttr::State, 0x8e, "UserInput=", &UserInput, "ON", 1, "OFF", 0);
        ParmUserMeas();
        ParmInputBound(false);
        ParmInputBound(true);
    } else {
        // Accepted in configuration text without effect; member updates
        // still apply them.
        constexpr int L = ParmUse::ListOnly;
        ParmEnum(L, 0, 0, "UserInput=", &UserInput, "ON", 1, "OFF", 0);
        ParmFloat(L, 0, 0, "UserMeas=", &UserMeas);
        ParmDouble(L, 0, 0, "MinInput=", &MinInput);
        ParmDouble(L, 0, 0, "MaxInput=", &MaxInput);
    }
    ParmColor();
    ParmEnum(ParmUse::ReadOnly, ParmAttr::State, 0, "BoolInput=", &BoolInput, "ON", 1, "OFF", 0);
    return 0;
}

void Evr::ParmUserMeas()
{
    // A member update (a form, a dialog, the matrix, a drag in the plot, the
    // link, a replayed change) must lie within the input range when one is
    // configured. Configuration text is read as it stands.
    const int mode = CnfgMode;
    constexpr int use = ParmUse::ReadWrite, attr = ParmAttr::State | ParmAttr::Send, access = 0xce;
    if (!(mode & Cnfg::Update)) {
        ParmFloat(use, attr, access, "UserMeas=", &UserMeas);
        return;
    }
    // The update's number is judged as the line gives it (the operator's
    // number), not as single precision rounds it, and then kept.
    double typed = UserMeas;
    const int r = ParmDouble(use, attr, access | ParmType::Float, "UserMeas=", &typed);
    if (r != ParmGetKeyword || CnfgMode != 0)
        return;
    if (!(std::fabs(typed) <= double(FLT_MAX))) {
        CnfgMode |= Cnfg::Unreadable; // no single-precision value, as a float's read refuses it
        return;
    }
    const std::string why = UserMeasRefusal(typed);
    if (!why.empty()) {
        LogPrintf("** %s **\n", why.c_str());
        CnfgMode |= Cnfg::Unreadable;
        return;
    }
    UserMeas = KeptWithin(typed, UserMeasBounds());
}

float Evr::KeptWithin(double v, const InputBounds& b)
{
    // The nearest float, unless it lies beyond a bound that v is within
    // (98765.4321 on a floor of 98765.4321 is kept 98765.4375, not
    // 98765.4297): then the next one inward, where that one is within.
    float kept = float(v);
    if (b.hasMin && double(kept) < b.min) {
        const float up = std::nextafter(kept, HUGE_VALF);
        if (!b.hasMax || double(up) <= b.max)
            kept = up;
    } else if (b.hasMax && double(kept) > b.max) {
        const float down = std::nextafter(kept, -HUGE_VALF);
        if (!b.hasMin || double(down) >= b.min)
            kept = down;
    }
    return kept;
}

Evr::InputBounds Evr::BoundsOf(double minInput, double maxInput)
{
    InputBounds b;
    b.min = minInput;
    b.max = maxInput;
    b.hasMin = !(minInput == 0.0 && maxInput <= 0.0);
    b.hasMax = !(maxInput == 0.0 && minInput >= 0.0);
    return b;
}

Evr::InputBounds Evr::UserMeasBounds() const
{
    if (GetBoolInput() != 0)
        return InputBounds{true, true, 0.0, 1.0};
    return BoundsOf(MinInput, MaxInput);
}

std::string Evr::UserMeasRefusal(double v)
{
    const InputBounds b = UserMeasBounds();
    // The number as given against the bounds as configured, both included.
    const bool aboveMin = !b.hasMin || v >= b.min;
    const bool belowMax = !b.hasMax || v <= b.max;
    if (aboveMin && belowMax)
        return std::string();
    if (b.hasMin && b.hasMax)
        return ParmRealRangeRefusal("UserMeas=", v, Name(), b.min, b.max);
    if (b.hasMin)
        return ParmOrderRefusal("UserMeas=", v, Name(), "at least", "MinInput=", b.min);
    return ParmOrderRefusal("UserMeas=", v, Name(), "at most", "MaxInput=", b.max);
}

std::string Evr::InputOrderRefusal(bool upper, double v)
{
    const char* const key = upper ? "MaxInput=" : "MinInput=";
    const char* const otherKey = upper ? "MinInput=" : "MaxInput=";
    const double other = upper ? MinInput : MaxInput;
    const InputBounds now = BoundsOf(MinInput, MaxInput);
    const InputBounds after = upper ? BoundsOf(MinInput, v) : BoundsOf(v, MaxInput);
    // The other side's 0 bounds now (0..5, -5..0, a ceiling or a floor
    // given alone across 0) and would bound nothing after: the entry would
    // drop that bound without a word, so it is refused, naming it. An
    // entry beyond it reads as the order it breaks; 0 itself (both sides
    // unset) says so.
    const bool dropsOther = upper ? (now.hasMin && !after.hasMin) : (now.hasMax && !after.hasMax);
    if (dropsOther && v == other) {
        return std::string(key) + " " + RealText(v) + " of " + Name() + " would also unset " + otherKey + " " +
               RealText(other) + ", not changed";
    }
    // Mirrored: the other side's 0 bounds nothing now (a ceiling or a floor
    // given alone) and would bound after (MaxInput -5 alone moved to 5
    // would be 0..5, a value held below 0 left outside unseen): refused,
    // naming that bound. Where there was no range at all, a bound set on
    // either side is taken as the range it makes.
    const bool setsOther =
        HasInputRange() && (upper ? (!now.hasMin && after.hasMin) : (!now.hasMax && after.hasMax));
    if (setsOther) {
        return std::string(key) + " " + RealText(v) + " of " + Name() + " would also set the bound " + otherKey +
               " " + RealText(other) + ", not changed";
    }
    // Equal bounds allow one value; a floor above a ceiling none. A bound
    // that unsets its own side (0 beyond the other one) leaves the other
    // alone.
    if (!dropsOther && !after.Empty())
        return std::string();
    return ParmOrderRefusal(key, v, Name(), upper ? "at least" : "at most", otherKey, other);
}

void Evr::ParmInputBound(bool upper)
{
    // A member update (the link, a replayed change) leaves some value
    // possible. Configuration text is read as it stands.
    const int mode = CnfgMode;
    double& bound = upper ? MaxInput : MinInput;
    const double before = bound;
    const int r = ParmDouble(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0,
                             upper ? "MaxInput=" : "MinInput=", &bound);
    if (r != ParmGetKeyword)
        return;
    if (!(mode & Cnfg::Update)) {
        // Configuration text: bounds that leave no value (both given, the
        // wrong way round) refuse every value; said when a read makes them
        // so.
        if ((mode & Cnfg::Read) && !(mode & Cnfg::Link) && bound != before && BoundsOf(MinInput, MaxInput).Empty())
            LogPrintf("** MinInput= %s of %s is above MaxInput= %s: no value can be entered **\n",
                      RealText(MinInput).c_str(), Name(), RealText(MaxInput).c_str());
        return;
    }
    if (CnfgMode != 0)
        return;
    const double value = bound;
    bound = before;
    const std::string why = InputOrderRefusal(upper, value);
    if (why.empty()) {
        bound = value;
        return;
    }
    LogPrintf("** %s **\n", why.c_str());
    CnfgMode |= Cnfg::Unreadable;
}

void Evr::SetUserInput(bool on)
{
    UpdtLine("UserInput=").Word(on ? "ON" : "OFF").Send(this, MmbrFlag::Setter);
}

void Evr::SetUserMeas(double v)
{
    UpdtLine("UserMeas=").Number(v).Send(this, MmbrFlag::Setter);
}

void Evr::SetMinInput(double v)
{
    const std::string why = InputOrderRefusal(false, v);
    if (!why.empty()) {
        MmbrUpdtRefuse(this, why);
        return;
    }
    MinInput = v;
    if (HasLink())
        UpdtLine("MinInput=").Number(v).Send(this, MmbrFlag::ToMaster | MmbrFlag::ToRemotes);
}

void Evr::SetMaxInput(double v)
{
    const std::string why = InputOrderRefusal(true, v);
    if (!why.empty()) {
        MmbrUpdtRefuse(this, why);
        return;
    }
    MaxInput = v;
    if (HasLink())
        UpdtLine("MaxInput=").Number(v).Send(this, MmbrFlag::ToMaster | MmbrFlag::ToRemotes);
}
