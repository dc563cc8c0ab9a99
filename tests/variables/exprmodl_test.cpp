// Transfer-function models: the discrete step response of a transfer
// function, the structure built per controlled and input variable, the
// element operations, single model steps, the calculation phases, and a
// simulated plant following the analytic response of its transfer
// function.
#include "exprmodl.h"

#include "cnfg.h"
#include "cvr.h"
#include "dvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "parm.h"
#include "testplants.h"
#include "tciplink.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

void Fill(FVector& v, const std::vector<float>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

std::vector<float> Coefs(const FVector& v)
{
    return std::vector<float>(v.Data(), v.Data() + v.Size());
}

smpl Good(double value)
{
    smpl s;
    s.Set(value, 1);
    return s;
}

int Update(node* obj, const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    return MmbrUpdt(text.data(), obj, MmbrFlag::Apply);
}

ExprModl* ModelOf(Appl* root, const char* appl)
{
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl(appl));
    return a ? dynamic_cast<ExprModl*>(a->Modls->First()) : nullptr;
}

} // namespace

// ---- The step response of a transfer function ----

TEST(TransferStepResp, FirstCoefficientsOfLagsLeadsAndDelays)
{
    struct Case {
        const char* name;
        float ampl, lag1, lag2, lead1, delay;
        std::vector<double> first;
    } const cases[] = {
        // Each value is (5 y_prev + 1) / 6.
        {"FirstOrderLag", 1, 5, 0, 0, 0, {1.0 / 6, 11.0 / 36, 91.0 / 216, 671.0 / 1296}},
        // 2.5 minutes at 1-minute steps: two whole steps of dead time.
        {"WithDeadTime", 1, 5, 0, 0, 2.5f, {0, 0, 1.0 / 6, 11.0 / 36}},
        {"WithGain", -3, 5, 0, 0, 0, {-0.5, -11.0 / 12}},
        // The lead adds ampl D / ((1 + L)(1 + M)) = 2/6 to the first value.
        {"WithLead", 1, 5, 0, 2, 0, {1.0 / 6 + 2.0 / 6}},
        // (1 + 5)(1 + 2) y0 = 1.
        {"SecondOrder", 1, 5, 2, 0, 0, {1.0 / 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FVector y;
        ASSERT_TRUE(TransferStepResp(c.ampl, c.lag1, c.lag2, c.lead1, c.delay, 1.0f, 300, y));
        ASSERT_EQ(y.Size(), 300);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_FLOAT_EQ(y[int(i)], float(c.first[i])) << i;
        // Every response settles at its gain.
        EXPECT_NEAR(y[299], c.ampl, 1e-5 * std::fabs(c.ampl));
    }
}

TEST(TransferStepResp, TimesAreCountedInStepsOfTheSampleTime)
{
    // lag1 10 minutes at 2-minute steps is L = 5; delay 5 minutes is 2 steps.
    FVector y;
    ASSERT_TRUE(TransferStepResp(1, 10, 0, 0, 5, 2.0f, 4, y));
    EXPECT_EQ(y[0], 0.0f);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_FLOAT_EQ(y[2], 1.0f / 6);
}

TEST(TransferStepResp, ParametersWithoutAFiniteResponseLeaveTheVectorAlone)
{
    FVector y;
    Fill(y, {7});
    EXPECT_FALSE(TransferStepResp(1, 5, 0, 0, 0, 0.0f, 10, y));   // no sample time
    EXPECT_FALSE(TransferStepResp(1, 5, -1, 0, 0, 1.0f, 10, y));  // (1 + M) = 0
    EXPECT_FALSE(TransferStepResp(1, 5, 0, 0, NAN, 1.0f, 10, y));
    EXPECT_EQ(Coefs(y), std::vector<float>{7});
    // A delay beyond the response leaves it zero.
    ASSERT_TRUE(TransferStepResp(1, 5, 0, 0, 1e30f, 1.0f, 3, y));
    EXPECT_EQ(Coefs(y), (std::vector<float>{0, 0, 0}));
}

// ---- The structure ----

TEST(ExprModels, OneElementPerControlledAndInputVariableInListOrder)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "DmmyAppl: a\n"
                         "Cvr: C1\nCvr: C2\nMvr: U1\nMvr: U2\nDvr: D1\n"
                         "ExprModl: m\n"
                         "ExprCvr: x\nExprIvr: y\n");
    ExprModl* m = ModelOf(root, "a");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind & 0x7ffffff, 0x500100u);
    std::vector<std::string> names;
    for (node* c = m->First(); c; c = c->Next()) {
        auto* link = dynamic_cast<ExprCvr*>(c);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->kind, 0x800801u);
        EXPECT_EQ(link->xvr, root->FindCvr(c->Name()));
        names.push_back(c->Name());
        for (node* e = c->First(); e; e = e->Next()) {
            auto* element = dynamic_cast<ExprIvr*>(e);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->kind, 0x601401u);
            EXPECT_EQ(std::string(element->CvrName()) + "_" + element->IvrName(), e->Name());
            names.push_back(e->Name());
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"C1", "C1_U1", "C1_U2", "C1_D1", "C2", "C2_U1", "C2_U2", "C2_D1"}));
    EXPECT_EQ(m->FindElement("C2", "D1")->Ivr, root->FindDvr("D1"));
    EXPECT_EQ(m->FindElement("C1", "U2")->Ivr, root->FindMvr("U2"));
    // The generated objects have no place in configuration text.
    EXPECT_NE(h.Log().find("** CNFG ERROR missing/wrong list for ExprCvr: **"), std::string::npos);
    EXPECT_NE(h.Log().find("** CNFG ERROR missing/wrong list for ExprIvr: **"), std::string::npos);
    // ... and are never written.
    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    EXPECT_NE(dump.str().find("ExprModl:"), std::string::npos);
    EXPECT_EQ(dump.str().find("C1_U1"), std::string::npos) << dump.str();
    EXPECT_EQ(dump.str().find("Amodl"), std::string::npos);
}

