// The controller hooks of the model families: horizons, evaluation points
// (with the logged "EvalPnt" line) and the sensitivity matrices, computed by
// perturbing a subroutine model and read from the step responses of a
// transfer-function model of the same plant, both checked against the
// plant's closed-form response; the Cvr's linear predictions.
#include "appl.h"
#include "cnfg.h"
#include "ctrlhooks.h"
#include "cvr.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "globals.h"
#include "mpcappl.h"
#include "mpcworkspace.h"
#include "mvr.h"
#include "subrmodl.h"
#include "testplants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A controller application on the base that does what the controller does
// with its model at initialisation: the horizon lowered to the prediction
// steps, the sizing, then the model initialised and its horizons and
// evaluation points set up.
class TestCtl : public CnfgClass<TestCtl, MpcAppl> {
public:
    static constexpr const char* Keyword = "TestCtl:";

    TestCtl() { kind |= ApplKind::Mpc; }
    int Keywords() override
    {
        DefKeyword(this);
        return MpcAppl::Keywords();
    }
    int Calc(int flags) override
    {
        if (flags & CalcFlag::Init)
            Nhorz = std::min(Nhorz, Npred);
        MpcAppl::Calc(flags);
        if (flags & CalcFlag::Init) {
            model = nullptr;
            for (node* c = Modls->First(); c && !model; c = c->Next())
                model = dynamic_cast<BaseModl*>(c);
            if (model) {
                model->Calc(0x801);
                model->CtrlHorizons();
                model->CtrlSetup(Workspace().nhorz);
            }
        }
        return 0;
    }
};

std::vector<int> Ints(const IVector& v)
{
    return v.Data() ? std::vector<int>(v.Data(), v.Data() + v.Size()) : std::vector<int>();
}

// The response of the first tank's temperature of model3 (and of the second
// tank's) to a unit step of the first tank's heat input, s steps after the
// step: x1(s+1) = 0.9 x1(s) + 0.1, x2(s+1) = 0.9 x2(s) + 0.1 x1(s).
double TankResponse(int tank, int s)
{
    double x1 = 0.0, x2 = 0.0;
    for (int i = 0; i < s; ++i) {
        const double before = x1;
        x1 = 0.9 * x1 + 0.1;
        x2 = 0.9 * x2 + 0.1 * before;
    }
    return tank == 1 ? x1 : x2;
}

class CtrlHooksTest : public ::testing::Test {
protected:
    CtrlHooksTest() { TestCtl::Register(); }
    ~CtrlHooksTest() override
    {
        CurAppl = nullptr;
        CurSystem = nullptr;
    }

    TestCtl* Start(const std::string& text)
    {
        Appl* root = h.Start(text);
        EXPECT_NE(root, nullptr);
        h.Step(2);
        auto* appl = root ? dynamic_cast<TestCtl*>(root->appls->First()) : nullptr;
        EXPECT_NE(appl, nullptr);
        return appl;
    }
    Mvr* M(const char* name) { return dynamic_cast<Mvr*>(h.Root()->FindXvr(name)); }
    Cvr* C(const char* name) { return dynamic_cast<Cvr*>(h.Root()->FindXvr(name)); }

    // An Mvr in ACTIVE at a measured value with a plan made now.
    static void Activate(Mvr* m, double value)
    {
        const int N = CurN();
        m->Status = XvrStatus::ACTIVE;
        m->Meas.put(N, smpl{value, 1, 0});
        m->ParStep = N;
        m->PassStep = N;
    }

    // What the controller step does before it asks for the sensitivities:
    // the prediction pass from N over the prediction steps with the planned
    // moves, its model values as the base prediction.
    void PredictionPass(TestCtl* a)
    {
        CurAppl = a;
        const int N = CurN();
        a->LastCalcStep = N;
        CalcWinStart = N;
        CalcWinEnd = N + a->Npred;
        MvrHoldFlag = 0;
        a->model->Calc(0x30);
        if (a->model->IsKind(0x500200))
            for (node* c = a->Cvrs->First(); c; c = c->Next())
                if (auto* cvr = dynamic_cast<Cvr*>(c))
                    for (int k = N + 1; k <= N + a->Npred; ++k)
                        cvr->PredSeries.put(k, cvr->ModelSeries(k));
    }

    EngineHarness h;
};

