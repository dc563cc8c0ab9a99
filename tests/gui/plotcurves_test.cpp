// The status-aware curves, checked through what they would draw (points,
// runs, ticks, segments in canvas units of identity maps) and the y ranges
// they report to the autoscale; rotateArray.
#include "plotcurves.h"

#include <gtest/gtest.h>
#include <qwt_plot.h>
#include <qwt_scale_map.h>

namespace {

// Scale units are pixels.
QwtScaleMap Identity()
{
    // Both intervals match, so a value of 8 lands at y 8. Nothing is flipped: y grows downwards as
    // on the canvas, and a tick that points up ends at a smaller y.
    QwtScaleMap map;
    map.setScaleInterval(0, 1000);
    map.setPaintInterval(0, 1000);
    return map;
}

StatusArray Statuses(std::vector<int> s)
{
    return std::make_shared<std::vector<int>>(std::move(s));
}

// The owner's data: x = 2 pixels per point.
struct Data {
    explicit Data(std::vector<double> ys) : y(std::move(ys))
    {
        for (size_t i = 0; i < y.size(); ++i)
            x.push_back(2.0 * double(i));
    }
    // setRawSamples keeps the two pointers and copies nothing, so the Data object must stay alive
    // and unchanged while the curve reads its points.
    void Show(QwtPlotCurve* c) const { c->setRawSamples(x.data(), y.data(), int(y.size())); }
    std::vector<double> x, y;
};

std::vector<double> Ys(const QPolygonF& points)
{
    std::vector<double> out;
    for (const QPointF& p : points)
        out.push_back(p.y());
    return out;
}

std::vector<double> Xs(const QPolygonF& points)
{
    std::vector<double> out;
    for (const QPointF& p : points)
        out.push_back(p.x());
    return out;
}

} // namespace

