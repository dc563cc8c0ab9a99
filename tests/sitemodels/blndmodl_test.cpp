// The gasoline blend model: its tables, blocks and defaults, a whole blend
// driven through linked variables (mixing, volume, product averages with
// sulphur by mass, bias, cost, giveaway, service factor, the report and
// the data files against golden files), the recipe edge cases, the
// refusal without its reported variables, the component table over the
// link and by member update, and the report files' rules.
#include "blndmodl.h"

#include "baseappl.h"
#include "blendfiles.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "blendfixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using B = BlndModl;

// The two components the blends below use, from the Part's tables:
// blending values are the properties plus the offsets (RON, MON, RVP,
// EVAP70, EVAP100, EVAP150, FBP); sulphur blends by mass.
struct Comp {
    double dens, sulphur, ron, mon, rvp, evap70, evap100, evap150, benzene, olefins, arom, mtbe, fbp, vlr, cost;
};
const Comp But = {582.1, 5, 96.8 + 6.09, 91 + 2.43, 470 + 4.15, 99.9 - 8.42, 100 - 11.74, 100, 0, 5, 0, 0,
                  0 + 156.33, -84.94, 209.9};
const Comp Ref1 = {820.7, 1, 101.5 - 1.98, 90.5 - 3.18, 30 + 7.44, 2, 11.3 + 6.71, 88.8 - 0.78, 1, 0.2, 73.7, 0,
                   188 + 0.61, 69.2, 368.8};

// A header of x BUT and 1 - x REF1 by volume, as sixteen qualities.
std::vector<double> Mix(double x)
{
    auto lin = [x](double a, double b) { return x * a + (1 - x) * b; };
    std::vector<double> q = {lin(But.dens, Ref1.dens),
                             lin(But.sulphur * But.dens, Ref1.sulphur * Ref1.dens) / lin(But.dens, Ref1.dens),
                             lin(But.ron, Ref1.ron),
                             lin(But.mon, Ref1.mon),
                             lin(But.rvp, Ref1.rvp),
                             lin(But.evap70, Ref1.evap70),
                             lin(But.evap100, Ref1.evap100),
                             lin(But.evap150, Ref1.evap150),
                             lin(But.benzene, Ref1.benzene),
                             lin(But.olefins, Ref1.olefins),
                             lin(But.arom, Ref1.arom),
                             lin(But.mtbe, Ref1.mtbe),
                             lin(But.fbp, Ref1.fbp),
                             lin(But.vlr, Ref1.vlr)};
    q.push_back((q[2] + q[3]) / 2);
    q.push_back(10 * q[4] + 7 * q[5]);
    return q;
}

// Equal volumes of two headers in the tank: the mean, sulphur by mass.
std::vector<double> Tank(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> q(16);
    for (int p = 0; p < 14; ++p)
        q[size_t(p)] = (a[size_t(p)] + b[size_t(p)]) / 2;
    q[1] = (a[1] * a[0] + b[1] * b[0]) / (a[0] + b[0]);
    q[14] = (q[2] + q[3]) / 2;
    q[15] = 10 * q[4] + 7 * q[5];
    return q;
}

const char* const Qualities[] = {"DENS", "SULPHURW", "RON",  "MON",  "RVP", "EVAP70", "EVAP100", "EVAP150",
                                 "BENZENE", "OLEFINS", "AROM", "MTBE", "FBP", "VLR", "OI",   "VLI"};

const char* const Components[] = {"BUT", "LNA", "ISOM1", "REF1", "REF2", "POLY", "MTBE", "RCCNHS", "RCCNLS"};

class Blend : public BlendFixture<B> {
protected:
    Blend() : BlendFixture({"RON_SBIAS"}) {}

    // The recipe x BUT and 1 - x REF1, in percent.
    static std::vector<std::pair<const char*, double>> Recipe(double x)
    {
        std::vector<std::pair<const char*, double>> r;
        for (const char* c : Components)
            r.emplace_back(c, std::string(c) == "BUT" ? 100 * x : std::string(c) == "REF1" ? 100 * (1 - x) : 0.0);
        return r;
    }
};

} // namespace

