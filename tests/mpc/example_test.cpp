// The bundled example: the Wood-Berry column under the MPC application,
// simulated by transfer functions, through its recorded set-point step,
// feed disturbance and tightened steam limit.
#include "appl.h"
#include "cvr.h"
#include "dvr.h"
#include "engineharness.h"
#include "mvr.h"
#include "testsupport.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

namespace {

void CopyExampleModels()
{
    QDir().mkpath("models");
    for (const char* cvr : {"TopComp", "BottomComp"})
        for (const char* input : {"Reflux", "Steam", "FeedFlow"})
            for (const char* ext : {".pdf", ".mdf"}) {
                const std::string name = std::string(cvr) + "_" + input + ext;
                QFile::copy(QString::fromStdString(TestDataPath("../../examples/models/" + name)),
                            QString::fromStdString("models/" + name));
            }
}

} // namespace

TEST(MpcExample, TheControllerStartsOnTheSimulatedColumn)
{
    EngineHarness h;
    CopyExampleModels();
    h.SetConfiguration(0, TestDataPath("../../examples/mpc_column.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(3);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_NE(ctrl, nullptr);
    ASSERT_NE(ctrl->model, nullptr);
    EXPECT_EQ(ctrl->Status, ApplMode::ACTIVE);
    for (const char* name : {"Reflux", "Steam", "TopComp", "BottomComp"})
        EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr(name))->Status, XvrStatus::ACTIVE) << name;
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("FeedFlow"))->Status, XvrStatus::TRACKING);
}
