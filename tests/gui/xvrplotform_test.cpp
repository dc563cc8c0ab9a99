// The trend plot base on a running system, through a bare kind: the arrays
// fixed at construction, the first fill of a young system, the in-place
// rotation under a refresh interval, the status codes of the samples, the
// status label, the now marker on a bad measurement, the change action by
// user level, the time-format axis titles and the probes.
#include "engineharness.h"
#include "fakeformhost.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "tvr.h"
#include "xvrplotform.h"
#include "xvrplotrules.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <qwt_plot.h>
#include <qwt_text.h>

namespace {

// The least kind: the base's refresh, a change dialog on demand.
class BarePlot : public XvrPlotForm {
public:
    BarePlot(FormHost& host, Xvr* v, int mode, bool change = false) : XvrPlotForm(host, v, mode), change(change)
    {
        slotUserChanged(userLevel);
    }
    void setMeasPenWidth(int) override {}
    void slotUpdate(int n) override
    {
        int f;
        if (!beginRefresh(n, f))
            return;
        fills.push_back({f, n});
        fillHistory(f, n);
        updateYScale();
        endRefresh(n);
    }
    bool hasChange() const override { return change; }
    std::vector<std::pair<int, int>> fills;
    bool change;
};

// A trend variable over 10 steps of history, 60 s a step.
const char* const Plant = "System: plant\nNsecs= 60\nNhist= 10\n"
                          "DmmyAppl: a\nNhist= 10\n"
                          "Tvr: t PlotMax= 100 PlotMin= 0 Nfix= 1\n";

class XvrPlot : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = h.Start(Plant);
        XvrPlotForm::setNxUpdate(1);
    }
    void TearDown() override { XvrPlotForm::setNxUpdate(1); }
    Tvr* T() { return dynamic_cast<Tvr*>(root->FindXvr("t")); }
    // Steps the system to n and gives every step i up to n the value i
    // with the status word of word(i).
    void StepTo(int n, int (*word)(int) = [](int) { return 1; })
    {
        while (root->GetN() < n)
            h.Step();
        for (int i = std::max(0, n - 9); i <= n; ++i) {
            smpl s;
            s.Set(double(i), word(i));
            T()->Meas.put(i, s);
        }
    }

    EngineHarness h;
    FakeFormHost host;
    Appl* root = nullptr;
};

} // namespace

TEST_F(XvrPlot, ArraysAreFixedAtConstruction)
{
    BarePlot p(host, T(), XvrPlotForm::GroupMode);
    ASSERT_EQ(p.histLength(), 10);
    const int P = root->GetNpred();
    ASSERT_EQ(p.predLength(), P);
    ASSERT_GT(P, 1);
    ASSERT_EQ(p.stepSeconds(), 60);
    ASSERT_EQ(p.xValues().size(), size_t(10 + P - 1));
    EXPECT_DOUBLE_EQ(p.xValues().front(), -540);
    EXPECT_DOUBLE_EQ(p.xValues()[9], 0);
    EXPECT_DOUBLE_EQ(p.xValues().back(), (P - 1) * 60.0);
    ASSERT_EQ(p.predXValues().size(), size_t(P));
    EXPECT_DOUBLE_EQ(p.predXValues()[0], 0);
    EXPECT_DOUBLE_EQ(p.predXValues()[1], 60);
    EXPECT_EQ(p.measStatus(), std::vector<int>(10, -1));
    p.plot->updateAxes();
    EXPECT_DOUBLE_EQ(p.plot->axisScaleDiv(QwtPlot::xBottom).lowerBound(), -540);
    EXPECT_DOUBLE_EQ(p.plot->axisScaleDiv(QwtPlot::xBottom).upperBound(), (P - 1) * 60.0);
}