TEST_F(Blend, ABlendThroughItsLinkedVariables)
{
    ASSERT_NE(StartBlend(), nullptr);
    EXPECT_FALSE(m->Refused);
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")), std::vector<std::string>{});
    MakeReports();
    // Lows in force: RON 95. Highs: DENS 760.
    smpl on;
    on.Set(95, 1);
    Var("RON_MS")->Low.put(N(), on);
    on.Set(760, 1);
    Var("DENS_MS")->High.put(N(), on);

    // Step 1: the plant raises BLEND_INIT for one step, with BOMID, the
    // planned 100 m3 and 600 m3/h (10 m3 a step).
    Pass(With(Recipe(0.4), {{"BLEND_INIT", 1}, {"BOMID", 4711}, {"BLEND_VOLUME", 100}, {"BLENDERFLOW", 600},
                            {"MPC_OK", 1}}));
    EXPECT_EQ(Report("BlendReport_4711.txt"), "") << "no blend has started yet";
    // Step 2: the pass that finds it starts the blend and opens the report.
    Pass({{"BLEND_INIT", 0}});
    EXPECT_NE(Report("BlendReport_4711.txt").find("Blend ID 4711 initialisert"), std::string::npos);
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 10) << "counted from the start";
    // Steps 3 and 4: BIAS_INIT at 3 reports the bias at 4, where RON gets
    // a product bias of 0.5 for one step.
    Pass({{"BIAS_INIT", 1}});
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 20);
    Pass({{"BIAS_INIT", 0}, {"RON_SBIAS", 0.5}}, ApplMode::TRACKING);
    // Steps 5 to 7 with 60 % BUT; completion at 7, held at 8.
    Pass(With(Recipe(0.6), {{"RON_SBIAS", 0}}));
    Pass({});
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 50);
    Pass({{"BLEND_COMPLETED", 1}});
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 60);
    EXPECT_DOUBLE_EQ(E(B::VOLUME_PROS), 60);

    // Header now: 60 % BUT. Product: equal volumes of both headers, sulphur
    // by mass; the RON bias of 0.5 at 30 m3 is diluted to 30 / 60 of it.
    const std::vector<double> a = Mix(0.4);
    const std::vector<double> b = Mix(0.6);
    const std::vector<double> tank = Tank(a, b);
    for (int q = 0; q < 16; ++q) {
        const double tol = 1e-6 * std::max(1.0, std::fabs(b[size_t(q)]));
        EXPECT_NEAR(E(B::MAR + q), b[size_t(q)], tol) << Qualities[q];
        EXPECT_NEAR(E(B::MSR + q), tank[size_t(q)], tol) << Qualities[q];
        const double bias = q == B::Ron ? 0.25 : q == B::Oi ? 0.125 : 0.0;
        EXPECT_NEAR(E(B::MS + q), tank[size_t(q)] + bias, tol) << Qualities[q];
        EXPECT_NEAR(Meas((std::string(Qualities[q]) + "_MS").c_str()).value, E(B::MS + q), 1e-9) << Qualities[q];
    }
    EXPECT_NEAR(tank[B::Sulphurw], (a[1] * a[0] + b[1] * b[0]) / (a[0] + b[0]), 1e-12);
    EXPECT_NEAR(E(B::OCTANE_GIVEAWAY), tank[B::Ron] + 0.25 - 95, 1e-6);
    // Cost: the planned one of the start recipe, the delivered mean.
    const double costA = 0.4 * But.cost + 0.6 * Ref1.cost;
    const double costB = 0.6 * But.cost + 0.4 * Ref1.cost;
    EXPECT_NEAR(m->plannedCost, costA, 1e-9);
    EXPECT_NEAR(E(B::M3COSTUSD), (costA + costB) / 2, 1e-9);
    EXPECT_NEAR(E(B::M3COST), (costA + costB) / 2 / costA * 100, 1e-9);
    EXPECT_NEAR(E(B::M3PROFIT), costA - (costA + costB) / 2, 1e-9);
    EXPECT_NEAR(E(B::CompElement(0, B::CompSnitt)), 50, 1e-9);
    EXPECT_NEAR(E(B::CompElement(3, B::CompSnitt)), 50, 1e-9);
    EXPECT_NEAR(E(B::CompElement(0, B::CompVolume)), 30, 1e-9);
    // The measured shares stayed at the defaults (not linked).
    EXPECT_NEAR(m->pvShare[0], 12.5, 1e-9);
    EXPECT_NEAR(m->pvShare[7], 38.74, 1e-9);
    // Active in 5 of the 6 blend steps, the start step counting none: 4 of 5.
    EXPECT_DOUBLE_EQ(m->serviceFactor, 80);

    // Held completion: nothing more is written.
    Pass({});
    Pass({{"BLEND_COMPLETED", 0}});
    EXPECT_EQ(Report("BlendReport_4711.txt"), ReadTextFile(TestDataPath("sitemodels/BlendReport_4711.txt")));
    EXPECT_EQ(Report("BlendData.txt"), ReadTextFile(TestDataPath("sitemodels/BlendData.txt")));
    EXPECT_EQ(Report("CompData.txt"), ReadTextFile(TestDataPath("sitemodels/CompData.txt")));

    const std::string log = h.Log();
    EXPECT_NE(log.find("2 Initializing new blend at time Tue Nov 14 22:15:20 2023\nCompRecipeSum = 100\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("4 Initial Bias update at Tue Nov 14 22:17:20 2023\n"), std::string::npos);
    EXPECT_NE(log.find("\n\n4: Time Tue Nov 14 22:17:20 2023 Bias oppdatering n\xe5\n"), std::string::npos);
}

TEST_F(Blend, TablesBlocksAndDefaults)
{
    // As initialised, before the linked variables come in. Configuration
    // text ignores the component table's keywords with their values and
    // reads on.
    ASSERT_NE(StartBlend("CompChange= 0 0 1\nCompProps= 1 2 3\nDens_HeaderDyn->Lag= 2.5\n", true, false), nullptr);
    EXPECT_EQ(static_cast<DELAYLAGMODEL*>(m->Block(0))->Lag, 2.5);
    EXPECT_EQ(h.Log().find("read only up to"), std::string::npos) << h.Log();
    const KindWord kindMask = Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask;
    EXPECT_EQ(m->kind & kindMask, 0x500603u);
    EXPECT_EQ(BlndProc().kind & kindMask, 0x400203u);

    // The element names: 299 distinct ones, then the empty end.
    const char* const* names = B::ElementNames();
    std::set<std::string> distinct(names, names + B::Count);
    EXPECT_EQ(distinct.size(), size_t(B::Count));
    EXPECT_STREQ(names[B::Count], "");
    const std::pair<int, const char*> at[] = {
        {0, "Nsecs"},           {1, "BUT_DENS"},         {14, "BUT_VLR"},       {15, "BUT_COST"},
        {16, "BUT"},            {17, "BUT_PV"},          {18, "BUT_VOLUME"},    {19, "BUT_SNITT"},
        {20, "LNA_DENS"},       {126, "MTBE_MTBE"},      {171, "RCCNLS_SNITT"}, {172, "BLENDERFLOW"},
        {173, "DENS_ABIAS"},    {187, "OI_ABIAS"},       {188, "VLI_ABIAS"},    {189, "DENS_MAR"},
        {220, "VLI_MA"},        {221, "COST_HEADER"},    {222, "COMPSUM"},      {223, "BLEND_VOLUME"},
        {224, "DENS_SBIAS"},    {240, "DENS_MSR"},       {256, "DENS_MS"},      {287, "VLI_AS"},
        {288, "VOLUME"},        {292, "VOLUME_PROS"},    {296, "BOMID"},        {298, "OCTANE_GIVEAWAY"}};
    for (const auto& n : at)
        EXPECT_STREQ(names[n.first], n.second) << n.first;

    // The parameter set: the title, the fourteen header blocks.
    EXPECT_EQ(m->Title(), "BLND model");
    EXPECT_TRUE(m->InfoText().isEmpty());
    EXPECT_EQ(B::CompTableInfoText(),
              "Komponent spesifikasjoner. Initialiseres ved ny blanding, kan endres underveis.");
    EXPECT_EQ(m->FindBlock("BLND model"), static_cast<ParamSet*>(m));
    EXPECT_EQ(m->FindBlock("Rvp_HeaderDyn"), static_cast<ParamSet*>(m->Block(4)));
    EXPECT_EQ(m->FindBlock("RVP"), nullptr);
    EXPECT_EQ(m->FindBlock("Cost_HeaderDyn"), nullptr);
    ASSERT_EQ(m->ChildNames().size(), B::Props);
    EXPECT_EQ(m->ChildNames().front(), "Dens_HeaderDyn");
    EXPECT_EQ(m->ChildNames().back(), "Vlr_HeaderDyn");

    // The column table and its bounds.
    EXPECT_EQ(B::CompCount(), 9);
    EXPECT_EQ(B::ColCount(), 15);
    EXPECT_STREQ(B::CompName(3), "REF1");
    EXPECT_STREQ(B::ColName(14), "COST");
    EXPECT_EQ(B::ColChangeLimit(8), 0.2);
    EXPECT_EQ(B::ColChangeLimit(2), 2.0);
    for (int col = 0; col < 15; ++col)
        EXPECT_EQ(B::ColDecimals(col), 1);
    EXPECT_STREQ(B::CompName(9), "");
    EXPECT_STREQ(B::ColName(-1), "");
    EXPECT_EQ(m->CurValue(0, 15), 0.0);

    // Both tables hold the defaults; the recipe sums to 100; the measured
    // shares equal the recipe.
    const struct {
        int c, col;
        double v;
    } cells[] = {{0, B::Dens, 582.1}, {0, B::Vlr, -84.94}, {6, B::Mtbe, 98},   {5, B::Olefins, 93},
                 {8, B::Cost, 320.9}, {4, B::Ron, 103.9},  {7, B::Fbp, 212}};
    for (const auto& c : cells) {
        EXPECT_EQ(m->CurValue(c.c, c.col), c.v) << c.c << " " << c.col;
        EXPECT_EQ(m->InitValue(c.c, c.col), c.v) << c.c << " " << c.col;
    }
    EXPECT_DOUBLE_EQ(E(B::COMPSUM), 100);
    EXPECT_DOUBLE_EQ(E(B::CompElement(0, B::CompRecipe)), 12.5);
    EXPECT_DOUBLE_EQ(E(B::CompElement(3, B::CompPv)), 38.01);
    EXPECT_DOUBLE_EQ(E(B::BLEND_VOLUME), 10000);
    EXPECT_DOUBLE_EQ(E(B::M3COST), 100);
    EXPECT_NEAR(E(B::COST_HEADER), 0.125 * 209.9 + 0.1075 * 307.3 + 0.3801 * 368.8 + 0.3874 * 320.6, 1e-9);

    // The keywords written: the header blocks' lag and delay, never the
    // component table.
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, Root());
    EXPECT_NE(dump.str().find("Dens_HeaderDyn->Delay=  0\n"), std::string::npos);
    EXPECT_NE(dump.str().find("Vlr_HeaderDyn->Lag=  0\n"), std::string::npos);
    EXPECT_EQ(dump.str().find("Comp"), std::string::npos);
}

