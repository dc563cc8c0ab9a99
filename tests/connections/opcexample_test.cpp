// The bundled OPC example: the fired heater's MPC application over the
// simulated OPC server, its plant loaded from the example's item table and
// moved on one second per step, through the recorded set-point step.
#include "opcfixture.h"

#include "cvr.h"
#include "mvr.h"
#include "testsupport.h"
#include "vmpcappl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <string>

TEST(OpcExample, TheControllerMovesThePlantThroughOpcAndSettlesAtTheNewSetPoint)
{
    OpcPlant p;
    std::string error;
    ASSERT_TRUE(p.sim.LoadItemTable(TestDataPath("../../examples/opc_heater.opcsim"), &error)) << error;
    QDir().mkpath("models");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestDataPath("../../examples/models/OutTemp_FuelFlow.mdf")),
                            "models/OutTemp_FuelFlow.mdf"));
    p.h.SetConfiguration(0, TestDataPath("../../examples/opc_heater.cfg"));
    Appl* root = p.h.Init();
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("heater.cnc");
    auto* heater = dynamic_cast<VmpcAppl*>(root->FindAppl("heater"));
    auto* flow = dynamic_cast<Mvr*>(root->FindXvr("FuelFlow"));
    auto* temp = dynamic_cast<Cvr*>(root->FindXvr("OutTemp"));
    ASSERT_TRUE(heater && heater->model && flow && temp) << p.Log();

    // One engine step, then one second of the plant and its data changes.
    double lastWrite = 2.0;
    size_t written = 0;
    auto run = [&](int until) {
        while (root->N < until) {
            p.h.Step();
            p.sim.Advance(1.0);
            p.sim.Pump();
            // Every move went out in the step's one group write, within the
            // rate limit, and the station's set point follows it.
            const std::vector<double> w = WrittenTo(p, "FC101.SP");
            for (; written < w.size(); ++written) {
                ASSERT_LE(std::fabs(w[written] - lastWrite), 0.1 + 1e-9) << root->N;
                lastWrite = w[written];
            }
        }
    };
    run(60);
    EXPECT_TRUE(WrittenTo(p, "FC101.SP").empty()) << "nothing written during the first minute";
    run(89);
    EXPECT_EQ(heater->Status, ApplMode::ACTIVE) << p.Log();
    EXPECT_NEAR(temp->Meas(root->N).value, 340.0, 0.05);
    EXPECT_NEAR(flow->Meas(root->N).value, 2.0, 0.005);

    run(91);
    EXPECT_EQ(temp->SetPnt.Now().value, 350.0) << "the recorded set-point step";
    run(130);
    EXPECT_FALSE(WrittenTo(p, "FC101.SP").empty());
    EXPECT_NEAR(p.sim.Value("FC101.SP"), 2.5, 0.01);
    EXPECT_NEAR(p.sim.Value("TI101.PV"), 350.0, 0.2);
    EXPECT_NEAR(temp->Meas(root->N).value, 350.0, 0.2);
    EXPECT_EQ(p.sim.Writes().back().items.size(), 1u) << "the set point alone, in one call";
}
