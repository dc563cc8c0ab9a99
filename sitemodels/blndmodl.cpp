/*
 * Gives the shared blend cycle its gasoline content: the component and quality tables, the layout
 * that maps them to data elements, and the mixing rules. The rules are overrides that the base
 * calls. They turn component properties into blending values and shares into fractions, then turn
 * the mixed results back into qualities, with OI and VLI derived from them. Sulphur ties several
 * of them together: it is multiplied by density before mixing and divided by the mixed density
 * afterwards, so both sides must change together.
 */
#include "blndmodl.h"

#include "blendindex.h"
#include "xvr.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using B = BlndModl;

// The position is the component number c, which also picks the row in Defaults and Offsets; a
// reordering has to be made in all three.
const char* const CompNames[B::Comps] = {"BUT", "LNA", "ISOM1", "REF1", "REF2", "POLY", "MTBE", "RCCNHS", "RCCNLS"};

// The columns of the component table: name, change limit, header block
// (none for the cost). Every column is shown with one decimal.
const BlendColumn Columns[B::Cols] = {
    {"DENS", 20.0, "Dens_HeaderDyn"},       {"SULPHURW", 5.0, "Sulphurw_HeaderDyn"},
    {"RON", 2.0, "Ron_HeaderDyn"},          {"MON", 1.0, "Mon_HeaderDyn"},
    {"RVP", 3.0, "Rvp_HeaderDyn"},          {"EVAP70", 2.0, "Evap70_HeaderDyn"},
    {"EVAP100", 2.0, "Evap100_HeaderDyn"},  {"EVAP150", 2.0, "Evap150_HeaderDyn"},
    {"BENZENE", 0.2, "Benzene_HeaderDyn"},  {"OLEFINS", 3.0, "Olefins_HeaderDyn"},
    {"AROM", 1.0, "Arom_HeaderDyn"},        {"MTBE", 3.0, "Mtbe_HeaderDyn"},
    {"FBP", 10.0, "Fbp_HeaderDyn"},         {"VLR", 10.0, "Vlr_HeaderDyn"},
    {"COST", 10.0, nullptr},
};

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

// The first fourteen names follow the order of Columns, because a property and its quality share
// one index; OI and VLI stand at 14 and 15 as in the Quality enum.
const char* const QualNames[B::Quals] = {"DENS",   "SULPHURW", "RON",  "MON",  "RVP",  "EVAP70", "EVAP100", "EVAP150",
                                         "BENZENE", "OLEFINS", "AROM", "MTBE", "FBP", "VLR",    "OI",      "VLI"};

} // namespace

