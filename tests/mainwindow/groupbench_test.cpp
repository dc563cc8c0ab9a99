// The cost of a full display group of trend plots: building the 49 plots
// of an automatic group (with their first paint) and one engine step with
// their refresh and repaint. CI runs a few steps; set
// KORVAN_GROUP_BENCH_STEPS (100, say) for more, in a Release build:
//
//   KORVAN_GROUP_BENCH_STEPS=100 build-test-release/tests/test_mainwindow --gtest_filter='GroupBench.*'
#include "windowfixture.h"
#include "xvrplotform.h"

#include <QElapsedTimer>
#include <QFrame>

#include <algorithm>
#include <cstdio>

namespace {

class GroupBench : public LoadedWindow {};

TEST_F(GroupBench, FullGroupOfTrendPlots)
{
    const int steps = std::max(1, qEnvironmentVariableIntValue("KORVAN_GROUP_BENCH_STEPS"));
    // 49 variables of the five measured kinds, each with a plot in the
    // group; every plot refreshes and repaints each step.
    const char* kinds[] = {"Mvr", "Cvr", "Dvr", "Tvr", "Evr"};
    std::string cfg = "Nhist= 400\nNpred= 60\nChngLogOn= OFF\nDmmyAppl: unit\nNhist= 400\nNpred= 60\n";
    std::string group = "DisplayGroup: trends  GroupNo= 1  yAxis= ON  xGrid= ON\n";
    for (int i = 0; i < 49; ++i) {
        const std::string name = "V" + std::to_string(i);
        cfg += std::string(kinds[i % 5]) + ": " + name + "\nMeas= 50\nPlotMax= 100\nPlotMin= 0\nNfix= 1\n";
        group += "XvrPlot: " + name + "\n";
    }
    MainForm form;
    Load(form, cfg + group);
    QFrame* frame = form.groupFrameObject();
    QElapsedTimer timer;
    // The first build happened at the load; time a rebuild with its paint.
    form.setGroupChanged();
    timer.start();
    form.slotDisplayGroupActivated(form.currentGroupId());
    QCoreApplication::processEvents();
    const double buildMs = timer.nsecsElapsed() / 1e6;
    ASSERT_EQ(frame->findChildren<XvrPlotForm*>().size(), 49);

    double total = 0, worst = 0;
    for (int i = 0; i < steps; ++i) {
        form.setPendingSteps(1);
        timer.start();
        form.run();
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        worst = std::max(worst, ms);
    }
    std::printf("Group of 49 trend plots: build %.1f ms; step with refresh and paint %.2f ms mean, %.2f ms worst "
                "over %d steps\n",
                buildMs, total / steps, worst, steps);
    EXPECT_EQ(Systems[0].root->N, steps);
}

} // namespace
