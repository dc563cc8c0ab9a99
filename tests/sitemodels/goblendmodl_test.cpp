// The gas-oil blend model: a whole blend through linked variables against
// mixing computed here from the published correlations (sulphur by mass,
// cloud point, viscosity and flash point by blending index), the recipe
// window, low flow, the clamp of the stored product values, the report and
// data files against golden files, and its tables, blocks and component
// table keywords.
#include "goblendmodl.h"

#include "blendfixture.h"
#include "cnfg.h"
#include "enginefakes.h"
#include "mmbrupdt.h"
#include "parm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using G = GoBlendModl;

// The correlations as published, for the expected values.
double Pour(double T) { return std::pow(10.0, (T + 73.3) * 0.03366); }
double PourBack(double i) { return std::log10(i) / 0.03366 - 73.3; }
double Visc(double v) { return 33.468 * std::log10(std::log10(v + 0.8)) + 23.097; }
double ViscBack(double i) { return std::pow(10.0, std::pow(10.0, (i - 23.097) / 33.468)) - 0.8; }
double Flash(double T) { return std::pow(10.0, 4345.2 / (1.8 * T + 32 + 383) - 6.1188); }
double FlashBack(double i) { return (4345.2 / (std::log10(i) + 6.1188) - 415) * 5 / 9; }

struct Comp {
    double q[11]; // DENS CLOUD KV40 KV20 FLASH SULPHURW CI80 CI90 REC350 REC360 REC370
    double cost;
};
// KERO and KGOL of the defaults with the densities and sulphur the blend
// below gives them (800 kg/m3 at 10, 900 kg/m3 at 1000).
const Comp Kero = {{800, -48, 1.4, 1.4, 64, 10, 39.7, 39.7, 98, 100, 100}, 200};
const Comp Kgol = {{900, -7, 3.7, 3.7, 82, 1000, 51, 51, 97, 98, 99}, 200};

// The header of x KERO and 1 - x KGOL by volume: thirteen qualities.
std::vector<double> Mix(double x)
{
    auto lin = [x](double a, double b) { return x * a + (1 - x) * b; };
    const double* a = Kero.q;
    const double* b = Kgol.q;
    std::vector<double> q(13);
    for (int p = 0; p < 11; ++p)
        q[size_t(p)] = lin(a[p], b[p]);
    q[G::Sulphurw] = lin(a[5] * a[0], b[5] * b[0]) / q[G::Dens];
    q[G::Cloud] = PourBack(lin(Pour(a[1]), Pour(b[1])));
    q[G::Kv40] = ViscBack(lin(Visc(a[2]), Visc(b[2])));
    q[G::Kv20] = ViscBack(lin(Visc(a[3]), Visc(b[3])));
    q[G::Flash] = FlashBack(lin(Flash(a[4]), Flash(b[4])));
    q[G::Cn] = q[G::Ci90];
    q[G::Cfpp] = q[G::Cloud];
    return q;
}

const char* const Qualities[] = {"DENS", "CLOUD",  "KV40",   "KV20",   "FLASH", "SULPHURW", "CI80",
                                 "CI90", "REC350", "REC360", "REC370", "CN",    "CFPP"};

class GoBlend : public BlendFixture<G> {
protected:
    GoBlend() : BlendFixture({"KERO_DENS", "KERO_SULPHURW", "KGOL_DENS", "KGOL_SULPHURW", "CN_SBIAS"}) {}

    // The recipe: x KERO and y KGOL percent, the rest 0.
    static Values Recipe(double x, double y)
    {
        Values r;
        for (int c = 0; c < G::Comps; ++c)
            r.emplace_back(G::CompName(c), c == 0 ? x : c == 1 ? y : 0.0);
        return r;
    }
    static Values Properties()
    {
        return {{"KERO_DENS", 800}, {"KERO_SULPHURW", 10}, {"KGOL_DENS", 900}, {"KGOL_SULPHURW", 1000}};
    }
    // Starts the system and a blend of 50 % KERO, 50 % KGOL at flow m3/h.
    void StartGoBlend(double flow)
    {
        ASSERT_NE(StartBlend(), nullptr);
        ASSERT_FALSE(m->Refused);
        Pass(With(With(Recipe(50, 50), Properties()),
                  {{"BLEND_INIT", 1}, {"BOMID", 815}, {"BLEND_VOLUME", 100}, {"BLENDERFLOW", flow}, {"MPC_OK", 1}}));
        Pass({{"BLEND_INIT", 0}});
    }
};

} // namespace