TEST_F(Blend, RecipeSumsBelowOneAreShares)
{
    ASSERT_NE(StartBlend(), nullptr);
    // No recipe at all: every fraction 0, the header 0, sulphur by a
    // density of 0 divides by 1.
    std::vector<std::pair<const char*, double>> none = Recipe(0);
    for (auto& r : none)
        r.second = 0;
    Pass(none);
    EXPECT_EQ(E(B::COMPSUM), 0.0);
    for (int c = 0; c < B::Comps; ++c)
        EXPECT_EQ(m->fraction[c], 0.0);
    for (int q = 0; q < B::Quals; ++q)
        EXPECT_NEAR(E(B::MAR + q), 0.0, 1e-12) << Qualities[q];

    // A sum of at most 1 is taken in percent of 100: 0.5 % BUT and 0.5 %
    // REF1 are 1 % of the header each.
    std::vector<std::pair<const char*, double>> small = Recipe(0.5);
    for (auto& r : small)
        r.second /= 100;
    Pass(small);
    EXPECT_DOUBLE_EQ(E(B::COMPSUM), 1.0);
    EXPECT_DOUBLE_EQ(m->fraction[0], 0.005);
    EXPECT_DOUBLE_EQ(m->fraction[3], 0.005);
    EXPECT_NEAR(E(B::MAR + B::Dens), 0.005 * (But.dens + Ref1.dens), 1e-6);
    // A sum above 1 is divided out: 60 and 20 are 3/4 and 1/4.
    std::vector<std::pair<const char*, double>> r = Recipe(0.75);
    for (auto& v : r)
        v.second *= 0.8;
    Pass(r);
    EXPECT_DOUBLE_EQ(m->fraction[0], 0.75);
    // The header's floor pole keeps 2.6e-8 of the step before (a jump of
    // some 630 in DENS).
    EXPECT_NEAR(E(B::MAR + B::Dens), Mix(0.75)[0], 1e-4);
    EXPECT_NEAR(E(B::MAR + B::Sulphurw), Mix(0.75)[1], 1e-9);
}