TEST(ExprModels, AnElementsModelMessageBodyIsItsModelFileText)
{
    EngineHarness h;
    WriteModelText("Y_U", ".mdf", "Atext= \"lag\"\nAmodl= 2\n 0.5 0.75\n");
    Appl* root = h.Start("System: plant\nNsecs= 60\nDmmyAppl: a\nCvr: Y\nMvr: U\nExprModl: m\n");
    ExprIvr* e = ModelOf(root, "a")->FindElement("Y", "U");
    ASSERT_NE(e, nullptr);
    e->Scale = 3.0f;
    e->lag1 = 5.0f;
    ASSERT_EQ(e->WriteModelFile(), 1);
    std::string file = h.ReadFile("models/Y_U.mdf");
    file.erase(0, file.find('\n') + 1); // the "File=" comment line
    std::ostringstream body;
    TcipPutModl(body, e);
    EXPECT_EQ(body.str(), " Y_U\n" + file + '\0');
}

TEST(ExprModels, EachPairWithoutAResponseIsLoggedAtLoad)
{
    EngineHarness h;
    WriteModelText("Y_U1", ".mdf", "Amodl= 2\n 0.5 0.75\n");
    WriteModelText("Y_U2", ".mdf", "// nothing but a comment\n");
    WriteModelText("Y_D", ".pdf", "Amodl= 1\n 1\n");
    Appl* root = h.Start("System: plant\nNsecs= 60\nDmmyAppl: a\nCvr: Y\nMvr: U1\nMvr: U2\nMvr: U3\nDvr: D\n"
                         "ExprModl: m\nExprProc: a\n");
    ASSERT_NE(ModelOf(root, "a"), nullptr);
    const std::string log = h.Log();
    // The model reads ".mdf"; the simulated process ".pdf", else ".mdf".
    const std::string expect[] = {
        "** Model file models//Y_U2.mdf holds no coefficients: no response of Y to U2 **\n"
        "** Model file models//Y_U3.mdf missing: no response of Y to U3 **\n"
        "** Model file models//Y_D.mdf missing: no response of Y to D **\n",
        "** Model file models//Y_U2.mdf holds no coefficients: no response of Y to U2 **\n"
        "** Model file models//Y_U3.pdf (or .mdf) missing: no response of Y to U3 **\n",
    };
    for (const std::string& lines : expect)
        EXPECT_NE(log.find(lines), std::string::npos) << lines << log;
    EXPECT_EQ(log.find("Y_U1"), std::string::npos) << "read by both";
    EXPECT_EQ(log.find("Y_D.pdf"), std::string::npos);
}