TEST_F(GoBlend, ABlendThroughItsLinkedVariables)
{
    ASSERT_NE(StartBlend(), nullptr);
    MakeReports();
    smpl on;
    on.Set(845, 1);
    Var("DENS_MS")->Low.put(N(), on);
    on.Set(500, 1);
    Var("SULPHURW_MS")->High.put(N(), on);

    // Steps 1 and 2 start the blend at 50/50 and 600 m3/h (10 m3 a step).
    Pass(With(With(Recipe(50, 50), Properties()),
              {{"BLEND_INIT", 1}, {"BOMID", 815}, {"BLEND_VOLUME", 100}, {"BLENDERFLOW", 600}, {"MPC_OK", 1}}));
    Pass({{"BLEND_INIT", 0}});
    // Sulphur by mass: (0.5 800 10 + 0.5 900 1000) / 850, not 505.
    EXPECT_NEAR(E(G::MAR + G::Sulphurw), 534.1176, 1e-4);
    // Steps 3 and 4: the bias report, with a CN product bias of 0.5 at 4.
    Pass({{"BIAS_INIT", 1}});
    Pass({{"BIAS_INIT", 0}, {"CN_SBIAS", 0.5}});
    // Steps 5 to 7 at 25/75; completion at 7, held at 8.
    Pass(With(Recipe(25, 75), {{"CN_SBIAS", 0}}));
    Pass({});
    Pass({{"BLEND_COMPLETED", 1}});
    EXPECT_DOUBLE_EQ(E(G::VOLUME), 60);
    EXPECT_DOUBLE_EQ(E(G::VOLUME_PROS), 60);

    // Header: 25 % KERO. Product: equal volumes of both headers, each
    // quality averaged as a value (sulphur by mass); the product indices
    // average the indices. CN carries its own bias: 0.5 at 30 of 60 m3.
    const std::vector<double> a = Mix(0.5);
    const std::vector<double> b = Mix(0.25);
    for (int q = 0; q < G::Quals; ++q) {
        const size_t k = size_t(q);
        double tank = (a[k] + b[k]) / 2;
        if (q == G::Sulphurw)
            tank = (a[k] * a[0] + b[k] * b[0]) / (a[0] + b[0]);
        const double tol = 1e-6 * std::max(1.0, std::fabs(b[k]));
        EXPECT_NEAR(E(G::MAR + q), b[k], tol) << Qualities[q];
        EXPECT_NEAR(E(G::MSR + q), tank, tol) << Qualities[q];
        EXPECT_NEAR(E(G::MS + q), tank + (q == G::Cn ? 0.25 : 0.0), tol) << Qualities[q];
        EXPECT_NEAR(Meas((std::string(Qualities[q]) + "_MS").c_str()).value, E(G::MS + q), 1e-9);
    }
    EXPECT_NEAR(E(G::HeaderCloudIndex), 0.25 * Pour(-48) + 0.75 * Pour(-7), 1e-6);
    EXPECT_NEAR(E(G::ProductKV40), ViscBack(0.375 * Visc(1.4) + 0.625 * Visc(3.7)), 1e-6);
    EXPECT_NEAR(E(G::ProductFlash), FlashBack(0.375 * Flash(64) + 0.625 * Flash(82)), 1e-6);
    EXPECT_NEAR(E(G::ProductCloud), PourBack(0.375 * Pour(-48) + 0.625 * Pour(-7)), 1e-6);
    EXPECT_NEAR(E(G::CompElement(0, G::CompSnitt)), 37.5, 1e-9);
    EXPECT_NEAR(E(G::CompElement(1, G::CompVolume)), 37.5, 1e-9);
    EXPECT_DOUBLE_EQ(m->serviceFactor, 100);

    Pass({});
    Pass({{"BLEND_COMPLETED", 0}});
    EXPECT_EQ(Report("GoBlendReport_815.txt"), ReadTextFile(TestDataPath("sitemodels/GoBlendReport_815.txt")));
    EXPECT_EQ(Report("GoBlendData.txt"), ReadTextFile(TestDataPath("sitemodels/GoBlendData.txt")));
    EXPECT_EQ(Report("GoCompData.txt"), ReadTextFile(TestDataPath("sitemodels/GoCompData.txt")));
    // One heading and one row of 150 and 100 values.
    const std::string data = Report("GoBlendData.txt");
    const std::string row = data.substr(data.find('\n') + 1);
    EXPECT_EQ(std::count(row.begin(), row.end(), ';'), 150);
    EXPECT_NE(data.find("CFPP_ANSNITT;FLYTIMP_SNITT;LUBADD_SNITT;CNIMP_SNITT;STADIS_SNITT;MpcServiceFactor;\n"),
              std::string::npos);
    const std::string comp = Report("GoCompData.txt");
    EXPECT_EQ(std::count(comp.begin(), comp.end(), ';'), 200);
    EXPECT_NE(h.Log().find("2 Initializing new blend at time Tue Nov 14 22:15:20 2023\nCompRecipeSum = 100\n"),
              std::string::npos);
}