TEST_F(Blend, ALowFlowCountsItsVolumeAndTheProductFollowsTheHeader)
{
    ASSERT_NE(StartBlend(), nullptr);
    Pass(With(Recipe(0.4), {{"BLEND_INIT", 1}, {"BLENDERFLOW", 600}}));
    // 45 m3/h at 60 s: 0.75 m3 a step. Up to 1 m3 the product is the
    // header; the volume grows every step.
    Pass(With(Recipe(0.6), {{"BLEND_INIT", 0}, {"BLENDERFLOW", 45}}));
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 0.75);
    EXPECT_NEAR(E(B::MSR + B::Ron), Mix(0.6)[B::Ron], 1e-6);
    EXPECT_NEAR(E(B::MS + B::Vli), Mix(0.6)[B::Vli], 1e-5);
    Pass(Recipe(0.4));
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 1.5);
    // From here it averages: 0.75 m3 of each header.
    EXPECT_NEAR(E(B::MSR + B::Ron), Tank(Mix(0.6), Mix(0.4))[B::Ron], 1e-6);
    // A flow of 1 m3/h or less delivers nothing.
    Pass({{"BLENDERFLOW", 1}});
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 1.5);
}

TEST_F(Blend, GiveawayFromTheLowLimitsInForce)
{
    ASSERT_NE(StartBlend(), nullptr);
    // All REF1: RON 99.52, MON 87.32, OI 93.42.
    const struct {
        const char* name;
        double mon, ron, oi; // low limits; NaN: not in force
        double expected;
    } cases[] = {
        {"none", NAN, NAN, NAN, 0.0},
        {"RON only", NAN, 98.52, NAN, 1.0},
        {"below MON", 90, 95, NAN, 87.32 - 90},
        {"OI least", 80, 90, 93, 93.42 - 93},
        {"all at most 0", -5, NAN, 0, 0.0},
    };
    for (const auto& c : cases) {
        const std::pair<const char*, double> limits[] = {{"MON_MS", c.mon}, {"RON_MS", c.ron}, {"OI_MS", c.oi}};
        for (const auto& l : limits) {
            smpl s;
            s.Set(std::isnan(l.second) ? 99 : l.second, std::isnan(l.second) ? 0 : 1);
            Var(l.first)->Low.put(N() + 1, s);
        }
        Pass(Recipe(0));
        EXPECT_NEAR(E(B::OCTANE_GIVEAWAY), c.expected, 1e-9) << c.name;
    }
}

