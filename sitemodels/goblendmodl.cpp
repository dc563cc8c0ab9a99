/*
 * Supplies the gas-oil rules for the blend cycle of the base class. Component qualities become
 * values that mix linearly and the recipe becomes fractions; mixed header values are turned back
 * into qualities, and the product keeps volume averages of the header's indices. Table and
 * BuildNames tie the name arrays to the numbered data elements, so the enums, names and defaults
 * must change together. State lives in the data elements reached through D and in arrays inherited
 * from the base.
 */
#include "goblendmodl.h"

#include "blendindex.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using G = GoBlendModl;

// The position is the component number c, as used by CompElement and by the rows of Defaults.
const char* const CompNames[G::Comps] = {"KERO", "KGOL", "MGOL", "HGO", "LGO", "HLCO", "HNA", "COLGO", "GOIMP2"};

const BlendColumn Columns[G::Cols] = {
    {"DENS", 20, "Dens_HeaderDyn"},       {"CLOUD", 5, "Cloud_HeaderDyn"},     {"KV40", 1, "KV40_HeaderDyn"},
    {"KV20", 1, "KV20_HeaderDyn"},        {"FLASH", 5, "Flash_HeaderDyn"},     {"SULPHURW", 10, "Sulphurw_HeaderDyn"},
    {"CI80", 5, "CI80_HeaderDyn"},        {"CI90", 5, "CI90_HeaderDyn"},       {"REC350", 10, "Rec350_HeaderDyn"},
    {"REC360", 10, "Rec360_HeaderDyn"},   {"REC370", 10, "Rec370_HeaderDyn"},  {"COST", 10, nullptr},
};

// The first eleven follow the component columns; CN and CFPP come after them at 11 and 12, as in
// the Quality enum.
const char* const QualNames[G::Quals] = {"DENS", "CLOUD",  "KV40",   "KV20",   "FLASH", "SULPHURW", "CI80",
                                         "CI90", "REC350", "REC360", "REC370", "CN",    "CFPP"};

// The live component data after initialisation: the eleven qualities and
// the recipe (every cost is 200, every measured recipe the recipe).
const double Defaults[G::Comps][G::Props + 1] = {
    {825.8, -48, 1.4, 1.4, 64, 230, 39.7, 39.7, 98, 100, 100, 0},
    {855, -7, 3.7, 3.7, 82, 11, 51, 51, 97, 98, 99, 0},
    {855, -7, 3.7, 3.7, 82, 11, 51, 51, 97, 98, 99, 14},
    {888, 20, 15.1, 15.1, 100, 2500, 56.1, 56.1, 24, 46, 63, 4},
    {860, -12, 3.9, 3.9, 100, 1140, 50, 50, 100, 100, 100, 21},
    {930, -1, 3.9, 3.9, 83, 600, 28.3, 28.3, 92, 94, 96, 13},
    {790.6, -78, 0.9, 0.9, 34, 56, 31.4, 31.4, 100, 100, 100, 3},
    {837.8, -14, 2.2, 2.2, 54, 190, 47.5, 47.5, 98, 99, 99, 45},
    {844, -12, 2.7, 2.7, 64.5, 520, 49.1, 49.1, 100, 100, 100, 0},
};
constexpr double DefaultCost = 200.0;

} // namespace

std::vector<std::string> GoBlendModl::BuildNames()
{
    std::vector<std::string> names = Table().ElementNames(Count);
    names[G::BLENDERFLOW] = "BLENDERFLOW";
    names[G::COST_HEADER] = "COST_HEADER";
    names[G::COMPSUM] = "COMPSUM";
    names[G::BLEND_VOLUME] = "BLEND_VOLUME";
    const char* const tail[] = {"VOLUME",           "M3COSTUSD",         "M3COST",            "M3PROFIT",
                                "VOLUME_PROS",      "BIAS_INIT",         "BLEND_INIT",        "BLEND_COMPLETED",
                                "BOMID",            "MPC_OK",            "HeaderCloudIndex",  "HeaderKV40Index",
                                "HeaderFlashIndex", "ProductCloudIndex", "ProductKV40Index",  "ProductFlashIndex",
                                "ProductCloud",     "ProductKV40",       "ProductFlash",      "FLYTIMP_SNITT",
                                "LUBADD_SNITT",     "CNIMP_SNITT",       "STADIS_SNITT"};
    // The tail runs without a gap from VOLUME, 240, to STADIS_SNITT, 262, in enum order: tail[8]
    // names element 248, BOMID. A new element in that range needs its name at the same place here.
    for (int k = 0; k < int(sizeof tail / sizeof *tail); ++k)
        names[size_t(G::VOLUME + k)] = tail[k];
    return names;
}

namespace {

const int DataExtras[] = {G::FLYTIMP_SNITT, G::LUBADD_SNITT, G::CNIMP_SNITT, G::STADIS_SNITT};

} // namespace

const BlendLayout& GoBlendModl::Table()
{
    // Built once, at the first call, and handed out by reference. The initialisers are matched by
    // position, so their order is fixed by BlendLayout.
    static const BlendLayout layout = {
        CompNames, Columns, Props, QualNames, Quals, false, Dens, Sulphurw,
        BLENDERFLOW, ABIAS, MAR, MA, COST_HEADER, COMPSUM, BLEND_VOLUME, SBIAS, MSR, MS, AS, VOLUME, M3COSTUSD,
        M3COST, M3PROFIT, VOLUME_PROS, BIAS_INIT, BLEND_INIT, BLEND_COMPLETED, BOMID, MPC_OK,
        -1, DataExtras, int(sizeof DataExtras / sizeof *DataExtras),
        "GoBlendReport_", "GoBlendData.txt", "GoCompData.txt"};
    return layout;
}