// Model3 as a controlled plant: the heat input Q1 moves the temperatures
// T1 and T2 of its two tanks.
const char* const Model3Ctl = "System: plant\nNsecs= 60\n"
                              "TestCtl: ctl\nNhorz= 60\nNpred= 70\n"
                              "Cvr: T1\nCvr: T2\nMvr: Q1\n"
                              "SubrModl: model3\nSubrXvr: Q1\nDtaIx= 3\nSubrXvr: T1\nDtaIx= 5\n"
                              "SubrXvr: T2\nDtaIx= 6\n";

// The sensitivities of a controller's Cvrs T1 and T2 to Q1: Amat rows at the
// evaluation points, one column per block.
std::vector<std::vector<double>> Sensitivities(Cvr* c)
{
    std::vector<std::vector<double>> rows;
    for (int e = 0; e < c->Eval.Size(); ++e) {
        std::vector<double> row;
        for (int p = 0; p < c->ParCount; ++p)
            row.push_back(c->Amat.Row(e)[p]);
        rows.push_back(row);
    }
    return rows;
}

void ExpectTankSensitivities(Cvr* c, int tank, Mvr* q1, double tol)
{
    SCOPED_TRACE(c->Name());
    ASSERT_EQ(c->ParCount, 6);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(c->ParListMvr[p], q1);
        EXPECT_EQ(c->ParListBlock[p], p);
    }
    for (int e = 0; e < c->Eval.Size(); ++e)
        for (int p = 0; p < 6; ++p) {
            const int s = c->Eval[e] - q1->ParSamp[p];
            EXPECT_NEAR(c->Amat.Row(e)[p], s > 0 ? TankResponse(tank, s) : 0.0, tol)
                << "point " << c->Eval[e] << " block " << p;
        }
}

} // namespace

TEST_F(CtrlHooksTest, EvaluationPointsForAHorizonOf60WithTheDefaultBlockingAreLogged)
{
    // The transfer-function model of the plant: the responses are longer
    // than the horizon, so each Cvr keeps the application's 60 steps.
    std::vector<double> t1, t2;
    for (int s = 1; s <= 100; ++s) {
        t1.push_back(TankResponse(1, s));
        t2.push_back(TankResponse(2, s));
    }
    ASSERT_TRUE(WriteModelText("T1_Q1", ".mdf", ModelFileText(t1, 60)));
    ASSERT_TRUE(WriteModelText("T2_Q1", ".mdf", ModelFileText(t2, 60)));
    TestCtl* a = Start("System: plant\nNsecs= 60\nTestCtl: ctl\nNhorz= 60\nNpred= 70\n"
                       "Cvr: T1\nCvr: T2\nNeval= 0\nMvr: Q1\nExprModl: m\n");
    ASSERT_TRUE(a && a->model);
    EXPECT_EQ(C("T1")->Nhorz, 60);
    EXPECT_EQ(Ints(C("T1")->Eval), (std::vector<int>{2, 6, 12, 13, 24, 36, 40, 48, 60}));
    // "Neval=" 0 keeps one spread point (at the horizon) and the block starts.
    EXPECT_EQ(C("T2")->Neval, 1);
    EXPECT_EQ(Ints(C("T2")->Eval), (std::vector<int>{2, 6, 13, 24, 40, 60}));
    EXPECT_NE(h.Log().find("\nT1.EvalPnt = [2 6 12 13 24 36 40 48 60 ]\nT2.EvalPnt = [2 6 13 24 40 60 ]\n\n"),
              std::string::npos)
        << h.Log();
}

