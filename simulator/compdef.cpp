/*
 * Keeps the table of fluid components and computes fluid properties from it. A CompDef enters the
 * table when constructed; Keywords fills its constants, both for the configuration reader and for
 * ReadCdf, and CheckValues replaces those out of range. PvtState then loops over the table and
 * takes x[i] as the mass fraction of the component at position i, so table order and composition
 * vectors must agree. Props and InvProps pick their formulas by Model and share the mixing
 * helpers, which also store their results in the record; a change to one direction needs its
 * counterpart in the other.
 */
#include "compdef.h"

#include "cnfg.h"
#include "infile.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimunit.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace {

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
    // The table chosen here is remembered in table_, because by the time of the destructor another
    // simulator may be the current one.
    VsimModl* sim = CurVsim();
    VsimShared& s = sim ? *sim->shared : VsimNow();
    if (s.ncomp < MaxComps) {
        s.table[s.ncomp++] = this;
        table_ = &s;
    } else {
        table_ = nullptr;
        LogPrintf(">>> ERROR: Too many components!\n");
    }
}

CompDef::~CompDef()
{
    if (!table_)
        return;
    VsimShared& s = *table_;
    for (int i = 0; i < s.ncomp; ++i) {
        if (s.table[i] != this)
            continue;
        // Closing the gap keeps the order but changes positions: with three components, removing
        // position 1 makes the former position 2 answer to x[1].
        for (int j = i + 1; j < s.ncomp; ++j)
            s.table[j - 1] = s.table[j];
        s.table[--s.ncomp] = nullptr;
        break;
    }
}

node* CompDef::OwnerList()
{
    VsimModl* sim = CurVsim();
    return sim ? sim->shared->compList : nullptr;
}

// ReadCdf calls this too, so a key added here can also be set from a component file.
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
    // The checks above must come first, as the name goes into the path unchanged.
    const std::string file = std::string(name) + ".cdf";
    std::string text;
    std::string problem;
    const InputFile got = ReadInputFile(file, text, problem);
    if (got == InputFile::Missing)
        return; // no file: the configured values stay
    if (got != InputFile::Read) {
        LogPrintf("** CompDef: component file %s not read: it %s **\n", file.c_str(), problem.c_str());
        return;
    }
    // Lines may end in CR LF: the values are read as the configuration
    // reader reads them, with LF ends.
    std::istringstream in(WithLfLineEnds(text));
    // CnfgReadWord takes no stream argument, so the text has to be made the reader's input before
    // the loop. The stream is declared before the scope and therefore outlives it.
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
        // Keywords takes no key argument: the word goes into the reader's token buffer, as if the
        // reader had just met it. strncpy leaves no end mark when the word fills the buffer, hence
        // the explicit zero.
        std::strncpy(CnfgTokenBuf, word, sizeof CnfgTokenBuf - 1);
        CnfgTokenBuf[sizeof CnfgTokenBuf - 1] = 0;
        // Set afresh for each key, so that error bits from an earlier value are not reported again
        // for this one.
        CnfgMode = Cnfg::ReadObject;
        Keywords();
        if (CnfgMode & (Cnfg::Unreadable | Cnfg::UnknownWord)) {
            // A value that is no number: reported, dropped, and the file
            // goes on.
            LogPrintf("** ILLEGAL %s value in %s **\n", word, file.c_str());
            // A failed number leaves the stream in its fail state, where each further read fails
            // and the loop would end. With "Mw= abc Cp= 5" the state is cleared, abc is read away
            // as a word, and the loop goes on at "Cp=". The read overwrites word, so the log line
            // comes first.
            if (in.fail()) {
                in.clear();
                CnfgReadWord(word, sizeof word);
            }
        }
    }
}

