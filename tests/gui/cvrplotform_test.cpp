// The controlled variable's trend plot: on a controller in closed loop the
// closed-loop curve at the evaluation points, hidden while the variable
// stops or tracks, the probe's interpolation between the points, the drags
// of set point and limits as member updates; on a plain application the
// detail overlays (integrating gain with its flat case, the DISTLN nominal
// value by level, the nominal value's band), the debug curves and a
// variable outside any application.
#include "baseappl.h"
#include "cvr.h"
#include "cvrplotform.h"
#include "engineharness.h"
#include "fakeformhost.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "testplants.h"

#include <QLabel>
#include <QMouseEvent>
#include <QApplication>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_map.h>

namespace {

// Y answers U by 2 e^(-s)/(3s + 1) (minutes); the controller knows it.
const char* const Controller = "System: plant\nNsecs= 60\nChngLogOn= ON\n"
                               "MsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                               "VmpcAppl: ctrl\nNhist= 20\nNpred= 12\nNhorz= 12\n"
                               "Mvr: U\nMode= ACTIVE\nMeas= 0\nSpan= 10\nHighOn= 4\nLowOn= -4\nMaxUp= 0.3\n"
                               "MaxDn= -0.3\n"
                               "Cvr: Y\nMode= ACTIVE\nMeas= 0\nSpan= 10\nNfix= 3\nSetPntOn= 0\nHighOn= 3\n"
                               "LowOn= -3\nPlotMax= 5\nPlotMin= -5\n"
                               "ExprModl: m\nExprProc: ctrl\n";

class CvrLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Fopdt plant{2.0, 3.0, 1.0};
        ASSERT_TRUE(WritePlantModel("Y_U", ".pdf", plant, 60, 30));
        ASSERT_TRUE(WritePlantModel("Y_U", ".mdf", plant, 60, 30));
        root = h.Start(Controller);
        ASSERT_NE(root, nullptr);
        y = dynamic_cast<Cvr*>(root->FindXvr("Y"));
        ASSERT_NE(y, nullptr);
        XvrPlotForm::setNxUpdate(1);
        h.Step(3);
        MmbrUpdt("SetPntOn= 2", y, MmbrFlag::Apply);
        h.Step(3);
    }
    EngineHarness h;
    Appl* root = nullptr;
    Cvr* y = nullptr;
    FakeFormHost host;
};

// The lines of a probe text after its time, without the base case's
// (shown while the system runs).
QStringList ProbeLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeFirst();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Base="); }),
                lines.end());
    return lines;
}

} // namespace

TEST_F(CvrLoop, ClosedLoopAtTheEvaluationPointsAndItsPen)
{
    CvrPlotForm p(host, y, XvrPlotForm::GroupMode);
    p.slotInitUpdate();
    const int n = root->GetN();
    ASSERT_EQ(p.lastStep(), n);
    ASSERT_GE(y->GetAppl()->GetStatus(), ApplMode::ADVISORY);
    const std::vector<int> eval = y->GetEval();
    ASSERT_GE(eval.size(), 3u);
    ASSERT_EQ(p.closedXValues().size(), eval.size());
    for (size_t j = 0; j < eval.size(); ++j) {
        EXPECT_DOUBLE_EQ(p.closedXValues()[j], eval[j] * 60.0) << j;
        EXPECT_DOUBLE_EQ(p.closedValues()[j], double(y->LinPred[int(j)])) << j;
    }
    for (int j = 0; j < p.predLength(); ++j)
        EXPECT_DOUBLE_EQ(p.openValues()[size_t(j)], y->PredSeries(n + j)) << j;
    // The set point was stepped to 2 three steps ago and shows from there on.
    const int H = p.histLength();
    EXPECT_EQ(p.setPntOn()[size_t(H - 1)], 1);
    EXPECT_DOUBLE_EQ(p.setPntValues()[size_t(H - 1)], 2.0);
    EXPECT_DOUBLE_EQ(p.setPntValues()[size_t(H - 1 + p.predLength() - 1)], 2.0);
    EXPECT_DOUBLE_EQ(p.setPntValues()[size_t(H - 1 - 4)], 0.0);
    EXPECT_EQ(p.closedCurve()->pen().color(), QColor(Qt::magenta));
    EXPECT_EQ(p.closedCurve()->pen().width(), 1);

    // Stopped or tracking: the closed loop is not drawn.
    for (const char* mode : {"Mode= TRACKING", "Mode= STOPPED"}) {
        MmbrUpdt(mode, y, MmbrFlag::Apply);
        h.Step();
        ASSERT_LT(y->GetStatus(), XvrStatus::ADVISORY) << mode;
        EXPECT_EQ(p.closedCurve()->pen().style(), Qt::NoPen) << mode;
    }
}