TEST_F(CtrlHooksTest, EvaluationPointsFromNevalEvalDtAndTheBlocks)
{
    TestCtl* a = Start("System: plant\nTestCtl: ctl\nNhorz= 20\nNpred= 30\n"
                       "Cvr: Y\nMvr: U\nBlocking= 2 3 30\n");
    ASSERT_TRUE(a);
    Cvr* y = C("Y");
    std::vector<Mvr*> mvrs{M("U")}; // blocks start at 0 and 3
    struct Case {
        int nhorz, neval, evalDT;
        std::vector<int> eval;
        int nevalAfter;
    };
    const Case cases[] = {
        {20, 4, 0, {3, 5, 10, 15, 20}, 4},
        {20, 0, 0, {3, 20}, 1},          // one point at H - EvalDT
        {10, 50, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 20}, // every step up to H; Neval held to n
        {20, 3, 2, {3, 8, 14, 20}, 3},   // x = ceil(18 / 3) = 6 from EvalDT 2
        {20, 2, 5, {6, 13, 20}, 2},      // the block start 3 moves to EvalDT + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "H " << c.nhorz << " Neval " << c.neval << " EvalDT " << c.evalDT);
        y->Nhorz = c.nhorz;
        y->Neval = c.neval;
        y->EvalDT = c.evalDT;
        SetupEvalPoints(*y, 20, mvrs);
        EXPECT_EQ(Ints(y->Eval), c.eval);
        EXPECT_EQ(y->Neval, c.nevalAfter);
    }
    // A block start beyond the horizon marks the horizon only.
    M("U")->ParSamp[1] = 45;
    y->Nhorz = 20;
    y->Neval = 2;
    y->EvalDT = 0;
    SetupEvalPoints(*y, 20, mvrs);
    EXPECT_EQ(Ints(y->Eval), (std::vector<int>{10, 20}));
}

