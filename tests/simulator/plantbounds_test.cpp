// What a simulated plant must not do: change when another system starts in
// the same program, let anything out of an empty liquid tank or more than
// an emptying one holds (or say so more than once while it keeps running
// dry), pass a state beyond its physical bounds on as a good value (the
// liquid tank filled through a large valve, the small gas tanks between
// two pressures, a gas tank in vacuum settling below both of them, heated
// or not, a valve's lag, at the integrator settings that diverge), stop
// where it is right (a tank whose controller turns its flows within a
// step, a heated tank beyond what is connected to it), call a valve at
// its end a divergence, stay stopped when the setting at fault is changed,
// let a controller act on it or on a diverged model, leave gaps in the
// controller's histories while its model was not valid, or compute with
// parameters beyond the range of its units; a lag or a node the method
// cannot follow (alone or with the tanks it is coupled to) is warned of
// at the start.
#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "engineharness.h"
#include "mvr.h"
#include "simplant.h"
#include "simtestunits.h"
#include "testsupport.h"
#include "vmpcappl.h"
#include "vsimcontrol.h"
#include "vsimflows.h"
#include "vsimmodl.h"
#include "vsimnodes.h"
#include "vsimsolver.h"
#include "vsimvalves.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// A gas tank of volume V between a 10 bar and a 1 bar node, through valves
// of coefficient Cv.
std::string GasTank(const char* V, const char* Cv)
{
    return std::string("PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\n") +
           "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= " + V + "\nValve: V1\nPortP0= HI\nPortP1= T1\nCv= " + Cv +
           "\nhpos= 50\nValve: V2\nPortP0= T1\nPortP1= LO\nCv= " + Cv + "\nhpos= 50\n";
}

// A gas tank of 50 m3 at 0.01 bar and 60 C between nodes of 0.02 and 0.005
// bar, through valves of Cv 1 at 50 %. Equal flows through both valves
// give 0.02 (0.02 - P) = P (P - 0.005): it settles at 0.013860 bar and 60
// C, its residence time 1.28 s (0.72 s at the start).
const char* const VacuumTank = "PType1: HI\nP= 0.02\nT= 60\nPType1: LO\nP= 0.005\nT= 60\n"
                               "Tank: T1\nmode= DYNAMIC\nP= 0.01\nT= 60\nV= 50\n"
                               "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 1\nhpos= 50\n"
                               "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 1\nhpos= 50\n";

// A gas tank of 1 m3 at P bar and 20 C between nodes of 10.2 and 9.8 bar,
// through valves of Cv 0.002 at 50 %. Its balance: 10.0020 bar, 20 C.
std::string NarrowTank(const char* P)
{
    return std::string("PType1: HI\nP= 10.2\nT= 20\nPType1: LO\nP= 9.8\nT= 20\nTank: T1\nmode= DYNAMIC\nP= ") + P +
           "\nT= 20\nV= 1\nValve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
           "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n";
}

// Two gas tanks of 1 m3 at 10 bar and 20 C joined by a valve of Cv 0.004,
// fed through valves of Cv 0.0005 from 10.4 bar and into 9.6 bar, all at
// 50 %: they settle at 10.0109 and 10.0045 bar.
const char* const CoupledTanks = "PType1: HI\nP= 10.4\nT= 20\nPType1: LO\nP= 9.6\nT= 20\n"
                                 "Tank: A\nmode= DYNAMIC\nP= 10\nT= 20\nV= 1\n"
                                 "Tank: B\nmode= DYNAMIC\nP= 10\nT= 20\nV= 1\n"
                                 "Valve: FA\nPortP0= HI\nPortP1= A\nCv= 0.0005\nhpos= 50\n"
                                 "Valve: AB\nPortP0= A\nPortP1= B\nCv= 0.004\nhpos= 50\n"
                                 "Valve: FB\nPortP0= B\nPortP1= LO\nCv= 0.0005\nhpos= 50\n";

// A gas tank of 1 m3 at 10 bar and 20 C blown down through a valve into a
// 1 bar node: its gas cools as it expands, along the isentrope T0 (P /
// P0)^(R / cp): -112.4 C at 1.230 bar after 5 s.
const char* const Blowdown = "PType1: LO\nP= 1\nT= 20\nTank: T1\nmode= DYNAMIC\nP= 10\nT= 20\nV= 1\n"
                             "Valve: V1\nPortP0= LO\nPortP1= T1\nCv= 0.01\nhpos= 50\n";

// A 1 m3 tank at 1 bar filled from 10 bar through Cv 0.002, its outlet
// shut (a dead end): it ends at 10 bar, heated by the compression to
// 121.95 C.
const char* const DeadEndFill = "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\n"
                                "Tank: T1\nmode= DYNAMIC\nP= 1\nT= 20\nV= 1\n"
                                "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                                "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 0\n";

// A tank's pressure P (bar) and temperature T (C) at plant time t (s), by
// an independent integration (DOP853, tolerances 1e-12) of the equations.
struct Check {
    double t;
    double P, T;
};

// The heat input of a tank, 60 W from the variable U.
const char* const HeatedByU = "VsimXvr: U\nObj= PModel/T1\nData= Q\nSlct= MVRLAST\n";

// An actuator of 0.3 s between two pressures, its demand stepped from 50 to
// 60 % by the output-only link U.
const char* const ValveLag = "PType1: A\nP= 5\nPType1: B\nP= 1\n"
                             "Valve: V1\nPortP0= A\nPortP1= B\nCv= 0.002\nmode= DYNAMIC\ntau= 0.3\nhpos= 50\n"
                             "VsimXvr: U\nObj= WModel/V1\nData= hin\nSlct= MVRLAST\n";

// A gas tank of 1 m3 at 5 bar between the 10 and 1 bar of GasTank, whose
// pressure a PI controller holds at 5 bar by the inlet valve's position
// (Kp 20 per bar, Ti 1 s, 0 to 100 %): its net inflow turns twice in the
// first 10 s (at 2.09 and 8.07 s) as the pressure swings from 4.45 to
// 5.10 bar and back.
std::string HeldTank()
{
    return GasTank("1", "0.002") + "PIDCon: PC\nObjY= PModel/T1\ny= P\nObjU= WModel/V1\nu= hin\nref= 5\nKp= 20\n"
                                   "Ti= 1\numin= 0\numax= 100\n";
}

// System "s" (with events, and a box taking every level) stepping seconds
// seconds at a time: the variables X (controlled, tracking) and U (an Mvr
// of 60), and the plant "sim" with the settings and units given, its unit
// value linked to X.
std::string BoundsSystem(const std::string& events, const std::string& settings, const std::string& units,
                         const char* linked, const char* seconds = "1")
{
    return std::string("System: s\nNsecs= ") + seconds + "\nEventOn= ON\nMsgBox: s\nMinLvl= 1\nMaxLvl= 4\n" + events +
           "DmmyAppl: d\nCvr: X\nMode= TRACKING\nMvr: U\nMode= TRACKING\nMeas= 60\n"
           "VsimProc: sim\nNsecs= 1\ndT= 1\nXvrRelAddr= TRUE\n" +
           settings + "CompDef: c\nMw= 29\nCp= 1000\n" + units + "VsimXvr: X\nObj= " + linked;
}

// One change of the bundled example: from replaced by to, at its first
// place at or after the first place of after ("": the start of the file).
struct Edit {
    std::string after, from, to;
};

// The surge-tank example with the edits made; a text an edit does not find
// fails the test.
std::string TankExample(const std::vector<Edit>& edits)
{
    std::ifstream in(TestDataPath("../../examples/tank_level.cfg"));
    std::stringstream text;
    text << in.rdbuf();
    std::string cfg = text.str();
    for (const Edit& e : edits) {
        const size_t block = cfg.find(e.after);
        const size_t at = block == std::string::npos ? block : cfg.find(e.from, block);
        EXPECT_NE(at, std::string::npos) << e.after << ": " << e.from;
        if (at != std::string::npos)
            cfg.replace(at, e.from.size(), e.to);
    }
    return cfg;
}

// The example's inlet valve moved by the controller itself: no level
// controller in the model or the plant, the level set point LevelSP (0 to
// 100 %, 2 % a step) linked to the valve's demand, a header of 3 bar (3.1
// in the model), and a product flow of 8 kg/s asked for at step 20, more
// than the fully open valve lets in.
std::vector<Edit> ValveAtItsEnd()
{
    const std::string lc = "PIDCon: LC\nObjY= PModel/TANK\ny= level\nObjU= WModel/INLET\nu= hin\nref= 1\nKp= 400\n"
                           "Ti= 100\numin= 0\numax= 100\nBumplessOn= ON\n";
    std::vector<Edit> edits = {
        {"", "SetPntOn= 6'", "SetPntOn= 8'"},
        {"Mvr: LevelSP", "Unit= \"m\"\nNfix= 3\nPlotMax= 1.6\nPlotMin= 0.4\nSpan= 1\nMeas= 1\nHighOn= 1.5\nLowOn= 0.5\n"
                         "MaxUp= 0.01\nMaxDn= -0.01\n",
         "Unit= \"%\"\nNfix= 1\nPlotMax= 100\nPlotMin= 0\nSpan= 50\nMeas= 50\nHighOn= 100\nLowOn= 0\nMaxUp= 2\n"
         "MaxDn= -2\n"},
        {"VsimModl: model", "P= 4.2\n", "P= 3.1\n"},
        {"VsimProc: plant", "P= 4\n", "P= 3\n"},
    };
    for (const char* simulator : {"VsimModl: model", "VsimProc: plant"}) {
        edits.push_back({simulator, lc, ""});
        edits.push_back({simulator, "Obj= CModel/LC\nData= ref", "Obj= WModel/INLET\nData= hin"});
    }
    return edits;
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
        EXPECT_EQ(Occurrences(p.Log(), ">>> ERROR: VsimProc sim (system s): TankL T1: empty: it lets nothing out "
                                       "until something flows in\n"),
                  1u)
            << p.Log();
    }

    // What flows in goes out again: the tank stays at 0 and passes on
    // what it gets. Fed 1 kg/s and drawn at 5, it runs dry again in every
    // step of an hour: one episode, said once, whatever the method.
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(std::string("dT= 0.3\npvt= Liquid\nmethod= ") + m.name + "\n",
                   "CompDef: water\nTankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 0\nlevel= 0.01\nrho= 1000\n"
                   "WType1: IN\nPortP0= T1\nW= 1\nPType1: OUT\nP= 3\nPump: E\nPortP0= T1\nPortP1= OUT\nW= 5\nn= 50\n");
        auto* t1 = p.Node<TankL>("T1");
        ASSERT_TRUE(t1);
        for (int k = 0; k < 3600; ++k) {
            p.Step();
            ASSERT_GE(t1->mi[0], 0.0) << k;
            ASSERT_LE(t1->mi[0], 1.0) << k;
        }
        EXPECT_FALSE(p.sim->Diverged());
        EXPECT_EQ(Occurrences(p.Log(), "TankL T1: empty: it lets nothing out"), 1u) << p.Log();
        EXPECT_EQ(Occurrences(p.Log(), "TankL T1: runs empty"), 1u) << p.Log();
    }
}

TEST(PlantBounds, AnEmptyingTankGivesOutWhatItHoldsAndNoMore)
{
    // 20.3 kg drawn at 6 kg/s: 5 by a pump into T2, 1 by a given flow into
    // T3 (10 kg each); 8 steps of 1 s run it empty within the fourth.
    const std::string units = "CompDef: water\n"
                              "TankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 0.0203\nlevel= 0.0203\nrho= 1000\n"
                              "TankL: T2\nmode= DYNAMIC\nconstP= ON\nP= 2\nV= 0.01\nlevel= 0.01\nrho= 1000\n"
                              "TankL: T3\nmode= DYNAMIC\nconstP= ON\nV= 0.01\nlevel= 0.01\nrho= 1000\n"
                              "Pump: E\nPortP0= T1\nPortP1= T2\nW= 5\nn= 50\n";
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant p(std::string("pvt= Liquid\nmethod= ") + m.name + "\n",
                   units + "WType2: F\nPortP0= T1\nPortP1= T3\nW= 1\n");
        auto* t1 = p.Node<TankL>("T1");
        auto* t2 = p.Node<TankL>("T2");
        auto* t3 = p.Node<TankL>("T3");
        ASSERT_TRUE(t1 && t2 && t3);
        const double total = 40.3;
        for (int k = 0; k < 8; ++k) {
            p.Step();
            EXPECT_GE(t1->mi[0], 0.0) << k;
            EXPECT_NEAR(t1->mi[0] + t2->mi[0] + t3->mi[0], total, 1e-9 * total) << k;
        }
        EXPECT_FALSE(p.sim->Diverged()) << p.Log();
        EXPECT_EQ(Occurrences(p.Log(), "TankL T1: runs empty: it gives out the "), 1u) << p.Log();
        if (m.value == VsimMethod::EULER) {
            // The 2.3 kg of the fourth step go out in the flows' shares.
            EXPECT_EQ(t1->mi[0], 0.0);
            EXPECT_NEAR(t2->mi[0] - 10.0, 20.3 * 5 / 6, 1e-9);
            EXPECT_NEAR(t3->mi[0] - 10.0, 20.3 / 6, 1e-9);
        }
    }

    // A link to a given flow reads what passes: -1, then the share of the
    // last 2.3 kg, then nothing; the given flow stays.
    EngineHarness h;
    Appl* root = h.Start(BoundsSystem("", "pvt= Liquid\n", units + "WType1: F\nPortP0= T1\nW= -1\n",
                                      "WModel/F\nData= W\n"));
    ASSERT_TRUE(root);
    auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
    Xvr* x = Variable(root, "X");
    ASSERT_TRUE(sim && x);
    const int first = root->N;
    h.Step(7);
    std::vector<double> read;
    for (int k = first; k <= root->N; ++k) {
        ASSERT_TRUE(Good(x->Meas(k))) << k;
        read.push_back(x->Meas(k).value);
    }
    const std::vector<double> expected = {-1, -1, -1, -1, float(-2.3 / 6), 0, 0, 0};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(dynamic_cast<WType1*>(sim->WModels->Child("F"))->W, -1.0);
}

