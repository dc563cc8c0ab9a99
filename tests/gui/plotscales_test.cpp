// The axis scale draws and the canvas markers of the plots, drawn into a
// recording paint device: tick placement and labels of the time formats,
// elapsed times, the hidden axis, the value axis, and the four markers.
#include "paintrecorder.h"
#include "plotmarkers.h"
#include "plotscales.h"
#include "scopedclock.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QPalette>
#include <gtest/gtest.h>
#include <qwt_plot.h>
#include <qwt_scale_engine.h>
#include <qwt_scale_map.h>
#include <qwt_scale_widget.h>

namespace {

// The paint interval may run backwards, which turns the axis over: with Map(0, 100, 300, 0) the
// value 50 falls on y 150 and 100 on y 0.
QwtScaleMap Map(double s1, double s2, double p1, double p2)
{
    QwtScaleMap map;
    map.setScaleInterval(s1, s2);
    map.setPaintInterval(p1, p2);
    return map;
}

// A bottom scale from lo to hi over 360 pixels, backbone at y 10, drawn.
template <class Draw>
void DrawBottom(Draw& draw, double lo, double hi, PaintRecorder& rec)
{
    draw.setAlignment(QwtScaleDraw::BottomScale);
    draw.move(20, 10);
    draw.setLength(360);
    // The division has a range but no ticks, so the ticks that show up were placed by the draw
    // itself. For a span of an hour one pixel stands for 10 s.
    draw.setScaleDiv(QwtScaleDiv(lo, hi));
    QPainter p(&rec);
    draw.draw(&p, QPalette());
}

// The vertical lines drawn (ticks), as their x.
QList<double> TickXs(const PaintRecorder& rec)
{
    QList<double> xs;
    for (const PaintOp& op : rec.of(PaintOp::Line))
        if (op.line.x1() == op.line.x2())
            xs << op.line.x1();
    return xs;
}

} // namespace

TEST(TimeScaleDraw, TickSpacingFollowsTheSpan)
{
    struct Case {
        int span, step, interval, align;
    };
    // Up to 599 s the step itself is the interval, from 600 s on fixed intervals take over. Rows
    // such as 1799 and 1800 pin both sides of a limit, where 300 s changes to 600 s. From 172800 s
    // on the interval stays at 43200 s. align counts minutes of the clock, and 0 goes with the
    // plain step.
    const Case cases[] = {
        {150, 20, 20, 0},      {599, 60, 60, 0},     {600, 60, 300, 5},     {1799, 1, 300, 5},
        {1800, 1, 600, 10},    {3599, 1, 600, 10},   {3600, 1, 1800, 30},   {14399, 1, 1800, 30},
        {14400, 1, 3600, 60},  {43200, 1, 7200, 60}, {86400, 1, 14400, 60}, {172800, 1, 43200, 60},
        {1000000, 1, 43200, 60},
        // A step under a second counts as one.
        {9, 0, 1, 0},
    };
    for (const Case& c : cases) {
        const TimeTickSpacing s = TimeScaleDraw::spacing(c.span, c.step);
        EXPECT_EQ(s.interval, c.interval) << c.span << " / " << c.step;
        EXPECT_EQ(s.align, c.align) << c.span << " / " << c.step;
    }
}