// Built at a start, a model of many pairs without model files writes a few
// lines, not one or two per pair: the missing folder once, the first pairs
// one line each, the rest in one line with their count.
TEST(ExprModels, PairsWithoutAResponseAreSaidInAFewLines)
{
    EngineHarness h;
    std::string text = "System: plant\nNsecs= 60\nDmmyAppl: a\nCvr: Y1\nCvr: Y2\n";
    for (int i = 1; i <= 7; ++i)
        text += "Mvr: U" + std::to_string(i) + "\n";
    ASSERT_NE(h.Start(text + "ExprModl: m\n"), nullptr);
    const std::string log = h.Log();
    auto count = [&log](const std::string& part) {
        size_t n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("MISSING 'models' direcory\n"), 1u) << log;
    EXPECT_EQ(count("** Model file models//"), size_t(ModelFileReport::MaxNamed)) << log;
    EXPECT_NE(log.find("** Model file models//Y1_U1.mdf missing: no response of Y1 to U1 **\n"), std::string::npos);
    EXPECT_NE(log.find("** Model files of m: 4 more pairs without a response (their files missing or without "
                       "coefficients), 14 in all **\n"),
              std::string::npos)
        << log;
    const std::vector<std::string> posted = EngineHarness::Texts(h.Box("plant"));
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "MISSING 'models' direcory"), 1);
}

TEST(ExprModels, AProcessWithoutItsApplicationBuildsNothing)
{
    EngineHarness h;
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nCvr: C1\nMvr: U1\nExprProc: b\n");
    EXPECT_EQ(root->procs->First()->First(), nullptr);
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")), std::vector<std::string>{"** NO APPL for ExprProc **"});
    h.Step(2);
}

// ---- Element operations ----

TEST(ExprElements, ActiveCoefficientsAsTheModelUsesThem)
{
    ExprIvr e;
    EXPECT_EQ(e.StepCoef(0), 0.0f);
    EXPECT_EQ(e.StepIncr(0), 0.0f);
    EXPECT_EQ(e.StepSum(3), 0.0f);
    Fill(e.A, {0.2f, 0.5f, 0.8f});
    e.Scale = 2.0f;
    EXPECT_FLOAT_EQ(e.StepCoef(0), 0.4f);
    EXPECT_FLOAT_EQ(e.StepCoef(7), 1.6f); // the last one held
    EXPECT_EQ(e.StepCoef(-1), 0.0f);
    EXPECT_FLOAT_EQ(e.StepIncr(0), 0.4f);
    EXPECT_FLOAT_EQ(e.StepIncr(2), 0.6f);
    EXPECT_EQ(e.StepIncr(3), 0.0f);
    EXPECT_EQ(e.StepIncr(-1), 0.0f);
    EXPECT_FLOAT_EQ(e.StepSum(0), 0.4f);
    EXPECT_FLOAT_EQ(e.StepSum(5), 2 * (0.2f + 0.5f + 0.8f + 0.8f + 0.8f));
    EXPECT_EQ(e.StepSum(-1), 0.0f);
}