GoBlendModl::GoBlendModl() : BlendModlOf(0x500621, Count, "GOBLEND model") {}

// ---------------------------------------------------------------------------
// The gas-oil rules

void GoBlendModl::SetDefaults()
{
    for (int c = 0; c < Comps; ++c) {
        for (int p = 0; p < Props; ++p)
            D(CompElement(c, p)) = Defaults[c][p];
        D(CompElement(c, CompCost)) = DefaultCost;
        // Column 11 of Defaults is the recipe, while item 11 of the data elements is the cost. For
        // MGOL, c = 2, the 14 goes to elements 1 + 32 + 12 = 45 and 46. The nine recipes add up to
        // 100.
        D(CompElement(c, CompRecipe)) = D(CompElement(c, CompPv)) = Defaults[c][Props];
    }
}

void GoBlendModl::InitialiseExtra()
{
    for (int q = 0; q < Quals; ++q)
        D(AS + q) = 0.0;
    // Relies on the nine elements from HeaderCloudIndex to ProductFlash being consecutive in the
    // enum.
    for (int i = HeaderCloudIndex; i <= ProductFlash; ++i)
        D(i) = 0.0;
}

void GoBlendModl::StartBlendExtra()
{
    // Only the indices restart; AverageExtra works out the three product qualities from them
    // again.
    D(ProductCloudIndex) = D(ProductKV40Index) = D(ProductFlashIndex) = 0.0;
}

void GoBlendModl::FinishBlendValues()
{
    for (int c = 0; c < Comps; ++c) {
        // FromBlendValues must undo exactly these conversions. For half HGO and half LGO, sulphur
        // times density averages (2500 * 888 + 1140 * 860) / 2 = 1600200; divided by the mean
        // density 874 this gives about 1830.9, where a plain mean gives 1820.
        const double* q = curProps[c];
        double* b = blendVal[c];
        std::copy(q, q + Props, b);
        // Sulphur blends by mass; cloud point, viscosities and flash point
        // as their blending indices.
        b[Sulphurw] = q[Sulphurw] * q[Dens];
        b[Cloud] = PourIndex(q[Cloud]);
        b[Kv40] = ViscIndex(q[Kv40]);
        b[Kv20] = ViscIndex(q[Kv20]);
        b[Flash] = FlashIndex(q[Flash]);
    }
}

void GoBlendModl::Fractions(double sum)
{
    // Outside the window the recipe is taken for a fault of the plant
    // signal: the fractions of the step before hold.
    if (!(sum > 50.0 && sum < 150.0))
        return;
    for (int c = 0; c < Comps; ++c) {
        // A recipe of 45 in a sum of 120 gives 0.375.
        fraction[c] = SafeDiv(D(CompElement(c, CompRecipe)), sum, "pm->Header.sumpros");
        const double pv = D(CompElement(c, CompPv));
        // With next to no measured total, the measured recipe is read as percent instead of being
        // divided by a sum near zero.
        pvFraction[c] = pvSum <= 1.0 ? pv * 0.01 : SafeDiv(pv, pvSum, "HeaderSumprosPv");
    }
}

// Qualities from mixed blending values (the properties of a series).
static void FromBlendValues(double* q)
{
    // Works in place and needs the mixed density in q. It may run only once on a set, since a
    // second run would take qualities for indices.
    q[G::Sulphurw] = SafeDiv(q[G::Sulphurw], q[G::Dens], "pm->Header.model[PDENS]");
    q[G::Cloud] = PourFromIndex(q[G::Cloud]);
    q[G::Kv40] = ViscFromIndex(q[G::Kv40]);
    q[G::Kv20] = ViscFromIndex(q[G::Kv20]);
    q[G::Flash] = FlashFromIndex(q[G::Flash]);
}

void GoBlendModl::HeaderQualities()
{
    double* mar = &D(MAR);
    std::copy(headerOut, headerOut + Props, mar);
    // The indices are kept before FromBlendValues overwrites them, because AverageExtra needs
    // them.
    D(HeaderCloudIndex) = mar[Cloud];
    D(HeaderKV40Index) = mar[Kv40];
    D(HeaderFlashIndex) = mar[Flash];
    FromBlendValues(mar);
    // Comes last, so that CFPP copies the cloud point and not its index.
    Derive(mar);
}

void GoBlendModl::Derive(double* q) const
{
    q[Cn] = q[Ci90];
    q[Cfpp] = q[Cloud];
}

void GoBlendModl::AverageExtra(double dV, double V, double newVolume)
{
    const struct {
        int product, header;
    } indices[] = {{ProductCloudIndex, HeaderCloudIndex},
                   {ProductKV40Index, HeaderKV40Index},
                   {ProductFlashIndex, HeaderFlashIndex}};
    // A mean weighted by volume: 300 at index 10 and 100 at index 14, over 400, give 11. Averaging
    // comes before the conversion because the qualities themselves do not mix linearly.
    for (const auto& i : indices)
        D(i.product) = SafeDiv(V * D(i.product) + dV * D(i.header), newVolume, "newvolume");
    D(ProductCloud) = PourFromIndex(D(ProductCloudIndex));
    D(ProductKV40) = ViscFromIndex(D(ProductKV40Index));
    D(ProductFlash) = FlashFromIndex(D(ProductFlashIndex));
}

void GoBlendModl::BeforeStore(bool current)
{
    if (!current)
        return;
    // Limits all thirteen values in place.
    for (int q = 0; q < Quals; ++q)
        D(MS + q) = std::clamp(D(MS + q), -ProductLimit, ProductLimit);
}

void GoBlendModl::FinalQualities()
{
    FromBlendValues(finalModPv);
}
