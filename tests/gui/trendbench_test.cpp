// What a full display group of trend plots costs: 49 plots (the most a
// group holds) of manipulated, disturbance and trend variables with a
// 500-step history and a 60-step prediction, laid out in a 7 x 7 grid and
// refreshed step by step, each refresh painted. Prints the time to build
// and first paint the group and the median time per step. CI runs a few
// steps; KORVAN_TREND_BENCH_STEPS asks for more (quote a Release build:
// build-test-release/tests/test_gui --gtest_filter='TrendBench.*').
#include "engineharness.h"
#include "fakeformhost.h"
#include "xvr.h"
#include "xvrkindplots.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

constexpr int Mvrs = 17, Dvrs = 16, Tvrs = 16; // 49 plots
constexpr int History = 500, Prediction = 60;

std::string Plant()
{
    std::ostringstream cfg;
    cfg << "System: plant\nRunOn= ON\nNsecs= 60\nNhist= " << History << "\nNpred= " << Prediction << "\n"
        << "MsgBox: plant\nVmpcAppl: ctrl\nNhist= " << History << "\nNpred= " << Prediction
        << "\nNhorz= " << Prediction << "\nNstep= 1\n";
    for (int i = 0; i < Mvrs; ++i)
        cfg << "Mvr: M" << i << " Mode= TRACKING Nfix= 2 Meas= 50 HighOn= 80 LowOn= 20 PlotMax= 100 PlotMin= 0\n";
    for (int i = 0; i < Dvrs; ++i)
        cfg << "Dvr: D" << i << " Nfix= 2 Meas= 50 PlotMax= 100 PlotMin= 0\n";
    cfg << "DmmyAppl: trends\nNhist= " << History << "\n";
    for (int i = 0; i < Tvrs; ++i)
        cfg << "Tvr: T" << i << " Color= " << (i % 5) << " PlotMax= 100 PlotMin= 0\n";
    return cfg.str();
}

// A wave of its own per variable, with a bad sample now and then.
void Put(Xvr* v, int k, int i)
{
    smpl s;
    s.Set(50 + 25 * std::sin(i / (7.0 + k)), i % 97 == k ? 0 : 1);
    v->Meas.put(i, s);
}

} // namespace

TEST(TrendBench, FullGroupRefreshPerStep)
{
    EngineHarness h;
    Appl* root = h.Start(Plant());
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    XvrPlotForm::setNxUpdate(1);
    h.Step(History + 2);
    const int n0 = root->GetN();
    ASSERT_GE(n0, History);

    std::vector<Xvr*> vars;
    for (int i = 0; i < Mvrs; ++i)
        vars.push_back(dynamic_cast<Xvr*>(root->FindXvr(("M" + std::to_string(i)).c_str())));
    for (int i = 0; i < Dvrs; ++i)
        vars.push_back(dynamic_cast<Xvr*>(root->FindXvr(("D" + std::to_string(i)).c_str())));
    for (int i = 0; i < Tvrs; ++i)
        vars.push_back(dynamic_cast<Xvr*>(root->FindXvr(("T" + std::to_string(i)).c_str())));
    for (size_t k = 0; k < vars.size(); ++k) {
        ASSERT_NE(vars[k], nullptr) << k;
        for (int i = n0 - History + 1; i <= n0; ++i)
            Put(vars[k], int(k), i);
    }

    QElapsedTimer clock;
    clock.start();
    QWidget group;
    auto* grid = new QGridLayout(&group);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    std::vector<XvrPlotForm*> plots;
    for (size_t k = 0; k < vars.size(); ++k) {
        XvrPlotForm* p = k < Mvrs          ? static_cast<XvrPlotForm*>(new MvrPlotForm(host, vars[k], 1, &group))
                         : k < Mvrs + Dvrs ? static_cast<XvrPlotForm*>(new DvrPlotForm(host, vars[k], 1, &group))
                                           : static_cast<XvrPlotForm*>(new TvrPlotForm(host, vars[k], 1, &group));
        grid->addWidget(p, int(k) / 7, int(k) % 7);
        p->slotInitUpdate();
        plots.push_back(p);
    }
    group.resize(1400, 980);
    group.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
    group.repaint();
    const double buildMs = clock.nsecsElapsed() / 1e6;

    // The refresh alone is timed: the engine's step and the new samples
    // come first, the plots' own connections to the step are cut.
    QObject::disconnect(root, &Appl::signalStep, nullptr, nullptr);
    const int steps = std::max(qEnvironmentVariableIntValue("KORVAN_TREND_BENCH_STEPS"), 3);
    std::vector<double> perStep;
    for (int s = 0; s < steps; ++s) {
        h.Step();
        const int n = root->GetN();
        for (size_t k = 0; k < vars.size(); ++k)
            Put(vars[k], int(k), n);
        clock.restart();
        for (XvrPlotForm* p : plots)
            p->slotUpdate(n);
        group.repaint();
        perStep.push_back(clock.nsecsElapsed() / 1e6);
        for (XvrPlotForm* p : plots)
            ASSERT_EQ(p->lastStep(), n);
    }
    std::sort(perStep.begin(), perStep.end());
    const double median = perStep[perStep.size() / 2];
    std::printf("49 trend plots (%d history + %d prediction steps): build and first paint %.0f ms, "
                "refresh and paint median %.1f ms per step over %d steps\n",
                History, Prediction, buildMs, median, steps);
    // Every shown step of the newest refresh is filled.
    EXPECT_EQ(std::count(plots[0]->measStatus().begin(), plots[0]->measStatus().end(), -1), 0);
}
