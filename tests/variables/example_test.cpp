// The example configuration: the Wood-Berry column simulated by transfer
// functions under a dummy application.
#include "cvr.h"
#include "dmmyappl.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "testplants.h"
#include "testsupport.h"
#include "tvr.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <vector>
#include <sstream>
#include <string>

namespace {

// The published Wood-Berry transfer functions (gain, minutes, minutes).
struct Element {
    const char* name;
    Fopdt plant;
};
const Element WoodBerry[] = {
    {"TopComp_Reflux", {12.8, 16.7, 1}},     {"TopComp_Steam", {-18.9, 21.0, 3}},
    {"TopComp_FeedFlow", {3.8, 14.9, 8.1}},  {"BottomComp_Reflux", {6.6, 10.9, 7}},
    {"BottomComp_Steam", {-19.4, 14.4, 3}},  {"BottomComp_FeedFlow", {4.9, 13.2, 3.4}},
};

// The example's model files, copied beside the harness's configuration.
void CopyExampleModels()
{
    QDir().mkpath("models");
    for (const Element& e : WoodBerry) {
        const std::string name = std::string(e.name) + ".pdf";
        QFile::copy(QString::fromStdString(TestDataPath("../../examples/models/" + name)),
                    QString::fromStdString("models/" + name));
    }
}

} // namespace

TEST(ExampleConfiguration, TheModelFilesHoldTheWoodBerryStepResponses)
{
    BareSystem sys("column");
    sys.root->Nsecs = 60.0f;
    for (const Element& e : WoodBerry) {
        SCOPED_TRACE(e.name);
        std::istringstream in(ReadTextFile(TestDataPath(std::string("../../examples/models/") + e.name + ".pdf")));
        StepModl element;
        ASSERT_EQ(element.ReadModl(in), 0);
        EXPECT_EQ(element.Nsecs, 60.0f);
        ASSERT_EQ(element.A.Size(), 150);
        for (int k = 0; k < 150; ++k) {
            const double expected = e.plant.Step(k + 1.0);
            ASSERT_NEAR(element.A[k], expected, 5e-5 * std::fabs(expected) + 1e-9) << k; // 5 significant digits
        }
    }
    EXPECT_TRUE(sys.Messages().empty());
}

TEST(ExampleConfiguration, TheSimulatedColumnAnswersTheRecordedRefluxStep)
{
    EngineHarness h;
    CopyExampleModels();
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
    // The simulated plant feeds every input and output.
    for (const char* name : {"FeedFlow", "Reflux", "Steam", "TopComp", "BottomComp"})
        EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr(name))->Status, XvrStatus::TRACKING) << name;

    // The event raises the reflux by 0.1 at step 30.
    h.Step(118);
    ASSERT_EQ(root->N, 120);
    auto* xD = dynamic_cast<Cvr*>(root->FindCvr("TopComp"));
    auto* xB = dynamic_cast<Cvr*>(root->FindCvr("BottomComp"));
    const Fopdt& topReflux = WoodBerry[0].plant;
    const Fopdt& bottomReflux = WoodBerry[3].plant;
    for (int n = 1; n <= 120; ++n) {
        ASSERT_NEAR(xD->Meas(n).value, 96.0 + 0.1 * topReflux.Step(n - 30), 2e-4) << n;
        ASSERT_NEAR(xB->Meas(n).value, 0.5 + 0.1 * bottomReflux.Step(n - 30), 2e-4) << n;
    }
    auto* reflux = dynamic_cast<Xvr*>(root->FindMvr("Reflux"));
    ASSERT_NE(reflux, nullptr);
    EXPECT_FLOAT_EQ(float(reflux->Meas(120).value), 2.05f);
    EXPECT_EQ(h.Log(), "");

    // Back at step 130, and every 200 steps the same moves again: the
    // trends' 200 steps always show them.
    std::vector<double> first;
    for (int n = 1; n <= 60; ++n)
        first.push_back(xD->Meas(n).value);
    h.Step(140);
    ASSERT_EQ(root->N, 260);
    EXPECT_FLOAT_EQ(float(reflux->Meas(199).value), 1.95f);
    // (70 steps after the move back, the composition is within 0.02 of
    // where it started.)
    for (int n = 201; n <= 260; ++n)
        ASSERT_NEAR(xD->Meas(n).value, first[size_t(n - 201)], 0.03) << n;
    EXPECT_GT(xD->Meas(260).value, xD->Meas(230).value + 0.8) << "the same answer again";
    EXPECT_FLOAT_EQ(float(reflux->Meas(260).value), 2.05f);
}
