// The bundled example: the Wood-Berry column under the MPC application,
// simulated by transfer functions, through its recorded set-point step,
// feed disturbance and tightened steam limit.
#include "appl.h"
#include "cvr.h"
#include "dvr.h"
#include "displaylayout.h"
#include "engineharness.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "mvr.h"
#include "noisproc.h"
#include "testsupport.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <set>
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

// The example in entry 0 of h, initialised.
Appl* StartExample(EngineHarness& h)
{
    CopyExampleModels();
    h.SetConfiguration(0, TestDataPath("../../examples/mpc_column.cfg"));
    return h.Init();
}

} // namespace

TEST(MpcExample, TheControllerStartsOnTheSimulatedColumn)
{
    EngineHarness h;
    Appl* root = StartExample(h);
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
    // The analyser noise is on both compositions.
    node* noise = root->procs->Child("analysers");
    ASSERT_NE(noise, nullptr);
    for (const char* name : {"TopComp", "BottomComp"}) {
        auto* link = dynamic_cast<NoisXvr*>(noise->Child(name));
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->Variable(), root->FindXvr(name));
        EXPECT_EQ(link->Wite.WiteNon, 0) << name;
        EXPECT_NE(link->LastSignal, 0.0f) << name;
        EXPECT_LE(std::fabs(link->LastSignal), 0.002f) << name;
    }
}

TEST(MpcExample, TheControllerFollowsTheSetPointRejectsTheFeedAndKeepsTheSteamLimit)
{
    EngineHarness h;
    Appl* root = StartExample(h);
    ASSERT_NE(root, nullptr);
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_NE(ctrl, nullptr);
    auto value = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name))->Meas(root->N).value; };
    double reflux = value("Reflux"), steam = value("Steam");
    auto run = [&](int until) {
        while (root->N < until) {
            h.Step();
            const double r = value("Reflux"), s = value("Steam");
            ASSERT_LE(r, 2.4 + 1e-9);
            ASSERT_GE(r, 1.5 - 1e-9);
            // The steam comes down to its new limit at its rate limit.
            ASSERT_LE(s, root->N > 303 ? 1.8 + 1e-6 : 2.2 + 1e-9) << root->N;
            ASSERT_GE(s, 1.3 - 1e-9);
            ASSERT_LE(std::fabs(r - reflux), 0.02 + 1e-6) << root->N;
            ASSERT_LE(std::fabs(s - steam), 0.02 + 1e-6) << root->N;
            reflux = r;
            steam = s;
        }
    };
    // The set point of the top goes to 97 at step 30; the bottom stays.
    run(140);
    ASSERT_EQ(root->N, 140);
    EXPECT_NEAR(value("TopComp"), 97.0, 2e-3);
    EXPECT_NEAR(value("BottomComp"), 0.5, 2e-3);
    // The feed rises at step 150; both compositions come back.
    run(290);
    ASSERT_EQ(root->N, 290);
    EXPECT_NEAR(value("FeedFlow"), 2.75, 1e-6);
    EXPECT_NEAR(value("TopComp"), 97.0, 2e-3);
    EXPECT_NEAR(value("BottomComp"), 0.5, 2e-3);
    // The steam's high limit drops to 1.8 at step 300: the steam stays
    // there, the bottom (priority 1) keeps its set point and the top gives
    // way.
    run(450);
    ASSERT_EQ(root->N, 450);
    EXPECT_NEAR(value("Steam"), 1.8, 1e-4);
    EXPECT_NEAR(value("BottomComp"), 0.5, 2e-3);
    EXPECT_LT(value("TopComp"), 96.5);
    EXPECT_EQ(ctrl->FailCount, 0);
    EXPECT_EQ(ctrl->Status, ApplMode::ACTIVE);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
}

TEST(MpcExample, TheDisplayGroupsHoldEveryItemKind)
{
    EngineHarness h;
    Appl* root = StartExample(h);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
    std::set<int> ids;
    auto add = [&ids](const auto& list) {
        for (LayoutObj* obj : list)
            ids.insert(obj->LayoutId());
    };
    for (DisplayGroup* group : root->DisplayGroups()) {
        for (GridItem* item : group->GetItems()) {
            ids.insert(item->LayoutId());
            if (auto* table = dynamic_cast<Table*>(item))
                add(table->GetChildren());
            if (auto* plot = dynamic_cast<XYPlot*>(item))
                add(plot->GetChildren());
            if (auto* image = dynamic_cast<Image*>(item))
                add(image->GetChildren());
        }
    }
    // Every kind but the blend recipe view and the generic form, which
    // need a blend model and a site model or simulator unit.
    std::set<int> every;
    for (int id = LayoutKind::Table; id < LayoutKind::GenericUI; ++id)
        if (id != 10 && id != 24 && id != LayoutKind::BrekkvikBlendMatrixCfg)
            every.insert(id);
    EXPECT_EQ(ids, every);
    // The picture of the image item is there beside the configuration.
    auto* image = dynamic_cast<Image*>(root->DisplayGroups()[1]->GetItems()[0]);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(TestDataPath("../../examples/" + image->GetNativeFileName()))));
}
