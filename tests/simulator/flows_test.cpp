// Flow elements: the ports' signs and the side a composition comes from,
// the sink, the delayed source counted in model time whatever the method,
// elements and units that cannot take part, and the conservation of every
// component's mass over a random network of tanks and flow elements.
#include "vsimflows.h"

#include "compdef.h"
#include "simplant.h"
#include "simtestunits.h"
#include "vsimnodes.h"
#include "vsimsolver.h"
#include "vsimvalves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

// One run checks both sides of a link. F1 joins B0 and B1, while F2 and F3 each hang on one node,
// so the signs of W alone decide whose composition and enthalpy an element carries.
TEST(WType, PortsCarryTheFlowWithTheSignOfAFlowIntoTheirNode)
{
    // In `zz= 2 0.2 0.8` the leading 2 is the number of fractions that follow. The two nodes
    // differ in composition and temperature, so a value read from the wrong side shows up in the
    // checks.
    SimPlant p("", "CompDef: a\nCompDef: b\n"
                   "PType1: B0\nzz= 2 0.2 0.8\nPType1: B1\nT= 50\nzz= 2 0.7 0.3\n"
                   "WType2: F1\nPortP0= B0\nPortP1= B1\nW= -2\n"
                   "WType1: F2\nPortP0= B0\nW= -3\nWType1: F3\nPortP0= B1\nW= 4\n");
    auto* f1 = p.Flow<WType2>("F1");
    auto* f2 = p.Flow<WType1>("F2");
    auto* f3 = p.Flow<WType1>("F3");
    auto* b0 = p.Node<PType1>("B0");
    auto* b1 = p.Node<PType1>("B1");
    ASSERT_TRUE(f1 && f2 && f3 && b0 && b1);
    p.Step();
    // W = -2 runs from B1 to B0: B0 gains 2, B1 loses 2, and the fluid is B1's.
    EXPECT_EQ(*f1->wport[0]->W, 2.0);
    EXPECT_EQ(*f1->wport[1]->W, -2.0);
    EXPECT_EQ(f1->zz[0], 0.7);
    EXPECT_EQ(f1->h, b1->h);
    // F3 is not in this sum because it hangs on B1: B0 sees +2 from F1 and -3 from F2, a net
    // outflow of 1.
    EXPECT_DOUBLE_EQ(b0->pport[0]->SumW(), 2.0 - 3.0);
    // A flow out of its node takes the node's composition; every one its
    // enthalpy.
    EXPECT_EQ(f2->zz[1], 0.8);
    EXPECT_EQ(f2->h, b0->h);
    // F3 flows into B1, so it keeps its own composition, all of component a, instead of B1's 0.7.
    EXPECT_EQ(f3->zz[0], 1.0);
    EXPECT_EQ(f3->h, b1->h);
    // Guards the enthalpy checks above: with equal enthalpies they would pass whichever node was
    // read.
    ASSERT_GT(b1->h, b0->h); // 50 C against 10 C
}

TEST(Source, ASinkTakesTheNodesFluid)
{
    SimPlant p("pvt= Liquid\n", "CompDef: water\nCp= 4000\n"
                                "Tank: T1\nmode= DYNAMIC\nV= 1\nT= 60\n"
                                "Source: S1\nPortP0= T1\nzink= TRUE\nW= -1\nT= 5\n"
                                "Source: S2\nPortP0= T1\nW= 2\nT= 5\npvt= Idealgas\nMw= 44\n");
    auto* t1 = p.Node<Tank>("T1");
    auto* s1 = p.Flow<Source>("S1");
    auto* s2 = p.Flow<Source>("S2");
    ASSERT_TRUE(t1 && s1 && s2);
    // The sink has the tank's 60 C enthalpy before the first step; its own T= 5 has no effect.
    EXPECT_NEAR(s1->h, 4000 * 333.15, 1e-6);
    p.Step();
    // The tank cools as S2 feeds it; the sink follows.
    EXPECT_LT(t1->h, 4000 * 333.15);
    EXPECT_EQ(s1->rho, t1->rho);
    EXPECT_EQ(s1->h, t1->h);
    EXPECT_EQ(s1->Mw, t1->pport[0]->Mw);
    // A source gives its own fluid, by its own model.
    EXPECT_NEAR(s2->h, 4000 * 278.15, 1e-6);
    // The expected density is 10 bar at 278.15 K with a molar mass of 100, about 43.2 kg/m3. The
    // 44 given to S2 is checked separately, on its port.
    EXPECT_NEAR(s2->rho, 10 * 1e5 / (8.31434 / 100 * 1000) / 278.15, 1e-9);
    EXPECT_EQ(s2->wport[0]->Mw, 44.0);
    // Both states belong to T1, its mass and its energy; the sources add none.
    EXPECT_TRUE(p.Logged(">>> Total number of dynamic states = 2\n"));
}