TEST(TimeScaleDraw, TicksAndLabelsOfEachFormat)
{
    struct Case {
        const char* what;
        int format;
        int step;
        double lo;
        int terr;
        QStringList labels;
    };
    // The clock stands at 10:37, which is 38220 s after midnight. 10:00 is 36000 s or 600 steps of
    // 60 s, and a shift of 3600 s turns it into 11:00. The span of 150 s starts at 38070, so its
    // first multiple of 20 is 38080; the right end, 38220, gets no label.
    const Case cases[] = {
        {"clock, an hour: the half hours", TimeScaleDraw::Clock, 60, -3600, 0, {"10:00", "10:30"}},
        {"clock shifted by Terr=", TimeScaleDraw::Clock, 60, -3600, 3600, {"11:00", "11:30"}},
        {"seconds since midnight", TimeScaleDraw::Seconds, 60, -3600, 0, {"36000", "37800"}},
        {"steps since midnight", TimeScaleDraw::Steps, 60, -3600, 0, {"600", "630"}},
        {"every step of a short span", TimeScaleDraw::Seconds, 20, -150, 0,
         {"38080", "38100", "38120", "38140", "38160", "38180", "38200"}},
        {"date format", TimeScaleDraw::DateFormat, 60, -3600, 0, {"datoformat", "datoformat"}},
        {"unknown format", 7, 60, -3600, 0, {"Unknown format", "Unknown format"}},
    };
    ScopedClock clock(QTime(10, 37, 0));
    for (const Case& c : cases) {
        // The format is static and shared by all draws, so it is set before each drawing and put
        // back to Clock after the loop: other tests in the same process expect clock labels.
        TimeScaleDraw::setTimeFormat(c.format);
        TimeScaleDraw draw(QTime(0, 0), c.step, [&c] { return c.terr; });
        PaintRecorder rec;
        DrawBottom(draw, c.lo, 0, rec);
        EXPECT_EQ(rec.texts(), c.labels) << c.what;

        // Each label centred under its tick, the ticks 3 pixels long.
        const QList<double> ticks = TickXs(rec);
        ASSERT_EQ(ticks.size(), c.labels.size()) << c.what;
        const std::vector<PaintOp> texts = rec.of(PaintOp::Text);
        const QFontMetrics fm(draw.labelFont());
        for (int i = 0; i < ticks.size(); ++i) {
            // The recorded position is the left end of the text, so half the width leads to the
            // centre. One pixel of tolerance takes up the rounding.
            const double centre = texts[size_t(i)].pos.x() + fm.horizontalAdvance(texts[size_t(i)].text) / 2.0;
            EXPECT_NEAR(centre, ticks[i], 1.0) << c.what << " " << i;
        }
        for (const PaintOp& op : rec.of(PaintOp::Line)) {
            if (op.line.x1() == op.line.x2()) {
                EXPECT_EQ(op.line.length(), 3.0) << c.what;
            }
        }
    }
    // The hour's ticks sit at -2220 s and -420 s (10:00, 10:30).
    TimeScaleDraw::setTimeFormat(TimeScaleDraw::Clock);
    // At minute 37 the full hour lies 37 * 60 = 2220 s back, and the half hour follows 1800 s
    // later at -420. One more interval would give 1380, beyond the right end.
    EXPECT_EQ(TimeScaleDraw::tickValues(-3600, 0, 60, 37), (QList<double>{-2220, -420}));
}

// Qwt keeps the texts of tick labels; the time axis must show the new
// times after the clock moved.
TEST(TimeScaleDraw, AReplotAfterTheClockMovedShowsTheNewTimes)
{
    ScopedClock clock(QTime(10, 37, 0));
    QwtPlot plot;
    plot.resize(500, 300);
    plot.setAxisScaleDraw(QwtPlot::xBottom, new TimeScaleDraw(QTime(0, 0), 60));
    plot.setAxisScale(QwtPlot::xBottom, -3600, 0);
    plot.replot();
    plot.updateLayout();
    const auto rendered = [&] {
        PaintRecorder rec(plot.axisWidget(QwtPlot::xBottom)->size());
        plot.axisWidget(QwtPlot::xBottom)->render(&rec);
        return rec.texts();
    };
    EXPECT_EQ(rendered(), (QStringList{"10:00", "10:30"}));
    // At 12:07 the last half-hour mark is again 7 minutes back, so the ticks keep the values -2220
    // and -420. Texts kept by tick value would still read 10:00 and 10:30, which is why the clock
    // moves by just this much here.
    clock.now = QTime(12, 7, 0);
    plot.replot();
    EXPECT_EQ(rendered(), (QStringList{"11:30", "12:00"}));
}

