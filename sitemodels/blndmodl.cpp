#include "blndmodl.h"

#include "appl.h"
#include "baseappl.h"
#include "blendindex.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "parm.h"
#include "parmio.h"
#include "updtline.h"
#include "xvr.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using B = BlndModl;

const char* const CompNames[B::Comps] = {"BUT", "LNA", "ISOM1", "REF1", "REF2", "POLY", "MTBE", "RCCNHS", "RCCNLS"};

// The columns of the component table: name, change limit, header block
// (none for the cost). Every column is shown with one decimal.
const struct {
    const char* name;
    double changeLimit;
    const char* block;
} Columns[B::Cols] = {
    {"DENS", 20.0, "Dens_HeaderDyn"},       {"SULPHURW", 5.0, "Sulphurw_HeaderDyn"},
    {"RON", 2.0, "Ron_HeaderDyn"},          {"MON", 1.0, "Mon_HeaderDyn"},
    {"RVP", 3.0, "Rvp_HeaderDyn"},          {"EVAP70", 2.0, "Evap70_HeaderDyn"},
    {"EVAP100", 2.0, "Evap100_HeaderDyn"},  {"EVAP150", 2.0, "Evap150_HeaderDyn"},
    {"BENZENE", 0.2, "Benzene_HeaderDyn"},  {"OLEFINS", 3.0, "Olefins_HeaderDyn"},
    {"AROM", 1.0, "Arom_HeaderDyn"},        {"MTBE", 3.0, "Mtbe_HeaderDyn"},
    {"FBP", 10.0, "Fbp_HeaderDyn"},         {"VLR", 10.0, "Vlr_HeaderDyn"},
    {"COST", 10.0, nullptr},
};
constexpr int Decimals = 1;

// The live component data after initialisation: the fourteen properties,
// the cost and the recipe share (each measured share equals it).
const double Defaults[B::Comps][B::Cols + 1] = {
    {582.1, 5, 96.8, 91, 470, 99.9, 100, 100, 0, 5, 0, 0, 0, -84.94, 209.9, 12.5},
    {679, 1, 77, 75, 87, 70, 100, 100, 2.1, 0, 3, 0, 90, 35.51, 290.4, 0},
    {681, 1, 86, 82.7, 90, 70, 100, 100, 0.8, 0, 1, 0, 90, 49.23, 307.3, 10.75},
    {820.7, 1, 101.5, 90.5, 30, 2, 11.3, 88.8, 1, 0.2, 73.7, 0, 188, 69.2, 368.8, 38.01},
    {832.5, 1, 103.9, 92.9, 30, 1.5, 9.4, 85.5, 1.1, 0.1, 80, 0, 205, 69.2, 371, 0},
    {736.8, 25, 98.4, 83.5, 29, 2, 12.1, 81.2, 0.1, 93, 0, 0, 224, 74.17, 353.6, 0},
    {745, 0, 118, 100, 54, 60, 120, 120, 0, 0, 0, 98, 0, 56.89, 406.4, 0},
    {748.1, 32, 89.8, 80.7, 55, 25, 49.2, 78, 0.7, 23, 26.2, 0, 212, 62.74, 320.6, 38.74},
    {747.9, 19, 89.5, 80.7, 54, 25, 50, 77, 0.9, 14, 30, 0, 215, 62.74, 320.9, 0},
};

// Added to a component's property to give its blending value (RON, MON,
// RVP, EVAP70, EVAP100, EVAP150 and FBP; the others blend as they are).
const double Offsets[B::Comps][B::Props] = {
    {0, 0, 6.09, 2.43, 4.15, -8.42, -11.74, 0, 0, 0, 0, 0, 156.33, 0},
    {0, 0, 7.24, 4.92, 13.57, -21.45, -4.22, 0, 0, 0, 0, 0, 104.24, 0},
    {0, 0, 3.43, -0.27, -8.13, -22.18, 1.05, 0, 0, 0, 0, 0, 95.53, 0},
    {0, 0, -1.98, -3.18, 7.44, 0, 6.71, -0.78, 0, 0, 0, 0, 0.61, 0},
    {0, 0, -3.47, -4.9, 5.3, 0, 3.79, 1.64, 0, 0, 0, 0, -4.77, 0},
    {0, 0, 1.07, 0.7, 21.92, 0, 5.21, -9.18, 0, 0, 0, 0, 18.92, 0},
    {0, 0, -2.2, -0.89, 6.56, 4.94, 20.03, 0, 0, 0, 0, 0, 91.97, 0},
    {0, 0, 0.5, 0.3, 3.5, 2.1, 1.0, 0.8, 0, 0, 0, 0, 7.9, 0},
    {0, 0, 0.5, 0.3, 3.5, 2.1, 1.0, 0.8, 0, 0, 0, 0, 7.9, 0},
};