TEST(PlantBounds, AStateBeyondItsBoundsIsReportedAndReachesTheVariablesAsBad)
{
    struct Case {
        const char* name;
        const char* settings;
        std::string units;
        const char* linked; // the unit and value linked to the variable
        const char* report; // the log's description of the state
        // What the operator is told to change: a dT= below the step the
        // method follows the unit at (2 lags of the valve, 2.51 time
        // constants of the tank at RK4), or for a step not followed one
        // that divides the engine step and brings the error to a quarter
        // of its tolerance, and the method.
        const char* change;
        double low, high;   // the range of every good value of the variable
        double reach = NAN; // a value the good values reach (the end of the range nearer to it)
        const char* seconds = "1"; // the system's step
        // The variable from the start on, from an independent integration
        // (DOP853, tolerances 1e-11), within 1e-5.
        std::vector<double> reference = {};
    };
    const char* liquidTank = "PType1: S\nP= 4\nT= 20\n"
                             "TankL: T1\nmode= DYNAMIC\nP= 1\nV= 0.001\nlevel= 0.01\nVtot= 0.002\nrho= 1000\n"
                             "Valve: V1\nPortP0= S\nPortP1= T1\nCv= 10\nhpos= 50\n";
    const double level = VsimRange::Level, pressure = VsimRange::Pressure;
    const std::vector<Case> cases = {
        {"liquid tank, EULER", "method= EULER\npvt= Liquid\n", liquidTank, "PModel/T1\nData= level\n",
         "TankL T1 left its physical bounds at model time 1: its liquid volume ",
         " (now 1) or method= IEULER (now EULER)", 0.0, level},
        {"liquid tank, RK4", "method= RK4\npvt= Liquid\n", liquidTank, "PModel/T1\nData= level\n",
         "TankL T1 left its physical bounds at model time 1: its liquid volume ",
         " (now 1) or method= IEULER (now RK4)", 0.0, level},
        // Beyond the 10 bar that feeds it after one step.
        {"gas tank, EULER", "method= EULER\n", GasTank("0.01", "0.01"), "PModel/T1\nData= P\n",
         "Tank T1 left its physical bounds at model time 1: its pressure 172.014 bar is outside 1 .. 10 bar",
         " (now 1) or method= IEULER", 0.5, 10.5},
        {"gas tank, RK4", "method= RK4\n", GasTank("0.01", "0.01"), "PModel/T1\nData= P\n",
         "Tank T1 left its physical bounds at model time 1: its mass -", " (now 1) or method= IEULER", 0.0,
         pressure},
        // Its states move with 6 ms: the first implicit step of 1 s from 5
        // bar does not reach where two of 0.5 s do (its temperature 0.86 K
        // apart, 5.75 times 1 % of the 15 K floor).
        {"gas tank, IEULER", "method= IEULER\n", GasTank("0.01", "0.01"), "PModel/T1\nData= P\n",
         "Tank T1 was not followed by its integration at model time 1: its temperature is 20.4626844 C with dT= 1, "
         "where a run at dT= 0.5 carried alongside it reached 20.0310856 C: an error of about 0.863 K, 5.75 times its "
         "tolerance (1 % of the 15 K it ranges over)",
         "use a dT= of 0.04 or less (now 1)", 1.0, 10.0},
        // 38.4 bar after one step, which no unit refuses but nothing
        // connected explains (the mass went below 0 after the next).
        {"gas tank of 0.05 m3, EULER", "method= EULER\n", GasTank("0.05", "0.01"), "PModel/T1\nData= P\n",
         "Tank T1 left its physical bounds at model time 1: its pressure 38.4028 bar is outside 1 .. 10 bar",
         " (now 1) or method= IEULER", 0.5, 10.5},
        // Its first step at dT= 0.5 ends a third away from the one at dT=
        // 1 (it went colder than its pressure allows after two steps, its
        // mass below 0 after four).
        {"gas tank of 0.5 m3, EULER", "method= EULER\n", GasTank("0.5", "0.01"), "PModel/T1\nData= P\n",
         "Tank T1 was not followed by its integration at model time 1: its pressure is 8.34028366 bar with dT= 1, "
         "where a run at dT= 0.5 carried alongside it reached 6.276378 bar: an error of about 4.13 bar, 183 times its "
         "tolerance (0.25 % of the 9 bar it ranges over)",
         "use a dT= of 0.00125 or less (now 1) or method= IEULER (now EULER)", 0.5, 10.5},
        // After one step its energy is half what steps of 0.5 s give (it
        // would settle at 0.00108 bar and -233 C).
        {"gas tank in vacuum, RK4", "method= RK4\n", VacuumTank, "PModel/T1\nData= P\n",
         "Tank T1 was not followed by its integration at model time 1: its temperature is -16.9572468 C with dT= 1, "
         "where a run at dT= 0.5 carried alongside it reached 74.4865756 C",
         "use a dT= of 0.2 or less (now 1) or method= IEULER (now RK4)", 0.005, 0.02},
        // Between 10.2 and 9.8 bar: RK4 at dT= 4 would settle at 9.061 bar
        // and -7.85 C, where both its flows run in (its first step ends
        // apart from two of 2 s); at dT= 2 at the balance, 10.00196 bar.
        {"narrow range, RK4 at dT= 4", "method= RK4\ndT= 4\n", NarrowTank("10"), "PModel/T1\nData= P\n",
         "Tank T1 was not followed by its integration at model time 4: ",
         "use a dT= of 1 or less (now 4) or method= IEULER (now RK4)", 9.8, 10.2},
        {"narrow range, RK4 at dT= 2", "method= RK4\ndT= 2\n", NarrowTank("10"), "PModel/T1\nData= P\n", nullptr,
         nullptr, 10.0, 10.002, 10.0019},
        // The same heated by the 60 W of U: its pressure and settling rules
        // hold as before (at dT= 2 it heads for 10.00220 bar and 20.05 C
        // after 8 s).
        {"narrow range heated, RK4 at dT= 4", "method= RK4\ndT= 4\n", NarrowTank("10") + HeatedByU,
         "PModel/T1\nData= P\n", "Tank T1 was not followed by its integration at model time 4: ",
         "use a dT= of 1 or less (now 4) or method= IEULER (now RK4)", 9.8, 10.2},
        {"narrow range heated, RK4 at dT= 2", "method= RK4\ndT= 2\n", NarrowTank("10") + HeatedByU,
         "PModel/T1\nData= P\n", nullptr, nullptr, 10.0, 10.0023, 10.0021},
        // Held at 5 bar by a PI controller whose flows turn within an
        // engine step of 10 s (1,000 internal steps): the step's balance is
        // no settling where the flows do not balance.
        {"tank held by a PI controller, 10 s steps", "method= RK4\ndT= 0.01\n", HeldTank(), "PModel/T1\nData= P\n",
         nullptr, nullptr, 4.95, 5.052, 5.05, "10", {5.0, 5.051261, 5.003598, 5.000103, 5.000013, 5.000009}},
        {"tank held by a PI controller, 1 s steps", "method= RK4\ndT= 0.01\n", HeldTank(), "PModel/T1\nData= P\n",
         nullptr, nullptr, 4.45, 5.02, 4.4532, "1", {5.0, 4.579194, 4.453182, 4.535367, 4.710235, 4.886824}},
        // What the bounds let pass: the vacuum tank at a step it follows,
        // heated by compression above both nodes' 60 C (75.2 C after a
        // second); the tank blown down, cooled by expansion far below the
        // 20 C of everything connected to it.
        {"gas tank in vacuum, RK4 at dT= 0.1", "method= RK4\ndT= 0.1\n", VacuumTank, "PModel/T1\nData= T\n", nullptr,
         nullptr, 60.0, 75.2, 75.0},
        {"gas tank blown down, RK4 at dT= 0.1", "method= RK4\ndT= 0.1\n", Blowdown, "PModel/T1\nData= T\n", nullptr,
         nullptr, -112.5, 20.0, -112.3},
        // 167,019 bar after one step: beyond any pressure a unit takes.
        {"gas tank of 1 litre through large valves, EULER", "method= EULER\n", GasTank("0.001", "1"),
         "PModel/T1\nData= P\n",
         "Tank T1 left its physical bounds at model time 1: its pressure 167019 bar is beyond 10000 bar",
         " (now 1) or method= IEULER", 0.0, pressure},
        // From 50 % to 83 % after one step, further from its demand of 60 %
        // than it started (then 5.6 %, then 187 %).
        {"valve lag, EULER", "method= EULER\npvt= Liquid\n", ValveLag, "WModel/V1\nData= hpos\n",
         "Valve V1 left its physical bounds at model time 1: its position went from 50 to 83.3333 %, away from its "
         "demand of 60 %",
         "use a dT= below 0.6 (now 1) or method= IEULER (now EULER)", 0.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        Appl* root = h.Start(BoundsSystem("", c.settings, c.units, c.linked, c.seconds));
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* x = Variable(root, "X");
        ASSERT_TRUE(sim && x);
        const int first = root->N + 1;
        h.Step(6);
        for (size_t i = 0; i < c.reference.size(); ++i)
            EXPECT_NEAR(x->Meas(first + int(i)).value, c.reference[i], 1e-5) << i;
        bool reached = std::isnan(c.reach);
        for (int k = first - 1; k <= root->N; ++k)
            if (Good(x->Meas(k))) {
                const double v = x->Meas(k).value;
                EXPECT_GE(v, c.low) << k;
                EXPECT_LE(v, c.high) << k;
                reached = reached || (c.reach > (c.low + c.high) / 2 ? v >= c.reach : v <= c.reach);
            }
        EXPECT_TRUE(reached);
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
        EXPECT_NE(box.back().find(": use a dT= "), std::string::npos) << box.back();
        EXPECT_NE(box.back().find("; values bad"), std::string::npos) << box.back();
        // From the step after the divergence on, the variable holds the last
        // good value, marked bad, and its application fails it: nothing
        // absurd is passed on.
        int k = first;
        while (k <= root->N && Good(x->Meas(k)))
            ++k;
        ASSERT_LE(k, root->N);
        const double lastGood = x->Meas(k - 1).value;
        for (; k <= root->N; ++k) {
            EXPECT_FALSE(Good(x->Meas(k))) << k;
            EXPECT_EQ(x->Meas(k).value, lastGood) << k;
        }
        EXPECT_EQ(x->GetStatus(), XvrStatus::FAILED);
    }
}

TEST(PlantBounds, AHeatedTankGoesWhereItsHeatTakesItBeyondWhatIsConnected)
{
    // A gas tank of 1 m3 on a 10 bar node through a valve of Cv 0.0002 at
    // 50 %, heated by 20 kW: its heat drives it above the node, its gas
    // hotter than anything connected. An independent integration (DOP853,
    // tolerances 1e-12) gives every 10 s:
    const double pressure[] = {10.579604, 10.987762, 11.292371, 11.519462, 11.685453, 11.802306};
    const double temperature[] = {41.81503, 62.62581, 83.13290, 103.63793, 124.34668, 145.42250};
    SimPlant p("dT= 0.5\nmethod= RK4\n", "CompDef: air\nMw= 29\nCp= 1000\nPType1: HI\nP= 10\nT= 20\n"
                                         "Tank: T1\nmode= DYNAMIC\nP= 10\nT= 20\nV= 1\n"
                                         "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.0002\nhpos= 50\n");
    auto* tank = p.Node<Tank>("T1");
    ASSERT_TRUE(tank);
    tank->Q = 20000;
    for (int k = 0; k < 6; ++k) {
        p.Step(10);
        EXPECT_NEAR(tank->P, pressure[k], 1e-4) << k;
        EXPECT_NEAR(tank->T, temperature[k], 1e-3) << k;
    }
    EXPECT_FALSE(p.sim->Diverged()) << p.Log();
    EXPECT_EQ(p.Log().find("WARNING"), std::string::npos) << p.Log();
}

TEST(PlantBounds, AValveDemandedBeyondItsStrokeGoesToItsEndAndNoFurther)
{
    // A valve between 4 and 1 bar (water), its demand given by the Mvr U,
    // or a level controller whose output limits are left at their
    // defaults (plus or minus 1e12) asking for 130 % when its set point
    // steps from 1 to 1.2 m at step 3.
    struct Case {
        const char* name;
        std::string units;
        const char* demand; // U's value
        const char* events;
        double position;    // where the valve ends
        double flow;        // what it then passes (NaN: not checked)
        const char* line;   // the log's line on the demand, after the unit
    };
    const std::string between = "PType1: A\nP= 4\nPType1: B\nP= 1\nValve: V1\nPortP0= A\nPortP1= B\nCv= 0.002\n";
    const char* linked = "VsimXvr: U\nObj= WModel/V1\nData= hin\nSlct= MVRLAST\n";
    // Fully open: 0.002 x 100 x sqrt(1000 kg/m3 x 3 bar).
    const double open = 0.2 * std::sqrt(3000.0);
    const std::vector<Case> cases = {
        {"lagging, 105 %", between + "mode= DYNAMIC\ntau= 2\nhpos= 95\n" + linked, "105", "", 100.0, open,
         "Valve V1: its demand hin= 105 % is beyond the stroke 0 .. 100 %: the valve goes to 100 %\n"},
        {"static, 105 %", between + "hpos= 95\n" + linked, "105", "", 100.0, open,
         "Valve V1: its demand hin= 105 % is beyond the stroke 0 .. 100 %: the valve goes to 100 %\n"},
        {"static, -5 %", between + "hpos= 5\n" + linked, "-5", "", 0.0, 0.0,
         "Valve V1: its demand hin= -5 % is beyond the stroke 0 .. 100 %: the valve goes to 0 %\n"},
        {"level controller without output limits",
         "PType1: A\nP= 4\nTankL: T1\nmode= DYNAMIC\nP= 1\nV= 2\nlevel= 1\nVtot= 4\nrho= 1000\nn= 1\n"
         "Valve: V1\nPortP0= A\nPortP1= T1\nmode= DYNAMIC\ntau= 2\nCv= 0.0018\nhpos= 50\nPType1: B\nP= 3\n"
         "Pump: P1\nPortP0= T1\nPortP1= B\nW= 5\ndWdp= 0.00001\nn= 50\n"
         "PIDCon: LC\nObjY= PModel/T1\ny= level\nObjU= WModel/V1\nu= hin\nref= 1\nKp= 400\nTi= 100\nBumplessOn= ON\n",
         "60", "Event: s N= 3 Cmd= '/Procs/sim/CModel/LC.ref= 1.2'\n", 100.0, NAN, "Valve V1: its demand hin= 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string system = BoundsSystem(c.events, "method= RK4\ndT= 0.1\npvt= Liquid\n", c.units, "WModel/V1\nData= hpos\n");
        system.replace(system.find("Meas= 60"), 8, std::string("Meas= ") + c.demand);
        EngineHarness h;
        Appl* root = h.Start(system);
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        auto* valve = sim ? dynamic_cast<Valve*>(sim->WModels->Child("V1")) : nullptr;
        Xvr* x = Variable(root, "X");
        ASSERT_TRUE(valve && x);
        for (int k = 0; k < 40; ++k) {
            h.Step();
            ASSERT_TRUE(Good(x->Meas(root->N))) << h.Log();
            EXPECT_GE(x->Meas(root->N).value, 0.0);
            EXPECT_LE(x->Meas(root->N).value, 100.0);
        }
        EXPECT_FALSE(sim->Diverged());
        EXPECT_NEAR(x->Meas(root->N).value, c.position, 1e-4);
        if (!std::isnan(c.flow)) {
            EXPECT_NEAR(valve->W, c.flow, 1e-6 * open);
        }
        EXPECT_EQ(Occurrences(h.Log(), std::string(">>> WARNING: VsimProc sim (system s): ") + c.line), 1u) << h.Log();
        EXPECT_EQ(h.Log().find("ERROR"), std::string::npos) << h.Log();
    }
}

TEST(PlantBounds, TheControllerKeepsControlWithTheValveItMovesAtItsEnd)
{
    // The controller's perturbations of LevelSP near 100 % reach the
    // model's valve beyond its stroke: the model stays valid, the
    // controller moves the valve to its end and holds it there, and it
    // measures the valve's gain below the end, where the valve responds.
    EngineHarness h;
    Appl* root = h.Start(TankExample(ValveAtItsEnd()));
    ASSERT_TRUE(root);
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_TRUE(ctrl && ctrl->model);
    auto* setPoint = dynamic_cast<Mvr*>(Variable(root, "LevelSP"));
    auto* level = dynamic_cast<Cvr*>(Variable(root, "Level"));
    Xvr* speed = Variable(root, "PumpSpeed");
    Xvr* flow = Variable(root, "ProdFlow");
    Xvr* position = Variable(root, "InletPos");
    ASSERT_TRUE(setPoint && level && speed && flow && position);
    std::string why;
    while (root->N < 75) {
        h.Step();
        const int N = root->N;
        EXPECT_TRUE(ctrl->model->ResultsValid(&why)) << N << ": " << why;
        EXPECT_LE(position->Meas(N).value, 100.0) << N;
        if (N < 1) // the controller's first step
            continue;
        EXPECT_EQ(setPoint->GetStatus(), XvrStatus::ACTIVE) << N;
        EXPECT_EQ(speed->GetStatus(), XvrStatus::ACTIVE) << N;
    }
    EXPECT_EQ(setPoint->Meas(root->N).value, 100.0);
    EXPECT_NEAR(position->Meas(root->N).value, 100.0, 1e-3);
    EXPECT_NEAR(flow->Meas(root->N).value, 8.0, 0.01);
    // Opening the valve raises the level: the gain of LevelSP's first move
    // at the level's last evaluation point.
    int col = 0;
    while (col < level->ParCount && !(level->ParListMvr[col] == setPoint && level->ParListBlock[col] == 0))
        ++col;
    ASSERT_LT(col, level->ParCount);
    EXPECT_GT(level->Amat.Row(level->Eval.Size() - 1)[col], 0.0);
    EXPECT_EQ(h.Log().find("ERROR"), std::string::npos) << h.Log();
    EXPECT_EQ(h.Log().find("WARNING"), std::string::npos) << h.Log();
    for (const std::string& line : EngineHarness::Texts(h.Box("tanklevel")))
        EXPECT_EQ(line.find("valid"), std::string::npos) << line;
}

TEST(PlantBounds, AStoppedPlantResumesFromItsLastGoodStateWhenDtOrMethodChanges)
{
    struct Case {
        const char* name;
        const char* settings;
        std::string units;
        const char* linked;
        const char* events;
        const char* resumed; // the log line of the resume
        double low, high;    // the range of the good values after it
        double settled;      // where the value settles
    };
    const std::vector<Case> cases = {
        // Beyond its nodes' pressures at model time 1; a dT= of 0
        // integrates nothing, IEULER in steps of 0.1 s follows the tank
        // (of 6 ms) to where it settles between them within a step.
        {"gas tank", "method= EULER\n", GasTank("0.01", "0.01"), "PModel/T1\nData= P\n",
         "Event: s N= 3 Cmd= '/Procs/sim.dT= 0'\n"
         "Event: s N= 5 Cmd= '/Procs/sim.dT= 0.1'\nEvent: s N= 5 Cmd= '/Procs/sim.method= IEULER'\n",
         "dT= 0.1, method= IEULER: resumed from its last good state (model time 0) at model time 5\n", 1.0, 10.0,
         -1.0},
        // Diverged at model time 1; steps of 0.1 s follow the lag.
        {"valve lag", "method= EULER\npvt= Liquid\n", ValveLag, "WModel/V1\nData= hpos\n",
         "Event: s N= 5 Cmd= '/Procs/sim.dT= 0.1'\n",
         "dT= 0.1, method= EULER: resumed from its last good state (model time 0) at model time 5\n", 50.0, 60.0, 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        Appl* root = h.Start(BoundsSystem(c.events, c.settings, c.units, c.linked));
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* x = Variable(root, "X");
        ASSERT_TRUE(sim && x);
        h.Step(5);
        EXPECT_TRUE(sim->Diverged());
        EXPECT_FALSE(Good(x->Meas(root->N)));
        h.Step(10);
        EXPECT_FALSE(sim->Diverged()) << h.Log();
        EXPECT_EQ(Occurrences(h.Log(), std::string(">>> VsimProc sim (system s): ") + c.resumed), 1u) << h.Log();
        const std::vector<std::string> box = EngineHarness::Texts(h.Box("s"));
        const std::string settings(c.resumed, std::strchr(c.resumed, ':'));
        EXPECT_NE(std::find(box.begin(), box.end(), "VsimProc sim: resumed with " + settings), box.end());
        for (int k = 6; k <= root->N; ++k) {
            EXPECT_TRUE(Good(x->Meas(k))) << k;
            EXPECT_GE(x->Meas(k).value, c.low) << k;
            EXPECT_LE(x->Meas(k).value, c.high) << k;
        }
        if (c.settled >= 0)
            EXPECT_NEAR(x->Meas(root->N).value, c.settled, 1e-3);
        else
            EXPECT_EQ(Occurrences(h.Log(), "dT= 0 with method= EULER integrates nothing: the simulator stays "
                                           "stopped\n"),
                      1u);
    }
}

TEST(PlantBounds, AControllerActsOnNeitherADivergedPlantNorADivergedModel)
{
    // The example, its plant or its model changed as a commissioning
    // engineer might: a step of 10 s, four times the inlet valve's lag
    // (RK4 follows a lag only with steps below 2.785 lags), or a tank of 2
    // litres filled through a valve a thousand times too large. Then, where
    // a setting was the cause, an event puts it back: at step 30, or for
    // the model at step 70, after more steps than the controller predicts
    // (60), so that the histories it did not write while its model was not
    // valid reach beyond what its last valid pass wrote ahead.
    struct Case {
        const char* name;
        const char* simulator; // the header of the simulator changed
        std::vector<std::pair<std::string, std::string>> changes;
        const char* reason; // a model's: what the controller is told
        const char* fix;    // the event's command, or null
        int fixAt = 30;     // the event's step
        // The inlet valve's position is passed on as good only where it
        // starts: the first step diverged.
        bool stopsAtOnce = false;
    };
    const std::vector<std::pair<std::string, std::string>> smallTank = {
        {"V= 2\nlevel= 1\nVtot= 4", "V= 0.001\nlevel= 0.01\nVtot= 0.002"},
        {"Cv= 0.0018", "Cv= 10"},
        {"method= RK4", "method= EULER"}};
    const std::vector<Case> cases = {
        {"plant, small tank", "VsimProc: plant", smallTank, nullptr, nullptr},
        // Its first step takes the inlet valve's lag further from its
        // demand than it was (RK4 multiplies the distance by 13.7).
        {"plant, dT= 10", "VsimProc: plant", {{"dT= 1", "dT= 10"}}, nullptr, "/Procs/plant.dT= 1", 30, true},
        {"model, small tank", "VsimModl: model", smallTank, "TankL TANK left its physical bounds", nullptr},
        // Its inlet valve's lag swings (RK4 multiplies its distance to its
        // demand by 13.7 a step) beyond its stroke.
        {"model, dT= 10", "VsimModl: model", {{"dT= 1", "dT= 10"}}, "Valve INLET left its physical bounds",
         "/Appls/ctrl/Modls/model.dT= 1", 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Edit> edits;
        for (const auto& change : c.changes)
            edits.push_back({c.simulator, change.first, change.second});
        if (c.fix)
            edits.push_back({"", "VmpcAppl: ctrl",
                             "Event: tanklevel N= " + std::to_string(c.fixAt) + " Cmd= '" + c.fix + "'\nVmpcAppl: ctrl"});
        EngineHarness h;
        Appl* root = h.Start(TankExample(edits));
        ASSERT_TRUE(root);
        auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
        auto* plant = dynamic_cast<VsimProc*>(root->procs->First());
        ASSERT_TRUE(ctrl && ctrl->model && plant);
        Xvr* speed = Variable(root, "PumpSpeed");
        Xvr* setPoint = Variable(root, "LevelSP");
        Xvr* position = Variable(root, "InletPos");
        auto* level = dynamic_cast<Cvr*>(Variable(root, "Level"));
        ASSERT_TRUE(speed && setPoint && position && level);
        // No message of the histories' own reaches the operator.
        auto step = [&h]() {
            h.Step();
            for (const std::string& line : EngineHarness::Texts(h.Box("tanklevel")))
                EXPECT_EQ(line.find("put("), std::string::npos) << line;
        };
        // Through the product flow's set-point step at 20: the controller
        // moves nothing, and no value beyond its range passes as good.
        bool stopped = false;
        while (root->N < c.fixAt - 1) {
            step();
            const int N = root->N;
            EXPECT_EQ(speed->Meas(N).value, 50.0) << N;
            if (Good(position->Meas(N))) {
                EXPECT_FALSE(stopped) << N;
                EXPECT_GE(position->Meas(N).value, 0.0) << N;
                EXPECT_LE(position->Meas(N).value, 100.0) << N;
                if (c.stopsAtOnce) {
                    EXPECT_EQ(position->Meas(N).value, 50.0) << N;
                }
            }
            stopped = !Good(position->Meas(N));
            if (c.reason) {
                EXPECT_EQ(setPoint->Meas(N).value, 1.0) << N;
                if (N >= 1) { // the controller's first step
                    EXPECT_EQ(speed->GetStatus(), XvrStatus::FAILED) << N;
                    EXPECT_EQ(setPoint->GetStatus(), XvrStatus::FAILED) << N;
                }
                if (N >= 2) { // after the first prediction left the bounds
                    // The model gave no nominal value: the last one, bad,
                    // and no bias was measured: the last one, bad, where
                    // the last valid pass extrapolated one.
                    EXPECT_EQ(level->NomVal(N).status, 0) << N;
                    EXPECT_EQ(level->NomVal(N).value, level->NomVal(N - 1).value) << N;
                    EXPECT_EQ(level->Bias(N).status, 0) << N;
                    EXPECT_EQ(level->Bias(N).value, level->Bias(N - 1).value) << N;
                }
            }
        }
        EXPECT_EQ(speed->GetStatus(), XvrStatus::FAILED);
        std::string why;
        if (c.reason) {
            // The model said so once, the controller at every step; each
            // fault line of the model's units is logged once, where each
            // pass of the model logged it again.
            EXPECT_FALSE(plant->Diverged());
            EXPECT_FALSE(ctrl->model->ResultsValid(&why));
            EXPECT_EQ(why, c.reason);
            EXPECT_EQ(Occurrences(h.Log(), std::string(">>> ERROR: VsimModl model (system tanklevel): ") + c.reason),
                      1u)
                << h.Log();
            EXPECT_LT(h.Log().size(), 4000u) << h.Log();
            const std::vector<std::string> box = EngineHarness::Texts(h.Box("tanklevel"));
            EXPECT_EQ(std::count(box.begin(), box.end(), std::string("Model model not valid (") + c.reason +
                                                             "): Mvrs held"),
                      1);
        } else {
            EXPECT_TRUE(plant->Diverged());
            EXPECT_TRUE(ctrl->model->ResultsValid(&why));
        }
        if (!c.fix)
            continue;
        // Put right, the plant runs on from its last good state, or the
        // model's next history pass is valid, and the controller acts again.
        for (int k = 0; k < 30; ++k)
            step();
        EXPECT_FALSE(plant->Diverged());
        EXPECT_EQ(level->NomVal(root->N).status, 1);
        EXPECT_TRUE(ctrl->model->ResultsValid(&why));
        EXPECT_TRUE(Good(position->Meas(root->N)));
        EXPECT_EQ(speed->GetStatus(), XvrStatus::ACTIVE);
        if (c.reason)
            EXPECT_GT(speed->Meas(root->N).value, 52.0); // towards the product flow of 6
        else
            EXPECT_EQ(Occurrences(h.Log(), "VsimProc plant (system tanklevel): dT= 1, method= RK4: resumed from its "
                                           "last good state"),
                      1u)
                << h.Log();
    }
}

TEST(PlantBounds, TheExamplesValveLagsAreFollowedWithoutAFaultAtOtherSteps)
{
    // The example with its plant and its model at other settings that
    // follow its valve lags: IEULER (a linearly implicit step follows a
    // lag at any step, and the level controller's output moves within each
    // step with the valve it drives) at steps of 5 s with dT= 3 and of 10 s
    // with dT= 10, and RK4 at steps of 5 s, where after 444 steps the lag
    // rests on its demand within 1e-7 % of the stroke; and RK4 at steps
    // of 3 s with 5 s of plant time each, where the inlet valve opens
    // fully and its position, passed to InletPos as a float and back,
    // rests below its stop by that rounding. None stops, nor does the
    // controller hold its moves.
    struct Case {
        const char* system; // the system's Nsecs=
        const char* dT;
        const char* method;
        int steps;
        const char* plantSeconds = "1"; // the simulators' Nsecs=
    };
    for (const Case& c : {Case{"5", "3", "IEULER", 120}, Case{"10", "10", "IEULER", 120}, Case{"5", "1", "RK4", 460},
                          Case{"3", "0.5", "RK4", 250, "5"}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.dT + ", Nsecs " + c.system + " / " + c.plantSeconds);
        std::vector<Edit> edits = {{"", "Nsecs= 10", std::string("Nsecs= ") + c.system}};
        for (const char* simulator : {"VsimModl: model", "VsimProc: plant"}) {
            edits.push_back({simulator, "Nsecs= 1", std::string("Nsecs= ") + c.plantSeconds});
            edits.push_back({simulator, "dT= 1", std::string("dT= ") + c.dT});
            edits.push_back({simulator, "method= RK4", std::string("method= ") + c.method});
        }
        EngineHarness h;
        Appl* root = h.Start(TankExample(edits));
        ASSERT_TRUE(root);
        auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
        auto* plant = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* position = Variable(root, "InletPos");
        ASSERT_TRUE(ctrl && ctrl->model && plant && position);
        for (int k = 0; k < c.steps; ++k) {
            h.Step();
            EXPECT_TRUE(Good(position->Meas(root->N))) << root->N;
        }
        EXPECT_FALSE(plant->Diverged());
        std::string why;
        EXPECT_TRUE(ctrl->model->ResultsValid(&why)) << why;
        EXPECT_EQ(Occurrences(h.Log(), ">>> ERROR"), 0u) << h.Log();
    }
}

TEST(PlantBounds, ALagOrANodeTheMethodCannotFollowAtItsStepIsWarnedOfAtTheBuild)
{
    // EULER follows a lag only with steps below 2 lags, RK4 below 2.785; a
    // gas tank is held to 0.9 of that in its time constant, the inverse of
    // the sum of the rates of its mass and energy: of the Jacobian of the
    // two worked out by hand at the build, the eigenvalues -0.6411 and
    // -2.6109 /s for the vacuum tank (time constant 0.3075 s; EULER went
    // wrong at dT= 0.7, RK4 at 0.9) and -0.01293 and -0.92503 /s for the
    // tank between 10.2 and 9.8 bar (1.0661 s; EULER at 2.2, RK4 at 3.1,
    // where it settled at 9.52 bar). A tank built at a neighbour's pressure
    // (where its inflow is infinitely steep) is measured once it has moved
    // away from it, where the plant is. Two tanks joined by a large valve move each other:
    // linearised where they settle (10.0109 and 10.0045 bar), their fastest
    // mode is -10.32 /s, which RK4 follows below 0.2699 s and EULER below
    // 0.1938 s, while each tank's own block moves at only 5.21 /s. Every
    // warning comes with the first step.
    struct Case {
        std::string settings;
        std::string units;
        const char* warning; // after the system, or null
        // The longest stable step of the plant's linearisation: the step
        // the warning names is below it, and above 0.85 of it.
        double limit = NAN;
    };
    const std::string lagPlant = "CompDef: water\nPType1: A\nPType1: B\nP= 2\n";
    auto lag = [&lagPlant](const char* method, const char* unit, const char* tau, const char* warning) {
        return Case{std::string("pvt= Liquid\ndT= 1\nmethod= ") + method + "\n",
                    lagPlant + unit + "tau= " + tau + "\n", warning};
    };
    const std::string air = std::string("CompDef: air\nMw= 29\nCp= 1000\n") + VacuumTank;
    auto narrow = [](const char* P) { return std::string("CompDef: air\nMw= 29\nCp= 1000\n") + NarrowTank(P); };
    const char* valve = "Valve: L\nPortP0= A\nPortP1= B\nmode= DYNAMIC\n";
    const char* pump = "Pump: L\nPortP0= B\nPortP1= A\nmode= DYNAMIC\nW= 1\n";
    const std::string coupled = std::string("CompDef: air\nMw= 29\nCp= 1000\n") + CoupledTanks;
    const std::string heldB = "PIDCon: PC\nObjY= /Procs/sim/PModel/B\ny= P\nObjU= /Procs/sim/WModel/FA\nu= hin\n"
                              "ref= 10\nKp= 20\nTi= 10\numin= 0\numax= 100\n";
    const std::vector<Case> cases = {
        lag("EULER", valve, "0.5",
            "Valve L: tau= 0.5 is a lag that method= EULER cannot follow at dT= 1 (it needs dT= below 1, 2 times tau=): "
            "use a smaller dT=, method= IEULER, or a longer tau=\n"),
        lag("EULER", valve, "0.51", nullptr),
        lag("RK4", valve, "0.35",
            "Valve L: tau= 0.35 is a lag that method= RK4 cannot follow at dT= 1 (it needs dT= below 0.97475, 2.785 "
            "times tau=)"),
        lag("RK4", valve, "0.36", nullptr),
        lag("IEULER", valve, "0.01", nullptr),
        lag("EULER", pump, "0.1", "Pump L: tau= 0.1 is a lag that method= EULER cannot follow at dT= 1"),
        {"dT= 1\nmethod= RK4\n", air,
         "Tank T1: its states move with a time constant of 0.3075 (how fast its flows follow what it holds) that "
         "method= RK4 cannot follow at dT= 1 (it needs dT= below 0.770749, 2.51 times the time constant): use a "
         "smaller dT= or method= IEULER\n"},
        {"dT= 0.75\nmethod= RK4\n", air, nullptr},
        {"dT= 0.6\nmethod= EULER\n", air,
         "Tank T1: its states move with a time constant of 0.3075 (how fast its flows follow what it holds) that "
         "method= EULER cannot follow at dT= 0.6 (it needs dT= below 0.553501, 1.8 times the time constant)"},
        {"dT= 0.55\nmethod= EULER\n", air, nullptr},
        {"dT= 2.7\nmethod= RK4\n", narrow("10"),
         "Tank T1: its states move with a time constant of 1.06611 (how fast its flows follow what it holds) that "
         "method= RK4 cannot follow at dT= 2.7 (it needs dT= below 2.6722, 2.51 times the time constant)"},
        {"dT= 2.6\nmethod= RK4\n", narrow("10"), nullptr},
        {"dT= 2\nmethod= EULER\n", narrow("10"), "Tank T1: its states move with a time constant of 1.06611"},
        {"dT= 1.9\nmethod= EULER\n", narrow("10"), nullptr},
        {"dT= 2\nmethod= RK4\n", narrow("10.2"), nullptr},
        // Built where a flow's square root is singular (at a neighbour's
        // pressure, or two tanks at one pressure): not measured there; the
        // step's error stops the plant at the first step instead.
        {"dT= 2.7\nmethod= RK4\n", narrow("10.2"), nullptr},
        {"dT= 0.3\nmethod= RK4\n", coupled, nullptr},
        {"dT= 0.1\nmethod= RK4\n", coupled, nullptr},
        {"dT= 0.2\nmethod= EULER\n", coupled, nullptr},
        {"dT= 0.15\nmethod= EULER\n", coupled, nullptr},
        {"dT= 2\nmethod= RK4\n", coupled, nullptr},
        // A PI holding B at 10 bar by A's feed shuts it at the start: the
        // tanks rest at one pressure, where the valve between them is as
        // steep as the hair a state is moved by to measure it. RK4 at 0.1
        // and 0.05 run to the same values, needing no shorter step.
        {"dT= 0.1\nmethod= RK4\n", coupled + heldB, nullptr},
        {"dT= 0.05\nmethod= RK4\n", coupled + heldB, nullptr},
        {"dT= 1\nmethod= IEULER\n", air, nullptr},
        // A liquid tank keeps its pressure whatever it holds.
        {"dT= 1\nmethod= RK4\npvt= Liquid\n", air, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings + c.units);
        SimPlant p(c.settings, c.units);
        const std::string warning =
            std::string(">>> WARNING: VsimProc sim (system s): ") + (c.warning ? c.warning : "");
        p.Step();
        if (c.warning) {
            EXPECT_EQ(Occurrences(p.Log(), warning), 1u) << p.Log();
        }
        p.Step(29);
        if (c.warning) {
            EXPECT_EQ(Occurrences(p.Log(), warning), 1u) << p.Log();
        } else {
            EXPECT_EQ(p.Log().find("WARNING"), std::string::npos) << p.Log();
        }
        if (std::isnan(c.limit))
            continue;
        const std::string log = p.Log();
        const size_t at = log.find("it needs dT= below ", log.find(warning));
        ASSERT_NE(at, std::string::npos) << log;
        const double step = std::atof(log.c_str() + at + std::strlen("it needs dT= below "));
        EXPECT_LT(step, c.limit);
        EXPECT_GT(step, 0.85 * c.limit);
    }

    // The valve between the tanks opened from 50 to 100 %: they head for
    // 10.0085 and 10.0069 bar, where RK4 follows them below 0.0681 s only.
    // The valve's flow is steep where they are (its difference a sixtieth
    // of the feeds'), so their pace is not measured there; the step's
    // error stops the plant at the first step RK4 swings them.
    SimPlant p("dT= 0.1\nmethod= RK4\n", coupled);
    auto* joint = p.Flow<Valve>("AB");
    ASSERT_TRUE(joint);
    p.Step(10);
    EXPECT_EQ(p.Log().find("WARNING"), std::string::npos) << p.Log();
    joint->hin = 100;
    p.Step(23);
    EXPECT_EQ(p.Log().find("WARNING"), std::string::npos) << p.Log();
    EXPECT_TRUE(p.sim->Diverged()) << p.Node<Tank>("A")->P << " " << p.Node<Tank>("B")->P << " " << p.Node<Tank>("A")->T;
    EXPECT_EQ(Occurrences(p.Log(), "was not followed by its integration at model time 11: "), 1u) << p.Log();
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

TEST(PlantBounds, AVentedTankSpillsAtItsTopAndAClosedOneHoldsBelowIt)
{
    // 3.9 m3 of water in a vented tank of 4 m3 (area 1 m2) fed 2 kg/s and
    // drawn 0.5 kg/s: full after 66.7 s, then level 4 m and 4000 kg, the
    // 1.5 kg/s beyond spilled over its top (said once). A closed gas cap
    // (0.1 m3 at 1 bar) fills as far as its pressure lets the 5 bar feed
    // in: a valve of 0.002 at 50 % passes 0.1 sqrt(1000 (5 - P)), which the
    // cap's 1 / (0.1 - V) bar stops at V = 0.08 m3 (P 5 bar), 3.98 m.
    const std::string water = "CompDef: water\nMw= 18\nCp= 4184\n";
    const std::string drawn = "WType1: OUT\nPortP0= T1\nW= -0.5\n";
    for (const Method& m : Methods) {
        SCOPED_TRACE(m.name);
        SimPlant vented(std::string("pvt= Liquid\nmethod= ") + m.name + "\n",
                        water + "TankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 3.9\nlevel= 3.9\nVtot= 4\nrho= 1000\n"
                                "WType1: IN\nPortP0= T1\nW= 2\n" + drawn);
        auto* t1 = vented.Node<TankL>("T1");
        ASSERT_TRUE(t1);
        vented.Step(60);
        EXPECT_NEAR(t1->m, 3900 + 60 * 1.5, 1e-6);
        vented.Step(40);
        EXPECT_NEAR(t1->m, 4000.0, 1e-6);
        EXPECT_NEAR(t1->level, 4.0, 1e-9);
        EXPECT_FALSE(vented.sim->Diverged()) << vented.Log();
        EXPECT_EQ(Occurrences(vented.Log(), ">>> WARNING: VsimProc sim (system s): TankL T1: full: it spills over its "
                                            "top (Vtot= 4 m3) what flows in beyond what it holds\n"),
                  1u)
            << vented.Log();

        SimPlant closed(std::string("pvt= Liquid\nmethod= ") + m.name + "\n",
                        water + "PType1: FEED\nP= 5\nT= 20\nTankL: T1\nmode= DYNAMIC\nP= 1\nV= 3.9\nlevel= 3.9\n"
                                "Vtot= 4\nrho= 1000\nn= 1\nValve: IN\nPortP0= FEED\nPortP1= T1\nCv= 0.002\nhpos= 50\n");
        auto* t2 = closed.Node<TankL>("T1");
        ASSERT_TRUE(t2);
        closed.Step(600);
        EXPECT_FALSE(closed.sim->Diverged()) << closed.Log();
        EXPECT_NEAR(t2->level, 3.98, 1e-3);
        EXPECT_EQ(closed.Log().find("spills"), std::string::npos);
    }
}

TEST(PlantBounds, AModelsForecastCountsWhatItsVentedTankSpills)
{
    // A model's vented tank of 1 m2 and 4 m at 3.9 m, fed 2 kg/s of water
    // and drawn 0.5 kg/s: full after 66.7 s. In a forecast (a pass that
    // runs the window without saving) the level its link reads is the one
    // it would have without a top, 3.9 + 0.0015 t m (t in s), while what
    // it holds stops at its top; a history pass (which saves) reads the
    // level it holds, and the next forecast counts from there. Steps of
    // 10 s; step k of a window from 0 ends at t = 10 (k + 1).
    RegisterSimTestUnits();
    auto start = [](EngineHarness& h, const char* method, int lags) {
        std::string cfg = std::string("System: s\nNsecs= 10\nDmmyAppl: a\nNhist= 50\nCvr: X1\nMode= TRACKING\n"
                                      "VsimModl: m\nNsecs= 1\npvt= Liquid\nXvrRelAddr= TRUE\nmethod= ") +
                          method + "\nCompDef: water\nMw= 18\nCp= 4184\n";
        for (int i = 0; i < lags; ++i)
            cfg += "LagNode: L" + std::to_string(i) + "\n";
        cfg += "TankL: T1\nmode= DYNAMIC\nconstP= ON\nV= 3.9\nlevel= 3.9\nVtot= 4\nrho= 1000\nWType1: IN\nPortP0= T1\n"
               "W= 2\nWType1: OUT\nPortP0= T1\nW= -0.5\nVsimXvr: X1\nObj= PModel/T1\nData= level\n";
        auto* appl = h.Start(cfg) ? dynamic_cast<BaseAppl*>(h.Root()->FindAppl("a")) : nullptr;
        return appl ? dynamic_cast<VsimModl*>(appl->Modls->First()) : nullptr;
    };
    const int forecast = CalcFlag::RestoreState | CalcFlag::Step;
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        EngineHarness h;
        VsimModl* model = start(h, method.name, 0);
        auto* tank = model ? dynamic_cast<TankL*>(model->PModels->Child("T1")) : nullptr;
        auto* x1 = model ? dynamic_cast<Cvr*>(h.Root()->FindCvr("X1")) : nullptr;
        ASSERT_TRUE(tank && x1);
        CalcWinStart = 0;
        CalcWinEnd = 12;
        for (int pass = 0; pass < 2; ++pass) {
            model->Calc(forecast);
            for (int k = 1; k <= 12; ++k)
                EXPECT_NEAR(x1->ModelSeries(k), 3.9 + 0.015 * (k + 1), 1e-9) << pass << " " << k;
            EXPECT_NEAR(tank->m, 4000.0, 1.0) << pass;
            EXPECT_LE(tank->level, 4.0) << pass;
        }
        model->Calc(forecast | CalcFlag::Measure | CalcFlag::SaveState);
        for (int k = 1; k <= 12; ++k)
            EXPECT_NEAR(x1->ModelSeries(k), std::min(3.9 + 0.015 * (k + 1), 4.0), 1.0e-3) << k;
        const double held = tank->level;
        EXPECT_NEAR(x1->GetNomVal(), held, 1e-6);
        CalcWinStart = 12;
        CalcWinEnd = 15;
        model->Calc(forecast);
        for (int k = 13; k <= 15; ++k)
            EXPECT_NEAR(x1->ModelSeries(k), held + 0.015 * (k - 12), 1e-9) << k;
        EXPECT_FALSE(model->Diverged()) << h.Log();
    }

    // With the solver full (399 lags and the tank's state: 400) there is
    // no state to count with: said at the build, and the forecast stops
    // at the top as the tank does.
    EngineHarness h;
    VsimModl* model = start(h, "EULER", VsimSolver::MAXSTATES - 1);
    auto* x1 = model ? dynamic_cast<Cvr*>(h.Root()->FindCvr("X1")) : nullptr;
    ASSERT_TRUE(x1);
    EXPECT_EQ(model->Solver()->Nstates(), VsimSolver::MAXSTATES);
    EXPECT_EQ(Occurrences(h.Log(), ">>> WARNING: VsimModl m (system s): TankL T1: no room for a state counting what "
                                   "it spills (400 states): its predicted level stops at its top\n"),
              1u)
        << h.Log();
    EXPECT_EQ(h.Log().find("To many"), std::string::npos);
    CalcWinStart = 0;
    CalcWinEnd = 12;
    model->Calc(forecast);
    EXPECT_NEAR(x1->ModelSeries(12), 4.0, 1e-9);
}

TEST(PlantBounds, AStableLagRestsAtItsStopAndAChatteringDemandIsSaidOnce)
{
    // A lag of 0.7 s under EULER at dT= 1 (between one and two lags: each
    // step takes it 1.43 times its distance to the demand, past it) with
    // its demand stepped from 50 to 99 %: 120 % after one step, held at
    // 100, then 98.57, 99.18, ... towards 99. At dT= 0.5, below the lag,
    // it never passes its demand: 85, 95.29, ...
    struct Case {
        const char* dT;
        std::vector<double> positions; // after the step to 99 %
    };
    const std::vector<Case> cases = {
        {"1", {100.0, 99 - 1.0 / 0.7 + 1, 99 + (1 / 0.7 - 1) * (1 / 0.7 - 1)}},
        {"0.5", {99 - 49 * (1 - 0.5 / 0.7) * (1 - 0.5 / 0.7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dT);
        SimPlant p(std::string("method= EULER\npvt= Liquid\ndT= ") + c.dT + "\n",
                   "CompDef: water\nPType1: A\nP= 5\nPType1: B\nP= 1\n"
                   "Valve: V1\nPortP0= A\nPortP1= B\nCv= 0.002\nmode= DYNAMIC\ntau= 0.7\nhpos= 50\n");
        auto* v = p.Flow<Valve>("V1");
        ASSERT_TRUE(v);
        v->hin = 99;
        for (double expected : c.positions) {
            p.Step();
            EXPECT_NEAR(v->hpos, expected, 1e-9);
        }
        p.Step(20);
        EXPECT_NEAR(v->hpos, 99.0, 1e-6);
        EXPECT_FALSE(p.sim->Diverged()) << p.Log();
        EXPECT_EQ(p.Log().find("WARNING"), std::string::npos) << p.Log();
    }

    // A demand that alternates between 99.5 and 100.5 % for an hour of 10 s
    // steps is one episode: one line, not one every other step.
    EngineHarness h;
    ASSERT_TRUE(h.Start("System: s\nNsecs= 10\nVsimProc: sim\nNsecs= 1\nmethod= RK4\npvt= Liquid\n"
                        "CompDef: water\nPType1: A\nP= 5\nPType1: B\nP= 1\n"
                        "Valve: V1\nPortP0= A\nPortP1= B\nCv= 0.002\nmode= DYNAMIC\ntau= 5\nhpos= 99\n"));
    auto* sim = dynamic_cast<VsimProc*>(h.Root()->procs->First());
    auto* valve = sim ? dynamic_cast<Valve*>(sim->WModels->Child("V1")) : nullptr;
    ASSERT_TRUE(valve);
    for (int k = 0; k < 360; ++k) {
        valve->hin = k % 2 ? 100.5 : 99.5;
        h.Step();
    }
    EXPECT_EQ(Occurrences(h.Log(), "Valve V1: its demand hin= 100.5 % is beyond the stroke"), 1u) << h.Log();
    EXPECT_LE(valve->hpos, 100.0);

    // Each end of the stroke has its own episode: after 700 s within the
    // stroke, -5 % 100 s after 105 % is said, and 105 % again 900 s later,
    // though -5 % went on.
    for (int k = 0; k < 171; ++k) {
        valve->hin = k == 70 || k == 170 ? 105 : k < 80 ? 50 : -5;
        h.Step();
    }
    EXPECT_EQ(Occurrences(h.Log(), "Valve V1: its demand hin= 105 % is beyond the stroke"), 2u) << h.Log();
    EXPECT_EQ(Occurrences(h.Log(), "Valve V1: its demand hin= -5 % is beyond the stroke"), 1u) << h.Log();
}

TEST(PlantBounds, AModelTankPredictedToOverflowIsHeldBelowItsTop)
{
    // The controller moves the inlet valve itself (no level controller)
    // from 70 %, more than the pump takes, with the tank at 1.85 m of its
    // 2 m and the level's set point 1.8, high limit 1.95 (the set point's
    // step at 80 left out). Vented, the model's predictions spill over the
    // top as the plant would, and the level they report counts what
    // spilled: as with a closed gas cap (0.3 m3) the controller closes the
    // valve and holds 1.8 m, the plant never reaching its top. The model
    // stays valid and the valve's Mvr active throughout; the product
    // flow's step to 6 kg/s at step 20 is followed too.
    for (bool vented : {true, false}) {
        SCOPED_TRACE(vented ? "vented" : "closed gas cap");
        // The example's headers (4.2 and 4 bar).
        std::vector<Edit> edits = ValveAtItsEnd();
        edits.erase(edits.begin() + 2, edits.begin() + 4);
        edits.erase(edits.begin());
        edits.push_back({"", "Event: tanklevel N= 80 Cmd= '/Appls/ctrl/Cvrs/Level.SetPntOn= 1.2'\n", ""});
        edits.push_back({"Mvr: LevelSP", "Meas= 50", "Meas= 70"});
        edits.push_back({"Cvr: Level", "Meas= 1\nSetPntOn= 1\nHighOn= 1.45", "Meas= 1.85\nSetPntOn= 1.8\nHighOn= 1.95"});
        for (const char* simulator : {"VsimModl: model", "VsimProc: plant"}) {
            edits.push_back({simulator, "P= 1\nV= 2\nlevel= 1\nVtot= 4\n",
                             std::string(vented ? "constP= ON\n" : "") + "P= 1\nV= 3.7\nlevel= 1.85\nVtot= 4\n"});
            edits.push_back({simulator, "hpos= 50\n", "hpos= 70\n"});
        }
        EngineHarness h;
        Appl* root = h.Start(TankExample(edits));
        ASSERT_TRUE(root);
        auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
        auto* plant = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* setPoint = Variable(root, "LevelSP");
        Xvr* level = Variable(root, "Level");
        ASSERT_TRUE(ctrl && ctrl->model && plant && setPoint && level);
        std::string why;
        double highest = 0.0;
        while (root->N < 100) {
            h.Step();
            const int N = root->N;
            EXPECT_TRUE(ctrl->model->ResultsValid(&why)) << N << ": " << why;
            if (N >= 1) { // the controller's first step
                EXPECT_EQ(setPoint->GetStatus(), XvrStatus::ACTIVE) << N;
            }
            EXPECT_TRUE(Good(level->Meas(N))) << N;
            highest = std::max(highest, double(level->Meas(N).value));
        }
        EXPECT_LT(highest, 1.95);
        // The model's header is 4.2 bar, the plant's 4: vented, no gas
        // cap's pressure balances the model's larger inflow, its level
        // climbs 1 mm a step in the history passes (to its top at step
        // 205, then spilling), and the controller settles 6 mm short (with
        // the plant's header in the model at 1.8000 as well).
        EXPECT_NEAR(level->Meas(root->N).value, 1.8, vented ? 0.01 : 0.002);
        EXPECT_FALSE(plant->Diverged());
        EXPECT_EQ(h.Log().find("physical bounds"), std::string::npos) << h.Log();
        // Only the model's forecasts spill.
        EXPECT_EQ(Occurrences(h.Log(), "VsimModl model (system tanklevel): TankL TANK: full: it spills"),
                  vented ? 1u : 0u)
            << h.Log();
        EXPECT_EQ(h.Log().find("VsimProc plant (system tanklevel): TankL TANK: full"), std::string::npos);
    }
}

TEST(PlantBounds, AnMvrOfANarrowRangeIsPerturbedWithinIt)
{
    // LevelSP drives the inlet valve at 99.5 % within 99 .. 100 %: a
    // perturbation of 2.5 % (5 % of its span) upwards would pass the
    // valve's stroke and show a fifth of the gain; it goes 0.5 % down,
    // where the valve responds. The gain of the level at its last
    // evaluation point then matches the one a perturbation of 0.05 %
    // measures (RelPert= 0.001).
    auto gain = [](const char* relPert) -> double {
        std::vector<Edit> edits = ValveAtItsEnd();
        edits.erase(edits.begin());
        edits.push_back({"Mvr: LevelSP", "Meas= 50\nHighOn= 100\nLowOn= 0", "Meas= 99.5\nHighOn= 100\nLowOn= 99"});
        edits.push_back({"VmpcAppl: ctrl", "FailMax= 3\n", std::string("FailMax= 3\nRelPert= ") + relPert + "\n"});
        EngineHarness h;
        Appl* root = h.Start(TankExample(edits));
        auto* setPoint = root ? dynamic_cast<Mvr*>(Variable(root, "LevelSP")) : nullptr;
        auto* level = root ? dynamic_cast<Cvr*>(Variable(root, "Level")) : nullptr;
        if (!setPoint || !level)
            return NAN;
        h.Step(3);
        int col = 0;
        while (col < level->ParCount && !(level->ParListMvr[col] == setPoint && level->ParListBlock[col] == 0))
            ++col;
        return col < level->ParCount ? level->Amat.Row(level->Eval.Size() - 1)[col] : NAN;
    };
    const double fine = gain("0.001");
    const double coarse = gain("0.05");
    ASSERT_GT(fine, 0.0);
    EXPECT_NEAR(coarse / fine, 1.0, 0.05);
}

TEST(PlantBounds, EachStepIsJudgedByItsIntegrationErrorNeverWrongAndGood)
{
    // Gas plants (Mw 29, Cp 1000) run for many steps. Every value passed on
    // as good is within 0.5 % of the plant's range of pressures and 2 % of
    // its range of temperatures (at least 10 K) of an independent
    // integration (DOP853, tolerances 1e-12) of the same equations; a run
    // that must run is not stopped (a right integration stopped is a false
    // alarm), one that must stop is.
    enum Expect { Either, Runs, Stops };
    struct Case {
        const char* name;
        const char* settings;
        std::string units;
        const char* tank;    // the tank linked to X (its pressure) and read
        const char* seconds; // the system's step
        int steps;
        Expect expect;
        double rangeP, rangeT; // the plant's range of each
        std::vector<Check> checks;
        const char* heat = "0"; // the tank's heat input (W), by the variable U
    };
    const std::string coupled = CoupledTanks;
    const std::string fill = DeadEndFill;
    const std::vector<Check> filled = {
        {10, 9.0632908, 120.37592}, {60, 10.0, 121.9475}, {150, 10.0, 121.9475}, {300, 10.0, 121.9475}};
    // A 1 m3 tank at 10 bar between 10.4 and 10 bar, the valves at 50 %:
    // the outflow's square root starts at 0.
    const std::string lopsided = "PType1: HI\nP= 10.4\nT= 20\nPType1: LO\nP= 10\nT= 20\n"
                                 "Tank: T1\nmode= DYNAMIC\nP= 10\nT= 20\nV= 1\n"
                                 "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                                 "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n";
    // The tank between 10 and 1 bar: from 5 bar; from 1 bar; of 0.2 m3
    // from 1 bar; held at 5.2 bar by a PI on its inlet (Kp 20, Ti 5 s).
    auto wide = [](const char* V, const char* P) {
        std::string units = GasTank(V, "0.002");
        units.replace(units.find("P= 5\n"), 5, std::string("P= ") + P + "\n");
        return units;
    };
    const std::string held = GasTank("1", "0.002") + "PIDCon: PC\nObjY= PModel/T1\ny= P\nObjU= WModel/V1\nu= hin\n"
                                                     "ref= 5.2\nKp= 20\nTi= 5\numin= 0\numax= 100\n";
    const std::vector<Check> large = {{10, 6.2750915, 30.14199}, {100, 6.4657607, 20.01177}, {300, 6.4658561, 20.0}};
    const std::vector<Check> openFill = {
        {10, 5.6968344, 65.47281}, {100, 6.4655104, 20.04266}, {300, 6.4658561, 20.0}};
    const std::vector<Check> fastFill = {{10, 6.4500030, 21.95033}, {100, 6.4658561, 20.0}, {300, 6.4658561, 20.0}};
    const std::vector<Check> heldAt = {{10, 4.8137462, 20.80394}, {100, 5.2000164, 20.00584}, {300, 5.2, 20.0}};
    // Between 10.2 and 9.8 bar from 9.85 bar, and heated by 10 kW from 10.
    const std::vector<Check> narrow = {{5, 10.0001129, 21.20596}, {50, 10.0017288, 20.67737}, {300, 10.0019516, 20.02626}};
    const std::vector<Check> heated = {{5, 10.0434708, 24.4485}, {50, 10.0338044, 53.18416}, {300, 10.0227826, 87.41884}};
    const std::vector<Check> settled = {{300, 10.010821, 20.0238}};
    const std::vector<Case> cases = {
        {"coupled, EULER 0.5", "method= EULER\ndT= 0.5\n", coupled, "A", "1", 300, Either, 0.8, 10, settled},
        {"coupled, EULER 0.8", "method= EULER\ndT= 0.8\n", coupled, "A", "1", 300, Either, 0.8, 10, settled},
        {"coupled, EULER 0.25", "method= EULER\ndT= 0.25\n", coupled, "A", "1", 300, Either, 0.8, 10, settled},
        {"coupled, EULER 0.35", "method= EULER\ndT= 0.35\n", coupled, "A", "1", 300, Either, 0.8, 10, settled},
        {"coupled, RK4 0.1", "method= RK4\ndT= 0.1\n", coupled, "A", "1", 300, Runs, 0.8, 10, settled},
        {"coupled, IEULER 0.1", "method= IEULER\ndT= 0.1\n", coupled, "A", "1", 300, Either, 0.8, 10, settled},
        // Right runs between the wide range's 10 and 1 bar that a share of
        // the tank's own contents stopped at their first step.
        {"wide range, EULER 0.1", "method= EULER\ndT= 0.1\n", wide("1", "5"), "T1", "1", 300, Runs, 9, 11.33, large},
        {"open fill, IEULER 0.01", "method= IEULER\ndT= 0.01\n", wide("1", "1"), "T1", "1", 300, Runs, 9, 64.92,
         openFill},
        {"open fill, RK4 1", "method= RK4\ndT= 1\n", wide("1", "1"), "T1", "1", 300, Runs, 9, 64.92, openFill},
        {"fast fill, RK4 0.5", "method= RK4\ndT= 0.5\n", wide("0.2", "1"), "T1", "1", 300, Runs, 9, 62.3, fastFill},
        {"held by a PI, EULER 0.05", "method= EULER\ndT= 0.05\n", held, "T1", "1", 300, Runs, 9, 13.7, heldAt},
        // The dead-end fill: each internal step near the header's pressure
        // swaps hot gas for cold, a drift that the run at half the step
        // shows at half the size.
        {"dead-end fill, EULER 0.05", "method= EULER\ndT= 0.05\n", fill, "T1", "1", 300, Either, 9, 101.95, filled},
        {"dead-end fill, EULER 0.5", "method= EULER\ndT= 0.5\n", fill, "T1", "1", 300, Either, 9, 101.95, filled},
        {"dead-end fill, RK4 0.01", "method= RK4\ndT= 0.01\n", fill, "T1", "1", 300, Either, 9, 101.95, filled},
        {"dead-end fill, RK4 0.05", "method= RK4\ndT= 0.05\n", fill, "T1", "1", 300, Either, 9, 101.95, filled},
        {"dead-end fill, RK4 0.1", "method= RK4\ndT= 0.1\n", fill, "T1", "1", 300, Either, 9, 101.95, filled},
        {"dead-end fill, RK4 0.2", "method= RK4\ndT= 0.2\n", fill, "T1", "1", 300, Either, 9, 101.95, filled},
        {"dead-end fill, RK4 0.1, 10 s steps", "method= RK4\ndT= 0.1\n", fill, "T1", "10", 1, Runs, 9, 101.95,
         {{10, 9.0632908, 120.37592}}},
        // First-order runs on the narrow range that passed as good 0.6 to
        // 1.4 % of it off.
        {"narrow range, EULER 0.1", "method= EULER\ndT= 0.1\n", NarrowTank("9.85"), "T1", "1", 300, Either, 0.4, 10,
         narrow},
        {"narrow range heated, IEULER 1", "method= IEULER\ndT= 1\n", NarrowTank("10") + HeatedByU, "T1", "1", 300,
         Either, 0.4, 67.42, heated, "10000"},
        // At 10 s the first implicit steps from the square root's start
        // leave it 1.5 mbar off, 0.36 % of its 0.4 bar; at 1 s steps more.
        {"square-root start, IEULER 1, 10 s steps", "method= IEULER\ndT= 1\n", lopsided, "T1", "10", 10, Either, 0.4,
         10, {{100, 10.201763, 20.4664}}},
        {"square-root start, IEULER 1, 1 s steps", "method= IEULER\ndT= 1\n", lopsided, "T1", "1", 10, Stops, 0.4, 10,
         {{10, 10.201397, 21.4906}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        std::string system = BoundsSystem("", c.settings, c.units, (std::string("PModel/") + c.tank + "\nData= P\n").c_str(),
                                          c.seconds);
        system.replace(system.find("Meas= 60"), 8, std::string("Meas= ") + c.heat);
        Appl* root = h.Start(system);
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* x = Variable(root, "X");
        ASSERT_TRUE(sim && x);
        auto* tank = dynamic_cast<Tank*>(sim->PModels->Child(c.tank));
        ASSERT_TRUE(tank);
        // The plant's values after each step go to the variables as good
        // unless it stopped.
        size_t next = 0;
        for (int k = 0; k < c.steps; ++k) {
            h.Step();
            if (next < c.checks.size() && std::fabs(sim->Time() - c.checks[next].t) < 1e-6) {
                const Check& check = c.checks[next++];
                if (sim->Diverged())
                    continue;
                EXPECT_LE(std::fabs(tank->P - check.P), 5e-3 * c.rangeP) << check.t;
                EXPECT_LE(std::fabs(tank->T - check.T), 2e-2 * c.rangeT) << check.t;
            }
        }
        EXPECT_TRUE(sim->Diverged() || next == c.checks.size());
        if (c.expect == Runs) {
            EXPECT_FALSE(sim->Diverged()) << h.Log();
        }
        if (c.expect == Stops) {
            EXPECT_TRUE(sim->Diverged()) << h.Log();
        }
        EXPECT_EQ(h.Log().find("WARNING"), std::string::npos) << h.Log();
        if (sim->Diverged()) {
            EXPECT_EQ(Occurrences(h.Log(), "The simulator stops; its values go to the variables as bad."), 1u);
            EXPECT_FALSE(Good(x->Meas(root->N)));
        }
    }

    // The tank between 10.2 and 9.8 bar, its inlet valve swung between 100
    // and 0 % every engine step of 10 s: after each step (DOP853) it is at
    // 10.1203 bar (open) or 9.8 bar (shut), by the step's end. EULER at
    // dT= 1 swung it below both neighbours. IEULER at dT= 1 rests at 9.8
    // bar 0.3 mbar below it (at dT= 0.5, 0.03 mbar above), and its first
    // step from each rest leaves a temperature error that grows from step
    // to step (0.2 K by step 8) while the difference from the run at half
    // the step, which left its rests from another offset, fell: it stops.
    // Every value each passes on as good is within 1e-3 bar and 0.2 K (2 %
    // of the 10 K floor).
    const double swungP[] = {10.120312, 9.8, 10.120334, 9.8, 10.120352, 9.8, 10.120367,
                             9.8,       10.12038, 9.8, 10.12039, 9.8, 10.120399};
    const double swungT[] = {20.8604, 18.1618, 20.7608, 18.063, 20.6777, 17.9804, 20.6083,
                             17.9115, 20.5503, 17.854, 20.5019, 17.8059, 20.4614};
    for (const char* settings : {"method= EULER\ndT= 1\n", "method= RK4\ndT= 0.1\n", "method= IEULER\ndT= 1\n"}) {
        SCOPED_TRACE(settings);
        EngineHarness h;
        Appl* root = h.Start(BoundsSystem("", settings, NarrowTank("10"), "PModel/T1\nData= P\n", "10"));
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        ASSERT_TRUE(sim);
        auto* tank = dynamic_cast<Tank*>(sim->PModels->Child("T1"));
        auto* inlet = dynamic_cast<Valve*>(sim->WModels->Child("V1"));
        ASSERT_TRUE(tank && inlet);
        for (int k = 0; k < 13 && !sim->Diverged(); ++k) {
            inlet->hin = k % 2 == 0 ? 100 : 0;
            h.Step(1);
            if (sim->Diverged())
                break;
            EXPECT_NEAR(tank->P, swungP[k], 1e-3) << k;
            EXPECT_NEAR(tank->T, swungT[k], 0.2) << k;
        }
        if (std::strstr(settings, "IEULER")) {
            EXPECT_TRUE(sim->Diverged()) << h.Log();
        }
    }
}

TEST(PlantBounds, TheSettingsAStopNamesMakeThePlantRun)
{
    // A stop names the step (and for a dead end method= IEULER) at which
    // the error it showed would be a quarter of its tolerance, tried on the
    // step it refused: the coupled tanks at RK4 1 (near the method's limit,
    // where the error falls more slowly than as dT^4, 0.25 did not do);
    // the dead-end fill at EULER 0.05, stopped at rest at 10 bar where each
    // step swaps gas with the header (the error grows with the rest at any
    // dT= of EULER). What it names, from the start and as the operator's
    // change after the stop (which resumes it from its last good state),
    // runs to 300 s, every value passed on as good within 0.5 % of the
    // plant's range of pressures and 2 % of its temperatures of an
    // independent integration (DOP853).
    struct Case {
        const char* name;
        const char* settings;
        std::string units;
        const char* tank;
        const char* named; // what the stop's report names, before the step
        double rangeP, rangeT;
        std::vector<Check> checks;
    };
    const std::vector<Case> cases = {
        {"coupled, RK4 1", "method= RK4\ndT= 1\n", CoupledTanks, "A", "use a dT= of ", 0.8, 10,
         {{300, 10.010821, 20.0238}}},
        {"dead-end fill, EULER 0.05", "method= EULER\ndT= 0.05\n", DeadEndFill, "T1",
         "use method= IEULER with a dT= of ", 9, 101.95, {{150, 10.0, 121.9475}, {300, 10.0, 121.9475}}},
    };
    // Runs the plant to 300 s with the settings and events given: where it
    // first stopped (-1: it did not), whether it ends stopped, the log, and
    // the values checked.
    auto run = [](const Case& c, const std::string& settings, const std::string& events, int& stopped, bool& ends) {
        EngineHarness h;
        Appl* root = h.Start(BoundsSystem(events, settings, c.units, (std::string("PModel/") + c.tank + "\nData= P\n").c_str()));
        auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
        Xvr* x = root ? Variable(root, "X") : nullptr;
        EXPECT_TRUE(sim && x);
        if (!sim || !x)
            return std::string();
        auto* tank = dynamic_cast<Tank*>(sim->PModels->Child(c.tank));
        size_t next = 0;
        stopped = -1;
        for (int k = 0; k < 300; ++k) {
            h.Step();
            if (sim->Diverged() && stopped < 0)
                stopped = root->N;
            if (next < c.checks.size() && std::fabs(sim->Time() - c.checks[next].t) < 1e-6) {
                const Check& check = c.checks[next++];
                if (!Good(x->Meas(root->N)))
                    continue;
                EXPECT_LE(std::fabs(tank->P - check.P), 5e-3 * c.rangeP) << check.t;
                EXPECT_LE(std::fabs(tank->T - check.T), 2e-2 * c.rangeT) << check.t;
            }
        }
        ends = sim->Diverged();
        return h.Log();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int stopped = -1;
        bool ends = false;
        const std::string log = run(c, c.settings, "", stopped, ends);
        ASSERT_GE(stopped, 0) << log;
        const size_t at = log.find(c.named);
        ASSERT_NE(at, std::string::npos) << log;
        const double dT = std::atof(log.c_str() + at + std::strlen(c.named));
        ASSERT_GT(dT, 0.0);
        const std::string method = std::strstr(c.named, "IEULER") ? "IEULER" : std::string(c.settings, 8, 3) == "RK4"
                                                                                  ? "RK4"
                                                                                  : "EULER";
        char settings[64];
        std::snprintf(settings, sizeof settings, "method= %s\ndT= %.9g\n", method.c_str(), dT);
        int again = -1;
        const std::string rerun = run(c, settings, "", again, ends);
        EXPECT_EQ(again, -1) << settings << rerun;
        char events[160];
        std::snprintf(events, sizeof events, "Event: s N= %d Cmd= '/Procs/sim.method= %s'\nEvent: s N= %d Cmd= "
                                             "'/Procs/sim.dT= %.9g'\n",
                      stopped + 2, method.c_str(), stopped + 2, dT);
        const std::string resumed = run(c, c.settings, events, again, ends);
        EXPECT_EQ(again, stopped) << events << resumed;
        EXPECT_FALSE(ends) << events << resumed;
        EXPECT_EQ(Occurrences(resumed, "resumed from its last good state"), 1u) << resumed;
        EXPECT_EQ(Occurrences(resumed, "The simulator stops;"), 1u) << resumed;
    }
}

TEST(PlantBounds, AnInputMovedWithinAnInternalStepStopsThePlant)
{
    // A 10 m3 tank between 10.2 and 9.8 bar, its inlet's demand linked to
    // U: internal steps of 5 s carry the plant's time past the engine
    // steps of 1 s, which integrate nothing until it is reached. U moves
    // from 50 to 100 % for step 7, which integrated nothing: the plant
    // integrated to 10 s with the valve at 50 % and did not follow it. It
    // stops there, its values bad from the next step, the engine step named
    // as the dT= to use; unmoved, it runs on.
    for (bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "held");
        std::string units = NarrowTank("10");
        units.replace(units.find("V= 1\n"), 5, "V= 10\n");
        std::string system = BoundsSystem("", "method= RK4\ndT= 5\n",
                                          units + "VsimXvr: U\nObj= WModel/V1\nData= hin\nSlct= MVRLAST\n",
                                          "PModel/T1\nData= P\n");
        system.replace(system.find("Meas= 60"), 8, "Meas= 50");
        EngineHarness h;
        Appl* root = h.Start(system);
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* x = Variable(root, "X");
        Xvr* u = Variable(root, "U");
        ASSERT_TRUE(sim && x && u);
        std::vector<bool> good;
        for (int k = 0; k < 16; ++k) {
            smpl demand;
            demand.Set(moved && k >= 7 ? 100.0f : 50.0f, 1);
            u->Meas.put(StepAfter(root->N, 1), demand);
            h.Step();
            good.push_back(Good(x->Meas(root->N)));
        }
        EXPECT_EQ(sim->Diverged(), moved) << h.Log();
        for (int k = 1; k < 16; ++k)
            EXPECT_EQ(good[size_t(k)], !moved || k < 8) << k;
        EXPECT_EQ(Occurrences(h.Log(), ">>> ERROR: VsimProc sim (system s): an input moved at model time 7, within "
                                       "the internal step that carried the plant to 10: its values were integrated "
                                       "with the input it had before: use a dT= of 1 or less (now 5), which no "
                                       "internal step passes. The simulator stops;"),
                  moved ? 1u : 0u)
            << h.Log();
    }
}

TEST(PlantBounds, AnInputMovedWithinTimeTheRunCarriedIsJudgedAsItsError)
{
    // The tank between 10 and 1 bar from 5 bar, its inlet a valve with a
    // lag of 5 s whose demand U swings 90 / 10 % every 20 s; engine steps
    // of 5 s. At RK4 dT= 2 every other engine step ends 1 s past its end,
    // so that the run takes each swing 1 s late; at dT= 1 no time is
    // carried. An independent integration (DOP853, tolerances 1e-12) at
    // the engine steps: the run at dT= 1 stays within 0.1 % of the 9 bar
    // and 0.5 % of the 61 K the plant spans and runs on; the one at dT= 2
    // stops, and none of its good values is 0.5 % or 2 % of them off.
    const double refP[] = {5.0,           6.74635799904, 7.65928373427, 7.97778141435, 8.08942893889,
                           8.1347119876,  7.10953176357, 5.62664237792, 4.42008779348, 3.60140577824,
                           5.23652010512, 7.06794310288, 7.79187795399, 8.025793977,   7.04072217603};
    const double refT[] = {20.0,           38.6497646389,  38.9158434475, 34.2555158061, 29.8846279113,
                           26.6706612737,  14.637228855,   -1.09220459714, -13.9765270583, -21.5183936352,
                           20.1755292713,  38.4092203396,  37.132610363,  32.5488250386, 18.8597028714};
    const double rangeP = 9.0, rangeT = 61.03;
    for (const bool carried : {false, true}) {
        SCOPED_TRACE(carried ? "dT= 2" : "dT= 1");
        std::string units = GasTank("1", "0.002");
        units.replace(units.find("Valve: V1\n"), 10, "Valve: V1\nmode= DYNAMIC\ntau= 5\n");
        std::string system = BoundsSystem("", carried ? "method= RK4\ndT= 2\n" : "method= RK4\ndT= 1\n",
                                          units + "VsimXvr: U\nObj= WModel/V1\nData= hin\nSlct= MVRLAST\n",
                                          "PModel/T1\nData= P\nVsimXvr: Y\nObj= PModel/T1\nData= T\n", "5");
        system.replace(system.find("Meas= 60"), 8, "Meas= 90");
        system.replace(system.find("Cvr: X\nMode= TRACKING\n"), 22, "Cvr: X\nMode= TRACKING\nCvr: Y\nMode= TRACKING\n");
        EngineHarness h;
        Appl* root = h.Start(system);
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        Xvr* x = Variable(root, "X");
        Xvr* y = Variable(root, "Y");
        Xvr* u = Variable(root, "U");
        ASSERT_TRUE(sim && x && y && u);
        const double shareP = carried ? 0.005 : 0.001, shareT = carried ? 0.02 : 0.005;
        for (int k = 0; k < 14; ++k) {
            const int M = StepAfter(root->N, 1);
            smpl demand;
            demand.Set((M - 1) / 4 % 2 ? 10.0f : 90.0f, 1);
            u->Meas.put(M, demand);
            h.Step();
            const int N = root->N;
            EXPECT_EQ(Good(x->Meas(N)), Good(y->Meas(N))) << N;
            // An odd step's values at dT= 2 are the plant's a second past
            // it, where the last internal step carried it.
            if (!Good(x->Meas(N)) || (carried && N % 2))
                continue;
            EXPECT_NEAR(x->Meas(N).value, refP[N], shareP * rangeP) << N;
            EXPECT_NEAR(y->Meas(N).value, refT[N], shareT * rangeT) << N;
        }
        EXPECT_EQ(sim->Diverged(), carried) << h.Log();
    }
}

TEST(PlantBounds, AStepOfAFractionOfASecondKeepsThePlantOnTheEnginesSteps)
{
    // The system's step interval of 0.2 s is a float, 0.2000000030: taken
    // as such, the plant's target drifts past the steps of dT= 0.1 and
    // after some 30 steps one more internal step carries it ahead of them.
    std::string system = BoundsSystem("", "method= EULER\ndT= 0.1\n", NarrowTank("10"), "PModel/T1\nData= P\n", "0.2");
    EngineHarness h;
    Appl* root = h.Start(system);
    ASSERT_TRUE(root);
    auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
    ASSERT_TRUE(sim);
    for (int k = 0; k < 100; ++k) {
        h.Step();
        EXPECT_NEAR(sim->Time(), 0.2 * (root->N + 1), 1e-9) << root->N;
    }
}

TEST(PlantBounds, WhatTheJudgeComparesLeavesARightRunAsItIs)
{
    // Each engine step is integrated again at half the step to judge it;
    // these runs are right and must run to their known answers: a
    // component that starts at none, a liquid whose energy is counted from
    // a reference temperature it passes, a sampled PI controller whose
    // integral moves at its samples, and a PI with measurement noise.
    const std::string twoComps = "CompDef: a\nMw= 29\nCp= 1000\nCompDef: b\nMw= 29\nCp= 1000\n";
    // 0.1 kg/s of 90 % a and 10 % b into a tank of pure a (10 bar, 20 C),
    // 0.1 kg/s out: P and T stay, b follows 0.1 (1 - exp(-W t / m)).
    const std::string mixing = twoComps +
                               "PType1: HI\nP= 10\nT= 20\nzz= 2 0.9 0.1\n"
                               "Tank: T1\nmode= DYNAMIC\nP= 10\nT= 20\nV= 1\nzz= 2 1 0\n"
                               "WType2: F1\nPortP0= HI\nPortP1= T1\nW= 0.1\nWType1: F2\nPortP0= T1\nW= -0.1\n";
    for (const char* settings : {"dT= 1\nmethod= EULER\n", "dT= 1\nmethod= RK4\n"}) {
        SCOPED_TRACE(settings);
        SimPlant p(settings, mixing);
        auto* t = p.Node<Tank>("T1");
        ASSERT_TRUE(t);
        const double m = t->m;
        p.Step(300);
        ASSERT_FALSE(p.sim->Diverged()) << p.Log();
        // EULER at 1 s is 8.4e-5 off the exact fraction after 300 s.
        EXPECT_NEAR(t->zz[1], 0.1 * (1.0 - std::exp(-0.1 * 300.0 / m)), 2e-4);
        EXPECT_NEAR(t->P, 10.0, 1e-9);
        EXPECT_NEAR(t->T, 20.0, 1e-9);
    }

    // A tank at the atmosphere between 1.3 and 1.0 bar: its step is held
    // to a share of the 0.3 bar it moves in, not of its low pressure. An
    // independent integration (Dormand-Prince 8(5,3), rtol 1e-12) gives
    // 1.1535086 bar, 29.05384 C at 10 s and 1.1581823 bar, 21.69628 C at
    // 60 s. (EULER at dT= 0.05 is 0.74 mbar off after a second, a quarter
    // of a per cent of that range: it stops.)
    const std::string atm = "CompDef: air\nMw= 29\nCp= 1000\nPType1: HI\nP= 1.3\nT= 20\nPType1: LO\nP= 1.0\nT= 20\n"
                            "Tank: T1\nmode= DYNAMIC\nP= 1.0\nT= 20\nV= 1\n"
                            "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                            "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n";
    for (const char* settings : {"dT= 1\nmethod= RK4\n", "dT= 0.01\nmethod= EULER\n"}) {
        SCOPED_TRACE(settings);
        SimPlant p(settings, atm);
        auto* t = p.Node<Tank>("T1");
        ASSERT_TRUE(t);
        p.Step(10);
        ASSERT_FALSE(p.sim->Diverged()) << p.Log();
        EXPECT_NEAR(t->P, 1.1535086, 1e-3);
        EXPECT_NEAR(t->T, 29.05384, 1.0);
        p.Step(50);
        ASSERT_FALSE(p.sim->Diverged()) << p.Log();
        EXPECT_NEAR(t->P, 1.1581823, 1e-3);
        EXPECT_NEAR(t->T, 21.69628, 1.0);
    }

    // 1000 kg of water at 20 C fed 5 kg/s at 40 C (and drained as much):
    // T = 40 - 20 exp(-t / 200), 39.00426 C after 600 s, whatever the
    // reference of its energy.
    double ended[2] = {};
    int k = 0;
    for (const char* tref : {"0", "298.15"}) {
        SCOPED_TRACE(tref);
        SimPlant p("pvt= Liquid\ndT= 0.2\nmethod= EULER\n",
                   std::string("CompDef: water\nMw= 18\nCp= 4184\nTref= ") + tref +
                       "\nPType1: HOT\nP= 2\nT= 40\nTank: T1\nmode= DYNAMIC\npvt= Liquid\nP= 2\nT= 20\nV= 1\n"
                       "WType2: F1\nPortP0= HOT\nPortP1= T1\nW= 5\nWType1: F2\nPortP0= T1\nW= -5\n");
        auto* t = p.Node<Tank>("T1");
        ASSERT_TRUE(t);
        p.Step(600);
        ASSERT_FALSE(p.sim->Diverged()) << p.Log();
        EXPECT_NEAR(t->T, 40.0 - 20.0 * std::exp(-3.0), 0.01);
        ended[k++] = t->T;
    }
    EXPECT_NEAR(ended[0], ended[1], 1e-9);

    // A sampled PI (1 s) measuring a fixed 4.99 bar against 5: at each
    // sample its integral grows by dT Kp e / Ti = 0.2, its output with it,
    // while the tank its valve feeds is judged.
    const std::string sampled = "CompDef: air\nMw= 29\nCp= 1000\n"
                                "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\nPType1: REF\nP= 4.99\nT= 20\n"
                                "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n"
                                "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                                "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n"
                                "PIDCon: PC\nObjY= /Procs/sim/PModel/REF\ny= P\nObjU= /Procs/sim/WModel/V1\nu= hin\n"
                                "ref= 5\nKp= 20\nTi= 1\numin= 0\numax= 100\nDescrOn= ON\ndT= 1\n";
    for (const char* settings : {"dT= 0.01\nmethod= RK4\n", "dT= 0.1\nmethod= RK4\n"}) {
        SCOPED_TRACE(settings);
        SimPlant p(settings, sampled);
        auto* pc = p.Con<PIDCon>("PC");
        ASSERT_TRUE(pc);
        p.Step(2);
        double last = pc->uout;
        for (int step = 0; step < 10; ++step) {
            p.Step(1);
            ASSERT_FALSE(p.sim->Diverged()) << p.Log();
            EXPECT_NEAR(pc->uout - last, 0.2, 1e-9) << step;
            last = pc->uout;
        }
    }

    // The tank held at 5 bar by a continuous PI whose measurement carries
    // white noise of 0.02 bar: it runs, and stays at its set point.
    const std::string noisy = "CompDef: air\nMw= 29\nCp= 1000\n"
                              "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\n"
                              "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n"
                              "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                              "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n"
                              "PIDCon: PC\nObjY= /Procs/sim/PModel/T1\ny= P\nObjU= /Procs/sim/WModel/V1\nu= hin\n"
                              "ref= 5\nKp= 20\nTi= 1\numin= 0\numax= 100\nWite= ON\nWiteMaxA= 0.02\n";
    for (const char* settings : {"dT= 0.1\nmethod= RK4\n", "dT= 0.3\nmethod= RK4\n"}) {
        SCOPED_TRACE(settings);
        SimPlant p(settings, noisy);
        auto* t = p.Node<Tank>("T1");
        ASSERT_TRUE(t);
        p.Step(100);
        ASSERT_FALSE(p.sim->Diverged()) << p.Log();
        EXPECT_NEAR(t->P, 5.0, 0.01);
    }
}

TEST(PlantBounds, AModelsSampledControllerStartsEachForecastFromTheSavedState)
{
    // A sampled PI (1 s) in a controller's model measuring a fixed 4.99
    // bar against 5: its integral grows by 0.2 at each sample. Every
    // forecast starts from the saved state, so two forecasts end alike.
    RegisterSimTestUnits();
    EngineHarness h;
    const std::string cfg = "System: s\nNsecs= 10\nDmmyAppl: a\nNhist= 50\nCvr: X1\nMode= TRACKING\n"
                            "VsimModl: m\nNsecs= 1\nmethod= RK4\ndT= 0.1\nXvrRelAddr= TRUE\n"
                            "CompDef: air\nMw= 29\nCp= 1000\n"
                            "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\nPType1: REF\nP= 4.99\nT= 20\n"
                            "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n"
                            "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                            "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n"
                            "PIDCon: PC\nObjY= PModel/REF\ny= P\nObjU= WModel/V1\nu= hin\n"
                            "ref= 5\nKp= 20\nTi= 1\numin= 0\numax= 100\nDescrOn= ON\ndT= 1\n"
                            "VsimXvr: X1\nObj= PModel/T1\nData= P\n";
    auto* appl = h.Start(cfg) ? dynamic_cast<BaseAppl*>(h.Root()->FindAppl("a")) : nullptr;
    auto* model = appl ? dynamic_cast<VsimModl*>(appl->Modls->First()) : nullptr;
    ASSERT_TRUE(model);
    auto* pc = dynamic_cast<PIDCon*>(model->CModels->Child("PC"));
    ASSERT_TRUE(pc);
    CalcWinStart = 0;
    CalcWinEnd = 5;
    const int forecast = CalcFlag::RestoreState | CalcFlag::Step;
    model->Calc(forecast);
    const double first = pc->I;
    model->Calc(forecast);
    EXPECT_NEAR(pc->I, first, 1e-9);
    EXPECT_GT(first, 0.0);
}

TEST(PlantBounds, AnOutputLimitResetsTheIntegralAlikeUnderEveryMethod)
{
    // A 1 m3 gas tank between 25 and 5 bar from 12 bar (valves of Cv 0.003,
    // the outlet at 50 %), its pressure held by a PI on the inlet valve (Kp
    // 8 per bar, Ti 10 s, 0 to 40 %): at its set point of 20 bar the output
    // rests at its upper limit from the third second on, the integral
    // reset to follow the measurement; at step 20 the set point falls to 14
    // bar and the output leaves the limit. An independent integration
    // (DOP853, tolerances 1e-12) that reads the reset as continuous tracking
    // (the integral follows the measurement while the output is held at
    // the limit, and the output leaves it when its rate without the limit
    // turns inward). With the reset lost, RK4 and IEULER froze the integral
    // at the limit and gave another plant, 0.7 bar off at 25 s at every
    // dT=. Every method, at dT= 0.01 and 0.002, runs within 0.1 % of the 20
    // bar the plant spans after leaving the limit (25 and 30 s), and no
    // value is 0.5 % of it off in pressure or 2 % of its 22.7 K in
    // temperature.
    const std::string held = "PType1: HI\nP= 25\nT= 20\nPType1: LO\nP= 5\nT= 20\n"
                             "Tank: T1\nmode= DYNAMIC\nP= 12\nT= 20\nV= 1\n"
                             "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.003\nhpos= 50\n"
                             "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.003\nhpos= 50\n"
                             "PIDCon: PC\nObjY= PModel/T1\ny= P\nObjU= WModel/V1\nu= hin\nref= 20\nKp= 8\nTi= 10\n"
                             "umin= 0\numax= 40\n";
    const std::vector<Check> checks = {{5, 14.4742035, 30.63142},  {10, 14.9968122, 27.90095},
                                       {15, 15.1326331, 24.94733}, {20, 15.1832766, 22.98776},
                                       {25, 12.3487734, 9.85587},  {30, 12.7713088, 16.22707}};
    const double rangeP = 20.0, rangeT = 22.71;
    for (const Method& method : Methods)
        for (const char* dT : {"0.01", "0.002"}) {
            SCOPED_TRACE(std::string(method.name) + " " + dT);
            EngineHarness h;
            Appl* root = h.Start(BoundsSystem("Event: s N= 20 Cmd= '/Procs/sim/CModel/PC.ref= 14'\n",
                                              std::string("method= ") + method.name + "\ndT= " + dT + "\n", held,
                                              "PModel/T1\nData= P\n"));
            ASSERT_TRUE(root);
            auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
            auto* tank = sim ? dynamic_cast<Tank*>(sim->PModels->Child("T1")) : nullptr;
            ASSERT_TRUE(tank);
            size_t next = 0;
            for (int k = 0; k < 30; ++k) {
                h.Step();
                if (next < checks.size() && std::fabs(sim->Time() - checks[next].t) < 1e-6) {
                    const Check& check = checks[next++];
                    ASSERT_FALSE(sim->Diverged()) << h.Log();
                    EXPECT_LE(std::fabs(tank->P - check.P), (check.t > 20 ? 1e-3 : 5e-3) * rangeP) << check.t;
                    EXPECT_LE(std::fabs(tank->T - check.T), 2e-2 * rangeT) << check.t;
                }
            }
            EXPECT_EQ(next, checks.size());
        }
}

TEST(PlantBounds, TheExampleGivesOneLevelUnderEveryMethodOfItsPlant)
{
    // The surge-tank example at steps of 1 s: its level controller's output
    // reaches its upper limit after the level step, and the plant's level
    // at step 199 was 5.7 mm higher under RK4, whose stages lost the
    // integral's reset there, than under EULER. With the reset kept both
    // end within 1 mm, good, and without a fault.
    double levels[2] = {};
    int k = 0;
    for (const char* method : {"RK4", "EULER"}) {
        SCOPED_TRACE(method);
        EngineHarness h;
        Appl* root = h.Start(TankExample({{"", "Nsecs= 10", "Nsecs= 1"},
                                          {"VsimProc: plant", "method= RK4", std::string("method= ") + method}}));
        ASSERT_TRUE(root);
        Xvr* level = Variable(root, "Level");
        ASSERT_TRUE(level);
        while (root->N < 199)
            h.Step();
        EXPECT_TRUE(Good(level->Meas(root->N)));
        levels[k++] = level->Meas(root->N).value;
        EXPECT_EQ(Occurrences(h.Log(), ">>> ERROR"), 0u) << h.Log();
    }
    EXPECT_NEAR(levels[0], levels[1], 1e-3);
    EXPECT_NEAR(levels[0], 1.2, 0.01);
}

TEST(PlantBounds, ATankWithoutFluidPropertiesDoesNotStart)
{
    // A gas at or below 0 bar has no density to hold or give: a tank
    // started there held the defaults it was built with and showed -273.15
    // C as good. The start is refused with the unit and what to set, and
    // every value goes to the variables as bad, at every method; also where
    // a given flow or a source takes such a fluid into a tank. A node at 0
    // bar that a tank vents into through a valve (which lets nothing out
    // of it), or that a given flow or a pump takes the tank's fluid into,
    // starts and runs good; a given flow that turns to take the node's
    // fluid into the tank stops the plant, its values bad from then on.
    const std::string feed = "PType1: HI\nP= 0.001\nT= 20\nPType1: LO\nP= 0\nT= 20\n";
    const std::string valves = "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                               "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n";
    struct Case {
        const char* name;
        std::string units;
        const char* refusal; // after the simulator's label; null: it starts
        const char* stop = nullptr; // a stop after the start, after the label
        const char* event = "";
    };
    const std::string vacuumOut = "PType1: HI\nP= 10\nT= 20\nPType1: VAC\nP= 0\nT= 20\n"
                                  "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n"
                                  "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n";
    const std::vector<Case> cases = {
        {"evacuated", feed + "Tank: T1\nmode= DYNAMIC\nP= 0\nT= 20\nV= 1\n" + valves,
         "Tank T1 starts at P= 0 bar and T= 20 C, where its fluid has no properties: set its P= above 0 bar. The "
         "simulator does not start; its values go to the variables as bad.\n"},
        {"below vacuum", feed + "Tank: T1\nmode= DYNAMIC\nP= -1\nT= 20\nV= 1\n" + valves,
         "Tank T1 starts at P= -1 bar and T= 20 C, where its fluid has no properties: set its P= above 0 bar."},
        {"a given flow from vacuum",
         "PType1: LO\nP= 0\nT= 20\nTank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n"
         "WType2: F1\nPortP0= LO\nPortP1= T1\nW= 0.1\n",
         "PType1 LO has no fluid properties at P= 0 bar and T= 20 C, and WType2 F1 takes its fluid into Tank T1: set "
         "its P= above 0 bar."},
        {"a source at 0 bar", "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\nSource: S1\nPortP0= T1\nW= 0.1\nP= 0\nT= 20\n",
         "Source S1 gives out a fluid without properties at P= 0 bar and T= 20 C into Tank T1: set its P= above 0 "
         "bar."},
        {"vented into vacuum", "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 0\nT= 20\n"
                               "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n" + valves,
         nullptr},
        {"a given flow from vacuum, its flow below 0",
         "PType1: LO\nP= 0\nT= 20\nTank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1\n"
         "WType2: F1\nPortP0= T1\nPortP1= LO\nW= -0.1\n",
         "PType1 LO has no fluid properties at P= 0 bar and T= 20 C, and WType2 F1 takes its fluid into Tank T1: set "
         "its P= above 0 bar."},
        {"a given flow into vacuum", vacuumOut + "WType2: PU\nPortP0= T1\nPortP1= VAC\nW= 0.05\n", nullptr},
        {"a pump into vacuum", vacuumOut + "Pump: PU\nPortP0= T1\nPortP1= VAC\nW= 0.05\ndWdp= 0.00001\nn= 50\n",
         nullptr},
        {"a given flow into vacuum that turns", vacuumOut + "WType2: PU\nPortP0= T1\nPortP1= VAC\nW= 0.05\n", nullptr,
         "PType1 VAC has no fluid properties at P= 0 bar and T= 20 C, and WType2 PU takes its fluid into Tank T1 at "
         "model time ",
         "Event: s N= 2 Cmd= '/Procs/sim/WModel/PU.W= -0.05'\n"},
    };
    for (const Case& c : cases)
        for (const Method& method : Methods) {
            SCOPED_TRACE(std::string(c.name) + ", " + method.name);
            EngineHarness h;
            Appl* root = h.Start(BoundsSystem(std::string("Event: s N= 3 Cmd= '/Procs/sim.dT= 0.05'\n") + c.event,
                                              std::string("method= ") + method.name + "\ndT= 0.1\n", c.units,
                                              "PModel/T1\nData= T\n"));
            ASSERT_TRUE(root);
            auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
            Xvr* x = Variable(root, "X");
            ASSERT_TRUE(sim && x);
            bool stopped = false;
            for (int k = 0; k < 6; ++k) {
                h.Step();
                // A change of dT= resumes no plant that did not start; one
                // whose flow turned stops again.
                const bool good = Good(x->Meas(root->N));
                if (c.stop) {
                    stopped = stopped || !good;
                    EXPECT_EQ(good, !stopped) << root->N << h.Log();
                    EXPECT_TRUE(k > 0 || good);
                } else {
                    EXPECT_EQ(good, !c.refusal) << root->N << h.Log();
                }
            }
            EXPECT_EQ(sim->Diverged(), c.refusal != nullptr || c.stop != nullptr);
            if (c.stop) {
                EXPECT_TRUE(stopped);
                EXPECT_GE(Occurrences(h.Log(), std::string(">>> ERROR: VsimProc sim (system s): ") + c.stop), 1u)
                    << h.Log();
                EXPECT_EQ(Occurrences(h.Log(), ": set its P= above 0 bar. The simulator stops; its values go to the "
                                               "variables as bad."),
                          Occurrences(h.Log(), c.stop))
                    << h.Log();
            }
            if (c.refusal) {
                EXPECT_EQ(Occurrences(h.Log(), std::string(">>> ERROR: VsimProc sim (system s): ") + c.refusal), 1u)
                    << h.Log();
                EXPECT_EQ(Occurrences(h.Log(), "resumed"), 0u);
            }
        }
}

TEST(PlantBounds, AnEngineStepThatIntegratesNothingStopsThePlant)
{
    // A 1 m3 tank from 5 bar between 10 and 2.5 bar (6.903 bar at 30 s),
    // which stood at 5 bar as good: an internal step so long that none
    // starts within the engine step, one so short that the engine step
    // needs more of them than the solver takes, and an engine step that
    // long. Each stops at the first step, its values bad from the next,
    // with the setting to change; a dT= of 0.1 resumes the first two.
    std::string units = GasTank("1", "0.002");
    units.replace(units.find("P= 1\n"), 5, "P= 2.5\n");
    struct Case {
        const char* name;
        const char* dT;
        const char* seconds; // the system's step
        const char* report;
        const char* resume;  // an event at step 3 that resumes it
    };
    const std::vector<Case> cases = {
        {"dT= 1e9", "1e9", "1",
         "dT= 1e+09 is so long that no internal step starts within the engine step of 1: use a dT= of 1 or less (now "
         "1e+09). The simulator stops;",
         "Event: s N= 3 Cmd= '/Procs/sim.dT= 0.1'\n"},
        {"dT= 1e-9", "1e-9", "1",
         "dT= 1e-09 takes 1e+09 internal steps to the end of the engine step (at most 1000000): use a dT= of 1e-06 or "
         "more (now 1e-09), or a shorter engine step (the system's Nsecs= 1). The simulator stops;",
         "Event: s N= 3 Cmd= '/Procs/sim.dT= 0.1'\n"},
        {"engine step 1e9", "1", "1000000000",
         "dT= 1 takes 1e+09 internal steps to the end of the engine step (at most 1000000): use a dT= of 1000 or "
         "more (now 1), or a shorter engine step (the system's Nsecs= 1e+09). The simulator stops;",
         ""},
    };
    for (const Case& c : cases)
        for (const Method& method : Methods) {
            SCOPED_TRACE(std::string(c.name) + ", " + method.name);
            EngineHarness h;
            Appl* root = h.Start(BoundsSystem(c.resume, std::string("method= ") + method.name + "\ndT= " + c.dT + "\n",
                                              units, "PModel/T1\nData= P\n", c.seconds));
            ASSERT_TRUE(root);
            auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
            Xvr* x = Variable(root, "X");
            ASSERT_TRUE(sim && x);
            h.Step();
            EXPECT_TRUE(Good(x->Meas(root->N)));
            h.Step();
            EXPECT_FALSE(Good(x->Meas(root->N)));
            EXPECT_TRUE(sim->Diverged());
            EXPECT_EQ(Occurrences(h.Log(), std::string(">>> ERROR: VsimProc sim (system s): nothing integrated at "
                                                       "model time 0: ") + c.report),
                      1u)
                << h.Log();
            if (!*c.resume)
                continue;
            h.Step(4);
            EXPECT_FALSE(sim->Diverged()) << h.Log();
            EXPECT_TRUE(Good(x->Meas(root->N)));
            EXPECT_EQ(Occurrences(h.Log(), "resumed from its last good state (model time 0) at model time 3"), 1u)
                << h.Log();
        }
}

TEST(PlantBounds, ADeadEndRestsUnderIEulerForADay)
{
    // Tanks at rest against the one node they are open to, at IEULER with
    // steps of 60 s for a day. The dead-end fill (1 m3 from 1 bar fed from
    // 10 bar, its outlet shut: it rests at 10 bar and 121.95 C): its steps
    // passed over the header's pressure and back for as long as it rested,
    // each pass swapping hot gas for cold, 1.8 K a day at any dT=, good. A
    // tank of cold gas at 0.01 bar open to a 20 C node at 0.01 bar (the end
    // of a blowdown to that node) holds so little mass and energy that the
    // Jacobian's step moves its pressure by far more than at 10 bar: it
    // warmed by 13 K a day, good. Each comes to rest within its first step
    // and stays there, within 1 % of the range of its temperature.
    const std::string cold = "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 0.01\nT= 20\n"
                             "Tank: T1\nmode= DYNAMIC\nP= 0.01\nT= -190\nV= 1\n"
                             "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 0\n"
                             "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n";
    struct Case {
        const char* name;
        std::string units;
        const char* dT;
        double P, T, rangeT; // the rest and the range of the temperature
    };
    const std::vector<Case> cases = {
        {"fill at 10 bar", DeadEndFill, "1", 10.0, 121.9475, 101.95},
        {"cold at 0.01 bar", cold, "1", 0.01, -190.0, 210.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        Appl* root = h.Start(BoundsSystem("", std::string("method= IEULER\ndT= ") + c.dT + "\n", c.units,
                                          "PModel/T1\nData= T\n", "60"));
        ASSERT_TRUE(root);
        auto* sim = dynamic_cast<VsimProc*>(root->procs->First());
        auto* tank = sim ? dynamic_cast<Tank*>(sim->PModels->Child("T1")) : nullptr;
        Xvr* x = Variable(root, "X");
        ASSERT_TRUE(tank && x);
        double hour = 0.0;
        for (int k = 1; k <= 24 * 60; ++k) {
            h.Step();
            if (k == 60)
                hour = tank->T;
        }
        EXPECT_FALSE(sim->Diverged()) << h.Log();
        EXPECT_TRUE(Good(x->Meas(root->N)));
        EXPECT_NEAR(tank->P, c.P, 1e-9 * c.P);
        EXPECT_NEAR(tank->T, c.T, 0.01 * c.rangeT);
        EXPECT_NEAR(tank->T, hour, 1e-6);
    }
}
