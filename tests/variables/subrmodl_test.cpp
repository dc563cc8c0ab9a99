// Subroutine models: the demonstration routines stepped by hand against
// their equations, saving and restoring the state, element indexes by
// number and by name (and the ones that name nothing), the calculation
// phases of a model in an application, and a simulated plant following the
// closed-form response of its routine.
#include "subrmodl.h"

#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "parm.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The arrays of one routine, freed like a model frees them.
struct Arrays {
    explicit Arrays(SubrRoutine r) : routine(r) { routine(&state, &saved, SubrPhase::Init); }
    ~Arrays()
    {
        routine(&state, &saved, SubrPhase::Release);
        delete[] state;
        delete[] saved;
    }
    void Run(int flags) { routine(&state, &saved, flags); }
    SubrRoutine routine;
    double* state = nullptr;
    double* saved = nullptr;
};

int Update(node* obj, const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    return MmbrUpdt(text.data(), obj, MmbrFlag::Apply);
}

SubrModl* ModelOf(Appl* root, const char* appl)
{
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl(appl));
    return a ? dynamic_cast<SubrModl*>(a->Modls->First()) : nullptr;
}

SubrXvr* Link(node* model, const char* name)
{
    return dynamic_cast<SubrXvr*>(model->Child(name));
}

} // namespace

// ---- The routines by hand ----

TEST(SubrRoutines, Model3StepsItsTanksFromTheInitialSteadyState)
{
    Arrays m(&SubrModel3);
    ASSERT_NE(m.state, nullptr);
    ASSERT_NE(m.saved, nullptr);
    EXPECT_EQ(m.state[0], 0.0); // the model writes the sample time
    const std::vector<double> initial = {0, 10, 40, 50, 30, 90, 120, 100, 100, 1, 0, 0, 1, 100, 100, 1, 0, 0, 1, 90, 120, 90, 120};
    for (int i = 1; i < 23; ++i)
        EXPECT_EQ(m.state[i], initial[size_t(i)]) << i;

    // T1 = 10*50/100 + 0.9*90 + 10*40/100, T2 = 10*30/100 + 0.9*120 + 10*90/100.
    m.Run(SubrPhase::Step);
    EXPECT_DOUBLE_EQ(m.state[5], 90.0);
    EXPECT_DOUBLE_EQ(m.state[6], 120.0);

    // More heat into tank 1: T2 follows T1 of the step before.
    m.state[3] = 60;
    m.Run(SubrPhase::Step);
    EXPECT_DOUBLE_EQ(m.state[5], 91.0);
    EXPECT_DOUBLE_EQ(m.state[6], 120.0);
    m.Run(SubrPhase::Step);
    EXPECT_DOUBLE_EQ(m.state[5], 6 + 0.9 * 91 + 4);
    EXPECT_DOUBLE_EQ(m.state[6], 3 + 0.9 * 120 + 0.1 * 91);
}

TEST(SubrRoutines, Model4StepsItsTanksFromTheInitialSteadyState)
{
    Arrays m(&SubrModel4);
    const auto at = [&m](const char* name) -> double& {
        for (int i = 0; SubrModel4Names[i][0]; ++i)
            if (std::string(SubrModel4Names[i]) == name)
                return m.state[i];
        ADD_FAILURE() << name;
        return m.state[0];
    };
    m.Run(SubrPhase::Step);
    for (const char* flow : {"qin1", "qout1", "qout2", "Fin", "F1", "F2"})
        EXPECT_DOUBLE_EQ(at(flow), 10.0) << flow;
    EXPECT_DOUBLE_EQ(at("h1"), 4.0);
    EXPECT_DOUBLE_EQ(at("h2"), 4.0);
    EXPECT_DOUBLE_EQ(at("L1"), 50.0);
    EXPECT_DOUBLE_EQ(at("L2"), 50.0);
    EXPECT_DOUBLE_EQ(at("T1"), 90.0);
    EXPECT_DOUBLE_EQ(at("T2"), 120.0);

    // Twice the inflow: the filtered flow rises by 0.3 of the step, the
    // level by the difference over the area, and tank 1 mixes more of the
    // cold inflow.
    at("Fin") = 20;
    m.Run(SubrPhase::Step);
    EXPECT_DOUBLE_EQ(at("qin1"), 13.0);
    EXPECT_DOUBLE_EQ(at("hdiff1"), 0.03);
    EXPECT_DOUBLE_EQ(at("h1"), 4.03);
    EXPECT_DOUBLE_EQ(at("T1"), 90 + 13 * (40 - 90) / 100.0 + 5);
    EXPECT_DOUBLE_EQ(at("L1"), 51.5);
    EXPECT_DOUBLE_EQ(at("Ldiff1"), 1.5);
    EXPECT_DOUBLE_EQ(at("h2"), 4.0);
    EXPECT_DOUBLE_EQ(at("T2"), 120 + 10 * (88.5 - 120) / 100.0 + 3);
    EXPECT_EQ(std::string(SubrModel4Names[45]), "");
    EXPECT_EQ(std::string(SubrModel4Names[44]), "F2");
}

