// The example configurations of the two-tank demonstration and of the
// rundown network: each reads without complaint, and its recorded changes
// give the plant's answer.
#include "mdl4modl.h"
#include "tarvomodl.h"

#include "sitefixture.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class Example : public SiteSystem {
protected:
    // Starts examples/<file>; null when it cannot be read.
    Appl* StartExample(const char* file)
    {
        const std::string text = ReadTextFile(TestDataPath(std::string("../../examples/") + file));
        EXPECT_FALSE(text.empty()) << file;
        return text.empty() ? nullptr : h.Start(text);
    }
    // Steps n times; the log then holds no configuration or data error.
    void StepCleanly(int n)
    {
        h.Step(n);
        for (const char* word : {"ILLEGAL", "ERROR", "No data"})
            EXPECT_EQ(h.Log().find(word), std::string::npos) << word << "\n" << h.Log();
    }
};

using TwoTankExample = Example;

TEST_F(TwoTankExample, RunsThroughItsRecordedSteps)
{
    Appl* root = StartExample("two_tanks.cfg");
    ASSERT_NE(root, nullptr);
    auto* tanks = Proc<Mdl4Modl>();
    ASSERT_NE(tanks, nullptr);
    EXPECT_EQ(tanks->ProductPrice, 1.0f);
    EXPECT_EQ(tanks->EnergyPrice, 1.0f);
    StepCleanly(70);

    // Steady until the feed step; then the level rises as the filtered
    // feed 12 - 2 * 0.7^j exceeds the outflow of 10, over 100 m2.
    int first = -1;
    for (int n = 1; n <= root->N && first < 0; ++n)
        if (Meas("h1", n).value > 4.0 + 1e-9)
            first = n;
    ASSERT_GT(first, 10);
    for (int n = 1; n < first; ++n) {
        EXPECT_NEAR(Meas("h1", n).value, 4.0, 1e-6) << n;
        EXPECT_NEAR(Meas("T1", n).value, 90.0, 1e-4) << n;
        EXPECT_NEAR(Meas("Profit", n).value, 1.12, 1e-6) << n;
    }
    double level = 4.0;
    for (int j = 1; first + j - 1 <= 39; ++j) {
        level += 2 * (1 - std::pow(0.7, j)) / 100;
        EXPECT_NEAR(Meas("h1", first + j - 1).value, level, 1e-5) << j;
    }
    EXPECT_LT(Meas("T1", 39).value, 90.0) << "more of the cold feed";
    // More heat into tank 2 from step 40 on.
    EXPECT_GT(Meas("T2", 70).value, Meas("T2", 40).value + 1.0);
    EXPECT_EQ(Meas("Fin", 59).value, 12.0);
    EXPECT_EQ(Meas("Heat2", 70).value, 50.0);

    // The outflows stay at 10: less feed from step 60 to 160 takes the
    // level back to 4 m, and the trend's 3 to 6 m hold it throughout (the
    // history keeps 200 steps: the first ones are looked at now).
    ASSERT_EQ(root->N, 69);
    EXPECT_EQ(Meas("Fin", 69).value, 9.0);
    std::vector<double> fin, h1;
    for (int n = 1; n <= 69; ++n) {
        fin.push_back(Meas("Fin", n).value);
        h1.push_back(Meas("h1", n).value);
    }
    StepCleanly(161);
    ASSERT_EQ(root->N, 230);
    EXPECT_EQ(Meas("Fin", 199).value, 10.0);
    EXPECT_EQ(Meas("Heat2", 199).value, 30.0);
    for (int n = 70; n <= root->N; ++n)
        h1.push_back(Meas("h1", n).value);
    for (size_t i = 0; i < h1.size(); ++i) {
        EXPECT_GE(h1[i], 4.0 - 1e-4) << i + 1;
        EXPECT_LE(h1[i], 5.0) << i + 1;
    }
    EXPECT_NEAR(Meas("h1", 200).value, 4.0, 1e-4);
    // Every 200 steps it all happens again.
    for (int n = 1; n <= 30; ++n) {
        EXPECT_EQ(Meas("Fin", 200 + n).value, fin[size_t(n - 1)]) << n;
        EXPECT_NEAR(Meas("h1", 200 + n).value, h1[size_t(n - 1)], 1e-4) << n;
    }
}

using RundownExample = Example;

TEST_F(RundownExample, RunsThroughItsRecordedSteps)
{
    Appl* root = StartExample("rundown.cfg");
    ASSERT_NE(root, nullptr);
    auto* network = Proc<TarvoModl>();
    ASSERT_NE(network, nullptr);
    StepCleanly(70);
    for (int i = 0; i < TarvoData::Count; ++i)
        EXPECT_TRUE(std::isfinite(network->State[i])) << NetworkDataNames[i];

    // Steady until the cut-point move, then LGO's back end falls by the
    // 5 C times its gain and its cloud point by 2 C, over the lag.
    EXPECT_NEAR(Meas("LGO_REC95", 19).value, 388.08, 1e-3);
    EXPECT_NEAR(Meas("LGO_REC95", 49).value, 383.08, 0.05);
    EXPECT_NEAR(Meas("LGO_CLOUD", 49).value, Meas("LGO_CLOUD", 19).value - 2, 0.02);
    EXPECT_LT(Meas("RunDown1_REC95", 49).value, Meas("RunDown1_REC95", 19).value);
    // Lining out TK1312's draw takes its flow out of RunDown1.
    EXPECT_LT(Meas("RunDown1_FLOW", root->N).value, Meas("RunDown1_FLOW", 49).value - 1);

    // The cut point goes back at step 120, the draw at 150, and every 200
    // steps it all happens again.
    const double rec95At29 = Meas("LGO_REC95", 29).value;
    const double flowAt49 = Meas("RunDown1_FLOW", 49).value;
    StepCleanly(161);
    ASSERT_EQ(root->N, 230);
    EXPECT_NEAR(Meas("LGO_REC95", 219).value, 388.08, 0.05);
    EXPECT_NEAR(Meas("RunDown1_FLOW", 219).value, flowAt49, 0.05);
    EXPECT_NEAR(Meas("LGO_REC95", 229).value, rec95At29, 0.05);

    // The state the run reached is one the state file takes: written in
    // its layout, every value loads as it was, and it is the state of the
    // next start.
    std::string state = "444\n";
    for (int i = 0; i < TarvoData::Count; ++i) {
        char line[40];
        std::snprintf(line, sizeof line, "%.17g\n", network->State[i]);
        state += line;
    }
    h.WriteFile(TarvoModl::InitFileName, state);
    struct Loader : TarvoModl {
        using TarvoModl::LoadInitFile;
    } loader;
    ASSERT_TRUE(loader.LoadInitFile());
    for (int i = 0; i < TarvoData::Count; ++i)
        EXPECT_EQ(loader.State[i], network->State[i]) << NetworkDataNames[i];
    ASSERT_NE(h.Start("TarvoProc: again\n", 1), nullptr);
    auto* again = Proc<TarvoModl>(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(h.Log().find("TARVO init"), std::string::npos) << h.Log();
    EXPECT_EQ(again->State[TarvoData::LGO95MV], network->State[TarvoData::LGO95MV]);
    std::remove(TarvoModl::InitFileName);
}
