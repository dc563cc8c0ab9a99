// What a simulated plant must not do: change when another system starts in
// the same program, let anything out of an empty liquid tank, pass a state
// beyond its physical bounds on as a good value (the liquid tank filled
// through a large valve and the small gas tank between two pressures, at
// the integrator settings that diverge), or compute with parameters beyond
// the range of its units.
#include "appl.h"
#include "cvr.h"
#include "engineharness.h"
#include "mvr.h"
#include "simplant.h"
#include "simtestunits.h"
#include "testsupport.h"
#include "vmpcappl.h"
#include "vsimflows.h"
#include "vsimmodl.h"
#include "vsimnodes.h"
#include "vsimvalves.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The surge tank of the example: water from a 4 bar header through the
// inlet valve into the tank, pumped on into a 3 bar line; the inlet flow
// is linked to a variable.
const std::string SurgeTank = "System: a\nNsecs= 1\n"
                              "DmmyAppl: d\nCvr: FLOW\nMode= TRACKING\n"
                              "VsimProc: plant\nNsecs= 1\ndT= 0.5\nmethod= RK4\npvt= Liquid\n"
                              "CompDef: water\nMw= 18\nCp= 4184\n"
                              "PType1: SUPPLY\nP= 4\nT= 20\n"
                              "TankL: TANK\nmode= DYNAMIC\nP= 1\nV= 2\nlevel= 1\nVtot= 4\nrho= 1000\nn= 1\n"
                              "Valve: INLET\nPortP0= SUPPLY\nPortP1= TANK\nmode= DYNAMIC\ntau= 2\n"
                              "Cv= 0.0018\nhpos= 50\n"
                              "PType1: PRODUCT\nP= 3\n"
                              "Pump: PUMP\nPortP0= TANK\nPortP1= PRODUCT\nW= 5\ndWdp= 0.00001\nn= 50\n"
                              "VsimXvr: FLOW\nObj= /Procs/plant/WModel/INLET\nData= W\n";

struct PlantValues {
    double supplyRho, inletW, level, flowMeas;
    int components;
};

PlantValues Read(Appl* root)
{
    auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
    auto* supply = dynamic_cast<PType1*>(sim->PModels->Child("SUPPLY"));
    auto* tank = dynamic_cast<TankL*>(sim->PModels->Child("TANK"));
    auto* inlet = dynamic_cast<Valve*>(sim->WModels->Child("INLET"));
    auto* flow = dynamic_cast<Xvr*>(root->FindXvr("FLOW"));
    return {supply->rho, inlet->W, tank->level, flow->Meas(root->N).value, tank->Components()};
}

Xvr* Variable(Appl* root, const char* name)
{
    return dynamic_cast<Xvr*>(root->FindXvr(name));
}

bool Good(const smpl& s)
{
    return (s.status & SmplBit::Good) != 0;
}

} // namespace