TEST(SubrRoutines, SaveChangeRestoreStartsTheStepFromTheSavedState)
{
    Arrays m(&SubrModel3);
    m.state[3] = 60;
    m.Run(SubrPhase::Step); // T1 91
    m.Run(SubrPhase::Save);
    EXPECT_EQ(m.saved[5], 91.0);
    EXPECT_EQ(m.saved[19], 91.0);
    EXPECT_EQ(m.saved[20], 120.0);

    m.state[5] = 10;
    m.state[6] = 20;
    m.Run(SubrPhase::Restore);
    EXPECT_EQ(m.state[5], 91.0);
    // A change after the restore is overridden by the temperatures at the
    // last save: the step starts from them.
    m.state[5] = 0;
    m.Run(SubrPhase::Step);
    EXPECT_DOUBLE_EQ(m.state[5], 6 + 0.9 * 91 + 4);
    EXPECT_DOUBLE_EQ(m.state[6], 3 + 0.9 * 120 + 0.1 * 91);
    // The flag is cleared: the next step goes on from the state.
    m.Run(SubrPhase::Step);
    EXPECT_DOUBLE_EQ(m.state[5], 6 + 0.9 * (6 + 0.9 * 91 + 4) + 4);

    // Model4 restores everything it saved.
    Arrays m4(&SubrModel4);
    m4.Run(SubrPhase::Save);
    m4.state[42] = 30;
    m4.Run(SubrPhase::Step);
    EXPECT_NE(m4.state[1], 10.0);
    m4.Run(SubrPhase::Restore);
    EXPECT_EQ(m4.state[1], 10.0);
    EXPECT_EQ(m4.state[42], 10.0);
}

TEST(SubrRoutines, ATankWithoutVolumeHoldsItsTemperature)
{
    Arrays m(&SubrModel3);
    m.state[7] = 0; // V1
    m.Run(SubrPhase::Step);
    EXPECT_EQ(m.state[5], 90.0);
    EXPECT_DOUBLE_EQ(m.state[6], 120.0);
    Arrays m4(&SubrModel4);
    m4.state[3] = 0; // A1
    m4.state[42] = 20;
    m4.Run(SubrPhase::Step);
    for (int i = 1; i < SubrModel4Size; ++i)
        EXPECT_TRUE(std::isfinite(m4.state[i])) << i;
    EXPECT_EQ(m4.state[4], 4.0);
}

// ---- Models in a system ----

class SubrModels : public ::testing::Test {
protected:
    SubrModels() { RegisterVariableFixtures(); }
    Appl* Start(const std::string& model, const std::string& links)
    {
        return h.Start("System: s\nNsecs= 60\n"
                       "DmmyAppl: a\nNhist= 50\n"
                       "Cvr: T1\nMode= TRACKING\nMvr: Q1\nMode= TRACKING\nDvr: Tin\nMode= TRACKING\n"
                       "SubrModl: " + model + "\n" + links);
    }
    EngineHarness h;
};

