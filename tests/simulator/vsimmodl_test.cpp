// The simulator objects in a running system: the build and its log lines,
// model time against the root's step length with the internal steps per
// engine step, the simulated plant moving its variables, the history pass
// and the prediction from the state it saved, the one-shot debug listing,
// the molar-balance check, the network solver, the settings that integrate
// nothing, and the settings and component table of a system's simulators
// over new configurations.
#include "vsimmodl.h"

#include "baseappl.h"
#include "compdef.h"
#include "cvr.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "simplant.h"
#include "simtestunits.h"
#include "vsimsettings.h"
#include "vsimxvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The plant: root steps of 10 s, model time in minutes, internal steps of
// one plant second; a lag of 2 minutes starting at 1.
const std::string PlantHead = "System: s\nNsecs= 10\nN= 120\n"
                              "DmmyAppl: a\nNhist= 50\nCvr: X1\nMode= TRACKING\nMvr: U1\nMode= TRACKING\n"
                              "VsimProc: sim\nNsecs= 60\ndT= 0.016666666666666666\n";
const std::string PlantUnits = "CompDef: water\nLagNode: N1\ntau= 2\nx= 1\n"
                               "VsimXvr: X1\nObj= /Procs/sim/PModel/N1\nData= x\n"
                               "VsimXvr: U1\nObj= /Procs/sim/PModel/N1\nData= u\n";

constexpr double Dt = 1.0 / 60;
constexpr double Tau = 2.0;

// n Euler steps of the lag from x with input u.
double Euler(double x, double u, int n)
{
    for (int i = 0; i < n; ++i)
        x += Dt * (u - x) / Tau;
    return x;
}

int Update(node* obj, const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    return MmbrUpdt(text.data(), obj, MmbrFlag::Apply);
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSimTestUnits();
        LagEvaluations = 0;
        Tracing = false;
        Trace().clear();
    }
    void TearDown() override { Tracing = false; }

    Appl* Start(const std::string& text)
    {
        root = h.Start(text);
        sim = root ? dynamic_cast<VsimModl*>(root->procs->First()) : nullptr;
        return root;
    }
    LagNode* Node(const char* name) const { return dynamic_cast<LagNode*>(sim->PModels->Child(name)); }
    size_t Count(const std::string& text) const { return Occurrences(h.Log(), text); }

    EngineHarness h;
    Appl* root = nullptr;
    VsimModl* sim = nullptr;
};

} // namespace

TEST_F(Frame, TheBuildReadsComponentsInitialisesUnitsAndCountsStates)
{
    ASSERT_TRUE(Start(PlantHead + PlantUnits + "LagNode: N2\n"));
    ASSERT_TRUE(sim);
    EXPECT_EQ(sim->kind & 0x7ffffff, 0x400220u);
    EXPECT_NE(h.Log().find("\n\n>>> VsimProc sim\n"
                           ">>> COMPONENT water\n"
                           ">>> Total number of components = 1\n"
                           ">>> Total number of dynamic states = 2\n"),
              std::string::npos)
        << h.Log();
    EXPECT_DOUBLE_EQ(sim->time, 120 * 10.0 / 60);
    EXPECT_EQ(std::string(sim->VsimUnitTypes.Row(44).Data()), "PidCon");
    EXPECT_EQ(std::string(sim->VsimUnitTypes.Row(46).Data()), "CalcCon");

    // A second build waits for lagging peers again and registers each
    // state once.
    root->waitPeers = 0;
    sim->Calc(CalcFlag::Init);
    EXPECT_EQ(root->waitPeers, 1);
    EXPECT_EQ(sim->Solver()->Nstates(), 2);
}

TEST_F(Frame, ModelTimeFollowsTheSystemsStepsInWholeInternalSteps)
{
    for (const char* method : {"EULER", "RK4"}) {
        SCOPED_TRACE(method);
        ASSERT_TRUE(Start(PlantHead + "method= " + method + "\n" + PlantUnits));
        const int perStep = std::string(method) == "RK4" ? 40 : 10;
        for (int k = 0; k < 6; ++k) {
            const long long before = LagEvaluations;
            h.Step();
            EXPECT_EQ(LagEvaluations - before, perStep) << k;
            EXPECT_NEAR(sim->time, (root->N + 1) * 10.0 / 60, 1e-9) << k;
        }
        EXPECT_EQ(root->N, 125);
    }
}