const char* const QualNames[B::Quals] = {"DENS",   "SULPHURW", "RON",  "MON",  "RVP",  "EVAP70", "EVAP100", "EVAP150",
                                         "BENZENE", "OLEFINS", "AROM", "MTBE", "FBP", "VLR",    "OI",      "VLI"};

// The quality series in index order with their suffixes.
const struct {
    int base;
    const char* suffix;
} Series[] = {{B::ABIAS, "_ABIAS"}, {B::MAR, "_MAR"}, {B::MA, "_MA"},
              {B::SBIAS, "_SBIAS"}, {B::MSR, "_MSR"}, {B::MS, "_MS"}, {B::AS, "_AS"}};

std::vector<std::string> BuildNames()
{
    std::vector<std::string> names(B::Count);
    names[0] = "Nsecs";
    for (int c = 0; c < B::Comps; ++c) {
        const std::string comp = CompNames[c];
        for (int p = 0; p < B::Props; ++p)
            names[size_t(B::CompElement(c, p))] = comp + "_" + Columns[p].name;
        names[size_t(B::CompElement(c, B::CompCost))] = comp + "_COST";
        names[size_t(B::CompElement(c, B::CompRecipe))] = comp;
        names[size_t(B::CompElement(c, B::CompPv))] = comp + "_PV";
        names[size_t(B::CompElement(c, B::CompVolume))] = comp + "_VOLUME";
        names[size_t(B::CompElement(c, B::CompSnitt))] = comp + "_SNITT";
    }
    for (const auto& s : Series)
        for (int q = 0; q < B::Quals; ++q)
            names[size_t(s.base + q)] = std::string(QualNames[q]) + s.suffix;
    const struct {
        int item;
        const char* name;
    } singles[] = {{B::BLENDERFLOW, "BLENDERFLOW"},   {B::COST_HEADER, "COST_HEADER"},
                   {B::COMPSUM, "COMPSUM"},           {B::BLEND_VOLUME, "BLEND_VOLUME"},
                   {B::VOLUME, "VOLUME"},             {B::M3COSTUSD, "M3COSTUSD"},
                   {B::M3COST, "M3COST"},             {B::M3PROFIT, "M3PROFIT"},
                   {B::VOLUME_PROS, "VOLUME_PROS"},   {B::BIAS_INIT, "BIAS_INIT"},
                   {B::BLEND_INIT, "BLEND_INIT"},     {B::BLEND_COMPLETED, "BLEND_COMPLETED"},
                   {B::BOMID, "BOMID"},               {B::MPC_OK, "MPC_OK"},
                   {B::OCTANE_GIVEAWAY, "OCTANE_GIVEAWAY"}};
    for (const auto& s : singles)
        names[size_t(s.item)] = s.name;
    return names;
}

// OI and VLI of a quality series from its RON, MON, RVP and EVAP70.
void DeriveOiVli(double* q)
{
    q[B::Oi] = (q[B::Mon] + q[B::Ron]) * 0.5;
    q[B::Vli] = 10.0 * q[B::Rvp] + 7.0 * q[B::Evap70];
}

const char* TimeNow()
{
    return CurSystem ? CurSystem->TimeText(0) : "";
}

// "CompChange=" may be changed from every user level's change window, and
// so comes from remote displays over the link.
constexpr int CompChangeAccess = 0xff;

} // namespace