TEST_F(SubrModels, ElementIndexesByNumberAndByName)
{
    Appl* root = Start("model4", "SubrXvr: T1\n"
                                 "SubrXvr: Q1\nDtaIx= 6\n"
                                 "SubrXvr: Tin\nDtaIx= Tin\n");
    SubrModl* m = ModelOf(root, "a");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind & 0x7ffffff, 0x500200u);
    EXPECT_EQ(m->StateSize, SubrModel4Size);
    EXPECT_EQ(m->State[0], 60.0);
    EXPECT_EQ(m->Saved[0], 60.0);
    // A link without "DtaIx=" takes its own name.
    EXPECT_STREQ(Link(m, "T1")->DtaIx, "T1");
    EXPECT_EQ(Link(m, "T1")->Data, &m->State[7]);
    EXPECT_EQ(Link(m, "T1")->kind & 0x7ffffff, 0x8fff02u);
    EXPECT_EQ(Link(m, "T1")->xvr, root->FindCvr("T1"));
    EXPECT_EQ(Link(m, "Q1")->Data, &m->State[6]);
    EXPECT_EQ(Link(m, "Tin")->Data, &m->State[41]);
    EXPECT_EQ(m->DataElement("7"), m->DataElement("T1"));
    EXPECT_EQ(m->DataElement("44"), &m->State[44]);
    // Index 0 (the sample time) is never given out, and says nothing.
    EXPECT_EQ(m->DataElement("0"), nullptr);
    EXPECT_EQ(m->DataElement("Nsecs"), nullptr);
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")), std::vector<std::string>{});
    // No int elements in this model.
    EXPECT_EQ(m->IntElement("T1"), nullptr);

    // Names that name nothing and numbers beyond the array are refused.
    root->N = 7;
    for (const char* bad : {"T9", "45", "99999999999", "-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(m->DataElement(bad), nullptr);
        const std::string text = std::string("** No data for ix ") + bad + " of SubrModl model4";
        EXPECT_EQ(EngineHarness::Texts(h.Box("s")).back(), text);
        EXPECT_NE(h.Log().find("7: FATAL ERROR, " + text + "\n"), std::string::npos);
    }
}

// With no box taking the message, it goes to the log as a line of its own
// and the fatal-error line after it starts a line of its own too.
TEST_F(SubrModels, TheFatalErrorLineOfABadIndexStartsItsOwnLine)
{
    Appl* root = h.Start("System: s\nMsgBox: s\nMinLvl= 1\nMaxLvl= 0\n"
                         "DmmyAppl: a\nCvr: T1\nSubrModl: model4\n");
    SubrModl* m = ModelOf(root, "a");
    ASSERT_NE(m, nullptr);
    root->N = 7;
    EXPECT_EQ(m->DataElement("T9"), nullptr);
    const std::string log = h.Log();
    const size_t message = log.find(" s: ** No data for ix T9 of SubrModl model4");
    ASSERT_NE(message, std::string::npos) << log;
    EXPECT_EQ(log.substr(log.find('\n', message)),
              "\n7: FATAL ERROR, ** No data for ix T9 of SubrModl model4\n")
        << log;
}

TEST_F(SubrModels, AModelAddressedByNumberRefusesNamesAndIndexesBeyondItsArray)
{
    Appl* root = Start("model3", "SubrXvr: T1\nDtaIx= 5\nSubrXvr: Q1\nDtaIx= 24\n");
    SubrModl* m = ModelOf(root, "a");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Names, nullptr);
    EXPECT_EQ(Link(m, "T1")->Data, &m->State[5]);
    EXPECT_EQ(Link(m, "Q1")->Data, nullptr);
    EXPECT_EQ(m->DataElement("23"), &m->State[23]);
    EXPECT_EQ(m->DataElement("T1"), nullptr);
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")),
              (std::vector<std::string>{"** No data for ix 24 of SubrModl model3",
                                        "** No data for ix T1 of SubrModl model3"}));
}

