// The dummy application of the example configuration runs cleanly.
#include "dmmyappl.h"
#include "engineharness.h"
#include "testsupport.h"
#include "tvr.h"

#include <gtest/gtest.h>

TEST(ExampleConfiguration, TheDummyApplicationRunsItsVariables)
{
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("../../examples/column.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(3);
    EXPECT_EQ(h.Log(), "");
    EXPECT_EQ(root->Nhist, 200);
    auto* monitor = dynamic_cast<DmmyAppl*>(root->FindAppl("monitor"));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->Status, ApplMode::ACTIVE);
    auto* top = dynamic_cast<Evr*>(root->FindXvr("TopComposition"));
    ASSERT_NE(top, nullptr);
    EXPECT_FLOAT_EQ(float(top->Meas(root->N).value), 96.25f);
    EXPECT_EQ(top->Meas(root->N).status, 1);
    // Nothing feeds the disturbance yet: its measurement is bad.
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("FeedFlow"))->Status, XvrStatus::FAILED);
}