const int BlndModl::Reported[BlndModl::ReportedCount] = {
    CompElement(0, CompSnitt), CompElement(1, CompSnitt), CompElement(2, CompSnitt), CompElement(3, CompSnitt),
    CompElement(4, CompSnitt), CompElement(5, CompSnitt), CompElement(6, CompSnitt), CompElement(7, CompSnitt),
    CompElement(8, CompSnitt), COMPSUM, MS + 0, MS + 1, MS + 2, MS + 3, MS + 4, MS + 5, MS + 6, MS + 7, MS + 8,
    MS + 9, MS + 10, MS + 11, MS + 12, MS + 13, MS + 14, MS + 15, M3COSTUSD, M3COST, M3PROFIT, OCTANE_GIVEAWAY};

const char* const* BlndModl::ElementNames()
{
    static const std::vector<std::string> texts = BuildNames();
    static const std::vector<const char*> names = [] {
        std::vector<const char*> n;
        for (const auto& t : texts)
            n.push_back(t.c_str());
        n.push_back("");
        return n;
    }();
    return names.data();
}

BlndModl::BlndModl() : SiteModlOf(0x500603, ElementNames(), Count, "BLND model")
{
    for (int p = 0; p < Props; ++p) {
        header[p] = AddBlock<DELAYLAGMODEL>(Columns[p].block);
        header[p]->newBlend = &newBlendFlag;
    }
}

BlndModl::~BlndModl()
{
    if (reportFile)
        std::fclose(reportFile);
}

// ---------------------------------------------------------------------------
// The component table

const char* BlndModl::CompName(int c)
{
    return c >= 0 && c < Comps ? CompNames[c] : "";
}

const char* BlndModl::ColName(int col)
{
    return col >= 0 && col < Cols ? Columns[col].name : "";
}

int BlndModl::ColDecimals(int col)
{
    return col >= 0 && col < Cols ? Decimals : 0;
}

double BlndModl::ColChangeLimit(int col)
{
    return col >= 0 && col < Cols ? Columns[col].changeLimit : 0.0;
}

double BlndModl::CurValue(int c, int col) const
{
    if (c < 0 || c >= Comps || col < 0 || col >= Cols)
        return 0.0;
    return col == Cost ? curCost[c] : curProps[c][col];
}

double BlndModl::InitValue(int c, int col) const
{
    if (c < 0 || c >= Comps || col < 0 || col >= Cols)
        return 0.0;
    return col == Cost ? initCost[c] : initProps[c][col];
}

double& BlndModl::Cell(int c, int col)
{
    return col == Cost ? curCost[c] : curProps[c][col];
}

QString BlndModl::CompTableInfoText()
{
    return QStringLiteral("Komponent spesifikasjoner. Initialiseres ved ny blanding, kan endres underveis.");
}

bool BlndModl::InTable(int c, int col, const char* what) const
{
    if (c >= 0 && c < Comps && col >= 0 && col < Cols)
        return true;
    LogPrintf("%d: ** Model %s: %s component %d column %d refused: outside the table (components 0 to %d, "
              "columns 0 to %d) **\n",
              CurN(), RawName() ? RawName() : "", what, c, col, Comps - 1, Cols - 1);
    return false;
}

void BlndModl::SetCompChange(int c, int col, double value)
{
    if (!InTable(c, col, "SetCompChange"))
        return;
    Cell(c, col) = value;
    Appl* root = SystemOf(this);
    if (root && root->IsRemoteDisplay())
        UpdtLine("CompChange=").Int(c).Word(" ").Int(col).Word(" ").Number(value).Send(this, MmbrFlag::ToMaster);
}

// ---------------------------------------------------------------------------
// Keywords

void BlndModl::ModelKeywords()
{
    ParmCompProps();
    ParmCompChange();
}

void BlndModl::ParmCompProps()
{
    if (!CnfgMode)
        return;
    constexpr int Values = Comps * Cols * 2;
    const int r = ParmText(ParmUse::ListOnly, ParmAttr::Send, 0x0f, "CompProps=");
    switch (r) {
    case ParmPutPositional:
        CnfgOut->precision(5);
        for (int c = 0; c < Comps; ++c)
            for (int col = 0; col < Cols; ++col)
                *CnfgOut << ' ' << CnfgLimited(CurValue(c, col)) << ' ' << CnfgLimited(InitValue(c, col));
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        // All or nothing: a table cut short leaves the one in use.
        double v[Values];
        int got = 0;
        while (got < Values && CnfgReadNumber(v[got]))
            ++got;
        if (got < Values || (r == ParmGetKeyword && CnfgReadCheck()))
            break;
        const double* next = v;
        for (int c = 0; c < Comps; ++c)
            for (int col = 0; col < Cols; ++col) {
                Cell(c, col) = *next++;
                (col == Cost ? initCost[c] : initProps[c][col]) = *next++;
            }
        if (r == ParmGetKeyword)
            CnfgMode = 0;
        break;
    }
    case ParmDropPositional:
        for (int i = 0; i < Values; ++i)
            ParmSkipWord();
        break;
    case ParmSkipKeyword:
        ParmSkipNumbers(Values); // not read from configuration text
        break;
    default:
        break;
    }
}