TEST(PlantBounds, AnotherSystemLeavesARunningPlantAsItsConfigurationBuiltIt)
{
    EngineHarness alone;
    ASSERT_TRUE(alone.Start(SurgeTank));
    alone.Step(6);
    const PlantValues expected = Read(alone.Root());
    ASSERT_NEAR(expected.supplyRho, 1000.0, 1e-12);
    ASSERT_GT(expected.inletW, 4.0);
    ASSERT_EQ(expected.components, 1);

    struct Case {
        const char* name;
        std::string other;
    };
    const std::vector<Case> cases = {
        {"no simulator", "System: b\nNsecs= 10\nDmmyAppl: d\nCvr: X\nMode= TRACKING\n"},
        {"a simulator with its own component and fluid model",
         "System: b\nVsimProc: gasline\npvt= Idealgas\nCompDef: gas\nMw= 29\nTank: T1\nmode= DYNAMIC\nV= 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        ASSERT_TRUE(h.Start(SurgeTank, 0));
        h.Step(2, 0);
        ASSERT_TRUE(h.Start(c.other, 1));
        h.Step(1, 1);
        h.Step(2, 0);
        h.Step(1, 1);
        h.Delete(1);
        h.Step(2, 0);
        const PlantValues got = Read(h.Root(0));
        EXPECT_EQ(got.supplyRho, expected.supplyRho);
        EXPECT_EQ(got.inletW, expected.inletW);
        EXPECT_EQ(got.level, expected.level);
        EXPECT_EQ(got.flowMeas, expected.flowMeas);
        EXPECT_EQ(got.components, 1);
    }
}

TEST(PlantBounds, AnEmptyLiquidTankLetsNothingOutWhateverDrawsFromIt)
{
    // 10 kg of water (area 1 m2, pressure held at 1 bar) drawn at 5 kg/s;
    // internal steps of 0.3 s take the tank below empty within the third
    // engine step.
    struct Case {
        const char* name;
        std::string outflow;
        // The flow the element passes on (what its links and the next node
        // see).
        std::function<double(SimPlant&)> flow;
    };
    const std::vector<Case> cases = {
        {"pump", "PType1: OUT\nP= 3\nPump: E\nPortP0= T1\nPortP1= OUT\nW= 5\nn= 50\n",
         [](SimPlant& p) { return p.Flow<Pump>("E")->W; }},
        {"valve to a lower node", "PType1: OUT\nP= 0.5\nValve: E\nPortP0= T1\nPortP1= OUT\nCv= 0.004472136\n",
         [](SimPlant& p) { return p.Flow<Valve>("E")->W; }},
        {"negative WType1", "WType1: E\nPortP0= T1\nW= -5\n",
         [](SimPlant& p) { return -*p.Flow<WType1>("E")->wport[0]->W; }},
        {"WType2 out of it", "PType1: OUT\nWType2: E\nPortP0= T1\nPortP1= OUT\nW= 5\n",
         [](SimPlant& p) { return *p.Flow<WType2>("E")->wport[1]->W; }},
        {"sink", "Source: E\nPortP0= T1\nzink= TRUE\nW= -5\n",
         [](SimPlant& p) { return -*p.Flow<Source>("E")->wport[0]->W; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tank = "TankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 0.01\nlevel= 0.01\nrho= 1000\n";
        SimPlant p("dT= 0.3\npvt= Liquid\n", "CompDef: water\n" + tank + c.outflow);
        auto* t1 = p.Node<TankL>("T1");
        ASSERT_TRUE(t1);
        p.Step();
        EXPECT_NEAR(c.flow(p), 5.0, 1e-6);
        for (int k = 0; k < 4; ++k) {
            p.Step();
            EXPECT_GE(t1->mi[0], 0.0) << k;
            EXPECT_GE(t1->level, 0.0) << k;
        }
        EXPECT_EQ(t1->mi[0], 0.0);
        EXPECT_EQ(t1->m, 0.0);
        EXPECT_EQ(c.flow(p), 0.0);
        EXPECT_TRUE(t1->pport[0]->empty);
        EXPECT_FALSE(p.sim->Diverged());
        EXPECT_EQ(Occurrences(p.Log(), ">>> ERROR: VsimProc sim (system s): TankL T1: empty: it lets nothing out until something flows in\n"),
                  1u)
            << p.Log();
    }

    // What flows in goes out again: the tank stays at 0 and passes on
    // what it gets.
    SimPlant p("dT= 0.3\npvt= Liquid\n", "CompDef: water\n"
                                          "TankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 0\nlevel= 0.01\nrho= 1000\n"
                                          "WType1: IN\nPortP0= T1\nW= 1\nPType1: OUT\nP= 3\n"
                                          "Pump: E\nPortP0= T1\nPortP1= OUT\nW= 5\nn= 50\n");
    auto* t1 = p.Node<TankL>("T1");
    ASSERT_TRUE(t1);
    p.Step(10);
    EXPECT_GE(t1->mi[0], 0.0);
    EXPECT_LE(t1->mi[0], 1.0);
}

TEST(PlantBounds, AStateBeyondItsBoundsIsReportedAndReachesTheVariablesAsBad)
{
    struct Case {
        const char* name;
        const char* settings;
        const char* units;
        const char* linked; // the unit and value linked to the variable
        const char* report; // the log's description of the state
        const char* change; // what the operator is told to change
    };
    const char* liquidTank = "PType1: S\nP= 4\nT= 20\n"
                             "TankL: T1\nmode= DYNAMIC\nP= 1\nV= 0.001\nlevel= 0.01\nVtot= 0.002\nrho= 1000\n"
                             "Valve: V1\nPortP0= S\nPortP1= T1\nCv= 10\nhpos= 50\n";
    const char* gasTank = "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\n"
                          "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 0.01\n"
                          "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.01\nhpos= 50\n"
                          "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.01\nhpos= 50\n";
    const std::vector<Case> cases = {
        {"liquid tank, EULER", "method= EULER\npvt= Liquid\n", liquidTank, "PModel/T1\nData= level\n",
         "TankL T1 left its physical bounds at model time 1: its liquid volume ",
         "use a smaller dT= (now 1) or method= IEULER (now EULER)"},
        {"liquid tank, RK4", "method= RK4\npvt= Liquid\n", liquidTank, "PModel/T1\nData= level\n",
         "TankL T1 left its physical bounds at model time 1: its liquid volume ",
         "use a smaller dT= (now 1) or method= IEULER (now RK4)"},
        {"gas tank, EULER", "method= EULER\n", gasTank, "PModel/T1\nData= P\n",
         "Tank T1 left its physical bounds at model time 2: its mass -", "use a smaller dT= (now 1) or method= IEULER"},
        {"gas tank, RK4", "method= RK4\n", gasTank, "PModel/T1\nData= P\n",
         "Tank T1 left its physical bounds at model time 1: its mass -", "use a smaller dT= (now 1) or method= IEULER"},
        {"gas tank, IEULER", "method= IEULER\n", gasTank, "PModel/T1\nData= P\n", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        Appl* root = h.Start(std::string("System: s\nNsecs= 1\nDmmyAppl: d\nCvr: X\nMode= TRACKING\n"
                                         "VsimProc: sim\nNsecs= 1\ndT= 1\nXvrRelAddr= TRUE\n") +
                             c.settings + "CompDef: c\nMw= 29\nCp= 1000\n" + c.units + "VsimXvr: X\nObj= " + c.linked);
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* x = Variable(root, "X");
        ASSERT_TRUE(sim && x);
        const int first = root->N + 1;
        h.Step(6);
        const smpl last = x->Meas(root->N);
        if (!c.report) {
            EXPECT_FALSE(sim->Diverged());
            EXPECT_TRUE(Good(last));
            EXPECT_EQ(h.Log().find("physical bounds"), std::string::npos) << h.Log();
            continue;
        }
        EXPECT_TRUE(sim->Diverged());
        EXPECT_EQ(Occurrences(h.Log(), std::string(">>> ERROR: VsimProc sim (system s): ") + c.report), 1u) << h.Log();
        EXPECT_EQ(Occurrences(h.Log(), c.change), 1u) << h.Log();
        EXPECT_EQ(Occurrences(h.Log(), "The simulator stops; its values go to the variables as bad. A change of "
                                       "dT= or method= resumes it from its last good state.\n"),
                  1u);
        // The operator sees it in the system's box.
        const std::vector<std::string> box = EngineHarness::Texts(h.Box("s"));
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box.back().rfind("VsimProc sim: ", 0), 0u) << box.back();
        EXPECT_NE(box.back().find(c.change), std::string::npos) << box.back();
        EXPECT_NE(box.back().find("; values bad"), std::string::npos) << box.back();
        // From the step after the divergence on, the variable holds the last
        // good value, marked bad, and its application fails it: nothing
        // absurd is passed on.
        int k = first;
        while (k <= root->N && Good(x->Meas(k)))
            ++k;
        ASSERT_GT(k, first);
        ASSERT_LE(k, root->N);
        const double lastGood = x->Meas(k - 1).value;
        for (; k <= root->N; ++k) {
            EXPECT_FALSE(Good(x->Meas(k))) << k;
            EXPECT_EQ(x->Meas(k).value, lastGood) << k;
        }
        EXPECT_EQ(x->GetStatus(), XvrStatus::FAILED);
    }
}

TEST(PlantBounds, AControllerDoesNotActOnADivergedPlant)
{
    // The example with a plant tank of 2 litres filled through a valve a
    // thousand times too large: the plant diverges in its first step.
    std::ifstream in(TestDataPath("../../examples/tank_level.cfg"));
    std::stringstream text;
    text << in.rdbuf();
    std::string cfg = text.str();
    const size_t plant = cfg.find("VsimProc: plant");
    ASSERT_NE(plant, std::string::npos);
    auto replace = [&cfg, plant](const std::string& from, const std::string& to) {
        const size_t at = cfg.find(from, plant);
        ASSERT_NE(at, std::string::npos) << from;
        cfg.replace(at, from.size(), to);
    };
    replace("V= 2\nlevel= 1\nVtot= 4", "V= 0.001\nlevel= 0.01\nVtot= 0.002");
    replace("Cv= 0.0018", "Cv= 10");
    replace("method= RK4", "method= EULER");

    EngineHarness h;
    Appl* root = h.Start(cfg);
    ASSERT_TRUE(root);
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_TRUE(ctrl);
    auto* speed = dynamic_cast<Mvr*>(Variable(root, "PumpSpeed"));
    auto* level = dynamic_cast<Cvr*>(Variable(root, "Level"));
    ASSERT_TRUE(speed && level);
    h.Step(4);
    EXPECT_TRUE(dynamic_cast<VsimProc*>(root->procs->First())->Diverged());
    EXPECT_FALSE(Good(level->Meas(root->N)));
    EXPECT_LT(std::fabs(level->Meas(root->N).value), 1.5);
    EXPECT_EQ(speed->GetStatus(), XvrStatus::FAILED);
    EXPECT_EQ(Variable(root, "LevelSP")->GetStatus(), XvrStatus::FAILED);
    // The controller moves nothing it has no good measurement of.
    EXPECT_EQ(speed->Meas(root->N).value, 50.0);
}

TEST(PlantBounds, ParametersBeyondTheRangeOfTheUnitsAreRefusedWithALine)
{
    struct Case {
        const char* name;
        std::string units;
        std::string line;
        std::function<bool(SimPlant&)> holds; // the value the unit computes with
    };
    const std::string tank = "TankL: T1\nmode= DYNAMIC\nVtot= 4\n";
    const std::vector<Case> cases = {
        {"TankL density", tank + "rho= 1e-308\n", "TankL T1: rho= 1e-308 is outside 1e-06 .. 100000, 1000 used\n",
         [](SimPlant& p) { return p.Node<TankL>("T1")->rho == 1000.0; }},
        {"TankL volume", tank + "V= 1e308\n", "TankL T1: V= 1e+308 is outside 0 .. 1e+09, 1 used\n",
         [](SimPlant& p) { return p.Node<TankL>("T1")->Vliq == 1.0; }},
        {"TankL level", tank + "level= 1e308\n", "TankL T1: level= 1e+308 is outside 1e-06 .. 10000, 1 used\n",
         [](SimPlant& p) { return p.Node<TankL>("T1")->level == 1.0; }},
        {"Tank volume", "Tank: T1\nmode= DYNAMIC\nV= 1e300\n",
         "Tank T1: V= 1e+300 is outside 1e-09 .. 1e+09, 10 used\n",
         [](SimPlant& p) { return p.Node<Tank>("T1")->V == 10.0; }},
        {"Tank temperature", "Tank: T1\nmode= DYNAMIC\nT= -300\n",
         "Tank T1: T= -300 is not above absolute zero (-273.15) and at most 10000, 10 used\n",
         [](SimPlant& p) { return p.Node<Tank>("T1")->T == 10.0; }},
        {"boundary pressure", "PType1: B\nP= 1e300\n", "PType1 B: P= 1e+300 is outside -10000 .. 10000, 1 used\n",
         [](SimPlant& p) { return p.Node<PType1>("B")->P == 1.0; }},
        {"valve coefficient", "PType1: A\nPType1: B\nValve: V1\nPortP0= A\nPortP1= B\nCv= 1e300\n",
         "Valve V1: Cv= 1e+300 is outside 0 .. 1e+06, 0.01 used\n",
         [](SimPlant& p) { return p.Flow<Valve>("V1")->Cv == 0.01; }},
        {"pump speed", "PType1: A\nPType1: B\nP= 2\nPump: P1\nPortP0= A\nPortP1= B\nn= -1e300\n",
         "Pump P1: n= -1e+300 is outside -1e+06 .. 1e+06, 50 used\n",
         [](SimPlant& p) { return p.Flow<Pump>("P1")->n == 50.0; }},
        {"component", "CompDef: heavy\nMw= 1e300\nPType1: B\n",
         "** CompDef heavy: Mw= 1e+300 is outside 0.001 .. 1e+09, 100 used **\n",
         [](SimPlant& p) { return p.sim->shared->table[1]->Mw == 100.0; }},
        // Negative absolute pressures are computed as given, with a line.
        {"negative boundary pressure", "PType1: B\nP= -5\n",
         "PType1 B: P= -5 bar is a negative absolute pressure: computed as given\n",
         [](SimPlant& p) { return p.Node<PType1>("B")->P == -5.0; }},
        {"negative gas-cap pressure", tank + "P= -1\n",
         "TankL T1: P= -1 bar is a negative absolute pressure: computed as given\n",
         [](SimPlant& p) { return p.Node<TankL>("T1")->P == -1.0; }},
        // A pump built without a pressure rise drops its configured flow.
        {"pump between equal pressures", "PType1: A\nPType1: B\nPump: P1\nPortP0= A\nPortP1= B\nW= 5\n",
         "Pump P1: no pressure rise at the build (outlet 1 bar, inlet 1 bar): W= 5 is not fitted and the pump "
         "delivers nothing\n",
         [](SimPlant& p) { return p.Flow<Pump>("P1")->W == 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimPlant p("pvt= Liquid\n", "CompDef: water\n" + c.units);
        ASSERT_TRUE(p.sim);
        EXPECT_EQ(Occurrences(p.Log(), c.line), 1u) << p.Log();
        EXPECT_TRUE(c.holds(p));
        p.Step(3);
        EXPECT_FALSE(p.sim->Diverged()) << p.Log();
    }
}