// If the line moved on at every evaluation, RK4 would run through the four samples in one internal
// step and the 5 kg/s would arrive early, which the masses below would show.
TEST(Source2, TheDelayIsModelTimeWhateverTheEvaluationsPerStep)
{
    // Delay 1 with internal steps of 0.25: four samples. A step of the
    // delayed flow from 1 to 5 kg/s reaches the tank one second later with
    // every method (RK4 evaluates four times per internal step).
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(std::string("dT= 0.25\nmethod= ") + m.name + "\n",
                   "CompDef: water\nTankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 1\nrho= 1000\n"
                   "Source2: S1\nPortP0= T1\nW= 1\ndelay= 1\n");
        auto* t1 = p.Node<TankL>("T1");
        auto* s1 = p.Flow<Source2>("S1");
        ASSERT_TRUE(t1 && s1);
        EXPECT_EQ(s1->Win, 1.0);
        // Win is the entry of the delay line and W its exit, so this change must not show in W
        // until the four stored samples of 1 kg/s have left.
        s1->Win = 5.0;
        p.Step();
        EXPECT_NEAR(t1->mi[0], 1000.0 + 1.0, 1e-9);
        EXPECT_EQ(s1->W, 1.0);
        p.Step();
        EXPECT_NEAR(t1->mi[0], 1000.0 + 1.0 + 5.0, 1e-9);
        EXPECT_EQ(s1->W, 5.0);
        // A negative flow comes out of the line as 0.
        s1->Win = -3.0;
        // The first of these two seconds still delivers the stored 5 kg/s, hence the second 5.0 in
        // the mass below; the -3 comes out in the next one and adds nothing.
        p.Step(2);
        EXPECT_EQ(s1->W, 0.0);
        EXPECT_NEAR(t1->mi[0], 1000.0 + 1.0 + 5.0 + 5.0, 1e-9);
    }
}

TEST(Source2, ADelayOfMoreThanAHundredStepsIsCut)
{
    SimPlant p("dT= 0.1\n", "CompDef: water\nTankL: T1\nSource2: S1\nPortP0= T1\nW= 1\ndelay= 50\n"
                            "Source2: S2\nPortP0= T1\nW= 1\ndelay= 0.05\n");
    auto* s1 = p.Flow<Source2>("S1");
    auto* s2 = p.Flow<Source2>("S2");
    ASSERT_TRUE(s1 && s2);
    // The line holds at most 100 steps, so with dT 0.1 the requested 50 s becomes 100 * 0.1 = 10
    // s.
    EXPECT_NEAR(s1->delay, 10.0, 1e-12);
    // Shorter than one step: no sample, the value passes at once.
    s2->Win = 7.0;
    p.Step();
    EXPECT_EQ(s2->W, 7.0);
}

