// The dummy application of the example configuration runs cleanly.
#include "dmmyappl.h"
#include "engineharness.h"
#include "testsupport.h"
#include "tvr.h"

#include <gtest/gtest.h>

TEST(ExampleConfiguration, TheDummyApplicationRunsItsVariables)
{
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("../../examples/dummy.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(3);
    EXPECT_EQ(h.Log(), "");
    EXPECT_EQ(root->Nhist, 200);
    auto* estimator = dynamic_cast<DmmyAppl*>(root->FindAppl("estimator"));
    ASSERT_NE(estimator, nullptr);
    EXPECT_EQ(estimator->Status, ApplMode::ACTIVE);
    auto* quality = dynamic_cast<Evr*>(root->FindXvr("ProductQuality"));
    ASSERT_NE(quality, nullptr);
    EXPECT_FLOAT_EQ(float(quality->Meas(root->N).value), 0.82f);
    EXPECT_EQ(quality->Meas(root->N).status, 1);
    // Nothing feeds the disturbances yet: their measurements are bad.
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("FeedFlow"))->Status, XvrStatus::FAILED);
}