TEST_F(GoBlend, IndexMixingOfThePublishedPairs)
{
    // 50/50 by index: 1.4 and 15.1 cSt (KERO, HGO) give 3.579; cloud points
    // -48 and 20 give 11.12; flash points 34 and 100 (HNA, HGO) 42.82.
    ASSERT_NE(StartBlend(), nullptr);
    Values keroHgo = Recipe(50, 0);
    keroHgo[3].second = 50;
    Pass(keroHgo);
    Pass({});
    EXPECT_NEAR(E(G::MAR + G::Kv40), 3.579, 5e-4);
    EXPECT_NEAR(E(G::MAR + G::Kv20), 3.579, 5e-4);
    EXPECT_NEAR(E(G::MAR + G::Cloud), 11.12, 5e-3);
    EXPECT_EQ(E(G::MAR + G::Cfpp), E(G::MAR + G::Cloud));
    Values hnaHgo = Recipe(0, 0);
    hnaHgo[3].second = hnaHgo[6].second = 50;
    Pass(hnaHgo);
    Pass({});
    EXPECT_NEAR(E(G::MAR + G::Flash), 42.82, 5e-3);
}

TEST_F(GoBlend, FractionsMoveOnlyInsideTheRecipeWindow)
{
    ASSERT_NE(StartBlend(), nullptr);
    Pass(Recipe(50, 50));
    EXPECT_NEAR(E(G::MAR + G::Dens), 840.4, 1e-4);
    // Sums of 50, 150 and 0 hold the fractions; 51 and 149 move them.
    // (No blend started: the default densities, 825.8 and 855.)
    const struct {
        double kero, kgol, dens;
    } cases[] = {{25, 25, 840.4}, {100, 50, 840.4}, {0, 0, 840.4},
                 {51, 0, 825.8},  {0, 149, 855},    {99.9, 50, (825.8 * 99.9 + 855 * 50) / 149.9}};
    for (const auto& c : cases) {
        Pass(Recipe(c.kero, c.kgol));
        EXPECT_NEAR(E(G::MAR + G::Dens), c.dens, 1e-4) << c.kero << " " << c.kgol;
        EXPECT_EQ(E(G::COMPSUM), c.kero + c.kgol);
    }
}

TEST_F(GoBlend, ALowFlowCountsItsVolumeAndTheProductFollowsTheHeader)
{
    // 30 m3/h at 60 s: 0.5 m3 a step. The volume counts from the first
    // step; up to 1 m3 the product is the header.
    StartGoBlend(30);
    EXPECT_DOUBLE_EQ(E(G::VOLUME), 0.5);
    EXPECT_DOUBLE_EQ(E(G::CompElement(0, G::CompVolume)), 0.25);
    Pass(Recipe(25, 75));
    EXPECT_DOUBLE_EQ(E(G::VOLUME), 1.0);
    EXPECT_NEAR(E(G::MSR + G::Dens), E(G::MAR + G::Dens), 1e-9);
    EXPECT_NEAR(E(G::MSR + G::Dens), 875, 1e-6);
    // 1.5 m3: the product of 1 m3 (the 25/75 header), then 0.5 m3 of 50/50.
    Pass(Recipe(50, 50));
    EXPECT_DOUBLE_EQ(E(G::VOLUME), 1.5);
    EXPECT_NEAR(E(G::MSR + G::Dens), (1.0 * 875 + 0.5 * 850) / 1.5, 1e-6);
    // A flow of 1 m3/h delivers nothing: the product stays.
    const double dens = E(G::MSR + G::Dens);
    Pass(With(Recipe(50, 50), {{"BLENDERFLOW", 1}}));
    EXPECT_DOUBLE_EQ(E(G::VOLUME), 1.5);
    EXPECT_DOUBLE_EQ(E(G::MSR + G::Dens), dens);
}

TEST_F(GoBlend, StoredProductValuesAreLimited)
{
    StartGoBlend(600);
    // The limited value is stored and stays in the state.
    const struct {
        double bias, stored;
    } cases[] = {{6000, 5000}, {-20000, -5000}};
    for (const auto& c : cases) {
        Pass({{"CN_SBIAS", c.bias}});
        EXPECT_EQ(E(G::MS + G::Cn), c.stored) << c.bias;
        EXPECT_EQ(Meas("CN_MS").value, c.stored) << c.bias;
    }
    EXPECT_NEAR(E(G::MS + G::Dens), 850, 1e-4) << "the others as they were";
}