TEST(FlowElements, AnOpenElementOrAUnitWithoutComponentsIsLeftOut)
{
    struct Case {
        const char* name;
        const char* units;
        const char* line;
    };
    // In the last row PortP1 does name a node, but a plain PModel cannot take part, so the port is
    // reported just like an open one.
    const std::vector<Case> cases = {
        {"WType1", "WType1: F1\nW= 1\n", "WType1 F1: PORT0 NOT connected"},
        {"WType2", "WType2: F1\nPortP0= B\nW= 1\n", "WType2 F1: PORT1 NOT connected"},
        {"Source", "Source: F1\nW= 1\n", "Source F1: PORT0 NOT connected"},
        {"Source2", "Source2: F1\nW= 1\n", "Source2 F1: PORT0 NOT connected"},
        {"Valve", "Valve: F1\nPortP1= B\nW= 1\n", "Valve F1: PORT0 NOT connected"},
        {"Pump", "Pump: F1\nPortP0= B\nW= 1\n", "Pump F1: PORT1 NOT connected"},
        {"HeatEx", "HeatEx: F1\nPortP0= B\nW= 1\n", "HeatEx F1: PORT1 NOT connected"},
        {"HeatExI", "HeatExI: F1\nPortP0= B\nW= 1\n", "HeatExI F1: PORT1 NOT connected"},
        {"Valve on an inert node", "PModel: X\nValve: F1\nPortP0= B\nPortP1= X\nW= 1\n",
         "Valve F1: PORT1 NOT connected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlant p("", std::string("CompDef: water\nPType1: B\n") + c.units);
        auto* unit = p.Flow<WModel>("F1");
        ASSERT_TRUE(unit);
        EXPECT_TRUE(p.Logged(std::string(">>> ERROR: ") + c.line + ": left out of the simulation\n")) << p.Log();
        EXPECT_TRUE(unit->refused);
        // Stepping must still work with a refused unit present, and its W= 1 must not turn up in
        // B's sum.
        p.Step(2);
        // Its flow reaches no node.
        EXPECT_EQ(p.Node<PType1>("B")->pport[0]->SumW(), 0.0);
    }

    // The sources here are connected to B, so the missing CompDef is the only reason left for
    // refusing them.
    const std::vector<Case> empty = {
        {"Tank", "Tank: U1\n", "Tank U1: no components (CompDef:) to hold"},
        {"Tank2", "Tank2: U1\n", "Tank2 U1: no components (CompDef:) to hold"},
        {"TankL", "TankL: U1\n", "TankL U1: no components (CompDef:) to hold"},
        {"Source", "Source: U1\nPortP0= B\n", "Source U1: no components (CompDef:) to make its fluid of"},
        {"Source2", "Source2: U1\nPortP0= B\n", "Source2 U1: no components (CompDef:) to make its fluid of"},
    };
    for (const Case& c : empty) {
        SCOPED_TRACE(c.name);
        SimPlant p("", std::string("PType1: B\n") + c.units);
        EXPECT_TRUE(p.Logged(std::string(">>> ERROR: ") + c.line + ": left out of the simulation\n")) << p.Log();
        p.Step(2);
        EXPECT_EQ(p.sim->Solver()->Nstates(), 0);
    }
}

// The network is closed: every element joins two tanks and there is no source or sink. Flows may
// thus shift a component between tanks, but its total must stay the same.
TEST(FlowElements, EveryComponentsMassIsConservedOverARandomNetwork)
{
    // The fixed seed makes a failure repeatable. The standard leaves the distributions' algorithms
    // open, so another standard library may build a different network.
    std::mt19937 random(20240611u);
    auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

    std::ostringstream units;
    units << "CompDef: a\nCompDef: b\n";
    const int tanks = 6;
    for (int i = 0; i < tanks; ++i) {
        const double a = uniform(0.1, 0.9);
        if (i % 2 == 0) {
            // V is kept because Vtot must exceed it, here by at least 0.5 m3, to leave a gas cap
            // above the liquid.
            const double V = uniform(1, 3);
            units << "TankL: N" << i << "\nmode= DYNAMIC\nV= " << V << "\nlevel= " << uniform(0.5, 2)
                  << "\nVtot= " << V + uniform(0.5, 2) << "\nP= " << uniform(1, 3) << "\nzz= 2 " << a << ' ' << 1 - a
                  << '\n';
        } else {
            units << "Tank2: N" << i << "\nmode= DYNAMIC\npvt= Liquid\nV= " << uniform(1, 3) << "\nP= "
                  << uniform(1, 3) << "\nzz= 2 " << a << ' ' << 1 - a << '\n';
        }
    }
    const char* kinds[] = {"Valve", "WType2", "Pump", "HeatEx"};
    for (int k = 0; k < 12; ++k) {
        const int from = pick(tanks);
        // The offset runs from 1 to tanks - 1, so an element never links a tank to itself: from 4
        // with a pick of 3 gives (4 + 1 + 3) % 6 = 2.
        const int to = (from + 1 + pick(tanks - 1)) % tanks;
        const char* kind = kinds[k % 4];
        units << kind << ": F" << k << "\nPortP0= N" << from << "\nPortP1= N" << to << '\n';
        if (kind == std::string("Valve"))
            units << "Cv= " << uniform(0.0005, 0.002) << "\nhpos= " << uniform(10, 90) << '\n';
        else if (kind == std::string("WType2"))
            units << "W= " << uniform(-0.5, 0.5) << '\n';
        else if (kind == std::string("Pump"))
            units << "W= " << uniform(0.1, 1) << "\ndWdp= 0.0001\n";
        else
            units << "Cv= " << uniform(0.0005, 0.002) << "\nW= 1\n";
    }

    SimPlant p("dT= 0.5\nmethod= RK4\npvt= Liquid\n", units.str());
    ASSERT_TRUE(p.sim);
    // A refused element would carry no flow, and the balance would then hold without testing it.
    EXPECT_EQ(p.Log().find("left out"), std::string::npos) << p.Log();
    auto totals = [&p]() {
        std::vector<double> sum(2, 0.0);
        for (node* c = p.sim->PModels->First(); c; c = c->Next()) {
            const double* mi = nullptr;
            if (auto* t = dynamic_cast<TankL*>(c))
                mi = t->mi;
            else if (auto* t2 = dynamic_cast<Tank2*>(c))
                mi = t2->mi;
            // A node that is neither tank type leaves mi null and is skipped.
            for (int i = 0; mi && i < 2; ++i)
                sum[size_t(i)] += mi[i];
        }
        return sum;
    };
    const std::vector<double> before = totals();
    std::vector<double> first;
    // The masses are stored in list order without names; the loop after the run must walk the same
    // list with the same filter to pair them up again.
    for (node* c = p.sim->PModels->First(); c; c = c->Next())
        if (auto* t = dynamic_cast<TankL*>(c))
            first.push_back(t->mi[0]);
    p.Step(60);
    const std::vector<double> after = totals();
    // The ratio makes the tolerance relative. At 1e-13 it leaves room for rounding only, not for
    // an integration error that grows with the step.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(after[size_t(i)] / before[size_t(i)], 1.0, 1e-13) << i;
    // Something did move.
    double moved = 0.0;
    size_t k = 0;
    for (node* c = p.sim->PModels->First(); c; c = c->Next())
        if (auto* t = dynamic_cast<TankL*>(c))
            moved += std::fabs(t->mi[0] - first[k++]);
    // Sums the absolute changes of component a over the TankL nodes, in kg, since a network at
    // rest would also conserve mass.
    EXPECT_GT(moved, 10.0);
}
