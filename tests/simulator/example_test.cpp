// The simulated-plant example: the MPC application on the surge tank
// simulated from first principles, through its recorded product-flow and
// level set-point steps.
#include "appl.h"
#include "cvr.h"
#include "engineharness.h"
#include "mvr.h"
#include "testsupport.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(TankExample, TheControllerReachesTheFlowAndLevelSetPointSteps)
{
    EngineHarness h;
    h.SetConfiguration(0, TestDataPath("../../examples/tank_level.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(ctrl->model, nullptr);
    auto value = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name))->Meas(root->N).value; };
    double speed = value("PumpSpeed"), setPoint = value("LevelSP");
    auto run = [&](int until) {
        while (root->N < until) {
            h.Step();
            const double s = value("PumpSpeed"), sp = value("LevelSP");
            ASSERT_LE(s, 90 + 1e-9);
            ASSERT_GE(s, 20 - 1e-9);
            ASSERT_LE(std::fabs(s - speed), 2 + 1e-6) << root->N;
            ASSERT_LE(sp, 1.5 + 1e-9);
            ASSERT_GE(sp, 0.5 - 1e-9);
            ASSERT_LE(std::fabs(sp - setPoint), 0.01 + 1e-6) << root->N;
            speed = s;
            setPoint = sp;
        }
    };
    // The product flow set point goes from 5 to 6 kg/s at step 20: the pump
    // speeds up and the level stays.
    run(75);
    EXPECT_NEAR(value("ProdFlow"), 6.0, 2e-3);
    EXPECT_NEAR(value("Level"), 1.0, 2e-3);
    EXPECT_GT(value("PumpSpeed"), 55.0);
    // The level set point goes to 1.2 m at step 80; the flow stays at 6.
    run(150);
    EXPECT_NEAR(value("Level"), 1.2, 2e-3);
    EXPECT_NEAR(value("ProdFlow"), 6.0, 2e-3);
    EXPECT_LT(value("InletPos"), 100.0);
    EXPECT_EQ(ctrl->FailCount, 0);
    EXPECT_EQ(ctrl->Status, ApplMode::ACTIVE);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    EXPECT_EQ(h.Log().find("ERROR"), std::string::npos) << h.Log();
    EXPECT_EQ(h.Log().find("WARNING"), std::string::npos) << h.Log();
}
