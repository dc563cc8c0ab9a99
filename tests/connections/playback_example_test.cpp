// The bundled playback example: the column's data log, written by the
// program, played back into the same variables row by row until the run
// stops at its end.
#include "connregister.h"
#include "engineharness.h"
#include "testsupport.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

TEST(PlaybackExample, TheColumnLogPlaysRowByRowAndStopsAtItsEnd)
{
    EngineHarness h;
    RegisterConnectionClasses();
    const std::string log = ReadTextFile(TestDataPath("../../examples/column_log.dta"));
    ASSERT_FALSE(log.empty());
    h.WriteFile("column_log.dta", log);

    // The rows as the file holds them: after the empty line ending the header.
    std::vector<std::vector<double>> rows;
    std::istringstream in(log);
    bool header = true;
    for (std::string line; std::getline(in, line);) {
        if (header) {
            header = !line.empty();
            continue;
        }
        std::istringstream words(line);
        std::vector<double> row;
        for (double v; words >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 61u);

    h.SetConfiguration(0, TestDataPath("../../examples/column_playback.cfg"));
    Appl* root = h.Init();
    ASSERT_NE(root, nullptr);
    h.Step(); // step 0 plays nothing
    auto var = [root](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); };
    // Columns: 3 TopComp, 11 BottomComp, 19 Reflux, 33 FeedFlow, 41 Separation.
    for (const std::vector<double>& row : rows) {
        h.Step();
        const int n = root->N;
        ASSERT_EQ(row.size(), 41u);
        EXPECT_EQ(var("TopComp")->Meas(n).value, row[2]) << n;
        EXPECT_EQ(var("BottomComp")->Meas(n).value, row[10]) << n;
        EXPECT_EQ(var("Reflux")->Meas(n).value, row[18]) << n;
        EXPECT_EQ(var("FeedFlow")->Meas(n).value, row[32]) << n;
        EXPECT_EQ(var("Separation")->Meas(n).value, row[40]) << n;
    }
    auto stops = [&h] { return std::count(h.mainForm.calls.begin(), h.mainForm.calls.end(), "stopRun"); };
    EXPECT_EQ(stops(), 0);
    h.Step();
    EXPECT_EQ(stops(), 1);
    EXPECT_EQ(h.Log().find("**"), std::string::npos) << h.Log();
}