TEST_F(CtrlHooksTest, HorizonsFromTheApplicationTheResponsesAndDesHorz)
{
    ASSERT_TRUE(WriteModelText("Short_U", ".mdf", ModelFileText(std::vector<double>(10, 1.0), 60)));
    ASSERT_TRUE(WriteModelText("Capped_U", ".mdf", ModelFileText(std::vector<double>(10, 1.0), 60)));
    // Blocking 2 3: lastpert 2, so the short response asks for 12 steps.
    TestCtl* a = Start("System: plant\nNsecs= 60\nDebugOn= 4\nTestCtl: ctl\nNhorz= 50\nNpred= 50\n"
                       "Cvr: Short\nCvr: Capped\nDesHorz= 80\nCvr: Nothing\nMvr: U\nBlocking= 2 2 3\n"
                       "ExprModl: m\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(C("Short")->Nhorz, 12);
    EXPECT_EQ(C("Capped")->Nhorz, 50);  // "DesHorz=" above the application's horizon
    EXPECT_EQ(C("Nothing")->Nhorz, 50); // no response: the application's horizon

    // The perturbation family takes the application's horizon, or a
    // smaller "DesHorz=".
    C("Capped")->DesHorz = 30;
    C("Short")->DesHorz = 0;
    CurAppl = a;
    InstalledCtrlHooks(CtrlFamily::Perturbed)->Horizons(*a->model);
    EXPECT_EQ(C("Short")->Nhorz, 50);
    EXPECT_EQ(C("Capped")->Nhorz, 30);
}

TEST_F(CtrlHooksTest, PerturbedSubroutineModelAndStepResponsesGiveTheSameSensitivities)
{
    // The subroutine model, differentiated numerically: one run per Mvr,
    // then one run per move parameter; the plant is linear in Q1, so both
    // agree with its response up to rounding.
    std::vector<std::vector<double>> perturbedT1, perturbedT2;
    {
        TestCtl* a = Start(Model3Ctl);
        ASSERT_TRUE(a && a->model);
        Mvr* q1 = M("Q1");
        Activate(q1, 50.0);
        for (int eachParam : {0, 1}) {
            SCOPED_TRACE(eachParam);
            a->EachParam = eachParam;
            PredictionPass(a);
            a->model->CvrAmats();
            EXPECT_EQ(Ints(C("T1")->Eval), (std::vector<int>{2, 6, 12, 13, 24, 36, 40, 48, 60}));
            ExpectTankSensitivities(C("T1"), 1, q1, 1e-7);
            ExpectTankSensitivities(C("T2"), 2, q1, 1e-7);
            // The move plan is back where it was.
            for (int j = 0; j < q1->ParVal.Size(); ++j)
                EXPECT_EQ(q1->ParVal[j], 0.0f);
        }
        perturbedT1 = Sensitivities(C("T1"));
        perturbedT2 = Sensitivities(C("T2"));
        CurAppl = nullptr;
        CurSystem = nullptr;
    }
    // The transfer-function model of the same plant.
    EngineHarness h2;
    std::vector<double> t1, t2;
    for (int s = 1; s <= 100; ++s) {
        t1.push_back(TankResponse(1, s));
        t2.push_back(TankResponse(2, s));
    }
    ASSERT_TRUE(WriteModelText("T1_Q1", ".mdf", ModelFileText(t1, 60)));
    ASSERT_TRUE(WriteModelText("T2_Q1", ".mdf", ModelFileText(t2, 60)));
    Appl* root = h2.Start("System: plant\nNsecs= 60\nTestCtl: ctl\nNhorz= 60\nNpred= 70\n"
                          "Cvr: T1\nCvr: T2\nMvr: Q1\nExprModl: m\n");
    auto* a = root ? dynamic_cast<TestCtl*>(root->appls->First()) : nullptr;
    ASSERT_TRUE(a && a->model);
    CurAppl = a;
    a->model->CvrAmats();
    Cvr* t1c = dynamic_cast<Cvr*>(root->FindCvr("T1"));
    Cvr* t2c = dynamic_cast<Cvr*>(root->FindCvr("T2"));
    ExpectTankSensitivities(t1c, 1, dynamic_cast<Mvr*>(root->FindMvr("Q1")), 1e-6);
    const auto fromSteps1 = Sensitivities(t1c);
    const auto fromSteps2 = Sensitivities(t2c);
    ASSERT_EQ(fromSteps1.size(), perturbedT1.size());
    ASSERT_EQ(fromSteps2.size(), perturbedT2.size());
    for (size_t e = 0; e < fromSteps1.size(); ++e)
        for (size_t p = 0; p < fromSteps1[e].size(); ++p) {
            EXPECT_NEAR(fromSteps1[e][p], perturbedT1[e][p], 1e-6);
            EXPECT_NEAR(fromSteps2[e][p], perturbedT2[e][p], 1e-6);
        }
}

TEST_F(CtrlHooksTest, UpdFiltAveragesTheSecondAndLaterMatricesButNeverTheFirst)
{
    TestCtl* a = Start(Model3Ctl);
    ASSERT_TRUE(a && a->model);
    Mvr* q1 = M("Q1");
    Activate(q1, 50.0);
    a->UpdFilt = 0.5f;
    Cvr* t1 = C("T1");
    t1->Amat.Fill(8.0); // whatever was there is not filtered into the first matrix
    PredictionPass(a);
    a->model->CvrAmats();
    EXPECT_EQ(a->FirstPertDone, 1);
    ExpectTankSensitivities(t1, 1, q1, 1e-7);
    t1->Amat.Fill(0.0);
    a->model->CvrAmats();
    for (int e = 0; e < t1->Eval.Size(); ++e)
        EXPECT_NEAR(t1->Amat.Row(e)[0], 0.5 * TankResponse(1, t1->Eval[e]), 1e-7);
}

TEST_F(CtrlHooksTest, IntegratingCvrsOfAnIncrementModelTakeTheIncrementsBetweenPoints)
{
    TestCtl* a = Start(Model3Ctl);
    ASSERT_TRUE(a && a->model);
    Mvr* q1 = M("Q1");
    Activate(q1, 50.0);
    C("T1")->Integ = 1;
    a->model->kind |= 0x8; // the model kind whose integrating Cvrs take increments
    PredictionPass(a);
    a->model->CvrAmats();
    Cvr* t1 = C("T1");
    for (int e = 0; e < t1->Eval.Size(); ++e) {
        const double before = e == 0 ? 0.0 : TankResponse(1, t1->Eval[e - 1]);
        EXPECT_NEAR(t1->Amat.Row(e)[0], TankResponse(1, t1->Eval[e]) - (e == 0 ? 0.0 : before), 1e-7);
    }
    // T2 is not integrating: its rows stay the response.
    ExpectTankSensitivities(C("T2"), 2, q1, 1e-7);
}

// A transfer-function model of one tank: the response to a unit step of Q1
// is 1 - 0.8^(k+1) after k + 1 steps (a lag of 4 steps).
const char* const TankExprCtl = "System: plant\nNsecs= 60\n"
                                "TestCtl: ctl\nNhorz= 60\nNpred= 70\n"
                                "Cvr: T1\nMeas= 5\nCvr: T2\nMeas= 5\nMvr: Q1\nMeas= 50\nExprModl: m\n";

void WriteTankExprModels()
{
    std::vector<double> t1, t2;
    for (int s = 1; s <= 100; ++s) {
        t1.push_back(1.0 - std::pow(0.8, s));
        t2.push_back(TankResponse(2, s));
    }
    ASSERT_TRUE(WriteModelText("T1_Q1", ".mdf", ModelFileText(t1, 60)));
    ASSERT_TRUE(WriteModelText("T2_Q1", ".mdf", ModelFileText(t2, 60)));
}

TEST_F(CtrlHooksTest, SensitivitiesAreTheModelsOwnResponseToAUnitMove)
{
    // For each model family, with plain and integrating Cvrs: every entry of
    // the sensitivity matrix is what the model itself predicts for a move
    // of that block, less its prediction without the move, per unit move.
    struct Case {
        const char* family;
        const char* config;
        int integ;
    };
    const Case cases[] = {
        {"step responses", TankExprCtl, 0},
        {"step responses", TankExprCtl, 1},
        {"perturbed subroutine model", Model3Ctl, 0},
        {"perturbed subroutine model", Model3Ctl, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.family) + (c.integ ? ", integrating" : ", plain"));
        EngineHarness local; // its folder is the current one
        WriteTankExprModels();
        Appl* root = local.Start(c.config);
        ASSERT_TRUE(root);
        local.Step(2);
        auto* a = dynamic_cast<TestCtl*>(root->appls->First());
        ASSERT_TRUE(a && a->model);
        Mvr* q1 = dynamic_cast<Mvr*>(root->FindXvr("Q1"));
        std::vector<Cvr*> cvrs = {dynamic_cast<Cvr*>(root->FindXvr("T1")), dynamic_cast<Cvr*>(root->FindXvr("T2"))};
        for (Cvr* cvr : cvrs)
            cvr->Integ = c.integ;
        Activate(q1, 50.0);
        const int N = CurN();
        // The model's own predictions: the transfer-function model writes
        // the prediction series, a subroutine model its model series.
        const bool series = a->model->IsKind(0x500200);
        auto predict = [&](Cvr* cvr) {
            std::vector<double> p;
            for (int k = 0; k <= a->Npred; ++k)
                p.push_back(series ? cvr->ModelSeries(N + k) : cvr->PredSeries(N + k));
            return p;
        };
        PredictionPass(a);
        std::vector<std::vector<double>> base;
        for (Cvr* cvr : cvrs)
            base.push_back(predict(cvr));
        a->model->CvrAmats();

        for (int j = 0; j < q1->ParVal.Size(); ++j) {
            q1->ParVal[j] += 1.0f;
            PredictionPass(a);
            q1->ParVal[j] -= 1.0f;
            for (size_t i = 0; i < cvrs.size(); ++i) {
                Cvr* cvr = cvrs[i];
                const std::vector<double> moved = predict(cvr);
                ASSERT_EQ(cvr->ParCount, q1->ParVal.Size());
                ASSERT_EQ(cvr->ParListMvr[j], q1);
                ASSERT_EQ(cvr->ParListBlock[j], j);
                for (int e = 0; e < cvr->Eval.Size(); ++e) {
                    const int k = cvr->Eval[e];
                    EXPECT_NEAR(cvr->Amat.Row(e)[j], moved[size_t(k)] - base[i][size_t(k)], 2e-5)
                        << cvr->Name() << " point " << k << " block " << j;
                }
            }
        }
        if (c.integ && !series) {
            // The integrating tank level from the first block's move, by
            // hand: the sum of 1 - 0.8^s for s = 1 .. k is
            // k - 4 (1 - 0.8^k) at point k.
            Cvr* t1 = cvrs[0];
            ASSERT_EQ(Ints(t1->Eval), (std::vector<int>{2, 6, 12, 13, 24, 36, 40, 48, 60}));
            const auto level = [](int k) { return k - 4.0 * (1.0 - std::pow(0.8, k)); };
            EXPECT_NEAR(t1->Amat.Row(0)[0], level(2), 5e-6); // 0.56
            EXPECT_NEAR(t1->Amat.Row(1)[0], level(6), 5e-6); // 3.0486
            EXPECT_NEAR(t1->Amat.Row(6)[0], level(40), 2e-5); // 35.9995
        }
        CurAppl = nullptr;
        CurSystem = nullptr;
    }
}