TEST_F(CvrLoop, ProbeInterpolatesTheClosedLoopBetweenEvaluationPoints)
{
    CvrPlotForm p(host, y, XvrPlotForm::GroupMode);
    p.slotInitUpdate();
    const int n = root->GetN();
    const std::vector<int> e = y->GetEval();
    ASSERT_GE(e.size(), 3u);
    auto cl = [this](size_t i) { return double(y->LinPred[int(i)]); };
    auto pred = [&](int step) {
        for (const QString& line : ProbeLines(p.probeText(step)))
            if (line.startsWith(QStringLiteral("Pred=")))
                return line;
        return QString();
    };
    auto fmt = [](double v) { return QStringLiteral("Pred=") + QString::number(v, 'f', 3); };
    // At a point its own value; one step after a point a share of the way
    // to the next.
    for (size_t i = 0; i < e.size(); ++i) {
        EXPECT_EQ(pred(n + e[i]), fmt(cl(i))) << i;
        if (i > 0 && e[i] - e[i - 1] > 1) {
            const double share = 1.0 / (e[i] - e[i - 1]);
            EXPECT_EQ(pred(n + e[i - 1] + 1), fmt(cl(i - 1) + share * (cl(i) - cl(i - 1)))) << i;
        }
    }
    size_t gap = 1;
    while (gap < e.size() && (e[gap] - e[gap - 1]) % 2 != 0)
        ++gap;
    if (gap < e.size()) { // halfway: the mean
        EXPECT_EQ(pred(n + (e[gap - 1] + e[gap]) / 2), fmt((cl(gap - 1) + cl(gap)) / 2));
    }
    // Beyond the last point unknown; while a remote link loads, none.
    EXPECT_EQ(pred(n + e.back() + 1), QStringLiteral("Pred= ?"));
    host.linkIdle = false;
    EXPECT_EQ(pred(n + e[1]), QString());
    host.linkIdle = true;

    // The other lines: limits and set point where on, the open loop ahead,
    // the measurement behind (the nominal value only for managers).
    const QStringList ahead = ProbeLines(p.probeText(n + 2));
    EXPECT_EQ(ahead.first(), QStringLiteral("High=3.000"));
    EXPECT_EQ(ahead[1], QStringLiteral("SetPnt=2.000"));
    EXPECT_EQ(ahead[2], QStringLiteral("Open=") + QString::number(y->PredSeries(n + 2), 'f', 3));
    EXPECT_EQ(ahead.last(), QStringLiteral("Low=-3.000"));
    const QStringList behind = ProbeLines(p.probeText(n - 5));
    EXPECT_EQ(behind, (QStringList{"High=3.000", "SetPnt=0.000", QStringLiteral("Meas=") + QString::number(y->Meas(n - 5).value, 'f', 3),
                                   "Low=-3.000"}));
    p.slotUserChanged(KorvanGui::Manager);
    EXPECT_TRUE(p.probeText(n - 5).contains(QStringLiteral("\nNomVal=")));
}