TEST(RotateArray, BothDirectionsAndTheNoOps)
{
    // A positive count moves elements to the right, a negative one to the left: -2 takes 1 and 2
    // from the front to the back. A count of 7 on five elements is left alone, not reduced to 2.
    const std::pair<int, std::vector<int>> cases[] = {
        {-2, {3, 4, 5, 1, 2}}, {2, {4, 5, 1, 2, 3}}, {1, {5, 1, 2, 3, 4}}, {-1, {2, 3, 4, 5, 1}},
        {0, {1, 2, 3, 4, 5}},  {5, {1, 2, 3, 4, 5}}, {-5, {1, 2, 3, 4, 5}}, {7, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::vector<int> a{1, 2, 3, 4, 5};
        rotateArray(a, c.first);
        EXPECT_EQ(a, c.second) << c.first;
    }
    std::vector<double> d{0.5, 1.5, 2.5};
    rotateArray(d.data(), 3, -1);
    EXPECT_EQ(d, (std::vector<double>{1.5, 2.5, 0.5}));
}

TEST(StatusCurves, SmallChangesAreDrawnAtTheHeldHeight)
{
    QwtPlot plot;
    // 1.00005 is 0.00005 off the held 1 and stays there. 1.0002 is 0.0002 off and becomes the new
    // held height, which 1.00025 then keeps. 0.9 is a real step, and 0.90009 stays on it.
    const Data data({1, 1.00005, 1.0002, 1.00025, 0.9, 0.90009});
    auto* c = new StatusPenCurve(nullptr, Statuses({1, 1, 1, 1, 1, 1}), &plot);
    data.Show(c);
    const QPolygonF pts = c->heldPoints(Identity(), Identity(), 0, -1);
    EXPECT_EQ(Ys(pts), (std::vector<double>{1, 1, 1.0002, 1.0002, 0.9, 0.9}));
    EXPECT_EQ(Xs(pts), data.x) << "x is mapped for every point";
    EXPECT_EQ(Ys(c->heldPoints(Identity(), Identity(), 3, 4)), (std::vector<double>{1.00025, 0.9}))
        << "the held value starts at the first point drawn";
}

TEST(StatusCurve, DrawsWhereOnWithHatchTicksAndFallsBackForItsRange)
{
    QwtPlot plot;
    // Seven history statuses for ten points: the last (1) holds for the
    // prediction part.
    const Data data({5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    // Points 1 to 3 make the first run, which takes in point 4 as its end. The second starts at
    // point 6, whose status 1 carries on over points 7 to 9.
    auto* c = new StatusCurve(Statuses({0, 2, 1, 1, 0, 0, 1}), &plot);
    data.Show(c);
    QVector<QLineF> ticks;
    const QVector<QPolygonF> runs = c->runs(Identity(), Identity(), 0, -1, &ticks);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(Xs(runs[0]), (std::vector<double>{2, 4, 6, 8})) << "to the first off point";
    EXPECT_EQ(Xs(runs[1]), (std::vector<double>{12, 14, 16, 18})) << "on to the right edge";
    // A tick wherever a point of a run lies more than 5 pixels right of
    // the last one, 5 pixels up.
    ASSERT_EQ(ticks.size(), 3);
    // 2 and 4 lie too near the left edge, 6 is the first point beyond 5 pixels. 8 is only 2
    // further on, 12 is 6 further, 14 and 16 are too near again, and 18 gets the third tick.
    EXPECT_EQ(ticks[0], QLineF(6, 8, 6, 3));
    EXPECT_EQ(ticks[1], QLineF(12, 11, 12, 6));
    EXPECT_EQ(ticks[2], QLineF(18, 14, 18, 9));
    c->setTickDirection(1);
    // The same vector goes in again, and ticks[0] is the new tick only because runs replaces the
    // contents instead of appending.
    c->runs(Identity(), Identity(), 0, -1, &ticks);
    EXPECT_EQ(ticks[0], QLineF(6, 8, 6, 13)) << "a low limit's ticks point down";

    // Status 2 is drawn but only status 1 counts for the range.
    EXPECT_EQ(c->minYValue(), 7.0);
    // Points 2, 3 and 6 carry a status 1 of their own, with the values 7, 8 and 11. The values 12
    // to 14, drawn under the held last status, do not count.
    EXPECT_EQ(c->maxYValue(), 11.0);
    EXPECT_EQ(c->boundingRect(), QRectF(QPointF(0, 7), QPointF(18, 11)));

    // Nothing on: nothing drawn, and the range of the fallback curve.
    for (const std::vector<int>& off : {std::vector<int>{0, 2, 2, 0}, std::vector<int>{}}) {
        // A 2 is drawn only when there is a 1 in the array, so {0, 2, 2, 0} shows as little as no
        // statuses at all.
        c->setStatus(Statuses(off));
        EXPECT_TRUE(c->runs(Identity(), Identity(), 0, -1, &ticks).isEmpty());
        EXPECT_TRUE(ticks.isEmpty());
        EXPECT_EQ(c->minYValue(), 0.0) << "no fallback";
        EXPECT_EQ(c->maxYValue(), 0.0);
    }
    const Data measured({3, 4});
    auto* meas = new StatusPenCurve(nullptr, Statuses({1, 1}), &plot);
    measured.Show(meas);
    c->setFallbackCurve(meas);
    EXPECT_EQ(c->minYValue(), 3.0);
    EXPECT_EQ(c->maxYValue(), 4.0);
}

TEST(StatusPenCurve, RunsChangePenWhereTheStatusChanges)
{
    QwtPlot plot;
    auto pens = std::make_shared<StatusPens>();
    pens->insert(-1, QPen(Qt::NoPen));
    pens->insert(0, QPen(Qt::gray, 3));
    pens->insert(1, QPen(Qt::blue, 1));
    const Data data({9, 9, 2, 3, 4, 5, 6});
    auto* c = new StatusPenCurve(pens, Statuses({-1, -1, 1, 1, 0, 0, 1}), &plot);
    data.Show(c);
    EXPECT_EQ(c->getPenWidth(), 3) << "the width of the pen for status 0";

    // Neighbouring runs share their border point, so the line has no gap: x 4 ends the first and
    // starts the second. The lone status 1 at the end gets no run of its own.
    const QVector<StatusPenCurve::Run> runs = c->runs(Identity(), Identity(), 0, -1);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].status, -1);
    EXPECT_EQ(Xs(runs[0].points), (std::vector<double>{0, 2, 4})) << "reaches the first point of the next";
    EXPECT_EQ(runs[1].status, 1);
    EXPECT_EQ(Xs(runs[1].points), (std::vector<double>{4, 6, 8}));
    EXPECT_EQ(runs[2].status, 0);
    EXPECT_EQ(Xs(runs[2].points), (std::vector<double>{8, 10, 12})) << "the last point keeps the run's pen";

    // Every pen at the curve's width; an unknown status gets a default pen
    // in the shared map.
    EXPECT_EQ(c->penFor(1), QPen(QBrush(Qt::blue), 3));
    EXPECT_EQ(c->penFor(-1).style(), Qt::NoPen);
    // penFor adds the missing entry when it is asked, so the absence must be checked before the
    // call with 7.
    EXPECT_FALSE(pens->contains(7));
    EXPECT_EQ(c->penFor(7).width(), 3);
    EXPECT_TRUE(pens->contains(7));
    c->setPenWidth(2);
    EXPECT_EQ(c->penFor(0).width(), 2);

    // The range starts at the first filled point.
    EXPECT_EQ(c->minYValue(), 2.0);
    EXPECT_EQ(c->maxYValue(), 6.0);

    // A map without status 0 gets a default pen for it.
    auto bare = std::make_shared<StatusPens>();
    StatusPenCurve other(bare, Statuses({}), nullptr);
    EXPECT_TRUE(bare->contains(0));
    EXPECT_EQ(other.getPenWidth(), QPen().width());
}

TEST(StatusPenCurve, RangeOfUnfilledAndFlatCurves)
{
    struct Case {
        const char* what;
        std::vector<double> y;
        std::vector<int> status;
        double lo, hi;
    };
    // With no filled point the range is 0 to 0.5, and a flat curve gets 0.5 on top so that its
    // range has a height. Only leading -1 points are skipped: in {1, 5, 2} the 1 is dropped, but
    // the 2 counts in spite of its -1.
    const Case cases[] = {
        {"nothing filled", {7, 8, 9}, {-1, -1, -1}, 0, 0.5},
        {"no statuses", {7, 8, 9}, {}, 0, 0.5},
        {"constant 3", {3, 3, 3}, {1, 0, 1}, 3, 3.5},
        {"a later gap counts", {1, 5, 2}, {-1, 1, -1}, 2, 5},
        {"statuses past the data", {4, 6}, {1, 1, 1, 1}, 4, 6},
    };
    QwtPlot plot;
    for (const Case& c : cases) {
        const Data data(c.y);
        auto* curve = new StatusPenCurve(nullptr, Statuses(c.status), &plot);
        data.Show(curve);
        EXPECT_EQ(curve->minYValue(), c.lo) << c.what;
        EXPECT_EQ(curve->maxYValue(), c.hi) << c.what;
        delete curve;
    }
}

TEST(LimitCurve, OffLinesNeverWidenTheScale)
{
    QwtPlot plot;
    plot.setAxisScale(QwtPlot::yLeft, 10, 50);
    plot.updateAxes(); // what a replot does first
    const Data data({60, 70, 80, 90});
    auto* c = new LimitCurve(Statuses({0, 0, 2, 0}), &plot);
    data.Show(c);
    EXPECT_TRUE(c->runs(Identity(), Identity(), 0, -1).isEmpty()) << "no status 1: nothing drawn";
    // With no status 1 both ends sit at the middle of the axis, (10 + 50) / 2 = 30, a value that
    // cannot stretch the scale as 60 to 90 would.
    EXPECT_EQ(c->minYValue(), 30.0);
    EXPECT_EQ(c->maxYValue(), 30.0);

    // With point 1 on, the 2 after it is drawn too, and the run ends at the off point 3. The range
    // still takes just the 70 of point 1.
    c->setStatus(Statuses({0, 1, 2, 0}));
    const QVector<QPolygonF> runs = c->runs(Identity(), Identity(), 0, -1);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(Xs(runs[0]), (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(c->minYValue(), 70.0);
    EXPECT_EQ(c->maxYValue(), 70.0);
}

TEST(ScaledFlagCurve, SegmentsWhereFlaggedAtGainAndOffset)
{
    QwtPlot plot;
    plot.setAxisScale(QwtPlot::yLeft, 0, 20);
    plot.updateAxes();
    const Data data({1, 1, 0, 1, 1, 1});
    auto* c = new ScaledFlagCurve(Statuses({1, 0, 1, 1}), &plot);
    data.Show(c);
    c->setGain(0.5);
    c->setOffset(10);
    const QVector<QLineF> segments = c->segments(Identity(), Identity(), 0, -1);
    // y is value * 0.5 + 10. Point 1 is not flagged, so the piece from x 2 to 4 is missing; the
    // next one rises from 10 because point 2 is 0. Points past the four flags follow the last
    // flag.
    const QVector<QLineF> expected{QLineF(0, 10.5, 2, 10.5), QLineF(4, 10, 6, 10.5), QLineF(6, 10.5, 8, 10.5),
                                   QLineF(8, 10.5, 10, 10.5)};
    EXPECT_EQ(segments, expected) << "after the flags while the last one is set";

    c->setGain(1);
    c->setOffset(0);
    auto* ended = new ScaledFlagCurve(Statuses({1, 1, 0}), &plot);
    data.Show(ended);
    EXPECT_EQ(ended->segments(Identity(), Identity(), 0, -1).size(), 2) << "the last flag clear stops it";
    // The range is the middle of the 0 to 20 axis, not the 0 and 1 of the data.
    EXPECT_EQ(ended->minYValue(), 10.0);
    EXPECT_EQ(ended->maxYValue(), 10.0);
}
