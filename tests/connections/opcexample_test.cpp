// The bundled OPC example: the Wood-Berry column's MPC application over the
// simulated OPC server, its plant loaded from the example's item table and
// moved on one step time (a minute) per step, through the recorded
// set-point step and steam limit, and then a feed step made on the server.
#include "opcfixture.h"

#include "cvr.h"
#include "dvr.h"
#include "mvr.h"
#include "testsupport.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <string>

TEST(OpcExample, TheColumnSettlesAtTheSetPointStepThroughOpc)
{
    OpcPlant p;
    std::string error;
    ASSERT_TRUE(p.sim.LoadItemTable(TestDataPath("../../examples/opc_column.opcsim"), &error)) << error;
    EXPECT_EQ(p.sim.Speed(), 60.0);
    QDir().mkpath("models");
    for (const char* pair : {"TopComp_Reflux", "TopComp_Steam", "TopComp_FeedFlow", "BottomComp_Reflux",
                             "BottomComp_Steam", "BottomComp_FeedFlow"}) {
        const std::string name = std::string("models/") + pair + ".mdf";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(TestDataPath("../../examples/" + name)),
                                QString::fromStdString(name)));
    }
    p.h.SetConfiguration(0, TestDataPath("../../examples/opc_column.cfg"));
    Appl* root = p.h.Init();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("ctrl.cnc");
    auto* ctrl = dynamic_cast<VmpcAppl*>(root->FindAppl("ctrl"));
    ASSERT_TRUE(ctrl && ctrl->model) << p.Log();
    auto value = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name))->Meas(root->N).value; };

    // One engine step, then a minute of the column and its data changes.
    struct Flow {
        const char* item;
        double last;
        size_t seen;
    } flows[] = {{"FC201.SP", 1.95, 0}, {"FC301.SP", 1.71, 0}};
    auto run = [&](int until) {
        while (root->N < until) {
            p.h.Step();
            p.sim.Advance(60.0);
            p.sim.Pump();
            // Every move went out within the flow's rate limit.
            for (Flow& f : flows) {
                const std::vector<double> w = WrittenTo(p, f.item);
                for (; f.seen < w.size(); ++f.seen) {
                    ASSERT_LE(std::fabs(w[f.seen] - f.last), 0.02 + 1e-9) << f.item << " step " << root->N;
                    f.last = w[f.seen];
                }
            }
        }
    };
    run(1);
    EXPECT_TRUE(WrittenTo(p, "FC201.SP").empty() && WrittenTo(p, "FC301.SP").empty())
        << "nothing written during the first minute";
    run(29);
    EXPECT_EQ(ctrl->Status, ApplMode::ACTIVE) << p.Log();
    EXPECT_NEAR(value("TopComp"), 96.0, 1e-3) << "the column at rest";
    EXPECT_NEAR(value("BottomComp"), 0.5, 1e-3);

    run(31);
    EXPECT_EQ(dynamic_cast<Cvr*>(root->FindXvr("TopComp"))->SetPnt.Now().value, 97.0) << "the recorded step";
    // Settled 40 minutes later, within 0.2 % of the step, and staying so
    // (the slowest response has 21 min, the longest dead time 8.1 min).
    run(70);
    while (root->N < 140) {
        run(root->N + 1);
        ASSERT_NEAR(p.sim.Value("AI101.PV"), 97.0, 2e-3) << root->N;
        ASSERT_NEAR(p.sim.Value("AI102.PV"), 0.5, 2e-3) << root->N;
    }
    for (const char* item : {"FC201.SP", "FC301.SP"})
        EXPECT_FALSE(WrittenTo(p, item).empty()) << item;
    // Read over OPC at the step's start, in single precision.
    EXPECT_NEAR(value("TopComp"), 97.0, 2e-3);
    EXPECT_NEAR(value("Reflux"), p.sim.Value("FC201.SP"), 1e-5);
    // The steady state of the Wood-Berry gains for +1 mol% at the top and
    // none at the bottom: 12.8 dR - 18.9 dS = 1, 6.6 dR - 19.4 dS = 0.
    const double det = 12.8 * -19.4 + 18.9 * 6.6;
    EXPECT_NEAR(p.sim.Value("FC201.SP") - 1.95, -19.4 / det, 2e-3);
    EXPECT_NEAR(p.sim.Value("FC301.SP") - 1.71, -6.6 / det, 2e-3);

    // As shipped: the steam's high limit drops to 1.75 at step 300, below
    // the 1.763 the top needs. The set point written comes down to it at
    // the rate limit and stays there; the bottom (priority 1) keeps its set
    // point and the top gives way: with the steam 0.04 above its start the
    // bottom needs 6.6 dR = 19.4 x 0.04, and the top is then 96 + 12.8 dR -
    // 18.9 x 0.04, about 96.75.
    run(299);
    EXPECT_GT(p.sim.Value("FC301.SP"), 1.76) << "the limit binds";
    run(304);
    while (root->N < 450) {
        run(root->N + 1);
        ASSERT_LE(p.sim.Value("FC301.SP"), 1.75 + 1e-6) << root->N;
    }
    const double dR = 19.4 * 0.04 / 6.6;
    EXPECT_NEAR(p.sim.Value("FC301.SP"), 1.75, 1e-4);
    EXPECT_NEAR(p.sim.Value("FC201.SP"), 1.95 + dR, 2e-3);
    EXPECT_NEAR(p.sim.Value("AI102.PV"), 0.5, 2e-3);
    EXPECT_NEAR(p.sim.Value("AI101.PV"), 96.0 + 12.8 * dR - 18.9 * 0.04, 5e-3);

    // The feed drops on the server: the controller sees it through its item
    // and brings both compositions back (the steam it then needs lies below
    // its limit).
    p.sim.SetValue("FI101.PV", 2.15);
    run(600);
    EXPECT_NEAR(value("FeedFlow"), 2.15, 1e-9);
    EXPECT_NEAR(p.sim.Value("AI101.PV"), 97.0, 2e-3);
    EXPECT_NEAR(p.sim.Value("AI102.PV"), 0.5, 2e-3);
    EXPECT_EQ(ctrl->FailCount, 0);
    EXPECT_EQ(p.Log().find("**"), std::string::npos) << p.Log();
}