TEST_F(SubrModels, UnknownNamesRunTheDoNothingRoutineWithoutArrays)
{
    Appl* root = Start("plain", "SubrXvr: T1\n");
    SubrModl* m = ModelOf(root, "a");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Routine, &SubrDmmyModl);
    EXPECT_EQ(m->State, nullptr);
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")),
              (std::vector<std::string>{"** NO SUBR for SubrModl **", "** NO DATA for SubrModl **"}));
    // The link was never initialised; later phases run nothing.
    EXPECT_EQ(Link(m, "T1")->xvr, nullptr);
    h.Step(3);
    m->Calc(0xC30);
    m->Calc(CalcFlag::ReadInputs | CalcFlag::WriteOutputs);
    EXPECT_EQ(m->State, nullptr);
}

TEST_F(SubrModels, TheDoNothingRoutineStartsItsElementsAtInit)
{
    Appl* root = Start("dmmy_modl", "SubrXvr: T1\nDtaIx= 99\nInit= 42.5\nSubrXvr: Q1\nDtaIx= 100\n");
    SubrModl* m = ModelOf(root, "a");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->StateSize, SubrDmmyModlSize);
    EXPECT_EQ(m->State[99], 42.5);
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")),
              std::vector<std::string>{"** No data for ix 100 of SubrModl dmmy_modl"});
    // The link's settings are configuration text and survive a copy.
    std::unique_ptr<Pvr> copy(Link(m, "T1")->Clone());
    auto* c = dynamic_cast<SubrXvr*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->DtaIx, "99");
    EXPECT_EQ(c->Init, 42.5);
    EXPECT_EQ(c->Data, nullptr);
    const std::string dump = ListParams(Link(m, "T1"), Cnfg::ListValues);
    EXPECT_NE(dump.find("DtaIx="), std::string::npos);
    EXPECT_NE(dump.find("Init="), std::string::npos);
}

TEST_F(SubrModels, ALinkOutsideASubroutineModelStaysUnbound)
{
    h.Start("System: s\nDmmyAppl: a\nCvr: T1\n");
    BaseModl other;
    auto* link = new SubrXvr;
    link->SetName("T1");
    other.Append(link);
    link->Calc(CalcFlag::Init);
    EXPECT_EQ(link->xvr, nullptr);
    EXPECT_EQ(link->Data, nullptr);
    EXPECT_NE(h.Log().find("** MISSING SubrProc for SubrXvr T1 **\n"), std::string::npos);
}

TEST_F(SubrModels, TheApplicationsPassesRunRestoreStepAndSave)
{
    FeedProc::Values()["T1"] = 95;
    FeedProc::Values()["Q1"] = 60;
    Appl* root = h.Start("System: s\nNsecs= 60\nFeed: plant\n"
                         "DmmyAppl: a\nNhist= 50\n"
                         "Cvr: T1\nMode= TRACKING\nMvr: Q1\nMode= TRACKING\n"
                         "SubrModl: model3\nSubrXvr: T1\nDtaIx= 5\nSubrXvr: Q1\nDtaIx= 3\n");
    SubrModl* m = ModelOf(root, "a");
    auto* t1 = dynamic_cast<Cvr*>(root->FindCvr("T1"));
    ASSERT_TRUE(m && t1);
    // Each step restores the saved state, runs the step with the measured
    // heat input and saves: the model follows 90 + 10 (1 - 0.9^k).
    h.Step(5);
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(t1->ModelSeries(root->N - 5 + k), 90 + 10 * (1 - std::pow(0.9, k)), 1e-9) << k;

    // The measurement update: the model value becomes the nominal value,
    // the bias takes the measurement's difference, the state stays.
    const double model = m->State[5];
    m->Calc(CalcFlag::Measure);
    EXPECT_NEAR(t1->NomVal(root->N).value, model, 1e-4);
    EXPECT_NEAR(t1->Bias(root->N).value, 95 - model, 1e-4);
    EXPECT_EQ(m->State[5], model);
    // The model series carries the bias.
    CalcWinStart = root->N;
    CalcWinEnd = root->N + 1;
    m->Calc(CalcFlag::RestoreState | CalcFlag::Step);
    EXPECT_NEAR(t1->ModelSeries(root->N + 1), m->State[5] + t1->Bias(root->N + 1).value, 1e-9);
}

