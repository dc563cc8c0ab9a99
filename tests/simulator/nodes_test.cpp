// Pressure nodes and tanks against closed forms worked out here: a liquid
// tank filled at a constant rate (level and isothermal gas cap, exact for
// every method), the cone law, the adiabatic filling of a rigid ideal-gas
// tank, a closed gas tank and a tank at constant temperature; an emptied
// tank and a full gas cap reported as beyond their bounds; the boundary
// nodes' port choice and fluid; the tanks' reports and parameter set.
#include "vsimnodes.h"

#include "compdef.h"
#include "simplant.h"
#include "simtestunits.h"
#include "vsimflows.h"
#include "vsimsettings.h"
#include "vsimsolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double Rgas = 8.31434;

std::string MethodSettings(const Method& m, double dT)
{
    return "dT= " + std::to_string(dT) + "\nmethod= " + m.name + "\n";
}

} // namespace

TEST(TankL, ConstantInflowRaisesTheLevelAndCompressesTheGasCapExactlyWithEveryMethod)
{
    // Area 2 m2 (V 2 m3 at level 1 m), gas cap of 2 m3 at 1 bar, 1 kg/s of
    // water: the level rises 0.0005 m/s and P = 2 / (2 - 0.001 t).
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(MethodSettings(m, 0.25), "CompDef: water\nMw= 18\n"
                                            "TankL: T1\nmode= DYNAMIC\nP= 1\nV= 2\nlevel= 1\nVtot= 4\nrho= 1000\nn= 1\n"
                                            "WType1: F1\nPortP0= T1\nW= 1\n");
        auto* t1 = p.Node<TankL>("T1");
        ASSERT_TRUE(t1);
        EXPECT_EQ(p.sim->Solver()->Nstates(), 1);
        EXPECT_DOUBLE_EQ(t1->area, 2.0);
        const double t0 = p.Time();
        for (int k = 1; k <= 8; ++k) {
            p.Step();
            const double t = p.Time() - t0;
            ASSERT_NEAR(t, k, 1e-12);
            EXPECT_NEAR(t1->mi[0], 2000.0 + t, 1e-9) << k;
            EXPECT_NEAR(t1->level, 1.0 + 0.0005 * t, 1e-12) << k;
            EXPECT_NEAR(t1->Vgas, 2.0 - 0.001 * t, 1e-12) << k;
            EXPECT_NEAR(t1->P, 2.0 / (2.0 - 0.001 * t), 1e-12) << k;
            EXPECT_NEAR(t1->Pout, t1->level * 1000 * 0.00009806 + t1->P, 1e-12) << k;
        }
    }
}

TEST(TankL, AConeTankLevelGrowsWithTheCubeRootOfItsVolume)
{
    // 100 kg/s into 1 m3 at level 1: the volume doubles in 10 s, and the
    // level of an apex-down cone is the cube root of the volume ratio.
    SimPlant p(MethodSettings(Methods[2], 0.5), "CompDef: water\n"
                                                "TankL: T1\nmode= DYNAMIC\nconstP= ON\nconeOn= ON\nV= 1\nlevel= 1\n"
                                                "rho= 1000\nWType1: F1\nPortP0= T1\nW= 100\n");
    auto* t1 = p.Node<TankL>("T1");
    ASSERT_TRUE(t1);
    EXPECT_NEAR(t1->cone.r, std::sqrt(3 / M_PI), 1e-6);
    EXPECT_NEAR(t1->area, 3.14159 * 3 / M_PI, 1e-5);
    for (int k = 1; k <= 10; ++k) {
        p.Step();
        EXPECT_NEAR(t1->Vliq, 1.0 + k / 10.0, 1e-12) << k;
        EXPECT_NEAR(t1->level, std::cbrt(1.0 + k / 10.0), 1e-12) << k;
    }
    EXPECT_NEAR(t1->level, std::cbrt(2.0), 1e-12);
    EXPECT_EQ(t1->P, 1.0); // constP
}

TEST(Tank, AdiabaticFillingOfARigidGasTankFollowsTheClosedForm)
{
    // Air-like gas (Mw 29, cp 1000) at 1 bar and 20 C in 1 m3, filled with
    // 0.01 kg/s at 100 C: m = m0 + W t, U = U0 + W h_in t, T = U / (m cv),
    // P = m R T / V.
    const double Mw = 29.0, cp = 1000.0, V = 1.0, W = 0.01;
    const double R = Rgas / Mw * 1000, cv = cp - R;
    const double T0 = 20 + 273.15, Tin = 100 + 273.15;
    const double m0 = 1e5 / (R * T0) * V, U0 = m0 * cv * T0, hin = cv * Tin + R * Tin;
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(MethodSettings(m, 0.5), "CompDef: air\nMw= 29\nCp= 1000\n"
                                           "Tank: T1\nmode= DYNAMIC\nP= 1\nT= 20\nV= 1\n"
                                           "Source: S1\nPortP0= T1\nW= 0.01\nP= 5\nT= 100\n");
        auto* t1 = p.Node<Tank>("T1");
        ASSERT_TRUE(t1);
        EXPECT_EQ(p.sim->Solver()->Nstates(), 2);
        EXPECT_NEAR(t1->m, m0, 1e-12);
        const double start = p.Time();
        for (int k = 0; k < 6; ++k) {
            p.Step(10);
            const double t = p.Time() - start;
            const double mass = m0 + W * t, U = U0 + W * hin * t;
            const double T = U / (mass * cv);
            EXPECT_NEAR(t1->m / mass, 1.0, 1e-12) << t;
            EXPECT_NEAR(t1->U / U, 1.0, 1e-12) << t;
            EXPECT_NEAR(t1->T, T - 273.15, 1e-9) << t;
            EXPECT_NEAR(t1->P, mass / V * R * T * 1e-5, 1e-11) << t;
        }
    }
}