void BlndModl::ParmCompChange()
{
    if (!CnfgMode)
        return;
    const int r = ParmText(ParmUse::ListOnly, 0, CompChangeAccess, "CompChange=");
    if (r == ParmSkipKeyword) {
        ParmSkipNumbers(3); // not a configuration keyword
        return;
    }
    if (r != ParmGetKeyword)
        return;
    int c = 0;
    int col = 0;
    double v = 0.0;
    const bool got = CnfgReadNumber(c) && CnfgReadNumber(col) && CnfgReadNumber(v);
    if (CnfgReadCheck() || !got)
        return; // refused: the update reports the unreadable value
    // The indices come from a change window, on a master over the link from
    // a remote display: only cells of the table are changed.
    if (!InTable(c, col, "CompChange=")) {
        CnfgMode = Cnfg::Unreadable;
        return;
    }
    Cell(c, col) = v;
    CnfgMode = 0;
}

// ---------------------------------------------------------------------------
// Phases

int BlndModl::Calc(int flags)
{
    const bool checkLinks = (flags & CalcFlag::Init) && !IsProcess() && State;
    // Until the links are bound and checked, the model variant does not run.
    if (checkLinks)
        Refused = true;
    const int result = SiteModl::Calc(flags);
    if (checkLinks) {
        std::string missing;
        int count = 0;
        for (int i : Reported)
            if (!LinkedXvr(i)) {
                missing += std::string(missing.empty() ? "" : ", ") + ElementNames()[i];
                ++count;
            }
        Refused = count > 0;
        if (Refused) {
            const std::string text = std::string("** Model ") + Name() + ": no linked variable for " +
                                     std::to_string(count) + " element(s) (" + missing + "), the model does not run **";
            LogLine("%s", text.c_str());
            PostMsg(1, this, text.c_str());
        }
    }
    return result;
}

void BlndModl::Subr(int phase)
{
    const bool runs = IsProcess() || !Refused;
    if (phase & SubrPhase::Init)
        Initialise();
    if (phase & SubrPhase::Restore) {
        RestoreState();
        if (runs)
            Restore();
    }
    if ((phase & SubrPhase::Step) && runs)
        Step();
    if (phase & SubrPhase::Save) {
        SaveState();
        if (runs)
            Save();
    }
}

void BlndModl::SetDefaults()
{
    for (int c = 0; c < Comps; ++c) {
        for (int k = 0; k <= Cost; ++k)
            D(CompElement(c, k)) = Defaults[c][k];
        D(CompElement(c, CompRecipe)) = D(CompElement(c, CompPv)) = Defaults[c][Cols];
    }
}

void BlndModl::FinishBlendValues()
{
    for (int c = 0; c < Comps; ++c) {
        for (int p = 0; p < Props; ++p)
            blendVal[c][p] = curProps[c][p] + Offsets[c][p];
        // Sulphur blends by mass.
        blendVal[c][Sulphurw] = curProps[c][Sulphurw] * curProps[c][Dens];
    }
}