TEST_F(CvrLoop, DragsSendTheSettersMemberUpdates)
{
    host.opcTimed = true; // the system runs: drags are allowed
    CvrPlotForm p(host, y, XvrPlotForm::DetailMode);
    p.slotInitUpdate();
    p.resize(500, 300);
    p.show();
    QApplication::processEvents();
    QWidget* canvas = p.plot->canvas();
    const QwtScaleMap xm = p.plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap ym = p.plot->canvasMap(QwtPlot::yLeft);
    int emitted = 0;
    QObject::connect(&p, &XvrPlotForm::valueChanged, [&] { ++emitted; });
    auto drag = [&](double from, double to, double atX) {
        const QPoint a(qRound(xm.transform(atX)), qRound(ym.transform(from)));
        const QPoint b(qRound(xm.transform(atX)), qRound(ym.transform(to)));
        QMouseEvent press(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        QMouseEvent move(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &release);
        return ym.invTransform(b.y());
    };
    const double ahead = 5 * 60.0;
    const double sp = drag(2.0, 1.5, ahead);
    EXPECT_NEAR(y->SetPnt.Now().value, sp, 1e-4);
    const double hi = drag(3.0, 3.5, ahead);
    EXPECT_NEAR(y->High.Now().value, hi, 1e-4);
    const double lo = drag(-3.0, -2.5, ahead);
    EXPECT_NEAR(y->Low.Now().value, lo, 1e-4);
    EXPECT_EQ(emitted, 3);
    // The new values show at once over now and the prediction.
    EXPECT_NEAR(p.setPntValues().back(), sp, 1e-4);
    EXPECT_NEAR(p.highValues()[size_t(p.histLength() - 1)], hi, 1e-4);
    const std::string log = h.ReadFile("plant.chg");
    for (const char* key : {"SetPntOn=", "HighOn=", "LowOn="})
        EXPECT_NE(log.find(key), std::string::npos) << key;
    // Behind the now line, or far from every line: nothing is grabbed.
    drag(2.0, 0.5, -5 * 60.0);
    drag(0.0, 0.5, ahead);
    EXPECT_NEAR(y->SetPnt.Now().value, sp, 1e-4);
    EXPECT_EQ(emitted, 3);
    EXPECT_EQ(p.grabAt(ym.transform(-4.5)), 0);
}

namespace {

// Three controlled variables of a plain application whose histories the
// tests write by hand.
const char* const Plain = "System: plant\nNsecs= 60\nMsgBox: plant\n"
                          "DmmyAppl: a\nNhist= 10\n"
                          "Cvr: I\nPlotMax= 10\nPlotMin= 0\n"
                          "Cvr: Z\nPlotMax= 90\nPlotMin= 10\n"
                          "Cvr: P\nPlotMax= 10\nPlotMin= 0\n";

class CvrOverlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = h.Start(Plain);
        ASSERT_NE(root, nullptr);
        XvrPlotForm::setNxUpdate(1);
        h.Step(12);
        n = root->GetN();
    }
    Cvr* Var(const char* name) { return dynamic_cast<Cvr*>(root->FindXvr(name)); }
    // Writes the measurement and nominal value of every shown step.
    template <class M, class V>
    void Fill(Cvr* c, M meas, V nom)
    {
        for (int i = 0; i <= n; ++i) {
            smpl s;
            s.Set(meas(i), 1);
            c->Meas.put(i, s);
            s.Set(nom(i), 1);
            c->NomVal.put(i, s);
        }
    }
    std::unique_ptr<CvrPlotForm> Detail(Cvr* c, KorvanGui::UserLevel level)
    {
        auto p = std::make_unique<CvrPlotForm>(host, c, XvrPlotForm::DetailMode);
        p->slotDisplaySettings(false, false, true, true, false, false);
        p->slotUserChanged(level);
        p->slotInitUpdate();
        return p;
    }
    // Where the newest nominal value is drawn.
    static double NomDrawn(const CvrPlotForm& p)
    {
        return p.nomValues().back() * p.nomCurve()->getGain() + p.nomCurve()->getOffset();
    }
    EngineHarness h;
    Appl* root = nullptr;
    FakeFormHost host;
    int n = 0;
};

} // namespace