TEST_F(CtrlHooksTest, SensitivitiesOutsideAControllerAreRefused)
{
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nCvr: Y\nMvr: U\nSubrModl: model3\n");
    ASSERT_TRUE(root);
    auto* appl = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    CurAppl = appl;
    dynamic_cast<BaseModl*>(appl->Modls->First())->CvrAmats();
    EXPECT_EQ(EngineHarness::Texts(h.Box("plant")).back(), "Wrong appl for CvrAmats");
}

TEST_F(CtrlHooksTest, LinearPredictionsInterpolateBetweenTheEvaluationPoints)
{
    TestCtl* a = Start("System: plant\nTestCtl: ctl\nNhorz= 30\nNpred= 30\n"
                       "Cvr: Y\nMvr: U\nBlocking= 2 5 30\nMvr: V\nBlocking= 1 30\n");
    ASSERT_TRUE(a);
    Cvr* y = C("Y");
    Mvr* u = M("U");
    Mvr* v = M("V");
    const int N = CurN();
    for (int k = N; k <= N + 30; ++k)
        y->PredSeries.put(k, 10.0);
    y->Eval.SetLength(2);
    y->Eval[0] = 12;
    y->Eval[1] = 24;
    // Columns: U block 0, U block 1, V block 0 (V is not controlling).
    const double amat[2][3] = {{1.0, 0.5, 100.0}, {2.0, 1.5, 100.0}};
    for (int e = 0; e < 2; ++e)
        for (int p = 0; p < 3; ++p)
            y->Amat.Row(e)[p] = amat[e][p];
    y->ParCount = 3;
    y->ParListMvr[0] = u;
    y->ParListBlock[0] = 0;
    y->ParListMvr[1] = u;
    y->ParListBlock[1] = 1;
    y->ParListMvr[2] = v;
    y->ParListBlock[2] = 0;
    u->Status = XvrStatus::ADVISORY;
    v->Status = XvrStatus::TRACKING;
    u->ParValOld[0] = 1.0f;
    u->ParVal[0] = 3.0f; // change 2
    u->ParValOld[1] = 0.0f;
    u->ParVal[1] = 4.0f; // change 4
    v->ParVal[0] = 7.0f;
    // Contributions: 1*2 + 0.5*4 = 4 at 12; 2*2 + 1.5*4 = 10 at 24.
    y->CalcLinPred();
    EXPECT_FLOAT_EQ(y->LinPred[0], 14.0f);
    EXPECT_FLOAT_EQ(y->LinPred[1], 20.0f);
    EXPECT_DOUBLE_EQ(y->CalcPredEnd(), 20.0);
    const std::pair<int, double> at[] = {
        {6, 12.0},  // half the contribution at 12
        {18, 17.0}, // the mean of the contributions at 12 and 24
        {12, 14.0},
        {0, 10.0 + 4.0 / 12},  // k 0 answers for one step ahead
        {-3, 10.0 + 4.0 / 12},
        {40, 20.0}, // beyond the last point: the last point
    };
    for (const auto& [k, expected] : at)
        EXPECT_NEAR(y->CalcPredAt(k), expected, 1e-12) << "k " << k;
}