void BlndModl::Initialise()
{
    CloseReport(false);
    SetDefaults();
    for (int c = 0; c < Comps; ++c) {
        for (int p = 0; p < Props; ++p)
            initProps[c][p] = curProps[c][p] = D(CompElement(c, p));
        initCost[c] = curCost[c] = D(CompElement(c, CompCost));
        D(CompElement(c, CompVolume)) = D(CompElement(c, CompSnitt)) = 0.0;
        pvVolume[c] = pvVolumeSaved[c] = pvShare[c] = 0.0;
    }
    FinishBlendValues();
    for (int base : {ABIAS, MAR, MA, SBIAS, MSR, MS})
        for (int q = 0; q < Quals; ++q)
            D(base + q) = 0.0;
    D(BLENDERFLOW) = 0.0;

    double sum = 0.0;
    double cost = 0.0;
    for (int c = 0; c < Comps; ++c) {
        sum += D(CompElement(c, CompRecipe));
        cost += D(CompElement(c, CompCost)) * D(CompElement(c, CompRecipe)) * 0.01;
    }
    D(COMPSUM) = sum;
    D(COST_HEADER) = cost;

    D(VOLUME) = 0.0;
    D(M3COSTUSD) = plannedCost = D(COST_HEADER);
    recipeSum = 100.0;
    D(M3COST) = SafeDiv(D(M3COSTUSD), plannedCost, "PlannedCost") * 100.0;
    D(M3PROFIT) = plannedCost - D(M3COSTUSD);
    D(BLEND_VOLUME) = 10000.0;
    D(VOLUME_PROS) = 0.0;
    newBlend = 0;

    for (int p = 0; p < Props; ++p) {
        header[p]->input = &headerIn[p];
        header[p]->output = &headerOut[p];
        header[p]->Calc(SubrPhase::Init);
    }
    firstStep = 1;
}

void BlndModl::Restore()
{
    for (int c = 0; c < Comps; ++c)
        pvVolume[c] = pvVolumeSaved[c];
    const int N = CurN();
    if (D(BLEND_INIT) == 1.0 && CalcWinEnd == N) {
        newBlend = 1;
        newBlendFlag = 1;
        LogPrintf("%d Initializing new blend at time %s\n", N, TimeNow());
    } else if (N == 0 && CalcWinEnd == 0) {
        // The first pass: the header starts from steady state.
        newBlendFlag = 1;
    } else {
        newBlend = 0;
        newBlendFlag = 0;
    }
    if (D(BIAS_INIT) == 1.0 && CalcWinEnd == N) {
        biasInit = 1;
        LogPrintf("%d Initial Bias update at %s\n", N, TimeNow());
    } else {
        biasInit = 0;
    }
    for (DELAYLAGMODEL* block : header)
        block->Calc(SubrPhase::Restore);
}

void BlndModl::StartBlend()
{
    recipeSum = 0.0;
    for (int c = 0; c < Comps; ++c) {
        for (int p = 0; p < Props; ++p)
            initProps[c][p] = curProps[c][p] = D(CompElement(c, p));
        initCost[c] = curCost[c] = D(CompElement(c, CompCost));
        startRecipe[c] = D(CompElement(c, CompRecipe));
        recipeSum += startRecipe[c];
    }
    LogPrintf("CompRecipeSum = %g\n", recipeSum);
    for (int c = 0; c < Comps; ++c) {
        D(CompElement(c, CompVolume)) = D(CompElement(c, CompSnitt)) = 0.0;
        pvVolume[c] = pvVolumeSaved[c] = 0.0;
    }
    for (int q = 0; q < Quals; ++q)
        D(MSR + q) = D(MS + q) = 0.0;
    D(VOLUME) = 0.0;
    double cost = 0.0;
    for (int c = 0; c < Comps; ++c)
        cost += startRecipe[c] * curCost[c] * 0.01;
    D(M3COSTUSD) = cost;
    plannedCost = SafeDiv(cost, recipeSum, "CompRecipeSum") * 100.0;
    D(M3COST) = SafeDiv(D(M3COSTUSD), plannedCost, "PlannedCost") * 100.0;
    D(M3PROFIT) = plannedCost - D(M3COSTUSD);
    D(VOLUME_PROS) = 0.0;
}

void BlndModl::AverageInto(int product, int headerSeries, double dV, double V, double newVolume)
{
    // Sulphur averages by mass: weight percent times density, and back.
    D(headerSeries + Sulphurw) *= D(headerSeries + Dens);
    D(product + Sulphurw) *= D(product + Dens);
    for (int p = 0; p < Props; ++p)
        D(product + p) = SafeDiv(dV * D(headerSeries + p) + V * D(product + p), newVolume, "newvolume");
    DeriveOiVli(&D(product));
    D(headerSeries + Sulphurw) = SafeDiv(D(headerSeries + Sulphurw), D(headerSeries + Dens), "HeaderDens");
    D(product + Sulphurw) = SafeDiv(D(product + Sulphurw), D(product + Dens), "ProductDens");
}