TEST(ExprElements, CandidatesFromTransferFunctionsAndTheirGain)
{
    BareSystem sys("plant");
    sys.root->Nsecs = 60.0f;
    sys.root->Nmodl = 40;
    auto* e = new ExprIvr;
    e->SetName("Y_U");
    sys.root->procs->Append(e);

    e->ampl = 2.0f;
    e->CalcStepResp(); // lag1 0: nothing
    EXPECT_EQ(e->C.Size(), 0);
    Update(e, "lag1= 5");
    Update(e, "delay= 2.5");
    EXPECT_EQ(e->GetLag1(), 5.0f);
    e->CalcStepResp();
    ASSERT_EQ(e->C.Size(), 40);
    EXPECT_EQ(e->Nsecs, 60.0f);
    EXPECT_EQ(e->C[1], 0.0f);
    EXPECT_FLOAT_EQ(e->C[2], 2.0f / 6);
    EXPECT_EQ(e->GetCLength(), StepModl::SettleLength(e->C));
    EXPECT_STREQ(e->GetCtext(), " lag1=5 lag2=0 lead1=0 delay=2.5");

    // SetTransfer takes its parameters but writes the stored ones.
    e->SetTransfer(1, 3, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(e->C[2], 2.0f / 6);
    e->SetTransfer(1, 3, 0, 0, 0, 1);
    EXPECT_FLOAT_EQ(e->C[0], 0.25f);
    EXPECT_STREQ(e->GetCtext(), " lag1=5 lag2=0 lead1=0 delay=2.5");

    e->RescaleGain(0.0f, 2.0f); // no old gain: unchanged
    EXPECT_FLOAT_EQ(e->C[0], 0.25f);
    e->RescaleGain(1.0f, -2.0f);
    EXPECT_FLOAT_EQ(e->C[0], -0.5f);

    // The plot range gives the candidate's largest coefficient as its gain.
    e->CalcPlotRange();
    EXPECT_FLOAT_EQ(e->GetAmpl(), e->C[39]);
    EXPECT_FLOAT_EQ(e->GetPlotMin(), e->C[39]);

    // A new candidate clears the parameters.
    e->EditAmodl();
    EXPECT_EQ(e->GetAmpl(), 0.0f);
    EXPECT_EQ(e->GetLag1(), 0.0f);
    EXPECT_EQ(e->GetDelay(), 0.0f);

    // An impossible transfer function keeps the candidate and says so.
    Fill(e->C, {1});
    e->SetTransfer(1, 5, -1, 0, 0, 1);
    EXPECT_EQ(Coefs(e->C), std::vector<float>{1});
    EXPECT_EQ(sys.Messages().back(), "No step response from the transfer function of Y_U");
}

// ---- Model steps ----

class ModelSteps : public ::testing::Test {
protected:
    ModelSteps()
    {
        sys.SetN(10);
        input.Status = XvrStatus::TRACKING;
        link.xvr = &cvr;
        element = new ExprIvr;
        element->Ivr = &input;
        link.Append(element);
    }
    BareSystem sys{"plant"};
    Cvr cvr;
    Mvr input;
    ExprCvr link;
    ExprIvr* element;
};

TEST_F(ModelSteps, WithoutMovesTheFreeResponseShiftsByOneStep)
{
    Fill(element->A, {1, 1, 1});
    link.ResizeHorizon();
    ASSERT_EQ(link.Horizon, 3);
    Fill(link.Pred, {0.1f, 0.05f, 0.02f});
    link.ModelVal = 1.0f;
    link.ModelStep(11, false);
    EXPECT_FLOAT_EQ(link.ModelVal, 1.1f);
    EXPECT_EQ(Coefs(link.Pred), (std::vector<float>{0.05f, 0.02f, 0.0f}));
}

TEST_F(ModelSteps, AUnitMoveAddsTheFirstCoefficientNowAndTheIncrementsLater)
{
    Fill(element->A, {0.2f, 0.5f, 0.8f});
    link.ResizeHorizon();
    input.Meas.put(10, Good(4.0));
    input.Meas.put(11, Good(5.0));
    link.ModelVal = 1.0f;
    link.ModelStep(11, false);
    EXPECT_FLOAT_EQ(link.ModelVal, 1.2f);
    ASSERT_EQ(link.Pred.Size(), 3);
    EXPECT_FLOAT_EQ(link.Pred[0], 0.3f);
    EXPECT_FLOAT_EQ(link.Pred[1], 0.3f);
    EXPECT_EQ(link.Pred[2], 0.0f);
    // A stopped input moves nothing.
    input.Status = XvrStatus::STOPPED;
    link.ModelStep(11, true);
    EXPECT_FLOAT_EQ(link.ModelVal, 1.5f);
}

// ---- Calculation phases of a model under an application ----

TEST(ExprPhases, RestoreForwardRunMeasurementUpdateSaveAndReset)
{
    EngineHarness h;
    WriteModelText("Y_D", ".mdf", "Amodl= 3\n 0.2 0.5 0.8\n");
    Appl* root = h.Start("System: plant\nNsecs= 60\n"
                         "DmmyAppl: a\nNhist= 50\nCvr: Y\nMode= TRACKING\nDvr: D\nMode= TRACKING\nExprModl: m\n");
    ExprModl* m = ModelOf(root, "a");
    ExprCvr* link = m->FindCvr("Y");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->Horizon, 3);
    EXPECT_EQ(link->InitPending, 1);
    h.Step(5);
    // Nothing measured Y yet: the model waits for a valid measurement.
    EXPECT_EQ(link->InitPending, 1);

    const int N = root->N;
    auto* y = dynamic_cast<Cvr*>(root->FindCvr("Y"));
    auto* d = dynamic_cast<Dvr*>(root->FindDvr("D"));
    CurAppl = root->FindAppl("a");
    y->Meas.put(N - 2, Good(4.0));
    d->Meas.put(N - 1, Good(0.0));
    d->Meas.put(N, Good(1.0));
    d->Status = XvrStatus::TRACKING;
    CalcWinStart = N - 1;
    CalcWinEnd = N + 3;

    link->Calc(CalcFlag::RestoreState | CalcFlag::Step);
    EXPECT_EQ(link->InitPending, 0);
    // The step of D at N, then the free response; Y's bias is 0.
    const std::vector<double> predicted = {4.2, 4.5, 4.8, 4.8};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(y->PredSeries(N + k), predicted[size_t(k)], 1e-6) << k;
    EXPECT_EQ(m->FindElement("Y", "D")->GetInUse(), 1);

    link->Calc(CalcFlag::SaveState);
    link->ModelVal = 0.0f;
    link->Calc(CalcFlag::RestoreState);
    EXPECT_FLOAT_EQ(link->ModelVal, 4.8f);
    EXPECT_FLOAT_EQ(link->Pred[0], 0.3f);

    // Measured 5 against the model's 4.8: the bias takes the difference.
    y->Meas.put(N, Good(5.0));
    link->Calc(CalcFlag::Measure);
    EXPECT_NEAR(y->Bias(N).value, 0.2, 1e-6);
    EXPECT_NEAR(y->NomVal(N).value, 4.8, 1e-6);
    EXPECT_EQ(y->NomVal(N).status, 1);

    link->Calc(CalcFlag::ColdStart);
    EXPECT_EQ(link->InitPending, 1);
    EXPECT_EQ(Coefs(link->Pred), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Coefs(link->PredSaved), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(y->Bias(N).value, 0.0);
    EXPECT_EQ(y->Bias(N - 1).value, 0.0);
    CurAppl = nullptr;
}

// ---- A plant simulated by transfer functions ----

TEST(ExprPlant, AnOpenLoopStepFollowsTheFirstOrderPlusDeadTimeResponse)
{
    EngineHarness h;
    const Fopdt toU{2.0, 5.0, 3.0};  // gain 2, 5 min lag, 3 min dead time
    const Fopdt toD{-0.5, 2.0, 0.0};
    // A second output of the same inputs: each output answers every input
    // move with its own responses, whichever output's link sees it first.
    const Fopdt zToU{-1.0, 1.0, 1.0};
    const Fopdt zToD{3.0, 4.0, 2.0};
    WritePlantModel("Y_U", ".pdf", toU, 60, 120);
    WritePlantModel("Y_D", ".pdf", toD, 60, 120);
    WritePlantModel("Z_U", ".pdf", zToU, 60, 120);
    WritePlantModel("Z_D", ".pdf", zToD, 60, 120);
    WriteModelText("Y_U", ".mdf", "Amodl= 1\n 99\n"); // not used by a simulated process
    Appl* root = h.Start(PlantConfig("sim", 60, {"Y", "Z"}, {"U"}, {"D"}));
    auto* y = dynamic_cast<Cvr*>(root->FindCvr("Y"));
    auto* z = dynamic_cast<Cvr*>(root->FindCvr("Z"));
    auto* u = dynamic_cast<Mvr*>(root->FindMvr("U"));
    auto* d = dynamic_cast<Dvr*>(root->FindDvr("D"));
    ASSERT_TRUE(y && z && u && d);
    EXPECT_EQ(h.Log(), "");
    h.Step(3);

    // The manual moves of step N become the inputs' measurements at N + 1;
    // the plant answers from then on. A manual value of a disturbance of a
    // dummy application replaces its measurement while ROOT is logged on,
    // so the operator here is logged on below ROOT.
    root->LogOn = 0x22;
    const int upAt = root->N + 1;
    ASSERT_EQ(Update(u, "DeasOn= 1.5"), 0);
    h.Step(20);
    const int downAt = root->N + 1;
    ASSERT_EQ(Update(u, "DeasOn= 0.5"), 0);
    const int dAt = downAt + 4;
    h.Step(4);
    ASSERT_EQ(Update(d, "DeasOn= 2"), 0);
    h.Step(60);

    for (int n = upAt - 2; n <= root->N; ++n) {
        const double expected = 1.5 * toU.Step(n - upAt) - 1.0 * toU.Step(n - downAt) + 2.0 * toD.Step(n - dAt);
        ASSERT_NEAR(y->Meas(n).value, expected, 2e-5) << "step " << n;
        EXPECT_EQ(y->Meas(n).status & 1, 1);
        const double zExpected =
            1.5 * zToU.Step(n - upAt) - 1.0 * zToU.Step(n - downAt) + 2.0 * zToD.Step(n - dAt);
        ASSERT_NEAR(z->Meas(n).value, zExpected, 2e-5) << "step " << n;
    }
    EXPECT_EQ(u->Meas(root->N).value, 0.5);
    EXPECT_EQ(d->Meas(root->N).value, 2.0);
    EXPECT_EQ(y->Status, XvrStatus::TRACKING);
}
