// The water re-injection network: its constants, pump curves and valve and
// choke polynomials, opening limits, the Newton solve (checked against the
// network's equations written out here), a solve that never converges,
// the divisors that must not be 0, the tank level and the measurement
// update.
#include "orvellapwri.h"

#include "sitefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using P = OrvellaPwriModl;

// Percent of the full Cv at opening u: the level and pressure valves, and
// the well chokes.
double ValvePercent(double u)
{
    return 1.762e-5 * std::pow(u, 3) + 0.007777 * u * u + 0.09416 * u;
}
double ChokePercent(double u)
{
    return 0.000164 * std::pow(u, 3) - 0.009683 * u * u + 0.4019 * u;
}

const double g = 1015 * 9.81 / 1e5; // bar per metre of water
const double k = 0.0865 * std::sqrt(1 / 1.015) * 10; // valve coefficient at a specific gravity of 1.015

// Flow through a valve of coefficient cv over a drop dp.
double ValveFlow(double cv, double dp)
{
    return (dp >= 0 ? 1 : -1) * k * cv * std::sqrt(std::fabs(dp));
}

struct Well {
    int base;
    double u, cvmax, p0, ii;
};
const Well Wells[] = {{P::TLP1, 76.5, 176, 115, 3.333},
                      {P::TLP2, 48.5, 176, 160, 3.958},
                      {P::TLP3, 69.6, 176, 120, 3.75},
                      {P::SF1, 50, 700, 100, 13.333}};

// How far the state of a model with the initial inputs is from the
// network's equations: the largest relative error of the six.
double NetworkError(const double* s)
{
    const double Q = s[P::LV1785 + P::ValveFlow];
    const double P0 = s[P::TopMan_p];
    const double q = Q / 2;
    const double discharge = 0.2 + g * (129.9 + 0.001044 * q - 4.182e-5 * q * q) - 1.302e-2 * std::pow(Q / 68, 2) +
                             g * (5 - 20) + g * (2872 + 0.1298 * q - 0.001671 * q * q);
    double worst = 0;
    const auto err = [&worst](double a, double b) {
        worst = std::max(worst, std::fabs(a - b) / std::max(1.0, std::fabs(b)));
    };
    err(Q, ValveFlow(ValvePercent(61.8) * 5.84, discharge - P0 + g * (15 - 20)));
    double sum = 0;
    for (const Well& w : Wells) {
        const double flow = s[w.base + P::WellFlow];
        sum += flow;
        double upstream = P0;
        if (w.base == P::SF1) {
            const double pvCv = ValvePercent(61.8) * 5.84;
            upstream = P0 - flow * std::fabs(flow) / (k * pvCv * k * pvCv) + g * (15 + 350);
        }
        err(flow, ValveFlow(ChokePercent(w.u) * w.cvmax / 100, upstream - (flow / w.ii + w.p0)));
    }
    err(Q, sum);
    return worst;
}

} // namespace

using Pwri = SiteSystem;

TEST(PwriConstants, ValveChokeAndPumpCurvesAsPublished)
{
    EXPECT_NEAR(OrvellaValveK, 0.8585846, 5e-8);
    EXPECT_NEAR(OrvellaValveK, k, 1e-12);
    EXPECT_NEAR(OrvellaWaterColumn, g, 1e-7);
    const struct {
        const char* what;
        double value;
        double expected;
        double tolerance;
    } cases[] = {
        {"level valve at 61.8 of 584", OrvellaValveCv(61.8) * 584 * 0.01, 231.73, 0.005},
        {"valve fully open", OrvellaValveCv(100), 104.806, 1e-9},
        {"choke fully open", OrvellaChokeCv(100), 107.36, 1e-9},
        {"closed valve", OrvellaValveCv(0), 0, 0},
        {"valve at 50", OrvellaValveCv(50), ValvePercent(50), 1e-12},
        {"choke at 76.5", OrvellaChokeCv(76.5), ChokePercent(76.5), 1e-12},
        {"booster pump at 333.5", OrvellaBoosterHead(333.5), 12.5059, 5e-5},
        {"injection pump at 333.5", OrvellaInjectionHead(333.5), 271.774, 5e-4},
        {"booster pump shut in", OrvellaBoosterHead(0), 129.9 * 0.0995715, 1e-12},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, c.tolerance) << c.what;
}