TEST_F(Frame, ThePlantsTimeStaysOnTheEngineStepsAfterALongRun)
{
    // A gas tank between two nodes (judged, so the run at half the step
    // runs too) far into a run: from the engine step N on, where the model
    // time of N seconds makes the rounding of N + k dT large against dT.
    // Every engine step takes its whole number of internal steps and ends
    // exactly on the engine's time; where dT= does not divide it (0.25 s
    // in steps of 0.1) the steps alternate 3 and 2, the time 0.05 past and
    // on it. Summed, the internal steps fell more than a millionth of a
    // step short of the engine's time after some tens of engine steps
    // here (after 13,000 to 52,000 s from the start): that engine step
    // took one internal step more, and the plant ran one step ahead of
    // the engine from then on.
    struct Case {
        const char* N;      // the first engine step
        const char* Nsecs;  // the system's
        double dT;
        // Internal steps per engine step and how far past the engine's
        // time they end, repeating.
        std::vector<int> steps;
        std::vector<double> past;
    };
    const std::vector<Case> cases = {{"5000000", "1", 0.05, {20}, {0}},
                                     {"10000000", "1", 0.1, {10}, {0}},
                                     {"10000000", "1", 0.2, {5}, {0}},
                                     {"20000000", "0.25", 0.1, {3, 2}, {0.05, 0}}};
    for (const Case& c : cases)
        for (const Method& method : Methods) {
            char dT[32];
            std::snprintf(dT, sizeof dT, "%g", c.dT);
            SCOPED_TRACE(std::string(method.name) + " dT= " + dT + ", Nsecs= " + c.Nsecs);
            ASSERT_TRUE(Start(std::string("System: s\nNsecs= ") + c.Nsecs + "\nN= " + c.N +
                              "\nVsimProc: sim\nNsecs= 1\nmethod= " + method.name + "\ndT= " + dT +
                              "\nCompDef: gas\nMw= 29\nCp= 1000\nPType1: HI\nP= 25\nT= 20\n"
                              "PType1: LO\nP= 5\nT= 20\nTank: T1\nmode= DYNAMIC\nP= 12\nT= 20\nV= 3\n"
                              "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.003\nhpos= 50\n"
                              "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.003\nhpos= 50\n"));
            ASSERT_TRUE(sim);
            const double Nsecs = std::stod(c.Nsecs);
            for (size_t k = 0; k < 120; ++k) {
                const long long before = sim->Solver()->steps;
                h.Step();
                const size_t i = k % c.steps.size();
                ASSERT_EQ(sim->Solver()->steps - before, c.steps[i]) << "engine step " << root->N;
                const double engine = (root->N + 1) * Nsecs;
                if (c.past[i] == 0)
                    ASSERT_EQ(sim->Time(), engine) << "engine step " << root->N;
                else
                    ASSERT_NEAR(sim->Time(), engine + c.past[i], 1e-9) << "engine step " << root->N;
            }
            EXPECT_FALSE(sim->Diverged()) << h.Log();
        }
}

TEST_F(Frame, ThePlantHandsItsValuesToTheVariablesAndTakesTheMoves)
{
    ASSERT_TRUE(Start(PlantHead + PlantUnits));
    auto* x1 = dynamic_cast<Cvr*>(root->FindCvr("X1"));
    auto* u1 = dynamic_cast<Mvr*>(root->FindMvr("U1"));
    ASSERT_TRUE(x1 && u1);
    h.Step(3);
    // A manual move after step N reaches the unit in the write phase of
    // step N + 1; every step measures the state before it advances.
    root->LogOn = 0x22;
    const int upAt = root->N + 1;
    ASSERT_EQ(Update(u1, "DeasOn= 3"), 0);
    h.Step(12);
    double x = 1.0;
    for (int n = 120; n <= root->N; ++n) {
        EXPECT_NEAR(x1->Meas(n).value, float(x), 1e-6) << n;
        EXPECT_EQ(x1->Meas(n).status & 1, 1) << n;
        x = Euler(x, n >= upAt ? 3.0 : 0.0, 10);
    }
    EXPECT_EQ(u1->Meas(upAt + 1).value, 3.0);
    EXPECT_EQ(Node("N1")->u, 3.0);
}