TEST_F(Blend, TheServiceFactorNeverExceedsOneHundred)
{
    ASSERT_NE(StartBlend(), nullptr);
    Pass(With(Recipe(0.5), {{"BLEND_INIT", 1}, {"MPC_OK", 1}}));
    Pass({{"BLEND_INIT", 0}});
    for (int k = 0; k < 3; ++k)
        Pass({});
    EXPECT_DOUBLE_EQ(m->serviceFactor, 100) << "active in every step with MPC_OK";
    // Active while MPC_OK is off: 3 active steps over no base.
    Pass({{"BLEND_INIT", 1}, {"MPC_OK", 0}});
    Pass({{"BLEND_INIT", 0}});
    for (int k = 0; k < 3; ++k)
        Pass({});
    EXPECT_EQ(m->activeCount, 3.0);
    EXPECT_EQ(m->okCount, 0.0);
    EXPECT_DOUBLE_EQ(m->serviceFactor, 100);
    // Not active in any: 0.
    Pass({{"BLEND_INIT", 1}, {"MPC_OK", 1}});
    Pass({{"BLEND_INIT", 0}}, ApplMode::TRACKING);
    Pass({}, ApplMode::TRACKING);
    Pass({}, ApplMode::TRACKING);
    EXPECT_DOUBLE_EQ(m->serviceFactor, 0);
}