TEST_F(CvrOverlays, IntegratingGainAndItsFlatCase)
{
    Cvr* c = Var("I");
    c->Integ = 1;
    // Increments of 0.1, one of 0.5 into the step before now; nominal
    // increments of 0.2: the largest is 0.5, the gain 0.8 * (10 - 5) / 0.5.
    Fill(c, [this](int i) { return 2 + 0.1 * i + (i >= n - 1 ? 0.4 : 0.0); }, [](int) { return 0.2; });
    {
        auto p = Detail(c, KorvanGui::Operator);
        ASSERT_NE(p->transCurve(), nullptr);
        const int H = p->histLength();
        EXPECT_NEAR(p->transValues()[size_t(H - 2)], 0.5, 1e-9);
        EXPECT_NEAR(p->transValues()[size_t(H - 3)], 0.1, 1e-9);
        for (ScaledFlagCurve* s : {p->transCurve(), p->nomCurve()}) {
            EXPECT_NEAR(s->getGain(), 8.0, 1e-9);
            EXPECT_DOUBLE_EQ(s->getOffset(), 5.0);
        }
        EXPECT_NEAR(p->biasCurve()->getGain(), 8.0, 1e-9);
        EXPECT_DOUBLE_EQ(p->biasCurve()->getOffset(), 3.0);
    }
    // Nothing above 0.0001 in magnitude: gain 0, the curves flat at their offsets.
    Fill(c, [](int) { return 4.0; }, [](int) { return 0.00005; });
    auto p = Detail(c, KorvanGui::Operator);
    EXPECT_EQ(p->transCurve()->getGain(), 0.0);
    EXPECT_EQ(p->nomCurve()->getGain(), 0.0);
    EXPECT_DOUBLE_EQ(p->nomCurve()->getOffset(), 5.0);
    EXPECT_DOUBLE_EQ(p->biasCurve()->getOffset(), 3.0);
}

TEST_F(CvrOverlays, DistlnNominalValueByLevel)
{
    Cvr* c = Var("Z");
    c->TransformType = CvrTransform::DISTLN;
    const double nomT = c->Transform(80.0); // the controller keeps it on its own scale
    Fill(c, [](int) { return 50.0; }, [nomT](int) { return nomT; });
    {
        // Operators: engineering units, gain 1, moved back to the middle of
        // PlotMin..PlotMax once it leaves the middle half.
        auto p = Detail(c, KorvanGui::Operator);
        EXPECT_NEAR(p->nomValues().back(), 80.0, 1e-6);
        EXPECT_EQ(p->nomCurve()->getGain(), 1.0);
        EXPECT_NEAR(NomDrawn(*p), 50.0, 1e-6);
        EXPECT_EQ(p->transCurve()->pen().style(), Qt::NoPen);
    }
    // Managers: the stored value mapped by the gain of the transformed
    // range; out of its band around the measurement it is put 5 % of the
    // range below it.
    auto p = Detail(c, KorvanGui::Manager);
    EXPECT_NEAR(p->nomValues().back(), nomT, 1e-9);
    EXPECT_NEAR(p->nomCurve()->getGain(), 80.0 / (2 * std::log(9.0)), 1e-6);
    EXPECT_NEAR(NomDrawn(*p), 50.0 - 4.0, 1e-6);
    EXPECT_EQ(p->transCurve()->pen().color(), QColor(255, 220, 0));
    // The transformed measurement: 50 % is 0 on the log-odds scale.
    EXPECT_NEAR(p->transValues().back(), 0.0, 1e-9);
}

TEST_F(CvrOverlays, VisibilityByLevelAndTheNominalBand)
{
    Cvr* c = Var("P");
    Fill(c, [](int) { return 5.0; }, [](int) { return 9.0; });
    const struct {
        KorvanGui::UserLevel level;
        bool nom, bias;
    } cases[] = {{KorvanGui::User, false, false},
                 {KorvanGui::Operator, true, false},
                 {KorvanGui::Manager, true, true},
                 {KorvanGui::Root, true, true}};
    auto p = Detail(c, KorvanGui::Operator);
    EXPECT_EQ(p->transCurve(), nullptr); // neither integrating nor transformed
    for (const auto& k : cases) {
        p->slotUserChanged(k.level);
        EXPECT_EQ(p->nomCurve()->pen().style() != Qt::NoPen, k.nom) << k.level;
        EXPECT_EQ(p->biasCurve()->pen().style() != Qt::NoPen, k.bias) << k.level;
    }
    // 9 lies above the middle half of 0..10: moved to the middle; the bias
    // drawn 0.3 of the range above the bottom, relative to it.
    EXPECT_DOUBLE_EQ(p->nomCurve()->getOffset(), -4.0);
    EXPECT_DOUBLE_EQ(p->biasCurve()->getOffset(), 3.0 + 4.0);
    // Within the band the offset stays.
    smpl s;
    s.Set(7.0, 1);
    c->NomVal.put(n, s);
    h.Step();
    p->slotUpdate(root->GetN());
    EXPECT_DOUBLE_EQ(p->nomCurve()->getOffset(), -4.0);
}