void CompDef::CheckValues()
{
    // The constants the fluid models divide by must be positive; every
    // constant must keep the models' products within the range of a
    // double.
    struct Constant {
        const char* key;
        double* value;
        double low, high; // low above 0: a divisor
        double standard;
    };
    const Constant constants[] = {
        {"Mw=", &Mw, 1e-3, 1e9, 100.0},
        {"Cp=", &Cp, 1e-3, 1e9, 200000.0},
        {"den=", &den, VsimRange::DensityLow, VsimRange::DensityHigh, 1000.0},
        {"compr=", &compr, 1e-30, 1e30, 1.0},
        {"Z=", &Z, 1e-3, 1e3, 1.0},
        {"Tref=", &Tref, -1e4, 1e4, 0.0},
        {"hlv=", &hlv, -1e12, 1e12, 0.0},
    };
    for (const Constant& c : constants) {
        const double v = *c.value;
        // Written as a test for being inside, so that a NaN fails it and is replaced as well.
        if (v >= c.low && v <= c.high)
            continue;
        // An "Mw=" of -5 gets the first message, and so does a NaN; 0.0001 is positive but below
        // 0.001 and gets the second. Both end at 100.
        if (c.low > 0 && !(v > 0))
            LogPrintf("** CompDef %s: %s %g is not a positive number, %g used **\n", Name(), c.key, v, c.standard);
        else
            LogPrintf("** CompDef %s: %s %g is outside %g .. %g, %g used **\n", Name(), c.key, v, c.low, c.high,
                      c.standard);
        *c.value = c.standard;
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
    return pvt != 0 ? pvt : Vsim().pvt;
}

double PvtState::MixMw(const Vector& x) const
{
    // A fixed molar mass wins even when the table is empty.
    if (MwFix > 0)
        return MwFix;
    const VsimShared& comps = VsimNow();
    // With no components the sum would stay 0 and be divided by.
    if (comps.ncomp == 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < comps.ncomp; ++i)
        sum += x[i] / comps.table[i]->Mw;
    // Mass fractions over molar masses add up to moles: halves of Mw 20 and 40 give 0.025 + 0.0125
    // = 0.0375, so about 26.7, not the plain mean of 30.
    return 1.0 / sum;
}

double PvtState::MixCp(const Vector& x) const
{
    const VsimShared& comps = VsimNow();
    double sum = 0.0;
    for (int i = 0; i < comps.ncomp; ++i)
        sum += x[i] * comps.table[i]->Cp;
    return sum;
}

void PvtState::GasMix(const Vector& x)
{
    Mw = MixMw(x);
    // The factor 1000 goes with Mw in kg/kmol and gives R in J/(kg K): Mw 28 gives about 297. R
    // needs Mw, and cv needs both R and cp, so the order matters.
    R = Rgas / Mw * 1000.0;
    cp = MixCp(x);
    cv = cp - R;
}

// Volumes add, not densities: halves of den 1000 and 500 give 0.0005 + 0.001, so rho0 is about
// 667. The returned K is the pressure change in Pa per unit of density, by which Props divides and
// InvProps multiplies.
double PvtState::LiquidMix(const Vector& x)
{
    const VsimShared& comps = VsimNow();
    double inverse = 0.0;
    double K = 0.0;
    for (int i = 0; i < comps.ncomp; ++i) {
        const CompDef& c = *comps.table[i];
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
    if (CompDef::Count() >= 3)
        return true;
    // One flag serves all PvtState records, so a single message covers every unit until
    // PvtResetMessages clears it.
    if (!threePhaseLogged)
        LogPrintf(">>> ERROR: pvt= 3phase needs three components (Ncomp = %d): nothing computed\n", CompDef::Count());
    threePhaseLogged = true;
    return false;
}

namespace {

// The reference temperature of the first component (0 without one).
double Tref0()
{
    return CompDef::Count() > 0 ? CompDef::At(0)->Tref : 0.0;
}

// 8.31434 / Mw * 1000 and Z of the first component, the gas of 3phase.
double GasR0()
{
    // At(0) is null for an empty table, so callers check ThreePhaseReady first.
    return Rgas / CompDef::At(0)->Mw * 1000.0;
}

} // namespace

// Liquid and Vapour leave rho as the caller passed it, and ThreePhase leaves u and h, so the
// caller must hold valid values there beforehand.
void PvtState::Props(double P, double T, const Vector& x, double& rho, double& u, double& h)
{
    const double TK = T + Kelvin;
    switch (Model()) {
    case VsimPvt::Idealgas:
        GasMix(x);
        // Z is the record's own factor here, while ThreePhase takes the first component's "Z=".
        rho = P * PaPerBar / R / TK / Z;
        u = cv * TK;
        h = u + P * PaPerBar / rho;
        break;
    case VsimPvt::Liquid:
        cp = MixCp(x);
        cv = cp;
        // Tref is subtracted from the absolute temperature. With Cp 4000, T 20 and Tref 273.15, u
        // is 80000, and InvProps gets 20 back from 80000 / 4000 - 273.15 + 273.15.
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
        for (int i = 0; i < CompDef::Count(); ++i)
            latent += x[i] * CompDef::At(i)->hlv;
        u = h = cp * (TK - Tref0()) + latent;
        break;
    }
    case VsimPvt::ThreePhase: {
        if (!ThreePhaseReady())
            break;
        const double rhoGas = P * PaPerBar / GasR0() / TK / CompDef::At(0)->Z;
        // Position decides the phase: component 0 is the gas, 1 and 2 are the liquids. Fractions
        // 0.1, 0.5 and 0.4 with densities 10, 1000 and 800 give 0.01 + 0.0005 + 0.0005 = 0.011, so
        // rho is about 90.9.
        rho = 1.0 / (x[0] / rhoGas + x[1] / CompDef::At(1)->den + x[2] / CompDef::At(2)->den);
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
        // T comes first because P is computed from it, and h needs P in turn.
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
        // Must run before the lines below, as it also sets the cp and rho0 they use.
        const double K = LiquidMix(x);
        T = u / cp - Kelvin;
        P = (rho - rho0) * K * 0.00001 + P0;
        h = u;
        break;
    }
    case VsimPvt::ThreePhase: {
        if (!ThreePhaseReady())
            break;
        // Takes the liquids' volume off the total and leaves the rest to the gas: 0.011 - 0.001 =
        // 0.01, and 0.1 / 0.01 gives back a gas density of 10.
        const double rhoGas = x[0] / (1.0 / rho - x[1] / CompDef::At(1)->den - x[2] / CompDef::At(2)->den);
        P = rhoGas * GasR0() * (T + Kelvin) * CompDef::At(0)->Z * 0.00001;
        break;
    }
    default: // Vapour and unknown models compute nothing
        break;
    }
}
