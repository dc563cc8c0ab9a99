// The predictions of every application kind with a transfer-function model,
// against the closed-form response of the plant it models: the plant is
// simulated from the same response, a manual step of the input is made, and
// every later step's prediction over the whole prediction window must be
// the plant's response from the current state.
#include "appl.h"
#include "globals.h"
#include "baseappl.h"
#include "cvr.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "testplants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct ApplCase {
    const char* keyword;
    const char* extra; // further keywords of the application
};

} // namespace

TEST(Predictions, EveryApplicationPredictsFromTheCurrentFreeResponse)
{
    // Gain 2, lag 5 min, dead time 3 min, one-minute steps.
    const Fopdt plant{2.0, 5.0, 3.0};
    const ApplCase cases[] = {
        {"DmmyAppl:", ""},
        {"VmpcAppl:", "Nhorz= 30\n"},
        {"PrbsAppl:", ""},
    };
    for (const ApplCase& c : cases) {
        SCOPED_TRACE(c.keyword);
        EngineHarness h;
        ASSERT_TRUE(WritePlantModel("Y_U", ".pdf", plant, 60, 120));
        ASSERT_TRUE(WritePlantModel("Y_U", ".mdf", plant, 60, 120));
        const int npred = 30;
        Appl* root = h.Start(std::string("System: plant\nNsecs= 60\n") + c.keyword + " a\nNhist= 400\nNpred= " +
                             std::to_string(npred) + "\n" + c.extra +
                             "Cvr: Y\nMode= TRACKING\nMeas= 10\nSpan= 10\n"
                             "Mvr: U\nMode= TRACKING\nMeas= 0\nSpan= 10\n"
                             "ExprModl: m\nExprProc: a\n");
        ASSERT_NE(root, nullptr);
        auto* y = dynamic_cast<Cvr*>(root->FindCvr("Y"));
        auto* u = dynamic_cast<Mvr*>(root->FindMvr("U"));
        ASSERT_TRUE(y && u);
        h.Step(4);
        // The operator's step of U: the simulated plant's write pass of
        // the next step makes it U's measurement, so the models see it from
        // the step after.
        root->LogOn = 0x22;
        ASSERT_EQ(MmbrUpdt("DeasOn= 1", u, MmbrFlag::Apply), 0);
        const int upAt = root->N + 1;
        h.Step();
        for (int s = 0; s < 12; ++s) {
            h.Step();
            const int N = root->N;
            for (int k = 1; k <= npred; ++k)
                ASSERT_NEAR(y->PredSeries(N + k), 10.0 + plant.Step(N + k - upAt), 1e-4)
                    << "step " << N << ", " << k << " ahead";
        }
        // The measured value of the plant is what was predicted.
        EXPECT_NEAR(y->Meas(root->N).value, 10.0 + plant.Step(root->N - upAt), 1e-4);
    }
}

TEST(Predictions, TheControllersLinearPredictionIsWhatItsModelPredictsForItsPlan)
{
    // A controller moving a plain output and an integrating one (a level:
    // the model gives the response of its rate of change) towards a new set
    // point. After each step, the controller's linear prediction of its new
    // plan, made from its sensitivities, must be what its own model
    // predicts when it runs the plan.
    struct Case {
        const char* name;
        Fopdt response;
        int integ;
        double setPoint;
    };
    const Case cases[] = {
        {"plain", Fopdt{2.0, 5.0, 1.0}, 0, 12.0},
        {"integrating", Fopdt{0.05, 3.0, 1.0}, 1, 11.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        ASSERT_TRUE(WritePlantModel("Y_U", ".pdf", c.response, 60, 60));
        ASSERT_TRUE(WritePlantModel("Y_U", ".mdf", c.response, 60, 60));
        Appl* root = h.Start("System: plant\nNsecs= 60\nVmpcAppl: ctrl\nNhist= 300\nNpred= 60\nNhorz= 60\n"
                             "Mvr: U\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 4\nLowOn= -4\nMaxUp= 0.3\n"
                             "MaxDn= -0.3\n"
                             "Cvr: Y\nMode= ACTIVE\nMeas= 10\nSpan= 10\nSetPntOn= 10\nInteg= " +
                             std::to_string(c.integ) + "\nExprModl: m\nExprProc: ctrl\n");
        ASSERT_NE(root, nullptr);
        auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("ctrl"));
        auto* y = dynamic_cast<Cvr*>(root->FindCvr("Y"));
        ASSERT_TRUE(a && y);
        ASSERT_EQ(y->Integ, c.integ);
        h.Step(3);
        ASSERT_EQ(MmbrUpdt(("SetPntOn= " + std::to_string(c.setPoint)).c_str(), y, MmbrFlag::Apply), 0);
        int checked = 0;
        for (int s = 0; s < 8; ++s) {
            h.Step();
            const int N = root->N;
            std::vector<float> linear(y->LinPred.Data(), y->LinPred.Data() + y->Eval.Size());
            // The model's prediction of the plan the step left behind.
            CurSystem = root;
            CurAppl = a;
            CalcWinStart = N;
            CalcWinEnd = N + a->Npred;
            MvrHoldFlag = 0;
            a->Modls->First()->Calc(CalcFlag::RestoreState | CalcFlag::Step);
            for (int e = 0; e < y->Eval.Size(); ++e) {
                const double model = y->PredSeries(N + y->Eval[e]);
                EXPECT_NEAR(linear[size_t(e)], model, 1e-4 * std::max(1.0, std::fabs(model)))
                    << "step " << N << ", point " << y->Eval[e];
                checked += std::fabs(model - 10.0) > 0.01;
            }
            CurAppl = nullptr;
        }
        // The plan did move the output.
        EXPECT_GT(checked, 0);
    }
}