void BlndModl::Step()
{
    const int N = CurN();
    const bool current = CalcWinEnd == N;

    // S1 and S2: a blend start captures the live component data.
    if (newBlend == 1)
        StartBlend();
    FinishBlendValues();

    // S3 to S5: recipe and measured fractions, the header's cost.
    double sum = 0.0;
    pvSum = 0.0;
    for (int c = 0; c < Comps; ++c) {
        sum += D(CompElement(c, CompRecipe));
        pvSum += D(CompElement(c, CompPv));
    }
    D(COMPSUM) = sum;
    double cost = 0.0;
    for (int c = 0; c < Comps; ++c) {
        const double share = D(CompElement(c, CompRecipe));
        const double pv = D(CompElement(c, CompPv));
        fraction[c] = sum > 1.0 ? SafeDiv(share, sum, "CompRecipeSum") : share * 0.01;
        pvFraction[c] = pvSum > 1.0 ? SafeDiv(pv, pvSum, "CompPvSum") : pv * 0.01;
        cost += fraction[c] * curCost[c];
    }
    D(COST_HEADER) = cost;

    // S6 to S9: the header through its dynamics, with its bias.
    for (int p = 0; p < Props; ++p) {
        double v = 0.0;
        for (int c = 0; c < Comps; ++c)
            v += blendVal[c][p] * fraction[c];
        headerIn[p] = v;
    }
    for (DELAYLAGMODEL* block : header)
        block->Calc(firstStep == 1 ? SubrPhase::Init : SubrPhase::Step);
    firstStep = 0;
    for (int p = 0; p < Props; ++p)
        D(MAR + p) = headerOut[p];
    DeriveOiVli(&D(MAR));
    D(MAR + Sulphurw) = SafeDiv(D(MAR + Sulphurw), D(MAR + Dens), "HeaderDens");
    for (int p = 0; p < Props; ++p)
        D(MA + p) = D(MAR + p) + D(ABIAS + p);
    DeriveOiVli(&D(MA));

    // S10: the volume delivered in the step.
    const double dV = D(BLENDERFLOW) > 1.0 ? D(0) / 3600.0 * D(BLENDERFLOW) : 0.0;
    const double V = D(VOLUME);
    const double newVolume = V + dV;
    for (int c = 0; c < Comps; ++c) {
        double& volume = D(CompElement(c, CompVolume));
        volume += dV * fraction[c];
        pvVolume[c] += dV * pvFraction[c];
        if (newVolume > 1.0) {
            D(CompElement(c, CompSnitt)) = SafeDiv(volume, newVolume, "newvolume") * 100.0;
            pvShare[c] = SafeDiv(pvVolume[c], newVolume, "newvolume") * 100.0;
        } else {
            D(CompElement(c, CompSnitt)) = fraction[c] * 100.0;
            pvShare[c] = pvFraction[c] * 100.0;
        }
    }

    // S11: the product, volume-weighted over the blend. Up to the first
    // m3 it is the header; the volume counts from the first step on.
    if (newVolume > 1.0) {
        D(M3COSTUSD) = SafeDiv(dV * D(COST_HEADER) + V * D(M3COSTUSD), newVolume, "newvolume");
        AverageInto(MSR, MAR, dV, V, newVolume);
        AverageInto(MS, MA, dV, V, newVolume);
    } else {
        D(M3COSTUSD) = D(COST_HEADER);
        for (int p = 0; p < Props; ++p)
            D(MSR + p) = D(MAR + p);
        DeriveOiVli(&D(MSR));
        for (int q = 0; q < Quals; ++q)
            D(MS + q) = D(MA + q);
    }
    D(M3COST) = SafeDiv(D(M3COSTUSD), plannedCost, "PlannedCost") * 100.0;
    D(M3PROFIT) = plannedCost - D(M3COSTUSD);
    D(VOLUME) = newVolume;

    // S12: the product bias and the service factor, at the current step.
    if (current) {
        for (int p = 0; p < Props; ++p)
            D(MS + p) += D(SBIAS + p);
        DeriveOiVli(&D(MS));
        UpdateServiceFactor();
    }

    // S13 and S14.
    D(OCTANE_GIVEAWAY) = Giveaway();
    if (biasInit == 1) {
        LogPrintf("\n%d: Time %s Bias oppdatering n\xe5\n", N, TimeNow());
        WriteBiasSection();
    }

    // S15 and S16.
    D(VOLUME_PROS) = D(BLEND_VOLUME) > 0.0 ? SafeDiv(D(VOLUME), D(BLEND_VOLUME), "pm->Product.blendsize") * 100.0 : 0.0;
    if (current)
        StoreReported();
}

