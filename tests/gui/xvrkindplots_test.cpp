// The kinds of trend plot on a running MPC system: the manipulated
// variable's pens by status, limit curves only where a limit is on, the
// ideal value, the debug curve by level and the prediction with its pen;
// the disturbance line over the prediction; the trend colours from
// "Color=" (a lab sample too); the two-way model value never at step 0.
#include "engineharness.h"
#include "fakeformhost.h"
#include "mvr.h"
#include "svr.h"
#include "tvr.h"
#include "xvrkindplots.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot_curve.h>

namespace {

const char* const Plant = "System: plant\nNsecs= 60\n"
                          "MsgBox: plant\nVmpcAppl: ctrl\nNhist= 10\nNpred= 5\nNhorz= 5\nNstep= 1\n"
                          "Mvr: Reflux Mode= TRACKING Nfix= 2 Meas= 1.95 HighOn= 2.1 IvOn= 1.9\n"
                          "Dvr: Feed Nfix= 2 Meas= 2.45\n"
                          "Svr: Two Meas= 3\n"
                          "DmmyAppl: m\nNhist= 10\n"
                          "Tvr: T1 Color= RED\nTvr: T2 Color= YELLOW\nSampleTvr: Lab Color= MAGENTA\nEvr: E Color= GREEN\n";

class KindPlots : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = h.Start(Plant);
        XvrPlotForm::setNxUpdate(1);
    }
    template <class T>
    T* Var(const char* name)
    {
        T* v = dynamic_cast<T*>(root->FindXvr(name));
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    EngineHarness h;
    FakeFormHost host;
    Appl* root = nullptr;
};

} // namespace

TEST_F(KindPlots, TrendColoursFromColor)
{
    const struct {
        const char* name;
        QColor colour;
    } cases[] = {{"T1", Qt::red}, {"T2", QColor(255, 220, 0)}, {"Lab", Qt::magenta}, {"E", QColor(0, 185, 0)}};
    for (const auto& c : cases) {
        std::unique_ptr<TvrPlotForm> p(std::string(c.name) == "E" ? new EvrPlotForm(host, Var<Xvr>(c.name), 1)
                                                                  : new TvrPlotForm(host, Var<Xvr>(c.name), 1));
        EXPECT_EQ(p->measCurve()->penMap()->value(1).color(), c.colour) << c.name;
        EXPECT_TRUE(p->changeButton->isHidden()) << c.name;
    }
    EXPECT_EQ(TvrPlotForm::colorOf(0), QColor(Qt::blue));
    EXPECT_EQ(TvrPlotForm::colorOf(9), QColor(Qt::black));
}

TEST_F(KindPlots, MvrPensLimitsAndPrediction)
{
    h.Step(3);
    Mvr* m = Var<Mvr>("Reflux");
    MvrPlotForm p(host, m, XvrPlotForm::GroupMode);
    const StatusPenMap pens = MvrPlotForm::statusPens();
    EXPECT_EQ(pens->value(512).color(), QColor(Qt::red));
    EXPECT_EQ(pens->value(32).color(), QColor(Qt::black));
    EXPECT_EQ(pens->value(64).color(), QColor(Qt::blue));
    EXPECT_EQ(pens->value(256).color(), QColor(0, 185, 0));
    p.slotInitUpdate();
    const int n = root->GetN();
    ASSERT_EQ(p.lastStep(), n);
    const int H = p.histLength();
    // High limit on, low limit off: curves only where on.
    EXPECT_EQ(p.highOn()[size_t(H - 1)], 1);
    EXPECT_EQ(p.lowOn()[size_t(H - 1)], 0);
    // The prediction is the planned value of each step ahead.
    for (int j = 0; j < p.predLength(); ++j)
        EXPECT_DOUBLE_EQ(p.predValues()[size_t(j)], m->GetPlannedValue(n + j).value) << j;
    // A tracking variable: no debug curve (code under 128), the prediction
    // pen by status.
    EXPECT_EQ(p.ivCalcOn()[size_t(H - 1)], 0);
    const QColor want = m->GetStatus() == 1 ? QColor(Qt::blue)
                      : m->GetStatus() == 0 ? QColor(Qt::black)
                      : m->GetStatus() == -1 ? QColor(Qt::gray) : QColor(0, 185, 0);
    EXPECT_EQ(p.predCurve()->pen().color(), want);
    // Debug pens only with debugging at Manager or Root.
    p.slotPlotDebug(true);
    p.slotUserChanged(KorvanGui::Operator);
    EXPECT_EQ(p.ivCalcCurve()->pen().style(), Qt::NoPen);
    p.slotUserChanged(KorvanGui::Manager);
    EXPECT_EQ(p.ivCalcCurve()->pen().color(), QColor(255, 220, 0));
    p.slotPlotDebug(false);
    EXPECT_EQ(p.ivCalcCurve()->pen().style(), Qt::NoPen);
    EXPECT_TRUE(p.probeText(n - 1).contains(QStringLiteral("\nHigh=2.10")));
    EXPECT_FALSE(p.probeText(n - 1).contains(QStringLiteral("\nLow=")));
}