TEST_F(GoBlend, TablesBlocksAndKeywords)
{
    ASSERT_NE(StartBlend("CompChange= 3 11 250\nCompProps= 1 2 3\nKV20_HeaderDyn->Lag= 2.5\n", true, false),
              nullptr);
    EXPECT_EQ(m->CurValue(3, G::Cost), 200) << "configuration text changes nothing";
    EXPECT_EQ(static_cast<DELAYLAGMODEL*>(m->Block(3))->Lag, 2.5);
    const KindWord kindMask = Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask;
    EXPECT_EQ(m->kind & kindMask, 0x500621u);
    EXPECT_EQ(GoBlendProc().kind & kindMask, 0x400221u);

    const char* const* names = G::ElementNames();
    std::set<std::string> distinct(names, names + G::Count);
    EXPECT_EQ(distinct.size(), size_t(G::Count));
    EXPECT_STREQ(names[G::Count], "");
    const std::pair<int, const char*> at[] = {
        {1, "KERO_DENS"},        {12, "KERO_COST"},          {13, "KERO"},         {16, "KERO_SNITT"},
        {144, "GOIMP2_SNITT"},   {145, "BLENDERFLOW"},       {146, "DENS_ABIAS"},  {158, "CFPP_ABIAS"},
        {159, "DENS_MAR"},       {184, "CFPP_MA"},           {187, "BLEND_VOLUME"}, {214, "DENS_MS"},
        {239, "CFPP_AS"},        {240, "VOLUME"},            {249, "MPC_OK"},      {250, "HeaderCloudIndex"},
        {258, "ProductFlash"},   {262, "STADIS_SNITT"}};
    for (const auto& n : at)
        EXPECT_STREQ(names[n.first], n.second) << n.first;

    EXPECT_EQ(m->Title(), "GOBLEND model");
    EXPECT_TRUE(m->InfoText().isEmpty());
    EXPECT_EQ(m->FindBlock("GOBLEND model"), static_cast<ParamSet*>(m));
    EXPECT_EQ(m->FindBlock("KV20_HeaderDyn"), static_cast<ParamSet*>(m->Block(3)));
    EXPECT_EQ(m->FindBlock("Dens"), nullptr);
    EXPECT_EQ(G::ColCount(), 12);
    EXPECT_STREQ(G::ColName(5), "SULPHURW");
    EXPECT_EQ(G::ColChangeLimit(5), 10.0);
    EXPECT_STREQ(G::CompName(8), "GOIMP2");
    EXPECT_EQ(m->CurValue(4, G::Sulphurw), 1140);
    EXPECT_DOUBLE_EQ(E(G::COMPSUM), 100);
    EXPECT_DOUBLE_EQ(E(G::COST_HEADER), 200);

    // The keyword table ends with the last header block's lag and delay.
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, Root());
    const std::string text = dump.str();
    const size_t lag = text.find("Rec370_HeaderDyn->Lag=");
    ASSERT_NE(lag, std::string::npos);
    const std::string last = text.substr(lag, text.find("SubrXvr:", lag) - lag);
    EXPECT_EQ(last, "Rec370_HeaderDyn->Lag=  0\nRec370_HeaderDyn->Delay=  0\n\n  ");
    EXPECT_EQ(text.find("Comp"), std::string::npos);

    // A member update changes the current cell, not the initial one.
    EXPECT_EQ(MmbrUpdt("CompChange= 3 11 250", m, MmbrFlag::Apply), 0);
    EXPECT_EQ(m->CurValue(3, G::Cost), 250);
    EXPECT_EQ(m->InitValue(3, G::Cost), 200);
    EXPECT_NE(MmbrUpdt("CompChange= 3 12 1", m, MmbrFlag::Apply), 0);
    EXPECT_NE(h.Log().find("CompChange= component 3 column 12 refused"), std::string::npos);
}

TEST_F(GoBlend, SetCompChangeOnARemoteDisplaySendsOneUpdate)
{
    ASSERT_NE(StartBlend(), nullptr);
    RecLink link;
    m->SetCompChange(0, G::Kv40, 1.7);
    Root()->remoteLink = &link;
    m->SetCompChange(0, G::Kv40, 1.6);
    Root()->remoteLink = nullptr;
    EXPECT_EQ(m->CurValue(0, G::Kv40), 1.6);
    const std::string sent = std::string("UPDT  /Appls/a/Modls/m.CompChange= 0 2 1.6") + '\0';
    EXPECT_EQ(link.sent, std::vector<std::string>{sent});
}