TEST_F(Blend, WithoutItsReportedVariablesTheModelDoesNotRun)
{
    ASSERT_NE(StartBlend("", false), nullptr);
    EXPECT_TRUE(m->Refused);
    const std::vector<std::string> texts = EngineHarness::Texts(h.Box("s"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("** Model m: no linked variable for 30 element(s) (BUT_SNITT, LNA_SNITT,", 0), 0u)
        << texts[0];
    EXPECT_NE(h.Log().find("M3PROFIT, OCTANE_GIVEAWAY), the model does not run **\n"), std::string::npos);
    MakeReports();
    Pass(With(Recipe(0.5), {{"BLEND_INIT", 1}, {"BLENDERFLOW", 600}, {"BOMID", 1}}));
    Pass({{"BLEND_INIT", 0}});
    EXPECT_EQ(E(B::VOLUME), 0.0);
    EXPECT_EQ(QDir("REPORTS").entryList(QDir::Files), QStringList());

    // The process twin skips what it cannot store and runs.
    auto* p = StartProc<B>("DmmyAppl: a\nBlndProc: p\n");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->Refused);
    p->State[B::BLENDERFLOW] = 360;
    h.Step(2);
    EXPECT_DOUBLE_EQ(p->State[B::VOLUME], 12) << "two steps of 6 m3, no blend start needed";
    EXPECT_EQ(QDir("REPORTS").entryList(QDir::Files), QStringList());
}

TEST_F(Blend, TheComponentTableOverTheLinkAndByMemberUpdate)
{
    ASSERT_NE(StartBlend(), nullptr);
    // Values of more than five digits come back to five.
    m->SetCompChange(2, B::Ron, 86.123456);
    m->SetCompChange(8, B::Cost, 1234567.0);
    m->initProps[0][B::Vlr] = -84.94321;
    std::ostringstream out;
    {
        CnfgOutputScope scope(&out, Cnfg::LinkWrite);
        m->Keywords();
    }
    // 270 numbers of the table, then lag and delay of the 14 blocks.
    std::istringstream count(out.str());
    std::vector<double> numbers;
    for (double v; count >> v;)
        numbers.push_back(v);
    ASSERT_EQ(numbers.size(), 270u + 28u);
    EXPECT_EQ(numbers[0], 582.1);
    EXPECT_EQ(numbers[1], 582.1);

    B other;
    {
        std::istringstream in(out.str());
        CnfgInputScope scope(&in);
        CnfgMode = Cnfg::LinkRead;
        other.Keywords();
    }
    for (int c = 0; c < B::Comps; ++c)
        for (int col = 0; col < B::Cols; ++col) {
            const double cur = m->CurValue(c, col);
            const double init = m->InitValue(c, col);
            EXPECT_NEAR(other.CurValue(c, col), cur, 5e-5 * std::fabs(cur)) << c << " " << col;
            EXPECT_NEAR(other.InitValue(c, col), init, 5e-5 * std::fabs(init)) << c << " " << col;
        }
    EXPECT_EQ(other.CurValue(2, B::Ron), 86.123);
    EXPECT_EQ(other.CurValue(8, B::Cost), 1.2346e6);
    EXPECT_EQ(other.InitValue(0, B::Vlr), -84.943);
    EXPECT_EQ(other.InitValue(2, B::Ron), 86);

    // A table cut short leaves the one in use.
    {
        std::istringstream in(" 1 2 3");
        CnfgInputScope scope(&in);
        CnfgMode = Cnfg::LinkRead;
        other.Keywords();
    }
    EXPECT_EQ(other.CurValue(0, B::Dens), 582.1);

    // One change by member update.
    EXPECT_EQ(MmbrUpdt("CompChange= 3 14 400.5", m, MmbrFlag::Apply), 0);
    EXPECT_EQ(m->CurValue(3, B::Cost), 400.5);
    EXPECT_EQ(m->InitValue(3, B::Cost), 368.8);
}

