#include "tvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "updtline.h"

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
    const float before = UserMeas;
    const int r = ParmFloat(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Send, 0xce, "UserMeas=", &UserMeas);
    if (r != ParmGetKeyword || !(mode & Cnfg::Update) || CnfgMode != 0)
        return;
    const std::string why = UserMeasRefusal(UserMeas);
    if (why.empty())
        return;
    UserMeas = before;
    LogPrintf("** %s **\n", why.c_str());
    CnfgMode |= Cnfg::Unreadable;
}

std::string Evr::UserMeasRefusal(float v)
{
    // An on/off value is 0 or 1 whatever the range; otherwise the range
    // MinInput..MaxInput (both included) holds when one is configured: both
    // 0, as constructed, is none, and a bound given alone bounds one side.
    const bool onOff = GetBoolInput() != 0;
    if (!onOff && !HasInputRange())
        return std::string();
    if (!onOff && MinInput > MaxInput && (MinInput == 0.0 || MaxInput == 0.0)) {
        const bool below = MaxInput == 0.0; // MinInput alone
        const double bound = below ? MinInput : MaxInput;
        if (below ? v >= float(bound) : v <= float(bound))
            return std::string();
        return ParmOrderRefusal("UserMeas=", double(v), Name(), below ? "at least" : "at most",
                                below ? "MinInput=" : "MaxInput=", bound);
    }
    const double lo = onOff ? 0.0 : MinInput;
    const double hi = onOff ? 1.0 : MaxInput;
    // Compared as stored (single precision): a value typed as the bound
    // itself lies within, one step beyond does not.
    if (v >= float(lo) && v <= float(hi))
        return std::string();
    return ParmRealRangeRefusal("UserMeas=", double(v), Name(), lo, hi);
}

std::string Evr::InputOrderRefusal(bool upper, double v)
{
    // Equal bounds allow one value; bounds the other way round none.
    if (upper ? v >= MinInput : v <= MaxInput)
        return std::string();
    return ParmOrderRefusal(upper ? "MaxInput=" : "MinInput=", v, Name(), upper ? "at least" : "at most",
                            upper ? "MinInput=" : "MaxInput=", upper ? MinInput : MaxInput);
}

void Evr::ParmInputBound(bool upper)
{
    // A member update (the link, a replayed change) keeps MinInput at most
    // MaxInput. Configuration text is read as it stands.
    const int mode = CnfgMode;
    double& bound = upper ? MaxInput : MinInput;
    const double before = bound;
    const int r = ParmDouble(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0,
                             upper ? "MaxInput=" : "MinInput=", &bound);
    if (r != ParmGetKeyword)
        return;
    if (!(mode & Cnfg::Update)) {
        // Configuration text: bounds the wrong way round, both given,
        // refuse every value; said when a read makes them so.
        if ((mode & Cnfg::Read) && !(mode & Cnfg::Link) && bound != before && MinInput > MaxInput && MinInput != 0.0 && MaxInput != 0.0)
            LogPrintf("** MinInput= %g of %s is above MaxInput= %g: no value can be entered **\n", MinInput, Name(),
                      MaxInput);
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