TEST_F(Frame, APredictionStartsFromTheStateTheHistoryPassSaved)
{
    ASSERT_TRUE(h.Start("System: s\nNsecs= 10\nDmmyAppl: a\nNhist= 50\nCvr: X1\nMode= TRACKING\n"
                        "VsimModl: m\nNsecs= 60\ndT= 0.016666666666666666\nXvrRelAddr= TRUE\n"
                        "LagNode: N1\ntau= 2\nx= 1\nu= 4\nVsimXvr: X1\nObj= PModel/N1\nData= x\n"));
    Appl* r = h.Root();
    auto* appl = dynamic_cast<BaseAppl*>(r->FindAppl("a"));
    ASSERT_TRUE(appl);
    auto* m = dynamic_cast<VsimModl*>(appl->Modls->First());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind & 0x7ffffff, 0x500220u);
    auto* n1 = dynamic_cast<LagNode*>(m->PModels->Child("N1"));
    auto* x1 = dynamic_cast<Cvr*>(r->FindCvr("X1"));
    ASSERT_TRUE(n1 && x1);
    EXPECT_NE(h.Log().find("\n\n>>> VsimModl m\n"), std::string::npos);

    // The history pass over steps 1 to 3 integrates from the build state
    // (t = 0) to (3 + 1) / 6 minutes: 40 seconds.
    r->N = 3;
    CalcWinStart = 0;
    CalcWinEnd = 3;
    m->Calc(0xC30);
    const double saved = Euler(1.0, 4.0, 40);
    EXPECT_NEAR(n1->x, saved, 1e-12);
    EXPECT_NEAR(m->savedTime, 4.0 / 6, 1e-12);
    EXPECT_NEAR(x1->GetNomVal(), float(saved), 1e-6);

    // Each prediction over steps 4 to 6 starts from there, whatever the
    // state was left at.
    CalcWinStart = 3;
    CalcWinEnd = 6;
    for (int pass = 0; pass < 2; ++pass) {
        m->Calc(0x30);
        EXPECT_NEAR(n1->x, Euler(saved, 4.0, 30), 1e-12) << pass;
        EXPECT_NEAR(m->time, 7.0 / 6, 1e-12) << pass;
        n1->x = 999.0;
    }
}

TEST_F(Frame, TheDebugListingAppearsOncePerRequest)
{
    ASSERT_TRUE(Start(PlantHead + "debug= TRUE\n" + PlantUnits));
    EXPECT_EQ(Count("\n--- Vsim sim debug config ---\n\n>>> LAGNODE model N1\n"), 1u);
    EXPECT_EQ(sim->debug, 0);
    h.Step(3);
    EXPECT_EQ(Count("debug menue"), 0u);
    ASSERT_EQ(Update(sim, "debug= TRUE"), 0);
    h.Step(3);
    EXPECT_EQ(Count("\n--- Vsim sim debug menue ---\n\n>>> LAGNODE model N1\n"), 1u);
    EXPECT_EQ(Count(">>> LAGNODE model N1\n"), 2u);

    // A model lists nothing.
    EngineHarness other;
    other.Start("System: s\nDmmyAppl: a\nVsimModl: m\ndebug= TRUE\nLagNode: N1\n");
    other.Step(2);
    EXPECT_EQ(other.Log().find("--- Vsim"), std::string::npos);
    EXPECT_EQ(other.Log().find(">>> LAGNODE"), std::string::npos);
}

TEST_F(Frame, AModelAllowsTheMolarBalanceWithOneComponentOnly)
{
    struct Case {
        const char* name;
        const char* head;
        const char* comps;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"model, two components", "DmmyAppl: a\nVsimModl: m\n", "CompDef: c1\nCompDef: c2\n", true},
        {"model, one component", "DmmyAppl: a\nVsimModl: m\n", "CompDef: c1\n", false},
        {"process, two components", "VsimProc: m\n", "CompDef: c1\nCompDef: c2\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness run;
        run.Start(std::string("System: s\n") + c.head + "doMolbal= TRUE\n" + c.comps);
        EXPECT_EQ(Occurrences(run.Log(), ">>> Molar balance allowed only if CompDef::Ncomp == 1\n"),
                  c.refused ? 1u : 0u);
        EXPECT_EQ(Vsim().doMolbal, c.refused ? 0 : 1);
    }
}