TEST_F(Pwri, TheNetworkAtTheInitialFlowAndItsOpeningLimits)
{
    auto* p = StartProc<P>("DmmyAppl: a\nOrvellaPwriProc: pwri\n");
    ASSERT_NE(p, nullptr);
    double* s = p->State;
    s[P::LV1785 + P::ValveFlow] = 667;
    p->Network();
    EXPECT_DOUBLE_EQ(s[P::BoosPump_Flow], 333.5);
    EXPECT_NEAR(s[P::BoosPump_dp], 12.5059, 5e-5);
    EXPECT_NEAR(s[P::InjPump_dp], 271.774, 5e-4);
    EXPECT_NEAR(s[P::Desander_dp], 1.2527, 5e-5);
    EXPECT_DOUBLE_EQ(s[P::Desander_Flow], 667);
    EXPECT_NEAR(s[P::LV1785 + P::ValveCv], 231.73, 0.005);

    // Openings are held within 0..101, in the state.
    const int openings[] = {P::LV1785 + P::ValveU, P::PV2010 + P::ValveU, P::TLP1 + P::WellU,
                            P::TLP2 + P::WellU,    P::TLP3 + P::WellU,    P::SF1 + P::WellU};
    for (const double u : {120.0, 101.0, 100.5, -5.0, 0.0, 50.0}) {
        for (int i : openings)
            s[i] = u;
        p->Network();
        for (int i : openings)
            EXPECT_EQ(s[i], u > 101 ? 101 : u < 0 ? 0 : u) << i << " at " << u;
    }
}

TEST_F(Pwri, TheSolveConvergesFromTheInitialValuesAndThenInOnePass)
{
    auto* p = StartProc<P>("DmmyAppl: a\nNhist= 20\nTvr: Itterasjoner\nTvr: TopMan_p\n"
          "OrvellaPwriProc: pwri\nSubrXvr: Itterasjoner\nSubrXvr: TopMan_p\n");
    ASSERT_NE(p, nullptr);
    const double* s = p->State;
    // Solved at initialisation.
    const double passes = s[P::Itterasjoner];
    RecordProperty("NewtonPassesFromTheInitialValues", std::to_string(int(passes)));
    EXPECT_GE(passes, 2);
    EXPECT_LE(passes, 10);
    EXPECT_LT(NetworkError(s), 1e-9);
    EXPECT_EQ(h.Log().find("IEuler"), std::string::npos);

    // From the solution the next step converges in its first pass; the
    // process variables see both.
    const double manifold = s[P::TopMan_p];
    h.Step(2);
    EXPECT_EQ(s[P::Itterasjoner], 1);
    EXPECT_EQ(Meas("Itterasjoner").value, 1);
    EXPECT_NEAR(Meas("TopMan_p").value, manifold, 1e-4);
    EXPECT_LT(NetworkError(s), 1e-9);

    // A choke closing moves the solution; the equations hold again.
    p->State[P::TLP2 + P::WellU] = 20;
    h.Step();
    EXPECT_GE(s[P::Itterasjoner], 2);
    EXPECT_LT(s[P::Itterasjoner], P::MaxPasses);
    const double flow = s[P::TLP2 + P::WellFlow];
    EXPECT_GT(flow, 0);
    EXPECT_LT(flow, 150);
    double sum = 0;
    for (int w : {P::TLP1, P::TLP2, P::TLP3, P::SF1})
        sum += s[w + P::WellFlow];
    EXPECT_NEAR(s[P::LV1785 + P::ValveFlow], sum, 1e-6);
}

TEST_F(Pwri, ASolveThatNeverConvergesStopsAtItsPassLimit)
{
    auto* p = StartProc<P>("DmmyAppl: a\nOrvellaPwriProc: pwri\n");
    ASSERT_NE(p, nullptr);
    double* s = p->State;
    const auto solvedNow = [s] {
        return std::vector<double>{s[P::LV1785 + P::ValveFlow], s[P::TopMan_p],          s[P::TLP1 + P::WellFlow],
                                   s[P::TLP2 + P::WellFlow],    s[P::TLP3 + P::WellFlow], s[P::SF1 + P::WellFlow]};
    };
    const std::vector<double> solved = solvedNow();
    // A tank pressure that is no number: every Jacobian is singular.
    s[P::AGT_p] = std::numeric_limits<double>::quiet_NaN();
    h.Step();
    EXPECT_EQ(s[P::Itterasjoner], P::MaxPasses);
    EXPECT_EQ(P::MaxPasses, 41);
    EXPECT_EQ(solvedNow(), solved) << "the solved variables stay";
    const std::string log = h.Log();
    const std::string line = "Routine IEuler: Error gausss  error= ";
    int lines = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 41);
}

