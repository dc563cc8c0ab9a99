// The two-tank demonstration model: one step of its process twin from the
// initial values, a step of the feed, tanks without level, the history
// and prediction passes and the measurement update of its model variant,
// and the price keywords that hold blanks.
#include "mdl4modl.h"

#include "cnfg.h"
#include "cvr.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "sitefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

enum {
    qin1 = 1, qout1 = 2, A1 = 3, h1 = 4, hdiff1 = 5, T1 = 7, L1 = 10, Ldiff1 = 11,
    qout2 = 22, h2 = 24, T2 = 27, L2 = 30, Tin = 41, Fin = 42
};

const char* const ProcLinks = "SubrXvr: T1\nSubrXvr: T2\nSubrXvr: L1\nSubrXvr: L2\nSubrXvr: Profit\n";
const char* const Trends = "DmmyAppl: a\nNhist= 20\nTvr: T1\nTvr: T2\nTvr: L1\nTvr: L2\nTvr: Profit\n";

} // namespace

using Mdl4 = SiteSystem;

TEST_F(Mdl4, AProcessStepFromTheInitialValuesChangesNothing)
{
    auto* p = StartProc<Mdl4Modl>(std::string(Trends) + "Mdl4Proc: tanks\n" + ProcLinks);
    ASSERT_NE(p, nullptr);
    // (price 1200 - (50 + 30) energy) / 1000 at the initial flows.
    EXPECT_DOUBLE_EQ(p->State[Mdl4Modl::Profit], 1.12);
    h.Step(2);
    const struct {
        const char* name;
        double value;
    } expected[] = {{"T1", 90}, {"T2", 120}, {"L1", 50}, {"L2", 50}, {"Profit", 1.12}};
    for (const auto& e : expected) {
        EXPECT_NEAR(Meas(e.name).value, e.value, 1e-5) << e.name;
        EXPECT_EQ(Meas(e.name).status & 1, 1) << e.name;
    }
}

TEST_F(Mdl4, AStepOfTheFeedFillsAndCoolsTankOne)
{
    auto* p = StartProc<Mdl4Modl>(std::string(Trends) + "Mdl4Proc: tanks\n" + ProcLinks);
    ASSERT_NE(p, nullptr);
    p->State[Fin] = 20;
    h.Step();
    const double* s = p->State;
    // Filter 0.3 * 20 + 0.7 * 10; level change (13 - 10) / 100; the
    // temperature mixes 13 of the 40-degree feed into a quarter of the
    // 400 m3 and adds 10 * 50 of heat over it.
    EXPECT_DOUBLE_EQ(s[qin1], 13.0);
    EXPECT_DOUBLE_EQ(s[hdiff1], 0.03);
    EXPECT_DOUBLE_EQ(s[h1], 4.03);
    EXPECT_DOUBLE_EQ(s[T1], 90 + (40 - 90) * 13 / 100.0 + 500 / 100.0);
    EXPECT_DOUBLE_EQ(s[T1], 88.5);
    EXPECT_DOUBLE_EQ(s[L1], 51.5);
    EXPECT_DOUBLE_EQ(s[Ldiff1], 1.5);
    // Tank 2 takes tank 1's outflow at the new T1.
    const double t2 = 120 + (88.5 - 120) * 10 / 100.0 + 300 / 100.0;
    EXPECT_DOUBLE_EQ(s[T2], t2);
    EXPECT_DOUBLE_EQ(s[Mdl4Modl::Profit], 0.001 * (10 * t2 - 80));
    h.Step();
    EXPECT_NEAR(Meas("T1").value, 88.5, 1e-9);
    EXPECT_NEAR(Meas("L1").value, 51.5, 1e-9);
}

TEST_F(Mdl4, ATankWithoutLevelKeepsItsTemperature)
{
    auto* p = StartProc<Mdl4Modl>(std::string(Trends) + "Mdl4Proc: tanks\n");
    ASSERT_NE(p, nullptr);
    p->State[h1] = 0.0;
    p->State[h2] = -1.0;
    p->State[Fin] = 30.0;
    h.Step();
    EXPECT_EQ(p->State[T1], 90.0);
    EXPECT_EQ(p->State[T2], 120.0);
    EXPECT_GT(p->State[h1], 0.0) << "the level itself moves";
}