void BlndModl::UpdateServiceFactor()
{
    auto* appl = dynamic_cast<BaseAppl*>(CurAppl);
    if (!appl || !appl->IsKind(ApplKind::Mpc))
        return;
    if (newBlend == 1) {
        okCount = 0.0;
        activeCount = 0.0;
    } else {
        if (D(MPC_OK) >= 0.5)
            okCount += 1.0;
        if (appl->GetStatus() >= 2.5)
            activeCount += 1.0;
    }
    serviceFactor = okCount > 1.0 ? activeCount * 100.0 / okCount : activeCount * 100.0;
    // Steps in ACTIVE without MPC_OK count too: never more than all of them.
    serviceFactor = std::min(serviceFactor, 100.0);
}

bool BlndModl::LimitAt(int i, bool high, double& value) const
{
    value = 0.0;
    Xvr* v = LinkedXvr(i);
    if (!v)
        return false;
    bffr& limit = high ? v->High : v->Low;
    if (!limit.HasData())
        return false;
    const smpl s = limit(CurN());
    value = s.value;
    return s.status == 1;
}

double BlndModl::Giveaway()
{
    const int octanes[] = {MS + Mon, MS + Ron, MS + Oi};
    double limit[3];
    for (int k = 0; k < 3; ++k) {
        double v = 0.0;
        limit[k] = LimitAt(octanes[k], false, v) ? v : -9999.0;
    }
    if (*std::max_element(limit, limit + 3) <= 0.0)
        return 0.0;
    double least = D(octanes[0]) - limit[0];
    for (int k = 1; k < 3; ++k)
        least = std::min(least, D(octanes[k]) - limit[k]);
    return least;
}

void BlndModl::StoreReported()
{
    for (int i : Reported) {
        if (Xvr* v = LinkedXvr(i)) {
            smpl s;
            s.Set(D(i), 1);
            v->StoreMeas(s);
        }
    }
}

void BlndModl::CaptureStart()
{
    for (int q = 0; q < Quals; ++q) {
        specModel[q] = D(MSR + q);
        LimitAt(MS + q, true, specHigh[q]);
        LimitAt(MS + q, false, specLow[q]);
    }
}

void BlndModl::CaptureEnd()
{
    for (int q = 0; q < Quals; ++q) {
        endQuality[q] = D(MS + q);
        LimitAt(MS + q, true, endHigh[q]);
        LimitAt(MS + q, false, endLow[q]);
    }
    for (int p = 0; p < Props; ++p) {
        endModel[p] = D(MSR + p);
        double v = 0.0;
        for (int c = 0; c < Comps; ++c)
            v += pvShare[c] * blendVal[c][p] * 0.01;
        finalModPv[p] = v;
    }
    DeriveOiVli(endModel);
    finalModPv[Sulphurw] = SafeDiv(finalModPv[Sulphurw], finalModPv[Dens], "FinalDens");
    DeriveOiVli(finalModPv);
}

void BlndModl::Save()
{
    for (int c = 0; c < Comps; ++c)
        pvVolumeSaved[c] = pvVolume[c];
    for (DELAYLAGMODEL* block : header)
        block->Calc(SubrPhase::Save);
    // The pass that started the blend opens its report, with what that
    // pass captured.
    if (newBlend == 1) {
        CaptureStart();
        OpenReport();
    }
    if (D(BLEND_COMPLETED) == 1.0) {
        if (!completed) {
            CaptureEnd();
            CompleteReport();
            completed = true;
        }
    } else {
        completed = false;
    }
}