// A trend plot of 250 pixels over spans of the time axes: every label whole
// and apart from the next, and still some labels; the clock's labels that
// stay are the same when the clock moves on by a tick.
TEST(TimeScaleDraw, LabelsOfANarrowPlotNeverRunIntoEachOther)
{
    ScopedClock clock(QTime(13, 37, 0));
    const struct {
        double span;
        int step;
    } cases[] = {{150, 20}, {599, 60}, {3599, 60}, {31200, 60}, {86400, 60}, {200000, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        QwtPlot plot;
        plot.resize(250, 150);
        auto* draw = new TimeScaleDraw(QTime(0, 0), c.step);
        plot.setAxisScaleDraw(QwtPlot::xBottom, draw);
        plot.setAxisScaleDiv(QwtPlot::xBottom, TimeScaleDraw::division(-c.span, 0, c.step));
        plot.replot();
        plot.updateLayout();
        PaintRecorder rec(plot.axisWidget(QwtPlot::xBottom)->size());
        plot.axisWidget(QwtPlot::xBottom)->render(&rec);
        const std::vector<PaintOp> texts = rec.of(PaintOp::Text);
        // Two labels are the least with which the loop below compares anything; an axis that
        // dropped its labels would otherwise pass.
        EXPECT_GE(texts.size(), 2u);
        const QFontMetricsF fm(draw->labelFont());
        for (size_t i = 1; i < texts.size(); ++i) {
            const double end = texts[i - 1].pos.x() + fm.horizontalAdvance(texts[i - 1].text);
            EXPECT_LT(end, texts[i].pos.x()) << texts[i - 1].text.toStdString() << " runs into "
                                             << texts[i].text.toStdString();
        }
    }
}

TEST(ElapsedTimeScaleDraw, LabelsAreDurationsWrappingAtADay)
{
    const ElapsedTimeScaleDraw draw(60);
    // 3725.9 loses its fraction and splits into 3600 + 120 + 5 s. Values outside one day wrap: -60
    // becomes 86340 s, a minute before midnight, and 86405 leaves 5 s.
    const std::pair<double, const char*> cases[] = {
        {0, "00:00:00"}, {90, "00:01:30"}, {3725.9, "01:02:05"}, {-60, "23:59:00"}, {86405, "00:00:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(draw.label(c.first).text(), QLatin1String(c.second)) << c.first;
}

TEST(ElapsedTimeScaleDraw, TicksAtTheTimeAxisIntervalsWithoutClockAlignment)
{
    ScopedClock clock(QTime(10, 37, 0)); // the minute must not matter
    ElapsedTimeScaleDraw draw(60);
    PaintRecorder rec;
    // A span of 1200 s gets the 300 s interval of the time axis, but counted from 0 and not from
    // the clock's minute. The end at 1200 gets no label.
    DrawBottom(draw, 0, 1200, rec);
    EXPECT_EQ(rec.texts(), (QStringList{"00:00:00", "00:05:00", "00:10:00", "00:15:00"}));
    ElapsedTimeScaleDraw fine(10);
    PaintRecorder fineRec;
    DrawBottom(fine, 0, 50, fineRec);
    EXPECT_EQ(fineRec.texts(), (QStringList{"00:00:00", "00:00:10", "00:00:20", "00:00:30",
                                                            "00:00:40"}));
}

TEST(HiddenScaleDraw, TakesOnePixelAndDrawsNoTicksOrLabels)
{
    HiddenScaleDraw draw;
    QFont big;
    big.setPointSize(30);
    EXPECT_EQ(draw.extent(big), 1.0);
    for (auto t : {QwtScaleDiv::MinorTick, QwtScaleDiv::MediumTick, QwtScaleDiv::MajorTick})
        EXPECT_EQ(draw.tickLength(t), 0.0);
    // The division brings ticks of its own, so an empty recording shows that the draw suppressed
    // them and not that there were none.
    draw.setScaleDiv(QwtLinearScaleEngine().divideScale(0, 100, 5, 5));
    draw.setAlignment(QwtScaleDraw::LeftScale);
    draw.move(1, 0);
    draw.setLength(200);
    PaintRecorder rec;
    {
        QPainter p(&rec);
        draw.draw(&p, QPalette());
    }
    EXPECT_TRUE(rec.texts().isEmpty());
    EXPECT_LE(rec.of(PaintOp::Line).size(), 1u) << "the backbone at most";
}

TEST(ValueScaleDraw, MajorLabelsRightAlignedWithoutMinorTicks)
{
    ValueScaleDraw draw;
    draw.setAlignment(QwtScaleDraw::LeftScale);
    draw.move(100, 10);
    draw.setLength(200);
    const QwtScaleDiv div = QwtLinearScaleEngine().divideScale(0, 100, 5, 5);
    // The line count at the end means something only if the division has minor ticks that the draw
    // can leave out.
    ASSERT_FALSE(div.ticks(QwtScaleDiv::MinorTick).isEmpty());
    draw.setScaleDiv(div);
    PaintRecorder rec;
    {
        QPainter p(&rec);
        draw.draw(&p, QPalette());
    }
    EXPECT_EQ(rec.texts(), (QStringList{"0", "20", "40", "60", "80", "100"}));
    const QFontMetrics fm(draw.labelFont());
    // The texts end at the same x, 10 pixels left of the backbone at x 100, however wide the
    // number is.
    for (const PaintOp& op : rec.of(PaintOp::Text))
        EXPECT_EQ(op.pos.x() + fm.horizontalAdvance(op.text), 90.0) << op.text.toStdString();
    EXPECT_EQ(rec.of(PaintOp::Line).size(), 6u + 1u) << "six major ticks and the backbone";
}

// ---------------------------------------------------------------------------
// Markers, on a canvas of 400 x 300 with now (0 s) at x 300 and y 0..100.

namespace {

const QRectF Canvas(0, 0, 400, 300);

struct Drawn {
    PaintRecorder rec;
    // 160 s over 400 pixels is 2.5 pixels per second, so 0 s falls on 120 * 2.5 = 300 and -60 s on
    // 150.
    QwtScaleMap xMap = Map(-120, 40, 0, 400);
    // The axis is turned over so that larger values lie higher: 50 falls on y 150 and 80 on y 60.
    QwtScaleMap yMap = Map(0, 100, 300, 0);
};

void DrawMarker(const QwtPlotItem& marker, Drawn& d)
{
    QPainter p(&d.rec);
    // The marker is drawn directly with these maps, so the plot's own layout and scales play no
    // part and markers of earlier cases add nothing to the recording.
    marker.draw(&p, d.xMap, d.yMap, Canvas);
}

} // namespace

TEST(NowMarker, LineAndBoxedLabelByStyleAndAlignment)
{
    struct Case {
        const char* what;
        QwtPlotMarker::LineStyle style;
        const char* label;
        Qt::Alignment align;
        size_t lines;
        // The label's box: left and top relative to the marker at (300, 150),
        // as a function of the text width and height.
        double (*left)(int tw);
        double (*top)(int th);
    };
    // With a vertical line the label sits 2 pixels inside the top or bottom edge, beside the line;
    // without one it goes by the marker's height of 150. The halves are integer divisions: a text
    // 27 pixels wide is centred by moving it 13 to the left.
    const Case cases[] = {
        {"a line without label", QwtPlotMarker::VLine, "", Qt::AlignTop, 1, nullptr, nullptr},
        {"a label without line", QwtPlotMarker::NoLine, "Now", Qt::AlignCenter, 0,
         [](int tw) { return 300.0 - tw / 2; }, [](int th) { return 150.0 - th / 2; }},
        {"vertical line, top right", QwtPlotMarker::VLine, "Now", Qt::AlignTop | Qt::AlignRight, 1,
         [](int) { return 300.0 + 3; }, [](int) { return 2.0; }},
        {"vertical line, bottom left", QwtPlotMarker::VLine, "Now", Qt::AlignBottom | Qt::AlignLeft, 1,
         [](int tw) { return 300.0 - 2 - tw; }, [](int th) { return 300.0 - th - 2; }},
        {"no line, above right", QwtPlotMarker::NoLine, "Now", Qt::AlignTop | Qt::AlignRight, 0,
         [](int) { return 301.0; }, [](int th) { return 150.0 - 1 - th; }},
    };
    QwtPlot plot;
    for (const Case& c : cases) {
        auto* m = new NowMarker(&plot);
        m->setLineStyle(c.style);
        m->setLinePen(QPen(Qt::black, 2));
        m->setLabel(QwtText(QString::fromLatin1(c.label)));
        m->setLabelAlignment(c.align);
        m->setValue(0, 50);
        Drawn d;
        DrawMarker(*m, d);
        const std::vector<PaintOp> lines = d.rec.of(PaintOp::Line);
        ASSERT_EQ(lines.size(), c.lines) << c.what;
        if (c.lines) {
            // The line begins 20 pixels below the top edge, even with no label or with the label
            // at the bottom.
            EXPECT_EQ(lines[0].line, QLineF(300, 20, 300, 300)) << c.what;
        }
        const std::vector<PaintOp> boxes = d.rec.of(PaintOp::Rect);
        // A null left marks a case without a label. The continue also keeps the null function
        // pointers from being called further down.
        if (!c.left) {
            EXPECT_TRUE(boxes.empty()) << c.what;
            EXPECT_TRUE(d.rec.texts().isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        ASSERT_EQ(d.rec.texts(), QStringList{"Now"}) << c.what;
        const QFont font = d.rec.of(PaintOp::Text)[0].font;
        EXPECT_EQ(font.pointSize(), 10);
        EXPECT_EQ(font.weight(), QFont::Bold);
        const QFontMetrics fm(font);
        const int tw = fm.horizontalAdvance(QStringLiteral("Now")), th = fm.height();
        // The box starts one pixel left of and above the text and ends where the text ends. A text
        // of 27 by 16 at (303, 2) gives a box at (302, 1) of 28 by 17.
        EXPECT_EQ(boxes[0].rect, QRectF(c.left(tw) - 1, c.top(th) - 1, tw + 1, th + 1)) << c.what;
        EXPECT_EQ(boxes[0].brush, QBrush(Qt::white, Qt::SolidPattern)) << c.what;
        EXPECT_EQ(boxes[0].pen.style(), Qt::NoPen) << c.what;
    }
}

TEST(NowMarker, ALabelAtTheCanvasEdgeStaysWholeInside)
{
    // "Now" at the right edge (a plot without prediction): the value's
    // label moves left into the canvas rather than being cut.
    QwtPlot plot;
    auto* m = new NowMarker(&plot);
    m->setLineStyle(QwtPlotMarker::VLine);
    m->setLabel(QwtText(QStringLiteral("97.055")));
    m->setLabelAlignment(Qt::AlignTop | Qt::AlignRight);
    // 40 s is x 400, where a label right of the line would begin outside the canvas. -120 s is x
    // 0, where it has room and must not be pushed out on the left.
    for (double x : {40.0, -120.0}) {
        m->setValue(x, 50);
        Drawn d;
        DrawMarker(*m, d);
        const std::vector<PaintOp> boxes = d.rec.of(PaintOp::Rect);
        ASSERT_EQ(boxes.size(), 1u) << x;
        EXPECT_GE(boxes[0].rect.left(), Canvas.left()) << x;
        EXPECT_LE(boxes[0].rect.right(), Canvas.right()) << x;
    }
}

TEST(DragLineMarker, FromNowToTheRightEdgeWithTheLabelAtItsEnd)
{
    QwtPlot plot;
    auto* m = new DragLineMarker(&plot);
    m->setLineStyle(QwtPlotMarker::HLine);
    m->setLinePen(QPen(Qt::red, 1, Qt::DashLine));
    m->setLabel(QwtText(QStringLiteral("High 80")));
    m->setValue(-60, 80);
    Drawn d;
    DrawMarker(*m, d);
    const std::vector<PaintOp> lines = d.rec.of(PaintOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    // The marker's own x of -60 s would be pixel 150, but the line starts at now, x 300, whatever
    // that value is. Only the 80 counts, as y 60.
    EXPECT_EQ(lines[0].line, QLineF(300, 60, 400, 60));
    EXPECT_EQ(lines[0].pen.style(), Qt::DashLine);
    const std::vector<PaintOp> texts = d.rec.of(PaintOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    const QFontMetrics fm(texts[0].font);
    EXPECT_NEAR(texts[0].pos.x() + fm.horizontalAdvance(QStringLiteral("High 80")), 400.0, 1.0);
    EXPECT_LE(texts[0].pos.y(), 60.0);
    EXPECT_TRUE(d.rec.of(PaintOp::Rect).empty()) << "no box";
}

TEST(ProbeMarker, ANoPenHidesLineAndLabel)
{
    QwtPlot plot;
    auto* m = new ProbeMarker(&plot);
    m->setLinePen(QPen(Qt::NoPen));
    m->setLabel(QwtText(QStringLiteral("42.0")));
    m->setValue(-60, 50);
    Drawn hidden;
    DrawMarker(*m, hidden);
    // The pen alone decides: the label is set and still nothing at all is recorded.
    EXPECT_TRUE(hidden.rec.ops.empty());

    m->setLinePen(QPen(Qt::red, 1));
    Drawn shown;
    DrawMarker(*m, shown);
    const std::vector<PaintOp> lines = shown.rec.of(PaintOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    // QLineF compares its end points in order, so the line has to run from the bottom edge to the
    // top, at the x of -60 s.
    EXPECT_EQ(lines[0].line, QLineF(150, 300, 150, 0));
    const std::vector<PaintOp> boxes = shown.rec.of(PaintOp::Rect);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].pen.color(), QColor(Qt::red)) << "outlined with the line pen";
    EXPECT_EQ(boxes[0].brush.color(), QColor(Qt::white));
    // The box centred on the line and on the marker's height.
    EXPECT_NEAR(boxes[0].rect.center().x(), 151.0, 2.0);
    EXPECT_NEAR(boxes[0].rect.center().y(), 150.0, 2.0);
    EXPECT_EQ(shown.rec.texts(), QStringList{"42.0"});
    EXPECT_TRUE(boxes[0].rect.contains(shown.rec.of(PaintOp::Text)[0].pos));
}

TEST(AxisLabelMarker, InALowPlotNoLabelOverlapsAnother)
{
    // Six ticks in 50 pixels: fewer labels, none closer than a line of
    // text to the next; in 300 pixels all six.
    const QList<double> ticks{2.0, 2.2, 2.4, 2.6, 2.8, 3.0};
    const QwtScaleDiv div(2.0, 3.0, {}, {}, ticks);
    QwtPlot plot;
    for (int height : {50, 300}) {
        SCOPED_TRACE(height);
        auto* m = new AxisLabelMarker(&plot, &div);
        Drawn d;
        // Six ticks have five gaps, which makes 10 pixels from tick to tick at height 50 and 60
        // pixels at height 300.
        d.yMap = Map(2.0, 3.0, height, 0);
        DrawMarker(*m, d);
        const std::vector<PaintOp> texts = d.rec.of(PaintOp::Text);
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().text, QStringLiteral("2")) << "the lowest tick is labelled";
        if (height == 300) {
            EXPECT_EQ(texts.size(), 6u);
        } else {
            EXPECT_LT(texts.size(), 6u);
        }
        for (size_t i = 1; i < texts.size(); ++i) {
            const double line = QFontMetricsF(texts[i].font).height();
            EXPECT_GE(std::fabs(texts[i].pos.y() - texts[i - 1].pos.y()), line) << texts[i].text.toStdString();
        }
        m->detach();
        delete m;
    }
}

TEST(AxisLabelMarker, LargeTicksShareAPowerOfTen)
{
    struct Case {
        QList<double> ticks;
        QStringList texts;
        double scale;
    };
    // A top tick of 10000 is still written out, while 20000 brings in the factor 0.001: 10000
    // becomes 10, and the power of ten, drawn first in three pieces, appears while the top tick
    // gets no number. For 20000000 the factor is 0.000001. Ticks from -20000 up to 0 reach the
    // same size but stay unscaled.
    const Case cases[] = {
        {{0, 5000, 10000}, {"0", "5000", "1e+04"}, 1.0},
        {{0, 10000, 20000}, {"[10", "3", "]", "0", "10"}, 0.001},
        {{0, 10000000, 20000000}, {"[10", "6", "]", "0", "10"}, 0.000001},
        {{-20000, -10000, 0}, {"-2e+04", "-1e+04", "0"}, 1.0},
    };
    QwtPlot plot;
    for (const Case& c : cases) {
        const QwtScaleDiv div(c.ticks.first(), c.ticks.last(), {}, {}, c.ticks);
        auto* m = new AxisLabelMarker(&plot, &div);
        Drawn d;
        d.yMap = Map(c.ticks.first(), c.ticks.last(), 300, 0);
        DrawMarker(*m, d);
        EXPECT_EQ(d.rec.texts(), c.texts) << c.ticks.last();
        EXPECT_EQ(m->scale(), c.scale);
        EXPECT_EQ(m->isScaled(), c.scale != 1.0);
        // Each tick text at the left of the canvas, 5 pixels below its tick.
        for (const PaintOp& op : d.rec.of(PaintOp::Text)) {
            // The 0 is checked only where it is the lowest tick. That tick lies at y 300, so its
            // text is at 305; in the last case 0 is the top tick and would be elsewhere.
            if (op.text == QLatin1String("0") && c.ticks.first() == 0) {
                EXPECT_EQ(op.pos, QPointF(2, 305));
            }
        }
        // The marker was given the address of div, which ends with this pass, so it has to leave
        // the plot and go before that.
        m->detach();
        delete m;
    }
}