TEST_F(SubrModels, ASimulatedPlantFollowsItsRoutine)
{
    Appl* root = h.Start("System: s\nNsecs= 60\n"
                         "DmmyAppl: a\nNhist= 50\n"
                         "Cvr: T1\nMode= TRACKING\nMvr: Q1\nMode= TRACKING\n"
                         "SubrProc: model3\nSubrXvr: T1\nDtaIx= 5\nSubrXvr: Q1\nDtaIx= 3\n");
    auto* proc = dynamic_cast<SubrProc*>(root->procs->First());
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(proc->kind & 0x7ffffff, 0x500200u);
    auto* t1 = dynamic_cast<Cvr*>(root->FindCvr("T1"));
    auto* q1 = dynamic_cast<Mvr*>(root->FindMvr("Q1"));
    ASSERT_TRUE(t1 && q1);
    h.Step(3);
    EXPECT_EQ(t1->Meas(root->N).value, 90.0);
    EXPECT_EQ(q1->Meas(root->N).value, 50.0);

    // A manual move of 10 after step N is written to the plant at N + 1 and
    // measured from N + 2; the routine steps with the written value, so the
    // tank answers in the same step, as a first-order lag of gain 1 per
    // unit.
    root->LogOn = 0x22;
    const int upAt = root->N + 1;
    ASSERT_EQ(Update(q1, "DeasOn= 60"), 0);
    h.Step(12);
    EXPECT_EQ(q1->Meas(upAt).value, 50.0);
    EXPECT_EQ(q1->Meas(upAt + 1).value, 60.0);
    for (int n = upAt - 2; n <= root->N; ++n) {
        const double expected = n <= upAt ? 90.0 : 90 + 10 * (1 - std::pow(0.9, n - upAt));
        EXPECT_NEAR(t1->Meas(n).value, expected, 1e-4) << n;
        EXPECT_EQ(t1->Meas(n).status & 1, 1);
    }
    EXPECT_EQ(q1->Meas(root->N).value, 60.0);
}

TEST_F(SubrModels, AnElementNoHistoryCanHoldReachesItsVariableAsBad)
{
    // Elements beyond single precision (the do-nothing routine keeps what
    // the links start them at) and one just inside it.
    Appl* root = h.Start("System: s\nNsecs= 60\nDmmyAppl: a\nNhist= 50\n"
                         "Tvr: Big\nTvr: Low\nTvr: Large\n"
                         "SubrProc: dmmy_modl\nSubrXvr: Big\nDtaIx= 1\nInit= 1e39\nSubrXvr: Low\nDtaIx= 2\n"
                         "Init= -1e300\nSubrXvr: Large\nDtaIx= 3\nInit= 3e38\n"
                         "DmmyAppl: b\nNhist= 50\nEvr: Est\nCvr: T1\nMode= TRACKING\n"
                         "SubrModl: dmmy_modl\nSubrXvr: Est\nDtaIx= 1\nInit= 1e39\nSubrXvr: T1\nDtaIx= 2\n"
                         "Init= -1e39\n");
    ASSERT_NE(root, nullptr);
    h.Step(2);
    const auto meas = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name))->Meas(root->N); };
    EXPECT_EQ(meas("Big").status & 1, 0);
    EXPECT_EQ(meas("Low").status & 1, 0);
    EXPECT_EQ(meas("Large").status & 1, 1);
    EXPECT_FLOAT_EQ(float(meas("Large").value), 3e38f);

    // A model's result (an estimate) and its nominal value.
    SubrModl* m = ModelOf(root, "b");
    ASSERT_NE(m, nullptr);
    CalcWinStart = root->N - 1;
    CalcWinEnd = root->N;
    m->Calc(CalcFlag::Step | CalcFlag::Measure);
    EXPECT_EQ(meas("Est").status & 1, 0);
    auto* t1 = dynamic_cast<Cvr*>(root->FindCvr("T1"));
    ASSERT_NE(t1, nullptr);
    EXPECT_EQ(t1->NomVal(root->N).status & 1, 0);
}
