#include "compdef.h"

#include "cnfg.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsettings.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

node* CompDef::List = nullptr;
CompDef* CompDef::Table[CompDef::MaxComps] = {};
int CompDef::Ncomp = 0;

namespace {

constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
constexpr double PaPerBar = 100000.0;
constexpr double Kelvin = 273.15;
constexpr double Rgas = 8.31434;

// A comment's rest of line is skipped up to this many characters.
constexpr int CommentLine = 20000;

bool threePhaseLogged = false;

} // namespace

// ---------------------------------------------------------------------------
// CompDef

CompDef::CompDef()
{
    if (Ncomp < MaxComps)
        Table[Ncomp++] = this;
    else
        LogPrintf(">>> ERROR: Too many components!\n");
}

CompDef::~CompDef()
{
    for (int i = 0; i < Ncomp; ++i) {
        if (Table[i] != this)
            continue;
        for (int j = i + 1; j < Ncomp; ++j)
            Table[j - 1] = Table[j];
        Table[--Ncomp] = nullptr;
        break;
    }
}

CompDef* CompDef::At(int i)
{
    return i >= 0 && i < Ncomp ? Table[i] : nullptr;
}

node* CompDef::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "CompDef:", CurVsim() ? List : nullptr, &CompDef::Create);
}

node* CompDef::Create()
{
    return new CompDef;
}

void CompDef::Register()
{
    static CnfgRegistrar registrar(&CompDef::DefKeyword);
}

int CompDef::Keywords()
{
    DefKeyword(this);
    constexpr int RW = ParmUse::ReadWrite;
    ParmDouble(RW, 0, 0x0f, "Mw=", &Mw);
    ParmDouble(RW, 0, 0x0f, "Cp=", &Cp);
    ParmDouble(RW, 0, 0x0f, "Tref=", &Tref);
    ParmDouble(RW, 0, 0x0f, "den=", &den);
    ParmDouble(RW, 0, 0x0f, "compr=", &compr);
    ParmDouble(RW, 0, 0x0f, "Z=", &Z);
    ParmDouble(RW, 0, 0x0f, "hlv=", &hlv);
    ParmDoubleVec(RW, 0, 0x0f, "hvCoeffs=", &hvCoeffs);
    ParmDoubleVec(RW, 0, 0x0f, "AntoineCoeffs=", &AntoineCoeffs);
    return 0;
}