TEST_F(Pwri, ADivisorOfZeroRefusesTheStep)
{
    auto* p = StartProc<P>("DmmyAppl: a\nOrvellaPwriProc: pwri\n");
    ASSERT_NE(p, nullptr);
    double* s = p->State;
    const char* const names[] = {"BoosPump_N", "InjPump_N", "Desander_liners", "TLP1_II",
                                 "TLP2_II",    "TLP3_II",   "SF1_II",          "AGT_A"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const int i = p->DataIndex(name);
        ASSERT_GT(i, 0);
        const double kept = s[i];
        s[i] = 0;
        const std::vector<double> before(s, s + P::Count);
        h.Step(2);
        EXPECT_EQ(std::vector<double>(s, s + P::Count), before) << "nothing computed";
        const std::string text = std::string("** Model pwri: ") + name + " is 0, the network is not solved **";
        EXPECT_EQ(EngineHarness::Texts(h.Box("s")).back(), text);
        const std::string log = h.Log();
        EXPECT_NE(log.find(text), std::string::npos);
        EXPECT_EQ(log.find(text), log.rfind(text)) << "said once";
        s[i] = kept;
        h.Step();
        EXPECT_EQ(s[P::Itterasjoner], 1);
    }
    for (int i = 1; i < P::Count; ++i)
        EXPECT_TRUE(std::isfinite(s[i])) << i;
}

TEST_F(Pwri, TheTankLevelIntegratesItsBalance)
{
    auto* p = StartProc<P>("DmmyAppl: a\nOrvellaPwriProc: pwri\n");
    ASSERT_NE(p, nullptr);
    double* s = p->State;
    s[P::AGT_FlowIn_bias] = 12;
    const double level = s[P::AGT_level];
    h.Step();
    // (bias + inflow - outflow) / area over a minute.
    EXPECT_NEAR(s[P::AGT_level], level + (12 + 1333 - s[P::Desander_Flow]) / 6 / 60, 1e-12);
}

TEST_F(Pwri, TheMeasurementUpdateCorrectsLevelAndInflowPerModel)
{
    Start("DmmyAppl: a\nNhist= 20\nCvr: AGT_level\nOrvellaPwriModl: pwri\nSubrXvr: AGT_level\n"
          "DmmyAppl: b\nNhist= 20\nCvr: Level2\nOrvellaPwriModl: pwri2\nSubrXvr: Level2\nDtaIx= AGT_level\n");
    auto* m = Modl<P>("a");
    auto* m2 = Modl<P>("b");
    ASSERT_TRUE(m && m2);
    const double level = m->State[P::AGT_level];
    SetMeas("AGT_level", level + 0.4);
    SetMeas("Level2", m2->State[P::AGT_level] - 0.2);
    m->Calc(CalcFlag::Measure);
    m2->Calc(CalcFlag::Measure);
    EXPECT_NEAR(m->State[P::AGT_FlowIn_bias], 10, 1e-4);
    EXPECT_NEAR(m->State[P::AGT_level], level + 0.1, 1e-5);
    EXPECT_NEAR(m2->State[P::AGT_FlowIn_bias], -5, 1e-4);
    // Each remembers its own level.
    EXPECT_NEAR(m->RememberedLevel, level + 0.4, 1e-5);
    EXPECT_NE(m->RememberedLevel, m2->RememberedLevel);
}

TEST_F(Pwri, TheModelsPassesUpdateTheLevelAndPredictFromTheSavedState)
{
    Start("DmmyAppl: a\nNhist= 20\nNpred= 5\nCvr: AGT_level\nOrvellaPwriModl: pwri\nSubrXvr: AGT_level\n");
    auto* m = Modl<P>();
    ASSERT_NE(m, nullptr);
    const double* s = m->State;
    // Solved and integrated once at initialisation (0x801), and saved.
    const double outflow = s[P::Desander_Flow];
    const double perStep = (1333 - outflow) / 6 / 60; // m per minute without bias
    const double initial = 3 + perStep;
    EXPECT_NEAR(s[P::AGT_level], initial, 1e-12);
    EXPECT_EQ(m->Saved[P::AGT_level], s[P::AGT_level]);

    // The history pass: one step from the saved state, then the update
    // from a level measured 0.4 m above the model's, then the save.
    const double model = initial + perStep;
    SetMeas("AGT_level", model + 0.4);
    HistoryPass(m);
    EXPECT_EQ(s[P::Itterasjoner], 1);
    EXPECT_NEAR(s[P::AGT_FlowIn_bias], 10, 1e-9);
    EXPECT_NEAR(s[P::AGT_level], model + 0.1, 1e-9);

    // Every prediction starts from there, with the corrected inflow.
    for (int pass = 0; pass < 2; ++pass) {
        PredictionPass(m, 3);
        EXPECT_NEAR(s[P::AGT_level], model + 0.1 + 3 * (10 + 1333 - outflow) / 6 / 60, 1e-9) << pass;
        EXPECT_NEAR(s[P::AGT_FlowIn_bias], 10, 1e-9) << pass;
    }
}