TEST(Tank, AClosedGasTankHoldsItsPressureAndTemperatureAndConstTHoldsTheTemperature)
{
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(MethodSettings(m, 0.5), "CompDef: gas\nMw= 100\nCp= 2000\n"
                                           "Tank: T1\nmode= DYNAMIC\nP= 3\nT= 50\nV= 2\n"
                                           "Tank: T2\nmode= DYNAMIC\nConstT= ON\nP= 1\nT= 10\nV= 1\n"
                                           "Source: S1\nPortP0= T2\nW= 0.1\nP= 5\nT= 200\n");
        auto* t1 = p.Node<Tank>("T1");
        auto* t2 = p.Node<Tank>("T2");
        ASSERT_TRUE(t1 && t2);
        EXPECT_EQ(p.sim->Solver()->Nstates(), 3); // T1: mass and energy; T2: mass only
        const double m2 = t2->m;
        p.Step(20);
        EXPECT_NEAR(t1->P, 3.0, 1e-12);
        EXPECT_NEAR(t1->T, 50.0, 1e-10);
        EXPECT_NEAR(t2->T, 10.0, 1e-10);
        EXPECT_NEAR(t2->m, m2 + 2.0, 1e-10);
        EXPECT_NEAR(t2->P, (m2 + 2.0) / m2, 1e-10); // isothermal: P grows with the mass
    }
}

TEST(Tank, TheMolarBalanceAddsAMoleStateAndKeepsTheMolarMass)
{
    SimPlant p("doMolbal= TRUE\n", "CompDef: a\nMw= 20\nCompDef: b\nMw= 40\n"
                                   "Tank: T1\nmode= DYNAMIC\nMw= 30\nzz= 2 0.5 0.5\n");
    auto* t1 = p.Node<Tank>("T1");
    ASSERT_TRUE(t1);
    // Two component masses, the energy and the moles: a simulated plant
    // makes no one-component check.
    EXPECT_EQ(p.sim->Solver()->Nstates(), 4);
    EXPECT_NEAR(t1->n, t1->m / 0.03, 1e-9);
    p.Step(3);
    EXPECT_NEAR(t1->Mw, 30.0, 1e-12);
    EXPECT_NEAR(t1->P, 1.0, 1e-12);
}

TEST(Tank, ATankDrainedOrAGasCapFilledByAGivenFlowIsReportedNotHeld)
{
    // 10 kg of liquid drained at 1 kg/s; 1 m3 of gas cap filled at 100
    // kg/s (full after 10 s).
    struct Case {
        const char* name;
        std::string units;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"drained", "Tank: T1\nmode= DYNAMIC\npvt= Liquid\nV= 0.01\nT= 30\nWType1: F1\nPortP0= T1\nW= -1\n",
         "Tank T1 left its physical bounds at model time 10: its mass 0 kg is not above 0."},
        {"filled", "TankL: T1\nmode= DYNAMIC\nV= 1\nlevel= 1\nVtot= 2\nWType1: F1\nPortP0= T1\nW= 100\n",
         "TankL T1 left its physical bounds at model time 10: its liquid volume 2 m3 fills the tank volume "
         "Vtot= 2 m3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlant p("dT= 0.5\n", "CompDef: water\n" + c.units);
        p.Step(9);
        EXPECT_FALSE(p.sim->Diverged());
        p.Step(3);
        EXPECT_TRUE(p.sim->Diverged());
        EXPECT_EQ(Occurrences(p.Log(), ">>> ERROR: VsimProc sim (system s): " + c.report), 1u) << p.Log();
    }
}

TEST(TankL, SettingsItCannotDivideByArePutBackWithAMessage)
{
    SimPlant p("", "CompDef: water\nTankL: T1\nmode= DYNAMIC\nV= 1\nlevel= 0\nrho= -5\nVtot= 0.5\n");
    auto* t1 = p.Node<TankL>("T1");
    ASSERT_TRUE(t1);
    EXPECT_TRUE(p.Logged(">>> ERROR: TankL T1: rho= -5 is not a positive number, 1000 used\n"));
    EXPECT_TRUE(p.Logged(">>> ERROR: TankL T1: level= 0 is not a positive number, 1 used\n"));
    EXPECT_TRUE(p.Logged(">>> ERROR: TankL T1: Vtot= 0.5 leaves no gas cap above V= 1: P held at 1\n"));
    p.Step(3);
    EXPECT_EQ(t1->P, 1.0);
    EXPECT_EQ(t1->level, 1.0);
}