TEST_F(Mdl4, TheModelsPassesPredictFromTheSavedStateAndLogTheUpdate)
{
    // The feed as the controller sees it: a disturbance measured at 20.
    Start("DmmyAppl: a\nNhist= 20\nNpred= 5\nDvr: Fin\nCvr: T1\nCvr: T2\n"
          "Mdl4Modl: tanks\nSubrXvr: Fin\nSubrXvr: T1\nSubrXvr: T2\n");
    auto* m = Modl<Mdl4Modl>();
    ASSERT_NE(m, nullptr);
    Var("Fin")->Status = XvrStatus::TRACKING;
    for (int k = N(); k <= N() + 5; ++k)
        SetMeas("Fin", 20, k);
    SetMeas("T1", 92);
    SetMeas("T2", 118);

    // The history pass: one step over the window, the update, the save.
    HistoryPass(m);
    EXPECT_DOUBLE_EQ(m->State[qin1], 13.0);
    EXPECT_DOUBLE_EQ(m->State[T1], 88.5);
    const double t2 = 120 + (88.5 - 120) * 10 / 100.0 + 3;
    EXPECT_DOUBLE_EQ(m->State[T2], t2);
    const std::string n = std::to_string(N());
    const std::string log = h.Log();
    char expected[256];
    std::snprintf(expected, sizeof expected,
                  "%s: PREUPDT save locally, T1 = 88.5 T2 = %g\n%s: MEASMOD save locally, T1 = 92 T2 = 118\n"
                  "%s: UPDT, T1 update = %g T2 update = %g\n",
                  n.c_str(), t2, n.c_str(), n.c_str(), 0.3 * (92 - 88.5), 0.3 * (118 - t2));
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_DOUBLE_EQ(m->Correction[0], 0.3 * (92 - 88.5));
    EXPECT_DOUBLE_EQ(m->State[T1], 88.5) << "the update changes no state";

    // Each prediction pass starts from the saved state: the filtered feed
    // approaches 20 as 20 - 10 * 0.7^k, the level sums its excess.
    for (int pass = 0; pass < 2; ++pass) {
        m->State[T1] = -1;
        PredictionPass(m, 3);
        EXPECT_NEAR(m->State[qin1], 20 - 10 * std::pow(0.7, 4), 1e-12) << pass;
        double level = 4;
        for (int k = 1; k <= 4; ++k)
            level += (20 - 10 * std::pow(0.7, k) - 10) / 100;
        EXPECT_NEAR(m->State[h1], level, 1e-12) << pass;
    }
    // The controller sees the prediction through the controlled variable.
    auto* t1 = dynamic_cast<Cvr*>(Var("T1"));
    ASSERT_NE(t1, nullptr);
    EXPECT_NEAR(t1->ModelSeries(N() + 3) - t1->Bias(N() + 3).value, m->State[T1], 1e-9);
}

TEST_F(Mdl4, MeasuredTemperaturesGiveTheLoggedCorrections)
{
    Start("DmmyAppl: a\nNhist= 20\nCvr: T1\nCvr: T2\nMdl4Modl: tanks\nSubrXvr: T1\nSubrXvr: T2\n");
    auto* m = Modl<Mdl4Modl>();
    ASSERT_NE(m, nullptr);
    SetMeas("T1", 92);
    SetMeas("T2", 118);
    m->Calc(CalcFlag::Measure);
    const std::string n = std::to_string(N());
    EXPECT_NE(h.Log().find(n + ": PREUPDT save locally, T1 = 90 T2 = 120\n" + n +
                           ": MEASMOD save locally, T1 = 92 T2 = 118\n" + n +
                           ": UPDT, T1 update = 0.6 T2 update = -0.6\n"),
              std::string::npos)
        << h.Log();
    EXPECT_NEAR(m->Correction[0], 0.6, 1e-12);
    EXPECT_NEAR(m->Correction[1], -0.6, 1e-12);
    EXPECT_EQ(m->State[T1], 90.0);
}

TEST_F(Mdl4, ThePricesAreReadInTheirBlankHoldingFormWrittenAndReadBack)
{
    Appl* root = Start("ChngLogOn= ON\nDmmyAppl: a\nMdl4Proc: tanks\nProdukt Pris= 2.5\nEnergi  Pris= 0.5\n"
                       "Produkt  Pris= 9\nText1= \"two tanks\"\n");
    auto* p = Proc<Mdl4Modl>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ProductPrice, 2.5f);
    EXPECT_EQ(p->EnergyPrice, 0.5f);
    EXPECT_STREQ(p->GetText1(), "two tanks");
    // The initial profit uses the prices: (2.5 * 1200 - 80 * 0.5) / 1000.
    EXPECT_NEAR(p->State[Mdl4Modl::Profit], 2.96, 1e-6);
    // A keyword it does not declare is reported word by word, as before.
    EXPECT_NE(h.Log().find("** ILLEGAL keyword [Produkt] **\n** ILLEGAL keyword <Pris=> **\n"), std::string::npos)
        << h.Log();

    std::ostringstream dump;
    WriteCnfg(&dump, Cnfg::ChangeLogDump, root);
    EXPECT_NE(dump.str().find("  Produkt Pris=  2.5\n"), std::string::npos) << dump.str();
    EXPECT_NE(dump.str().find("  Energi  Pris=  0.5\n"), std::string::npos) << dump.str();
    Start(dump.str(), 1);
    auto* again = Proc<Mdl4Modl>(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ProductPrice, 2.5f);
    EXPECT_EQ(again->EnergyPrice, 0.5f);

    // A member update names the keyword with its blanks, and is logged so.
    root->LogOn = 0x44;
    EXPECT_EQ(MmbrUpdt("Energi  Pris= 3", p, MmbrFlag::Apply), 0);
    EXPECT_EQ(p->EnergyPrice, 3.0f);
    EXPECT_NE(MmbrUpdt("Energi Pris= 4", p, MmbrFlag::Apply), 0);
    EXPECT_EQ(p->EnergyPrice, 3.0f);
    EXPECT_NE(h.ReadFile("s.chg").find("Energi  Pris= 3"), std::string::npos);
}
