// Valve, pump and heat exchangers: the valve characteristics, the Cv
// estimate and its guards, the actuator lag against each integrator's
// recurrence, the pump curve, the heat exchanger's build values, its heat
// balances and temperature-cross rules, and the outlet of HeatExI.
#include "vsimvalves.h"

#include "simplant.h"
#include "simtestunits.h"
#include "vsimnodes.h"
#include "vsimsolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void SetVector(Vector& v, const std::vector<double>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

} // namespace

TEST(Valve, Characteristics)
{
    struct Case {
        const char* name;
        int nonlin;
        int multilin;
        std::vector<double> pos, flow;
        double at;
        double f;
    };
    const std::vector<Case> cases = {
        {"linear", 0, 0, {}, {}, 37.5, 37.5},
        {"nonlinear fully open", 1, 0, {}, {}, 100, 100},
        {"nonlinear at 10", 1, 0, {}, {}, 10, 55},
        {"nonlinear shut", 1, 0, {}, {}, 0, 0},
        {"nonlinear below -10", 1, 0, {}, {}, -20, 0},
        {"multilinear between", 0, 1, {0, 50, 100}, {0, 20, 100}, 75, 60},
        {"multilinear low", 0, 1, {0, 50, 100}, {0, 20, 100}, 25, 10},
        {"multilinear above", 0, 1, {0, 50, 100}, {0, 20, 100}, 120, 100},
        {"multilinear shut", 0, 1, {0, 50, 100}, {0, 20, 100}, 0, 0},
        {"two breakpoints at 0", 0, 1, {0, 0, 100}, {0, 30, 100}, 0, 0},
        {"two breakpoints at 0, above", 0, 1, {0, 0, 100}, {0, 30, 100}, 50, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Valve v;
        v.NonlinON = c.nonlin;
        v.MultilinON = c.multilin;
        if (c.multilin) {
            SetVector(v.hposVec, c.pos);
            SetVector(v.FhposVec, c.flow);
        }
        const double f = v.Characteristic(c.at);
        EXPECT_NEAR(f, c.f, 1e-12);
        EXPECT_LE(f, 100.0);
    }

    // The breakpoints are made valid: 0 first, 100 last, none falling.
    Valve v;
    SetVector(v.hposVec, {5, 60, 40, 120});
    v.NormaliseVectors();
    EXPECT_EQ(v.hposVec[0], 0.0);
    EXPECT_EQ(v.hposVec[1], 60.0);
    EXPECT_EQ(v.hposVec[2], 60.0);
    EXPECT_EQ(v.hposVec[3], 100.0);
}

TEST(Valve, CvIsEstimatedOnceFromTheConfiguredFlow)
{
    struct Case {
        const char* name;
        const char* valve;
        double Cv;
        bool possible;
    };
    // Upstream: density 1 at 5 bar; downstream 1 bar.
    const std::vector<Case> cases = {
        {"linear", "W= 2\nhpos= 50\n", 2.0 / (50 * 2), true},
        {"nonlinear", "W= 2\nhpos= 10\nNonlinON= ON\n", 2.0 / (55 * 2), true},
        {"no flow, shut", "W= 0\nhpos= 0\n", 0.01, false},
        {"shut", "W= 2\nhpos= 0\n", 0.01, false},
        {"no pressure drop", "W= 2\nhpos= 50\n", 0.01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string down = std::string(c.name) == "no pressure drop" ? "5" : "1";
        SimPlant p("pvt= Liquid\n", "CompDef: water\nTankL: U\nconstP= ON\nP= 5\nrho= 1\nPType1: D\nP= " + down +
                                        "\nValve: V1\nPortP0= U\nPortP1= D\nEstCvON= ON\n" + c.valve);
        auto* v = p.Flow<Valve>("V1");
        ASSERT_TRUE(v);
        EXPECT_NEAR(v->Cv, c.Cv, 1e-15);
        EXPECT_EQ(v->EstCvON, 0);
        EXPECT_EQ(p.Logged(">>> Valve::EstCv : Valve::EstCv : Not possible to estimate Cv\n"), !c.possible);
        p.Step();
        EXPECT_TRUE(std::isfinite(v->W));
    }
}

TEST(Valve, MultilinearVectorsOfDifferentLengthsAreRefused)
{
    SimPlant p("", "CompDef: water\nPType1: A\nPType1: B\n"
                   "Valve: V1\nPortP0= A\nPortP1= B\nMultilinON= ON\nhposVec= 3 0 50 100\nFhposVec= 2 0 100\n");
    EXPECT_TRUE(p.Logged(">>> ERROR: Valve V1: MultilinON= ON needs hposVec= and FhposVec= of one length of at "
                         "least 2 (they hold 3 and 2): left out of the simulation\n"))
        << p.Log();
}

TEST(Valve, ThePositionLagsItsDemandByEachIntegratorsRecurrence)
{
    // tau 4, internal steps of 0.5, the demand stepped from 20 to 70.
    const double tau = 4.0, h = 0.5, u = 70.0;
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(std::string("dT= 0.5\nmethod= ") + m.name + "\npvt= Liquid\n",
                   "CompDef: water\nPType1: A\nP= 5\nPType1: B\nP= 1\n"
                   "Valve: V1\nPortP0= A\nPortP1= B\nmode= DYNAMIC\ntau= 4\nhpos= 20\nCv= 0.001\n");
        auto* v = p.Flow<Valve>("V1");
        ASSERT_TRUE(v);
        EXPECT_EQ(p.sim->Solver()->Nstates(), 1);
        v->hin = u;
        double x = 20.0;
        for (int k = 0; k < 6; ++k) {
            p.Step();
            for (int i = 0; i < 2; ++i) {
                if (m.value == VsimMethod::EULER) {
                    x += h * (u - x) / tau;
                } else if (m.value == VsimMethod::RK4) {
                    const double z = -h / tau;
                    x = u + (x - u) * (1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24);
                } else {
                    x = (x + h * u / tau) / (1 + h / tau);
                }
            }
            EXPECT_NEAR(v->hpos, x, m.value == VsimMethod::IEULER ? 1e-6 : 1e-12) << k;
            // The flow belongs to the position after the step.
            EXPECT_NEAR(v->W, 0.001 * v->hpos * std::sqrt(1000 * 4.0), 1e-12) << k;
            EXPECT_EQ(v->minusW, -v->W);
        }
    }
}

TEST(Pump, PumpsAgainstAHigherOutletOnlyAndScalesWithItsSpeed)
{
    SimPlant p("pvt= Liquid\n", "CompDef: water\nPType1: Low\nP= 1\nPType1: High\nP= 3\n"
                                "Pump: P1\nPortP0= Low\nPortP1= High\nW= 5\ndWdp= 0.00001\nn= 50\n"
                                "Pump: P2\nPortP0= High\nPortP1= Low\nW= 5\ndWdp= 0.00001\n");
    auto* p1 = p.Flow<Pump>("P1");
    auto* p2 = p.Flow<Pump>("P2");
    ASSERT_TRUE(p1 && p2);
    // The curve goes through the configured point: c0 = W / n / rho - dp dWdp.
    EXPECT_NEAR(p1->c0, 5.0 / 50 / 1000 + 2 * 0.00001, 1e-15);
    EXPECT_EQ(p2->W, 0.0); // the outlet pressure is below the inlet's
    p.Step();
    EXPECT_NEAR(p1->W, 5.0, 1e-12);
    EXPECT_EQ(p1->minusW, -p1->W);
    EXPECT_EQ(p2->W, 0.0);
    p1->nin = 80;
    p.Step();
    EXPECT_NEAR(p1->W, 8.0, 1e-12);
}

TEST(HeatEx, BuildValuesFromTheDesignCooling)
{
    // Inlet at 60 C (cp 4184), cooled by 10 K, coolant 10 -> 15 C.
    SimPlant p("pvt= Liquid\n", "CompDef: water\nCp= 4184\nPType1: A\nP= 2\nT= 60\nPType1: B\nP= 1\n"
                                "HeatEx: H1\nPortP0= A\nPortP1= B\nW= 1\ndeltaT= 10\nTcin= 10\nTcout= 15\n");
    auto* hx = p.Flow<HeatEx>("H1");
    ASSERT_TRUE(hx);
    EXPECT_NEAR(hx->Tin, 60.0, 1e-9);
    EXPECT_NEAR(hx->Tout, 50.0, 1e-9);
    EXPECT_NEAR(hx->Q, 41840.0, 1e-9);
    EXPECT_NEAR(hx->Wc, 2.0, 1e-12);
    EXPECT_NEAR(hx->Ucoeff, 41840.0 * 2 / (60 + 50 - 10 - 15), 1e-9);
}

TEST(HeatEx, DutiesBalanceAndNeitherStreamPassesTheOthersInlet)
{
    struct Case {
        const char* name;
        double Tcin;
        double Wc;     // set after the build
        double Ucoeff; // set after the build when above 0
        const char* check;
    };
    const std::vector<Case> cases = {
        {"counter-current", 10, 2.0, 0, "balance"},
        {"coolant would leave hotter than the stream enters", 10, 0.001, 0, "coolant cross"},
        // The mean-temperature duty would cool the stream to 50 C.
        {"stream would leave below the coolant inlet", 55, 100.0, 1e6, "outlet cross"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlant p("pvt= Liquid\n", "CompDef: water\nCp= 4184\nPType1: A\nP= 2\nT= 60\nPType1: B\nP= 1\n"
                                    "HeatEx: H1\nPortP0= A\nPortP1= B\nW= 1\ndeltaT= 10\nTcin= 10\nTcout= 15\n"
                                    "Cv= 0.05\n");
        auto* hx = p.Flow<HeatEx>("H1");
        ASSERT_TRUE(hx);
        hx->Tcin = c.Tcin;
        hx->Wc = c.Wc;
        if (c.Ucoeff > 0)
            hx->Ucoeff = c.Ucoeff;
        p.Step(3);
        const double W = 0.05 * std::sqrt(1000 * 1.0);
        EXPECT_NEAR(hx->W, W, 1e-12);
        EXPECT_NEAR(hx->Tin, 60.0, 1e-9);
        const std::string check = c.check;
        if (check == "balance") {
            // The stream's, the coolant's and the exchange's duty agree.
            EXPECT_NEAR(hx->Qv / hx->Q, 1.0, 1e-12);
            EXPECT_NEAR(hx->Qc / hx->Q, 1.0, 1e-12);
            EXPECT_NEAR(hx->Qcv / hx->Q, 1.0, 1e-12);
            EXPECT_GT(hx->Tout, hx->Tcin);
            EXPECT_LT(hx->Tcout, hx->Tin);
        } else if (check == "coolant cross") {
            EXPECT_EQ(hx->Tcout, hx->Tin);
        } else {
            EXPECT_EQ(hx->Tset, 55.0);
            EXPECT_EQ(hx->Tout, 55.0);
        }
        // The outlet carries the outlet enthalpy, the inlet the node's.
        EXPECT_NEAR(hx->h1, 4184 * (hx->Tout + 273.15), 1e-6);
        EXPECT_EQ(hx->h0, p.Node<PType1>("A")->h);
    }
}

TEST(HeatEx, DivisionsItCannotMakeAreReportedAndHeld)
{
    SimPlant p("pvt= Liquid\n", "CompDef: water\nPType1: A\nP= 2\nT= 60\nPType1: B\nP= 2\n"
                                "HeatEx: H1\nPortP0= A\nPortP1= B\nW= 1\nEstCvON= ON\nA= 0\n"
                                "HeatEx: H2\nPortP0= A\nPortP1= B\nW= 1\ncp= 0\n"
                                "HeatExI: H3\nPortP0= A\nPortP1= B\nW= 0\nEstCvON= ON\n");
    auto* h1 = p.Flow<HeatEx>("H1");
    auto* h2 = p.Flow<HeatEx>("H2");
    ASSERT_TRUE(h1 && h2);
    EXPECT_TRUE(p.Logged(">>> HeatEx::EstCv : HeatEx::EstCv : Not possible to estimate Cv\n")); // no pressure drop
    EXPECT_TRUE(p.Logged(">>> ERROR: HeatEx H1: A= 0 is no area: Ucoeff= 1 kept\n"));
    EXPECT_TRUE(p.Logged(">>> HeatExI::EstCv : HeatExI::EstCv : Not possible to estimate Cv\n")); // no flow
    EXPECT_EQ(h1->Cv, 0.01);
    p.Step(3);
    EXPECT_EQ(Occurrences(p.Log(), ">>> ERROR: VsimProc sim (system s): HeatEx H2: cp= 0 and cpc= 4184 must be "
                                   "positive"),
              1u);
    for (double v : {h1->Tout, h1->Q, h1->Tcout, h2->Tout, h2->Q, h2->hout, h2->W})
        EXPECT_TRUE(std::isfinite(v));
}

TEST(HeatExI, GivesTheOutletEnthalpyAtItsTemperature)
{
    SimPlant p("pvt= Liquid\n", "CompDef: water\nCp= 4000\nPType1: A\nP= 5\nT= 90\nPType1: B\nP= 1\n"
                                "HeatExI: H1\nPortP0= A\nPortP1= B\nW= 2\nEstCvON= ON\nTout= 30\n");
    auto* hx = p.Flow<HeatExI>("H1");
    ASSERT_TRUE(hx);
    EXPECT_NEAR(hx->Cv, 2.0 / std::sqrt(1000 * 4.0), 1e-15);
    p.Step();
    EXPECT_NEAR(hx->W, 2.0, 1e-12);
    EXPECT_NEAR(hx->h1, 4000 * (30 + 273.15), 1e-6);
    EXPECT_NEAR(hx->h0, 4000 * (90 + 273.15), 1e-6);
}