TEST_F(CtrlHooksTest, ShiftParCarriesThePlanToTheNextStep)
{
    TestCtl* a = Start("System: plant\nTestCtl: ctl\nNhorz= 30\nNpred= 30\nNstep= 1\n"
                       "Cvr: Y\nMvr: U\nBlocking= 2 2 4\n");
    ASSERT_TRUE(a);
    Mvr* u = M("U");
    h.Step(2);
    const int N = CurN();
    ASSERT_GE(N, 2);
    auto plan = [&](int status, int parStep) {
        u->Status = status;
        u->ParStep = parStep;
        u->ParBaseValue = 50.0f;
        u->ParVal[0] = 2.0f;
        u->ParVal[1] = 4.0f;
        u->Meas.put(N, smpl{51.0, 1, 0});
        u->ShiftPar();
        return std::vector<float>{u->ParVal[0], u->ParVal[1]};
    };
    // The plan of the previous step reached 52 at N - 1 and 56 at N + 1:
    // at N it stands at 54 (halfway), at N + 2 at its end. The first move
    // absorbs the difference between that and the measurement 51.
    EXPECT_EQ(plan(XvrStatus::ACTIVE, N - 1), (std::vector<float>{3.0f, 2.0f}));
    // An Mvr that just became active, one without a plan, and a plan older
    // than the previous pass start from nothing.
    EXPECT_EQ(plan(XvrStatus::TRACKING, N - 1), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(plan(XvrStatus::ACTIVE, 0), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(plan(XvrStatus::ACTIVE, N - 2), (std::vector<float>{0.0f, 0.0f}));
}
