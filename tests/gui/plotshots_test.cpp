// Pictures of the plots as an operator sees them after an hour of steps:
// pvrplot.png, xyplot.png, trendplots.png, cvrplot.png and multiplot.png
// (written by the picture program, scripts/pictures.sh). In the suite each
// builds its plot, shows it and checks that every text shows whole.
#include "calcmodl.h"
#include "cvr.h"
#include "cvrplotform.h"
#include "mmbrupdt.h"
#include "multixvrplotform.h"
#include "testplants.h"
#include "engineharness.h"
#include "formfit.h"
#include "layoutplot.h"
#include "fakeformhost.h"
#include "pictures.h"
#include "scopedclock.h"
#include "pvrplotform.h"
#include "xvr.h"
#include "xvrkindplots.h"
#include <QVBoxLayout>
#include <cmath>
#include "xyplotform.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PlotShots : public ::testing::Test {
protected:
    ScopedClock clock;

    void Save(QWidget& form, const char* file)
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(FormKit::unfitTextsOnEveryPage(&form), QStringList());
        ASSERT_TRUE(Pictures::save(form.grab(), QLatin1String(file)));
    }

    EngineHarness h;
};

} // namespace

TEST_F(PlotShots, CalculatedVariablePlot)
{
    // A heater duty that steps up and settles, with six bad samples.
    Appl* root = h.Start("System: plant\nNsecs= 60\n"
                         "DmmyAppl: heater\nNhist= 60\n"
                         "Tvr: raw\nTvr: duty PlotMax= 80 PlotMin= 30\n"
                         "CalcModl: calc\n"
                         "CalcPvr: raw Alg= \"filt(if(getappln()<15,40,if(getappln()<32,68,58)),4)\"\n"
                         "CalcPvr: duty Alg= \"if(getappln()<44,raw,if(getappln()<50,setbad(raw),raw))\" "
                         "Text1= \"Heater duty (kW)\"\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    h.Step(64);
    auto* pvr = dynamic_cast<CalcPvr*>(root->Find("/Appls/heater/Modls/calc/duty"));
    ASSERT_NE(pvr, nullptr);
    PvrPlotForm form(host, pvr, PvrPlotForm::GroupMode);
    form.slotDisplaySettings(true, false, true, true, true, true);
    form.resize(520, 320);
    Save(form, "pvrplot.png");
}

TEST_F(PlotShots, XYPlot)
{
    // The oil blend model's tolerance box and diagonal, a fixed line, and
    // the API pair of the two storages moving with its trail.
    Appl* root = h.Start(
        "System: plant\nNsecs= 60\n"
        "DmmyAppl: a\nNhist= 60\n"
        "Tvr: APISetPointb\nTvr: apiA\nTvr: apiC\n"
        "OilBlendTiBModl: tindrem\nSubrXvr: APISetPointb\n"
        "CalcModl: calc\n"
        "CalcPvr: apiA Alg= \"filt(if(getappln()<20,47.7,48.3),6)\"\n"
        "CalcPvr: apiC Alg= \"filt(if(getappln()<35,48.35,47.8),6)\"\n"
        "DisplayGroup: Blend\n"
        "XYPlot: api  Row= 1  Col= 1  Title= \"API of the storages\"  xTitle= \"API storage A\"\n"
        "  yTitle= \"API storage C\"\n"
        "  xMin= 47  xMax= 49  yMin= 47  yMax= 49\n"
        "Curve: lim  Color= RED  Text= \"Limit\"  Width= 1  xPoints= 2 47 49  yPoints= 2 47.2 49.2  Style= 1\n"
        "DynCurve: box  ObjId= \"/Appls/a/Modls/tindrem\"  Color= GREEN  Width= 2  Type= 0\n"
        "DynCurve: diagonal  ObjId= \"/Appls/a/Modls/tindrem\"  Color= BLUE  Width= 1  Type= 1\n"
        "DynPoint: now  Color= MAGENTA  Text= \"Now\"  Width= 2  HistSize= 40  xXvr= \"apiA\"  yXvr= \"apiC\"\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    const XYPlot* item = nullptr;
    for (DisplayGroup* group : root->DisplayGroups())
        for (GridItem* i : group->GetItems())
            if (auto* xy = dynamic_cast<XYPlot*>(i))
                item = xy;
    ASSERT_NE(item, nullptr);
    XYPlotForm form(host, item, XYPlotForm::GroupMode);
    h.Step(60);
    form.resize(480, 400);
    Save(form, "xyplot.png");
}

TEST_F(PlotShots, TrendPlotColumn)
{
    // A reflux that tracks, goes active and rides its high limit, the feed
    // it answers and a trend of the top temperature, an hour of 60 s steps.
    Appl* root = h.Start("System: plant\nNsecs= 60\n"
                         "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 60\nNpred= 20\nNhorz= 20\nNstep= 1\n"
                         "Mvr: Reflux Mode= TRACKING Nfix= 2 Meas= 1.95 HighOn= 2.1 IvOn= 1.9 LowOn= 1.6 "
                         "PlotMax= 2.3 PlotMin= 1.4 Text1= \"Reflux flow (kg/s)\"\n"
                         "Dvr: Feed Nfix= 2 Meas= 2.45 PlotMax= 3 PlotMin= 2 Text1= \"Feed flow (kg/s)\"\n"
                         "DmmyAppl: m\nNhist= 60\n"
                         "Tvr: TopTemp Color= RED PlotMax= 90 PlotMin= 70 Text1= \"Top temperature (C)\"\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    h.Step(64);
    const int n = root->GetN();
    auto put = [n](Xvr* v, auto value, auto word) {
        for (int i = std::max(0, n - 59); i <= n; ++i) {
            smpl s;
            s.Set(value(i), word(i));
            v->Meas.put(i, s);
        }
    };
    auto* reflux = dynamic_cast<Xvr*>(root->FindXvr("Reflux"));
    auto* feed = dynamic_cast<Xvr*>(root->FindXvr("Feed"));
    auto* temp = dynamic_cast<Xvr*>(root->FindXvr("TopTemp"));
    ASSERT_TRUE(reflux && feed && temp);
    put(reflux, [n](int i) { return i < n - 40 ? 1.9 : std::min(2.1, 1.9 + 0.02 * (i - n + 40)); },
        [n](int i) { return i < n - 40 ? 0x41 : (i > n - 30 ? 0x301 : 0x101); });
    put(feed, [n](int i) { return i < n - 42 ? 2.45 : 2.7; }, [n](int i) { return i == n - 20 ? 0 : 1; });
    put(temp, [n](int i) { return 80 + 3 * std::sin(i / 6.0); }, [](int) { return 1; });
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* mp = new MvrPlotForm(host, reflux, XvrPlotForm::GroupMode, &column);
    auto* dp = new DvrPlotForm(host, feed, XvrPlotForm::GroupMode, &column);
    auto* tp = new TvrPlotForm(host, temp, XvrPlotForm::GroupMode, &column);
    for (XvrPlotForm* f : std::initializer_list<XvrPlotForm*>{mp, dp, tp}) {
        layout->addWidget(f);
        f->slotInitUpdate();
        f->slotDisplaySettings(false, false, true, true, true, true);
    }
    column.resize(420, 600);
    Save(column, "trendplots.png");
}

TEST_F(PlotShots, ControlledVariableDetail)
{
    // A top composition under control: its set point stepped up half an
    // hour ago, the closed loop reaching the new one at the evaluation
    // points, the open loop drifting back without moves; the manager sees
    // the nominal value and the bias.
    const Fopdt plant{2.4, 5.0, 2.0}, model{2.0, 5.0, 2.0};
    ASSERT_TRUE(WritePlantModel("Top_Reflux", ".pdf", plant, 60, 60));
    ASSERT_TRUE(WritePlantModel("Top_Reflux", ".mdf", model, 60, 60));
    Appl* root = h.Start("System: plant\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                         "VmpcAppl: ctrl\nNhist= 60\nNpred= 30\nNhorz= 30\n"
                         "Mvr: Reflux\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 4\nLowOn= -4\nMaxUp= 0.2\n"
                         "MaxDn= -0.2\n"
                         "Cvr: Top\nMode= ACTIVE\nMeas= 0\nSpan= 10\nNfix= 2\nSetPntOn= 1\nHighOn= 4\nLowOn= -1\n"
                         "PlotMax= 5\nPlotMin= -2\nText1= \"Top composition (%)\"\n"
                         "ExprModl: m\nExprProc: ctrl\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    h.Step(30);
    auto* top = dynamic_cast<Cvr*>(root->FindXvr("Top"));
    ASSERT_NE(top, nullptr);
    MmbrUpdt("SetPntOn= 3", top, MmbrFlag::Apply);
    h.Step(4);
    CvrPlotForm form(host, top, XvrPlotForm::DetailMode);
    form.slotUserChanged(KorvanGui::Manager);
    form.slotInitUpdate();
    form.slotDisplaySettings(false, false, true, true, true, true);
    form.resize(640, 400);
    Save(form, "cvrplot.png");
}

TEST_F(PlotShots, MultiVariablePlot)
{
    // Three tray temperatures of a column over an hour, in a group item
    // with their current values beside the now line, one probe on.
    Appl* root = h.Start("System: plant\nNsecs= 60\nMsgBox: plant\nDmmyAppl: a\nNhist= 60\nNpred= 20\n"
                         "Tvr: TopTemp Nfix= 1 Text1= \"Top tray (C)\"\n"
                         "Tvr: MidTemp Nfix= 1 Text1= \"Feed tray (C)\"\n"
                         "Tvr: BotTemp Nfix= 1 Text1= \"Bottom tray (C)\"\n"
                         "DisplayGroup: Column\n"
                         "MultiXvrPlot: trays Row= 1 Col= 1 Title= \"Tray temperatures\" PlotMax= 140 PlotMin= 60 "
                         "Xvrs= 3 \"TopTemp\" \"MidTemp\" \"BotTemp\" Colors= 3 \"red\" \"#008000\" \"blue\"\n");
    ASSERT_NE(root, nullptr);
    FakeFormHost host;
    h.Step(64);
    const int n = root->GetN();
    const char* names[] = {"TopTemp", "MidTemp", "BotTemp"};
    for (int k = 0; k < 3; ++k) {
        auto* v = dynamic_cast<Xvr*>(root->FindXvr(names[k]));
        ASSERT_NE(v, nullptr);
        for (int i = 0; i <= n; ++i) {
            smpl s;
            s.Set(80.0 + 20.0 * k + 3.0 * std::sin((i + 7 * k) / 8.0) + (i > n - 25 ? 4.0 : 0.0),
                  (k == 1 && i > n - 12 && i < n - 8) ? 0 : 1);
            v->Meas.put(i, s);
        }
    }
    auto* item = dynamic_cast<MultiXvrPlot*>(root->DisplayGroups()[0]->GetItems()[0]);
    ASSERT_NE(item, nullptr);
    MultiXvrPlotForm form(host, item, MultiXvrPlotForm::GroupMode);
    form.slotDisplaySettings(false, false, true, true, true, true);
    form.slotUpdate(n + 1);
    form.resize(560, 340);
    form.show();
    form.slotProbe(true);
    form.slotProbePos(n - 20);
    Save(form, "multiplot.png");
}