TEST_F(Frame, TheNetworkSolverEvaluatesTheUnitsBeforeTheMainSolverMoves)
{
    ASSERT_TRUE(Start("System: s\nNsecs= 10\nVsimProc: sim\nNsecs= 60\nmethod= RK4\nnetSolverOn= ON\n"
                      "dT= 0.16666666666666666\nLagNode: N1\ntau= 2\nx= 1\nu= 4\n"
                      "FlowLink: F1\nPortP0= N1\nTraceCon: C1\n"));
    EXPECT_NE(h.Log().find(">>> Total number of dynamic states = 1\n"
                           ">>> Total number of dynamic netsolver states = 0\n"),
              std::string::npos);
    ASSERT_TRUE(sim->netSolver);
    EXPECT_EQ(sim->netSolver->method, VsimMethod::IEULER);
    EXPECT_EQ(sim->netSolver->dT, sim->Solver()->dT);

    Tracing = true;
    h.Step();
    Tracing = false;
    // Two evaluations of the network solver (its step and its Jacobian of
    // no states), then the four of one RK4 step; in each the order
    // P Calc_A, C Calc_A, W Calc_A, P Calc_D, W Calc_D, C Calc_D.
    std::vector<std::string> expected;
    for (int e = 0; e < 6; ++e)
        for (const char* call : {"N1.A", "C1.A", "F1.A", "N1.D", "F1.D", "C1.D"})
            expected.push_back(call);
    EXPECT_EQ(Trace(), expected);
    // Only the main solver moved the state: one RK4 step of the lag.
    const double z = -(1.0 / 6) / 2;
    EXPECT_NEAR(Node("N1")->x, 4 + (1 - 4) * (1 + z + z * z / 2 + z * z * z / 6 + z * z * z * z / 24), 1e-12);
}