void CompDef::ReadCdf()
{
    const char* name = RawName() ? RawName() : "";
    if (!*name || std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) {
        LogPrintf("** CompDef: component file of \"%s\" refused: the name is no plain file name **\n", name);
        return;
    }
    const std::string file = std::string(name) + ".cdf";
    std::ifstream raw(file, std::ios::binary);
    if (!raw)
        return; // no file: the configured values stay
    // Lines may end in CR LF: the values are read as the configuration
    // reader reads them, with LF ends.
    std::string text((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    std::string lines;
    lines.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines.push_back(text[i]);
    std::istringstream in(lines);
    CnfgInputScope scope(&in);
    char word[Cnfg::TokenSize];
    while (CnfgReadWord(word, sizeof word)) {
        const size_t len = std::strlen(word);
        const char last = len ? word[len - 1] : 0;
        if (last == '/' || last == '\\') {
            in.ignore(CommentLine, '\n');
            continue;
        }
        if (last != '=') {
            LogPrintf("CompDef: NKNOWN component file key %s\n", name);
            continue;
        }
        std::strncpy(CnfgTokenBuf, word, sizeof CnfgTokenBuf - 1);
        CnfgTokenBuf[sizeof CnfgTokenBuf - 1] = 0;
        CnfgMode = Cnfg::ReadObject;
        Keywords();
        if (CnfgMode & (Cnfg::Unreadable | Cnfg::UnknownWord)) {
            // A value that is no number: reported, dropped, and the file
            // goes on.
            LogPrintf("** ILLEGAL %s value in %s **\n", word, file.c_str());
            if (in.fail()) {
                in.clear();
                CnfgReadWord(word, sizeof word);
            }
        }
    }
}

void CompDef::CheckValues()
{
    struct Divisor {
        const char* key;
        double* value;
        double standard;
    };
    const Divisor divisors[] = {
        {"Mw=", &Mw, 100.0}, {"Cp=", &Cp, 200000.0}, {"den=", &den, 1000.0}, {"compr=", &compr, 1.0}, {"Z=", &Z, 1.0}};
    for (const Divisor& d : divisors) {
        if (*d.value > 0 && std::isfinite(*d.value))
            continue;
        LogPrintf("** CompDef %s: %s %g is not a positive number, %g used **\n", Name(), d.key, *d.value, d.standard);
        *d.value = d.standard;
    }
}

void CompDef::Print()
{
    LogPrintf(">>> COMPONENT %s\n", Name());
}

// ---------------------------------------------------------------------------
// PvtState

void PvtResetMessages()
{
    threePhaseLogged = false;
}

int PvtState::Model() const
{
    return pvt != 0 ? pvt : Vsim.pvt;
}

double PvtState::MixMw(const Vector& x) const
{
    if (MwFix > 0)
        return MwFix;
    if (CompDef::Ncomp == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < CompDef::Ncomp; ++i)
        sum += x[i] / CompDef::Table[i]->Mw;
    return 1.0 / sum;
}

double PvtState::MixCp(const Vector& x) const
{
    double sum = 0.0;
    for (int i = 0; i < CompDef::Ncomp; ++i)
        sum += x[i] * CompDef::Table[i]->Cp;
    return sum;
}

void PvtState::GasMix(const Vector& x)
{
    Mw = MixMw(x);
    R = Rgas / Mw * 1000.0;
    cp = MixCp(x);
    cv = cp - R;
}

double PvtState::LiquidMix(const Vector& x)
{
    double inverse = 0.0;
    double K = 0.0;
    for (int i = 0; i < CompDef::Ncomp; ++i) {
        const CompDef& c = *CompDef::Table[i];
        inverse += x[i] / c.den;
        K += x[i] / (c.compr * c.den);
    }
    rho0 = 1.0 / inverse;
    cp = MixCp(x);
    cv = cp;
    return K;
}

bool PvtState::ThreePhaseReady()
{
    if (CompDef::Ncomp >= 3)
        return true;
    if (!threePhaseLogged)
        LogPrintf(">>> ERROR: pvt= 3phase needs three components (Ncomp = %d): nothing computed\n", CompDef::Ncomp);
    threePhaseLogged = true;
    return false;
}

namespace {

// The reference temperature of the first component (0 without one).
double Tref0()
{
    return CompDef::Ncomp > 0 ? CompDef::Table[0]->Tref : 0.0;
}

// 8.31434 / Mw * 1000 and Z of the first component, the gas of 3phase.
double GasR0()
{
    return Rgas / CompDef::Table[0]->Mw * 1000.0;
}

} // namespace

void PvtState::Props(double P, double T, const Vector& x, double& rho, double& u, double& h)
{
    const double TK = T + Kelvin;
    switch (Model()) {
    case VsimPvt::Idealgas:
        GasMix(x);
        rho = P * PaPerBar / R / TK / Z;
        u = cv * TK;
        h = u + P * PaPerBar / rho;
        break;
    case VsimPvt::Liquid:
        cp = MixCp(x);
        cv = cp;
        u = h = cp * (TK - Tref0());
        break;
    case VsimPvt::CLiquid: {
        const double K = LiquidMix(x);
        rho = rho0 + (P - P0) * PaPerBar / K;
        u = h = cp * TK;
        break;
    }
    case VsimPvt::Vapour: {
        cp = MixCp(x);
        cv = cp;
        double latent = 0.0;
        for (int i = 0; i < CompDef::Ncomp; ++i)
            latent += x[i] * CompDef::Table[i]->hlv;
        u = h = cp * (TK - Tref0()) + latent;
        break;
    }
    case VsimPvt::ThreePhase: {
        if (!ThreePhaseReady())
            break;
        const double rhoGas = P * PaPerBar / GasR0() / TK / CompDef::Table[0]->Z;
        rho = 1.0 / (x[0] / rhoGas + x[1] / CompDef::Table[1]->den + x[2] / CompDef::Table[2]->den);
        break;
    }
    default:
        break;
    }
}

void PvtState::InvProps(double rho, double u, const Vector& x, double& P, double& T, double& h)
{
    switch (Model()) {
    case VsimPvt::Idealgas:
        GasMix(x);
        T = u / cv - Kelvin;
        P = rho * R * (T + Kelvin) * Z * 0.00001;
        h = u + P * PaPerBar / rho;
        break;
    case VsimPvt::Liquid:
        cp = MixCp(x);
        cv = cp;
        T = u / cp - Kelvin + Tref0();
        h = u;
        break;
    case VsimPvt::CLiquid: {
        const double K = LiquidMix(x);
        T = u / cp - Kelvin;
        P = (rho - rho0) * K * 0.00001 + P0;
        h = u;
        break;
    }
    case VsimPvt::ThreePhase: {
        if (!ThreePhaseReady())
            break;
        const double rhoGas = x[0] / (1.0 / rho - x[1] / CompDef::Table[1]->den - x[2] / CompDef::Table[2]->den);
        P = rhoGas * GasR0() * (T + Kelvin) * CompDef::Table[0]->Z * 0.00001;
        break;
    }
    default: // Vapour and unknown models compute nothing
        break;
    }
}
