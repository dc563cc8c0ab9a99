// The predictions of every application kind with a transfer-function model,
// against the closed-form response of the plant it models: the plant is
// simulated from the same response, a manual step of the input is made, and
// every later step's prediction over the whole prediction window must be
// the plant's response from the current state.
#include "appl.h"
#include "cvr.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "testplants.h"

#include <gtest/gtest.h>

#include <string>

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