// Takes the names built from the layout, then writes the single elements over their places. Those
// reach up to OCTANE_GIVEAWAY, item 298, so the vector must hold Count names.
std::vector<std::string> BlndModl::BuildNames()
{
    std::vector<std::string> names = Table().ElementNames(Count);
    // Each entry carries its own item number, so the order of this list has no effect.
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

namespace {

// OI and VLI of a quality series from its RON, MON, RVP and EVAP70.
void DeriveOiVli(double* q)
{
    // RON 95 and MON 85 give OI 90; RVP 60 and EVAP70 30 give VLI 600 + 210 = 810. The results go
    // to places 14 and 15, so q must point to a full series of sixteen values.
    q[B::Oi] = (q[B::Mon] + q[B::Ron]) * 0.5;
    q[B::Vli] = 10.0 * q[B::Rvp] + 7.0 * q[B::Evap70];
}

} // namespace

// The layout is built on the first call and shared from then on. Its values are matched by
// position, so they must stay in the member order of BlendLayout. The pair nullptr, 0 means no
// extra columns in the data file.
const BlendLayout& BlndModl::Table()
{
    static const BlendLayout layout = {
        CompNames, Columns, Props, QualNames, Quals, true, Dens, Sulphurw,
        BLENDERFLOW, ABIAS, MAR, MA, COST_HEADER, COMPSUM, BLEND_VOLUME, SBIAS, MSR, MS, AS, VOLUME, M3COSTUSD,
        M3COST, M3PROFIT, VOLUME_PROS, BIAS_INIT, BLEND_INIT, BLEND_COMPLETED, BOMID, MPC_OK,
        OCTANE_GIVEAWAY, nullptr, 0,
        "BlendReport_", "BlendData.txt", "CompData.txt"};
    return layout;
}

BlndModl::BlndModl() : BlendModlOf(0x500603, Count, "BLND model") {}

// ---------------------------------------------------------------------------
// The gasoline rules

void BlndModl::SetDefaults()
{
    for (int c = 0; c < Comps; ++c) {
        // The bound includes Cost: fourteen properties and the cost are copied.
        for (int k = 0; k <= Cost; ++k)
            D(CompElement(c, k)) = Defaults[c][k];
        // The last number of a row fills both the recipe and the measured share. The nine shares
        // add up to 100 (12.5 + 10.75 + 38.01 + 38.74).
        D(CompElement(c, CompRecipe)) = D(CompElement(c, CompPv)) = Defaults[c][Cols];
    }
}

void BlndModl::FinishBlendValues()
{
    for (int c = 0; c < Comps; ++c) {
        // RON of BUT becomes 96.8 + 6.09 = 102.89. Sulphur passes through here too, with offset 0,
        // and is then overwritten by its product with density: 5 * 582.1 = 2910.5 for BUT.
        for (int p = 0; p < Props; ++p)
            blendVal[c][p] = curProps[c][p] + Offsets[c][p];
        // Sulphur blends by mass.
        blendVal[c][Sulphurw] = curProps[c][Sulphurw] * curProps[c][Dens];
    }
}

void BlndModl::Fractions(double sum)
{
    // Sums of 1 or less are taken as percentages of 100.
    for (int c = 0; c < Comps; ++c) {
        const double share = D(CompElement(c, CompRecipe));
        const double pv = D(CompElement(c, CompPv));
        // A share of 12.5 in a sum of 100 gives 0.125; a share of 0.5 in a sum of 0.8 gives 0.005.
        // The recipe and the measured shares choose their branch separately, each by its own sum.
        fraction[c] = sum > 1.0 ? SafeDiv(share, sum, "CompRecipeSum") : share * 0.01;
        pvFraction[c] = pvSum > 1.0 ? SafeDiv(pv, pvSum, "CompPvSum") : pv * 0.01;
    }
}

// Fills the header model series from the mixed properties. The copy must come first, since the
// derivation and the division read the copied values.
void BlndModl::HeaderQualities()
{
    for (int p = 0; p < Props; ++p)
        D(MAR + p) = headerOut[p];
    DeriveOiVli(&D(MAR));
    // Undoes the weighting by density from FinishBlendValues. A density below 0.0001 in size
    // leaves the product undivided.
    D(MAR + Sulphurw) = SafeDiv(D(MAR + Sulphurw), D(MAR + Dens), "pm->Header.model[PDENS]");
}

void BlndModl::Derive(double* q) const
{
    DeriveOiVli(q);
}

// Divides in place, so it may run just once on a set of final values; a second run would divide
// the sulphur by density again.
void BlndModl::FinalQualities()
{
    finalModPv[Sulphurw] = SafeDiv(finalModPv[Sulphurw], finalModPv[Dens], "PropFinalModPv[PDENS]");
}

void BlndModl::BeforeStore(bool)
{
    D(OCTANE_GIVEAWAY) = Giveaway();
}

// Returns the smallest margin of MON, RON and OI over their limits, negative when one of them lies
// below its limit, and 0 when no limit is positive.
double BlndModl::Giveaway()
{
    const int octanes[] = {MS + Mon, MS + Ron, MS + Oi};
    double limit[3];
    for (int k = 0; k < 3; ++k) {
        double v = 0.0;
        // A missing limit becomes -9999, which makes its margin so large that it does not decide
        // the minimum. MON 86 against 85, RON 96.5 against 95 and no OI limit give margins of 1,
        // 1.5 and about 10090, so the result is 1.
        limit[k] = LimitAt(octanes[k], false, v) ? v : -9999.0;
    }
    if (*std::max_element(limit, limit + 3) <= 0.0)
        return 0.0;
    double least = D(octanes[0]) - limit[0];
    for (int k = 1; k < 3; ++k)
        least = std::min(least, D(octanes[k]) - limit[k]);
    return least;
}