TEST(PType, BoundaryNodesGiveTheirFluidAndChooseTheirPort)
{
    // Idealgas, Mw 100, 1 bar, 0 C: rho = 100000 / 83.1434 / 273.15.
    SimPlant p("debug= TRUE\n", "CompDef: gas\nMw= 100\nCp= 1000\n"
                                "PType1: B1\nP= 1\nT= 0\nPType2: B2\nP= 2\n"
                                "WType2: F1\nPortP0= B1\nPortP1= B2\nPType2Port= Port1\nW= 1\n"
                                "WType1: F2\nPortP0= B2\n");
    auto* b1 = p.Node<PType1>("B1");
    auto* b2 = p.Node<PType2>("B2");
    ASSERT_TRUE(b1 && b2);
    EXPECT_NEAR(b1->rho, 100000 / 83.1434 / 273.15, 1e-9);
    EXPECT_NEAR(b1->h, 1000 * 273.15, 1e-6);
    EXPECT_EQ(b2->pport[1]->first, p.Flow<WType2>("F1")->wport[1]);
    EXPECT_EQ(b2->pport[0]->first, p.Flow<WType1>("F2")->wport[0]);
    // Both boundary nodes report as PTYPE1.
    EXPECT_TRUE(p.Logged("\n>>> PTYPE1 model B2\n"
                         "       PORT0 connections :\n"
                         "             === F2 (W=0)\n"
                         "             (Sum W=0)\n"
                         "       PORT1 connections :\n"
                         "             === F1 (W=1)\n"
                         "             (Sum W=1)\n"))
        << p.Log();
}

TEST(Tank, ReportsItsStateAndOffersPressureAndVolumeToTheEditors)
{
    SimPlant p("debug= TRUE\n", "CompDef: gas\nTank: T1\nmode= DYNAMIC\nP= 2\nV= 3\nT= 10\n"
                                "Tank2: T2\nTankL: T3\n");
    auto* t1 = p.Node<Tank>("T1");
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->kind & 0x500u, 0x500u);
    EXPECT_TRUE(p.Logged("\n>>> TANK model T1\n       PORT0 NOT connected\n       mode= DYNAMIC\n       P= 2\n"
                         "       T= 10\n"))
        << p.Log();
    EXPECT_TRUE(p.Logged("       Win= 0\n       mtot= "));
    EXPECT_TRUE(p.Logged("\n>>> TANK2 model T2\n       PORT0 NOT connected\n       PORT1 NOT connected\n"));
    EXPECT_TRUE(p.Logged("\n>>> TANK model T3\n       PORT0 NOT connected\n"));

    bool ok = false;
    EXPECT_EQ(t1->GetDouble("P", &ok), 2.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(t1->GetDouble("V", &ok), 3.0);
    EXPECT_EQ(t1->GetDouble("T", &ok), 0.0);
    EXPECT_FALSE(ok);
    ASSERT_EQ(t1->Params().size(), 2);
    EXPECT_EQ(t1->Params()[0]->label, QStringLiteral("Press??"));
    EXPECT_EQ(t1->Params()[1]->label, QStringLiteral("Volume"));
    EXPECT_EQ(t1->Title(), QStringLiteral("T1"));
}

TEST(Tank2, IntegratesMassAndEnergyOverBothPorts)
{
    // Liquid (cp 4184): 2 kg/s at 80 C into port 0 and 1 kg/s drawn at the
    // tank's own enthalpy from port 1 of 1000 kg at 20 C.
    SimPlant p("pvt= Liquid\n", "CompDef: water\nCp= 4184\n"
                                "Tank2: T1\nmode= DYNAMIC\nV= 1\nT= 20\n"
                                "Source: S1\nPortP0= T1\nW= 2\nT= 80\n"
                                "WType1: F1\nPortP0= T1\nTank2Port= Port1\nW= -1\n");
    auto* t1 = p.Node<Tank2>("T1");
    ASSERT_TRUE(t1);
    EXPECT_EQ(p.sim->Solver()->Nstates(), 2);
    p.Step(10);
    // m = 1000 + 10; dU/dt = 2 cp (353.15) - cp T_K(t): d(mT)/dt = 2 Tin - T.
    // Euler in steps of 1 s from m T = 1000 * 293.15.
    double m = 1000.0, mT = 1000.0 * 293.15;
    for (int k = 0; k < 10; ++k) {
        const double T = mT / m;
        mT += 2 * 353.15 - T;
        m += 1.0;
    }
    EXPECT_NEAR(t1->m, m, 1e-9);
    EXPECT_NEAR(t1->T + 273.15, mT / m, 1e-9);
}