TEST_F(KindPlots, DvrLineAndSvrModelValue)
{
    h.Step(2);
    Xvr* d = Var<Xvr>("Feed");
    DvrPlotForm dp(host, d, XvrPlotForm::GroupMode);
    dp.slotInitUpdate();
    const double deas = d->Deas.HasData() ? d->Deas.Now().value : 0.0;
    EXPECT_DOUBLE_EQ(dp.deasLine()[0], deas);
    EXPECT_DOUBLE_EQ(dp.deasLine()[1], deas);

    SvrPlotForm sp(host, Var<Xvr>("Two"), XvrPlotForm::GroupMode);
    const int H = sp.histLength(), n = root->GetN();
    ASSERT_EQ(sp.lastStep(), n);
    ASSERT_LT(n, H);
    // Step 0 sits at index H - 1 - n: never a model value there.
    EXPECT_EQ(sp.modelFlags()[size_t(H - 1 - n)], 0);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(sp.modelFlags()[size_t(H - 1 - n + i)], 1) << i;
}

TEST_F(KindPlots, MvrManualMoveDragFlattensThePrediction)
{
    h.Step(2);
    Mvr* m = Var<Mvr>("Reflux");
    MvrPlotForm p(host, m, XvrPlotForm::GroupMode);
    p.slotInitUpdate();
    ASSERT_LT(m->GetMode(), XvrMode::ACTIVE);
    p.applyDrag(2.05);
    for (double v : p.predValues())
        EXPECT_DOUBLE_EQ(v, 2.05);
    EXPECT_FLOAT_EQ(float(m->Deas.Now().value), 2.05f); // the engine keeps it in single precision
}

TEST_F(KindPlots, MvrDetailFilteredIdealAndProcessValue)
{
    h.Step(6);
    Mvr* m = Var<Mvr>("Reflux");
    const int n = root->GetN();
    ASSERT_GE(n, 5);
    // Active up to n - 2, then tracking; the filtered ideal value 10 + i;
    // the process value 20 + i, bad at step n - 1.
    for (int i = 0; i <= n; ++i) {
        smpl s;
        s.Set(2.0, i <= n - 2 ? 0x101 : 0x41);
        m->Meas.put(i, s);
        s.Set(10.0 + i, 1);
        m->IvFilt.put(i, s);
        s.Set(20.0 + i, i == n - 1 ? 0 : 1);
        m->ProcessValue.put(i, s);
    }
    m->HasProcessValue = 1;
    MvrPlotForm p(host, m, XvrPlotForm::DetailMode);
    p.slotInitUpdate();
    const int H = p.histLength();
    auto at = [&](int i) { return size_t(H - 1 - (n - i)); };
    ASSERT_NE(p.ivFiltCurve(), nullptr);
    ASSERT_NE(p.processCurve(), nullptr);
    EXPECT_EQ(p.ivFiltValues()[at(0)], 0.0) << "step 0 has no step before it";
    for (int i = 1; i <= n; ++i)
        EXPECT_DOUBLE_EQ(p.ivFiltValues()[at(i)], 10.0 + i) << i;
    // Drawn from a step to the next only where the controller acts at the
    // next one: steps 1 to n - 3.
    for (int i = 0; i <= n; ++i)
        EXPECT_EQ(p.ivFiltOn()[at(i)], (i >= 1 && i <= n - 3) ? 1 : 0) << i;
    for (int i = 0; i <= n; ++i) {
        EXPECT_DOUBLE_EQ(p.processValues()[at(i)], 20.0 + i) << i;
        EXPECT_EQ(p.processStatus()[at(i)], i == n - 1 ? 0 : 1) << i;
    }
    EXPECT_EQ(p.processStatus()[at(0) - 1], -1) << "before step 0: never filled";
    EXPECT_EQ(p.processCurve()->penMap()->value(1), QPen(Qt::blue, 1, Qt::DashDotLine));
    EXPECT_EQ(p.processCurve()->penMap()->value(0), QPen(Qt::gray, 1, Qt::DashDotLine));

    // The probe: the process value in the history, not ahead.
    const QString history = p.probeText(n - 2), ahead = p.probeText(n + 1);
    EXPECT_TRUE(history.contains(QStringLiteral("\nMeas=2.00\nPV=") + QString::number(20.0 + n - 2, 'f', 2)))
        << history.toStdString();
    EXPECT_FALSE(ahead.contains(QStringLiteral("PV="))) << ahead.toStdString();

    // The filtered ideal value is a debug curve as the calculated one.
    p.slotUserChanged(KorvanGui::Manager);
    p.slotPlotDebug(true);
    EXPECT_EQ(p.ivFiltCurve()->pen().color(), QColor(255, 220, 0));
    p.slotPlotDebug(false);
    EXPECT_EQ(p.ivFiltCurve()->pen().style(), Qt::NoPen);

    // One step more rotates every array by one.
    h.Step();
    smpl s;
    s.Set(30.0, 1);
    m->ProcessValue.put(n + 1, s);
    p.slotUpdate(n + 1);
    EXPECT_DOUBLE_EQ(p.processValues()[size_t(H - 1)], 30.0);
    EXPECT_DOUBLE_EQ(p.processValues()[size_t(H - 2)], 20.0 + n);
    EXPECT_DOUBLE_EQ(p.ivFiltValues()[size_t(H - 3)], 10.0 + n - 1);

    // Group mode and a variable without a process value: none of it.
    MvrPlotForm g(host, m, XvrPlotForm::GroupMode);
    EXPECT_EQ(g.ivFiltCurve(), nullptr);
    EXPECT_EQ(g.processCurve(), nullptr);
    m->HasProcessValue = 0;
    MvrPlotForm d(host, m, XvrPlotForm::DetailMode);
    d.slotInitUpdate();
    EXPECT_EQ(d.processCurve(), nullptr);
    EXPECT_TRUE(d.processValues().empty());
    EXPECT_FALSE(d.probeText(n).contains(QStringLiteral("PV=")));
}