TEST_F(XvrPlot, FirstFillOfAYoungSystemAndRotationUnderTheInterval)
{
    StepTo(3);
    BarePlot p(host, T(), XvrPlotForm::GroupMode);
    const double* data = p.measValues().data();
    p.slotUpdate(3);
    // Steps 0..3 in the last four entries; the others never filled.
    EXPECT_EQ(p.measStatus(), (std::vector<int>{-1, -1, -1, -1, -1, -1, 1, 1, 1, 1}));
    EXPECT_EQ(p.measValues()[6], 0);
    EXPECT_EQ(p.measValues()[9], 3);

    XvrPlotForm::setNxUpdate(5);
    StepTo(10);
    p.slotUpdate(10); // a multiple of 5: steps 4..10
    for (int n = 11; n <= 14; ++n) {
        StepTo(n);
        p.slotUpdate(n); // thinned out
    }
    EXPECT_EQ(p.lastStep(), 10);
    StepTo(15);
    p.slotUpdate(15);
    p.slotUpdate(15); // already shown
    EXPECT_EQ(p.fills, (std::vector<std::pair<int, int>>{{0, 3}, {4, 10}, {11, 15}}));
    EXPECT_EQ(p.measValues(), (std::vector<double>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(p.measStatus(), std::vector<int>(10, 1));
    EXPECT_EQ(p.measValues().data(), data) << "the arrays are rotated in place";
}

TEST_F(XvrPlot, StatusCodesLabelAndNowMarker)
{
    // Step 5 bad, 6 stopped, 7 tracking, 8 failed only, 9 bad now.
    StepTo(9, [](int i) {
        switch (i) {
        case 5: return 0x100;
        case 6: return 1 | 0x20;
        case 7: return 1 | 0x40 | 0x100;
        case 8: return 1 | 0x10;
        case 9: return 0;
        default: return 1;
        }
    });
    BarePlot p(host, T(), XvrPlotForm::GroupMode);
    QString shown;
    QObject::connect(&p, &XvrPlotForm::measChanged, [&](const QString& v) { shown = v; });
    p.slotUpdate(9);
    EXPECT_EQ(p.measStatus(), (std::vector<int>{1, 1, 1, 1, 1, 0, 32, 64, 1, 0}));
    EXPECT_EQ(p.nowMarker()->labelPen().color(), QColor(Qt::red));
    EXPECT_EQ(p.nowMarker()->labelText(), QStringLiteral("9.0"));
    EXPECT_EQ(shown, QStringLiteral("9.0"));
    EXPECT_EQ(p.stateLabel->text(), XvrPlotRules::statusLabelText(T()->GetMode(), T()->GetStatus()));
    EXPECT_FALSE(p.stateLabel->text().isEmpty());
}

TEST_F(XvrPlot, AHeldSampleIsShownNotGood)
{
    // Steps 8 and 9 held by a plant link over reads that were not good:
    // not good in the curve and in the current value's label.
    StepTo(9, [](int i) { return i >= 8 ? SmplBit::Good | SmplBit::Held : 1; });
    BarePlot p(host, T(), XvrPlotForm::GroupMode);
    p.slotUpdate(9);
    EXPECT_EQ(p.measStatus(), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(p.nowMarker()->labelPen().color(), QColor(Qt::red));
}

TEST_F(XvrPlot, ChangeEnabledAtOperatorAndRootOnly)
{
    BarePlot p(host, T(), XvrPlotForm::GroupMode, true);
    p.popupMenu();
    ASSERT_NE(p.changeAction(), nullptr);
    const struct {
        KorvanGui::UserLevel level;
        bool on;
    } cases[] = {{KorvanGui::NoUser, false}, {KorvanGui::User, false}, {KorvanGui::Operator, true},
                 {KorvanGui::Manager, false}, {KorvanGui::Root, true}};
    for (const auto& c : cases) {
        p.slotUserChanged(c.level);
        EXPECT_EQ(p.changeButton->isEnabled(), c.on) << c.level;
        EXPECT_EQ(p.changeAction()->isEnabled(), c.on) << c.level;
    }
    // A kind without a change dialog has no entry at any level.
    BarePlot q(host, T(), XvrPlotForm::GroupMode);
    q.slotUserChanged(KorvanGui::Root);
    EXPECT_EQ(q.popupMenu()->findChild<QAction*>(QStringLiteral("change")), nullptr);
    EXPECT_FALSE(q.changeButton->isEnabled());
}

TEST_F(XvrPlot, TimeFormatTitlesAndProbes)
{
    StepTo(9);
    BarePlot p(host, T(), XvrPlotForm::DetailMode);
    p.slotUpdate(9);
    p.slotTimeFormat(1);
    EXPECT_EQ(p.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("[steps]"));
    p.slotTimeFormat(0);
    EXPECT_EQ(p.plot->axisTitle(QwtPlot::xBottom).text(), QStringLiteral("[seconds]"));
    TimeScaleDraw::setTimeFormat(2);

    // A probe switched on rests one step before now; moved by the group,
    // it follows; scrolled out of the history, it comes back.
    p.slotProbe(true);
    EXPECT_EQ(p.probeStep(1), 8);
    EXPECT_DOUBLE_EQ(p.probeMarker(1)->xValue(), -60);
    EXPECT_TRUE(p.probeMarker(1)->labelText().startsWith(QStringLiteral("8  ")));
    p.slotProbePos(4);
    EXPECT_DOUBLE_EQ(p.probeMarker(1)->xValue(), -300);
    StepTo(20);
    p.slotUpdate(20);
    EXPECT_EQ(p.probeStep(1), 19);
    EXPECT_DOUBLE_EQ(p.probeMarker(1)->xValue(), -60);
    p.slotProbe(false);
    EXPECT_EQ(p.probeMarker(1)->labelText(), QString());
    EXPECT_EQ(p.probeMarker(1)->linePen().style(), Qt::NoPen);
}

TEST_F(XvrPlot, PrintsToAPdfFile)
{
    StepTo(9);
    BarePlot p(host, T(), XvrPlotForm::DetailMode);
    p.slotUpdate(9);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString file = QString::fromStdString(h.dir.Path("trend.pdf"));
    printer.setOutputFileName(file);
    p.printTo(printer);
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF")) << bytes.left(16).toStdString();
    EXPECT_GT(bytes.size(), 2000);
}