TEST_F(CvrOverlays, DebugCurvesOnlyForManagersWithPlotDebugging)
{
    auto p = std::make_unique<CvrPlotForm>(host, Var("P"), XvrPlotForm::DetailMode);
    p->slotInitUpdate();
    p->slotUserChanged(KorvanGui::Operator);
    p->slotPlotDebug(true);
    EXPECT_EQ(p->calcSetPntCurve(), nullptr);
    EXPECT_EQ(p->setPntFiltCurve()->pen().style(), Qt::NoPen);
    p->slotUserChanged(KorvanGui::Root);
    ASSERT_NE(p->calcSetPntCurve(), nullptr);
    EXPECT_EQ(p->calcSetPntCurve()->pen().color(), QColor(255, 220, 0));
    EXPECT_EQ(p->calcHighCurve()->pen().color(), QColor(Qt::red));
    EXPECT_EQ(p->setPntFiltCurve()->pen().color(), QColor(255, 220, 0));
    // The measurement stays drawn over them.
    EXPECT_LT(p->calcSetPntCurve()->z(), p->measCurve()->z());
    // Tracking (code below 128): the controller's values are not shown.
    for (int on : p->calcSetPntOn())
        EXPECT_EQ(on, 0);
    p->slotPlotDebug(false);
    for (QwtPlotCurve* curve : {p->calcSetPntCurve(), p->calcHighCurve(), p->calcLowCurve(), p->setPntFiltCurve()})
        EXPECT_EQ(curve->pen().style(), Qt::NoPen);

    // The curves in their order of drawing, the measurement by status.
    QStringList titles;
    for (QwtPlotItem* item : p->plot->itemList(QwtPlotItem::Rtti_PlotCurve))
        if (!item->title().text().endsWith(QStringLiteral(" - Base"))) // the base's, while running
            titles << item->title().text();
    EXPECT_EQ(titles, (QStringList{"calcSetPnt", "calcHigh", "calcLow", "P - Høygrense", "P - Lavgrense",
                                   "SetPntFilt", "Setpoint", "P - NomVal", "P - Bias", "P", "Openloop",
                                   "Closedloop"}));
    const StatusPenMap pens = CvrPlotForm::statusPens();
    EXPECT_EQ(pens->value(64).color(), QColor(Qt::magenta));
    EXPECT_EQ(pens->value(128).color(), QColor(Qt::red));
    EXPECT_EQ(pens->value(32).color(), QColor(Qt::black));
    EXPECT_EQ(p->nameLabel->text(), QStringLiteral("Cvr: P"));
}

TEST_F(CvrOverlays, NoApplicationNoClosedLoop)
{
    // A variable outside any application has nobody computing its closed
    // loop: nothing is drawn, even if its store holds old values.
    Cvr loose;
    loose.Eval.Resize(2);
    loose.Eval[0] = 1;
    loose.Eval[1] = 3;
    loose.LinPred.Resize(2);
    loose.LinPred[0] = 7.0f;
    loose.LinPred[1] = 8.0f;
    ASSERT_EQ(loose.GetAppl(), nullptr);
    CvrPlotForm p(host, &loose, XvrPlotForm::GroupMode);
    p.slotInitUpdate();
    EXPECT_EQ(p.closedCurve()->dataSize(), 0u);
    EXPECT_EQ(p.closedValues(), (std::vector<double>{0.0, 0.0}));
}