TEST_F(Frame, SettingsThatIntegrateNothingStopThePlantWithTheSettingToChange)
{
    // Each setting is reported at the build (where it can be told then)
    // and stops the plant at its first step with the setting to change:
    // it integrates nothing, so its values would stand still while time
    // goes on.
    struct Case {
        const char* name;
        const char* settings;
        const char* line; // at the build
        const char* stop; // the stop's report
    };
    const std::vector<Case> cases = {
        {"dT zero", "dT= 0\n", "** dT= 0 is not positive: method= EULER integrates nothing **\n",
         "nothing integrated at model time 0: dT= 0 is no positive number: use a positive dT= of at most the "
         "engine step, 0.166667. The simulator stops;"},
        {"dT negative", "dT= -0.5\nmethod= IEULER\n", "** dT= -0.5 is not positive: method= IEULER integrates nothing **\n",
         "nothing integrated at model time 0: dT= -0.5 is no positive number"},
        {"DOPRI5", "method= DOPRI5\n", ">>> method= DOPRI5 integrates nothing: the states keep their values\n",
         "nothing integrated at model time 0: method= DOPRI5 integrates nothing: use method= EULER, RK4 or IEULER."},
        {"CVODE", "method= CVODE\n", ">>> method= CVODE integrates nothing: the states keep their values\n",
         "nothing integrated at model time 0: method= CVODE integrates nothing"},
        {"NONE", "method= NONE\n", nullptr, "nothing integrated at model time 0: method= NONE integrates nothing"},
        {"Nsecs zero", "Nsecs= 0\n", "** sim: Nsecs= 0 is not a positive number: the model does not move **\n",
         "nothing integrated: Nsecs= 0 is no positive number: use a positive Nsecs= (seconds of plant time per model "
         "time unit). The simulator stops; its values go to the variables as bad. A change of Nsecs= resumes it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LagEvaluations = 0;
        EngineHarness run;
        Appl* r = run.Start("System: s\nNsecs= 10\nVsimProc: sim\nNsecs= 60\ndT= 0.016666666666666666\n" +
                            std::string(c.settings) + "LagNode: N1\ntau= 2\nx= 1\nu= 4\n");
        ASSERT_TRUE(r);
        auto* s = dynamic_cast<VsimModl*>(r->procs->First());
        auto* n1 = dynamic_cast<LagNode*>(s->PModels->Child("N1"));
        ASSERT_TRUE(n1);
        if (c.line) {
            EXPECT_NE(run.Log().find(c.line), std::string::npos) << run.Log();
        }
        const double t0 = s->time;
        run.Step(3);
        EXPECT_EQ(n1->x, 1.0);
        EXPECT_EQ(LagEvaluations, 0);
        EXPECT_EQ(s->time, t0);
        EXPECT_TRUE(s->Diverged());
        EXPECT_EQ(Occurrences(run.Log(), std::string(">>> ERROR: VsimProc sim (system s): ")), 1u) << run.Log();
        EXPECT_EQ(Occurrences(run.Log(), c.stop), 1u) << run.Log();
        // DOPRI5 makes its file in the working folder and leaves it empty.
        std::ifstream file(run.dir.Path("dopri5_out"), std::ios::ate);
        EXPECT_EQ(file.is_open(), std::string(c.name) == "DOPRI5");
        if (file.is_open()) {
            EXPECT_EQ(file.tellg(), 0);
        }
    }
}

TEST_F(Frame, ANewConfigurationStartsFromTheDefaultSettingsAndItsOwnComponents)
{
    ASSERT_TRUE(Start("System: s\nVsimProc: sim\npvt= Liquid\nXvrRelAddr= TRUE\ndoMolbal= TRUE\nnetSolverOn= ON\n"
                      "CompDef: c1\nCompDef: c2\n"));
    VsimShared* shared = sim->shared;
    EXPECT_EQ(&VsimNow(), shared);
    EXPECT_EQ(Vsim().pvt, 2);
    EXPECT_EQ(Vsim().XvrRelAddr, 1);
    EXPECT_EQ(Vsim().doMolbal, 1);
    EXPECT_EQ(Vsim().netSolverOn, 1);
    EXPECT_EQ(CompDef::Count(), 2);
    ASSERT_TRUE(shared->compList);
    EXPECT_EQ(shared->compList->Parent(), sim);

    // The same configuration again: new objects, the same two components.
    h.Init();
    VsimModl* again = dynamic_cast<VsimModl*>(h.Root()->procs->First());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->shared->ncomp, 2);
    EXPECT_EQ(again->shared->compList->Parent(), again);
    EXPECT_EQ(CompDef::At(0)->Parent(), again->shared->compList);
    EXPECT_EQ(std::string(CompDef::At(1)->Name()), "c2");

    // Another configuration: defaults, and components of its own.
    ASSERT_TRUE(h.Start("System: s\nVsimProc: a\nCompDef: c3\nVsimProc: b\nCompDef: c4\n"));
    auto* a = dynamic_cast<VsimModl*>(h.Root()->procs->First());
    ASSERT_TRUE(a);
    auto* b = dynamic_cast<VsimModl*>(a->Next());
    ASSERT_TRUE(b);
    EXPECT_EQ(a->shared->settings.pvt, 1);
    EXPECT_EQ(a->shared->settings.XvrRelAddr, 0);
    EXPECT_EQ(a->shared->settings.doMolbal, 0);
    EXPECT_EQ(a->shared->settings.netSolverOn, 0);
    // The second simulator of the system shares the first one's list.
    EXPECT_EQ(b->shared, a->shared);
    EXPECT_EQ(a->shared->ncomp, 2);
    EXPECT_EQ(a->shared->compList->Parent(), a);
    EXPECT_EQ(a->shared->table[1]->Parent(), a->shared->compList);
    EXPECT_EQ(b->First(), b->PModels);
    EXPECT_EQ(a->netSolver, nullptr);

    h.Delete();
    EXPECT_EQ(CompDef::Count(), 0);
    EXPECT_EQ(CurVsimSolver, nullptr);
}

TEST_F(Frame, ALinkToANameOfTwoApplicationsServesBoth)
{
    ASSERT_TRUE(Start("System: s\nNsecs= 10\nDmmyAppl: a\nCvr: X1\nMode= TRACKING\nDmmyAppl: b\nCvr: X1\n"
                      "Mode= TRACKING\nVsimProc: sim\nNsecs= 60\nLagNode: N1\nx= 2.5\n"
                      "VsimXvr: X1\nObj= /Procs/sim/PModel/N1\nData= x\n"));
    std::vector<VsimXvr*> links;
    for (node* c = sim->VsimXvrs->First(); c; c = c->Next())
        links.push_back(dynamic_cast<VsimXvr*>(c));
    ASSERT_EQ(links.size(), 2u);
    h.Step();
    std::vector<Xvr*> bound;
    for (VsimXvr* link : links) {
        ASSERT_TRUE(link && link->xvr);
        EXPECT_EQ(link->Data, &Node("N1")->x);
        EXPECT_EQ(link->xvr->Meas(root->N).value, 2.5);
        bound.push_back(link->xvr);
    }
    EXPECT_NE(bound[0], bound[1]);
}