TEST_F(Blend, CompChangeFromTheLinkOnlyChangesCellsOfTheTable)
{
    ASSERT_NE(StartBlend(), nullptr);
    // As a master applies an update of a remote display.
    EXPECT_EQ(MmbrUpdt("/Appls/a/Modls/m.CompChange= 1 2 80.5", nullptr, MmbrFlag::Apply | MmbrFlag::FromLink), 0);
    EXPECT_EQ(m->CurValue(1, 2), 80.5);
    const struct {
        const char* line;
        const char* logged; // the refusal's log text, or none
    } bad[] = {
        {"CompChange= 9 0 1", "CompChange= component 9 column 0 refused: outside the table"},
        {"CompChange= -1 0 1", "CompChange= component -1 column 0 refused"},
        {"CompChange= 0 15 1", "CompChange= component 0 column 15 refused"},
        {"CompChange= 0 -2147483648 1", "column -2147483648 refused"},
        {"CompChange= 0 0 x", nullptr},
        {"CompChange= 0 0", nullptr},
        {"CompChange= 0 99999999999 1", nullptr},
    };
    for (const auto& b : bad) {
        const std::string line = std::string("/Appls/a/Modls/m.") + b.line;
        EXPECT_NE(MmbrUpdt(line.c_str(), nullptr, MmbrFlag::Apply | MmbrFlag::FromLink), 0) << b.line;
        if (b.logged) {
            EXPECT_NE(h.Log().find(b.logged), std::string::npos) << b.line;
        }
    }
    EXPECT_NE(h.Log().find(": ** Model m: CompChange= component 9 column 0 refused: outside the table (components 0 "
                           "to 8, columns 0 to 14) **\n"),
              std::string::npos);
    // Nothing else changed.
    for (int c = 0; c < B::Comps; ++c)
        for (int col = 0; col < B::Cols; ++col)
            if (c != 1 || col != 2) {
                EXPECT_EQ(m->CurValue(c, col), m->InitValue(c, col)) << c << " " << col;
            }
    // SetCompChange refuses the same.
    m->SetCompChange(9, 0, 1);
    EXPECT_NE(h.Log().find("SetCompChange component 9 column 0 refused"), std::string::npos);
}

TEST_F(Blend, SetCompChangeOnARemoteDisplaySendsOneUpdate)
{
    ASSERT_NE(StartBlend(), nullptr);
    Root()->LogOn = 0x88;
    // Stand-alone: stored, nothing sent.
    RecLink link;
    Root()->masterLink = &link;
    m->SetCompChange(4, B::Mon, 93.5);
    EXPECT_EQ(m->CurValue(4, B::Mon), 93.5);
    EXPECT_TRUE(link.sent.empty()) << "a master sends nothing";
    Root()->masterLink = nullptr;

    Root()->remoteLink = &link;
    m->SetCompChange(4, B::Mon, 1.0 / 3.0);
    Root()->remoteLink = nullptr;
    EXPECT_EQ(m->CurValue(4, B::Mon), 1.0 / 3.0) << "kept as given, not applied again";
    // The master is sent the digits that give it the same value.
    const std::string sent = std::string("UPDT  /Appls/a/Modls/m.CompChange= 4 3 0.3333333333333333") + '\0';
    EXPECT_EQ(link.sent, std::vector<std::string>{sent});
}

