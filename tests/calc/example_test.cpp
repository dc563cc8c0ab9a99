// The example configuration's calculated variable: the separation of the
// simulated Wood-Berry column, top minus bottom composition, every step.
#include "calcmodl.h"
#include "calcregister.h"
#include "cvr.h"
#include "engineharness.h"
#include "testplants.h"
#include "testsupport.h"
#include "tvr.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

TEST(ExampleConfiguration, TheSeparationIsCalculatedEveryStep)
{
    RegisterCalcClasses();
    EngineHarness h;
    QDir().mkpath("models");
    for (const char* name : {"TopComp_Reflux", "TopComp_Steam", "TopComp_FeedFlow", "BottomComp_Reflux",
                             "BottomComp_Steam", "BottomComp_FeedFlow"})
        QFile::copy(QString::fromStdString(TestDataPath(std::string("../../examples/models/") + name + ".pdf")),
                    QString("models/") + name + ".pdf");
    h.SetConfiguration(0, TestDataPath("../../examples/column.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(121); // the first step after the start keeps N at 0
    ASSERT_EQ(root->N, 120);
    EXPECT_EQ(h.Log(), "");

    auto* separation = dynamic_cast<Tvr*>(root->FindXvr("Separation"));
    auto* link = dynamic_cast<CalcPvr*>(root->Find("/Appls/monitor/Modls/derived/Separation"));
    ASSERT_TRUE(separation && link);
    EXPECT_EQ(link->Variable(), separation);
    EXPECT_STREQ(link->GetAlg(), "TopComp - BottomComp");

    // Before the reflux step at 30 the compositions are 96 and 0.5; after it
    // each follows its first-order-plus-dead-time response to +0.1 lb/min.
    const Fopdt topReflux{12.8, 16.7, 1};
    const Fopdt bottomReflux{6.6, 10.9, 7};
    for (int n = 1; n <= 120; ++n) {
        const smpl s = separation->Meas(n);
        ASSERT_EQ(s.status & 1, 1) << n;
        ASSERT_NEAR(s.value, 95.5 + 0.1 * (topReflux.Step(n - 30) - bottomReflux.Step(n - 30)), 4e-4) << n;
    }
    EXPECT_GT(separation->Meas(120).value, 95.5 + 0.5);
    EXPECT_DOUBLE_EQ(link->GetVal(), separation->Meas(120).value);
    EXPECT_EQ(link->GetQal(), 1);
}