TEST(BlendFiles, IdentitiesNameTheirOwnReports)
{
    const std::pair<double, const char*> cases[] = {
        {1234, "1234"},       {12.5, "12.5"},         {-7, "-7"},          {999999, "999999"},
        {1234567, "1234567"}, {12345678, "12345678"}, {1234567.5, "1234568"}, {1e20, "1e+20"},
        {123456789012345678.0, "1.2345678901234568e+17"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlendIdText(c.first), c.second) << c.second;
    EXPECT_NE(BlendIdText(12345678), BlendIdText(12345679));
}

TEST_F(Blend, ReportRules)
{
    ASSERT_NE(StartBlend(), nullptr);
    // Without the folder: logged and posted, the blend runs on.
    Pass(With(Recipe(0.5), {{"BLEND_INIT", 1}, {"BOMID", 12345678}, {"BLEND_VOLUME", 40}, {"BLENDERFLOW", 600}}));
    Pass({{"BLEND_INIT", 0}});
    const std::string missing = "** Blend file folder REPORTS is missing: BlendReport_12345678.txt not written **";
    EXPECT_NE(h.Log().find("2: " + missing + "\n"), std::string::npos) << h.Log();
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")).back(), missing);
    EXPECT_DOUBLE_EQ(E(B::VOLUME), 10);

    // A blend start closes the report of a blend that never completed; the
    // same identity empties and rewrites its report.
    MakeReports();
    Pass({{"BLEND_INIT", 1}, {"BOMID", 7}});
    Pass({{"BLEND_INIT", 0}});
    Pass({{"BLEND_INIT", 1}});
    Pass({{"BLEND_INIT", 0}});
    EXPECT_NE(h.Log().find("6: Blend report BlendReport_7.txt closed without a completion of its blend\n"),
              std::string::npos);
    const std::string report = Report("BlendReport_7.txt");
    EXPECT_EQ(report.rfind("Blend ID 7 initialisert: Tue Nov 14 22:19:20 2023\n\n", 0), 0u) << report;
    EXPECT_EQ(report.find("Blend ID", 1), std::string::npos);

    // An existing data file gets a row and no header. Exactly half the
    // planned volume at completion: the end section, but no data rows.
    WriteTextFile("REPORTS/BlendData.txt", "earlier\n");
    Pass({{"BLEND_COMPLETED", 1}});
    EXPECT_DOUBLE_EQ(E(B::VOLUME_PROS), 50);
    EXPECT_NE(Report("BlendReport_7.txt").find("\nMPC Service Factor = "), std::string::npos);
    EXPECT_EQ(Report("BlendData.txt"), "earlier\n");
    EXPECT_FALSE(BlendFileExists("CompData.txt"));
    Pass({{"BLEND_COMPLETED", 0}});
    Pass({{"BLEND_COMPLETED", 1}});
    EXPECT_DOUBLE_EQ(E(B::VOLUME_PROS), 100);
    const std::string data = Report("BlendData.txt");
    EXPECT_EQ(data.rfind("earlier\n7;40;40;", 0), 0u) << data;
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 2);
    const std::string comp = Report("CompData.txt");
    EXPECT_EQ(comp.rfind("BOMID;BUT_DENS;", 0), 0u);
    EXPECT_EQ(std::count(comp.begin(), comp.end(), '\n'), 2);
}

TEST_F(Blend, OneModelsBlendStartLeavesTheOthersHeaderAlone)
{
    ASSERT_NE(StartBlend(), nullptr);
    // Two twins in the system, driven through the model phases by hand.
    BlndProc a;
    BlndProc b;
    for (BlndProc* p : {&a, &b})
        p->Calc(CalcFlag::Init | CalcFlag::SaveState);
    auto pass = [&](BlndProc& p) {
        CalcWinStart = N() - 1;
        CalcWinEnd = N();
        p.Calc(0xC30);
    };
    for (int k = 0; k < 3; ++k) {
        ++Root()->N;
        pass(a);
        pass(b);
    }
    const double before = b.Saved[B::MAR + B::Dens];
    // A new recipe in both; a starts a blend.
    for (BlndProc* p : {&a, &b}) {
        p->Saved[B::CompElement(0, B::CompRecipe)] = 100;
        p->Saved[B::CompElement(3, B::CompRecipe)] = 0;
        p->Saved[B::CompElement(7, B::CompRecipe)] = 0;
        p->Saved[B::CompElement(2, B::CompRecipe)] = 0;
    }
    a.Saved[B::BLEND_INIT] = 1;
    ++Root()->N;
    pass(a);
    pass(b);
    EXPECT_NEAR(a.Saved[B::MAR + B::Dens], 582.1, 1e-9) << "re-initialised from the new header";
    EXPECT_EQ(b.Saved[B::MAR + B::Dens], before) << "8 steps of delay";
}
