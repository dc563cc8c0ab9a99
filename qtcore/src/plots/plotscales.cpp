#include "plotscales.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <qwt_painter.h>
#include <qwt_scale_map.h>

namespace {

int timeFormatValue = TimeScaleDraw::Clock;
std::function<QTime()> clockFn;

// The application font at 8 pt, normal weight: the labels of the axes.
QFont LabelFont()
{
    QFont font = QApplication::font();
    font.setWeight(QFont::Normal);
    font.setPointSize(8);
    return font;
}

// An axis value truncated toward zero to whole seconds, held inside int.
int WholeSeconds(double v)
{
    if (!(v == v))
        return 0;
    const double t = std::trunc(v);
    return t >= double(INT_MAX) ? INT_MAX : (t <= double(INT_MIN) ? INT_MIN : int(t));
}

// Ticks and backbone in the text colour of the axis, as the library's own
// draw sets them up.
void SetScalePen(QPainter* painter, const QPalette& palette, int penWidth)
{
    QPen pen = painter->pen();
    pen.setWidth(penWidth);
    pen.setCosmetic(false);
    pen.setColor(palette.color(QPalette::WindowText));
    painter->setPen(pen);
}

// Labels of ticks closer than their texts are wide would run into each
// other: only every stride-th tick is labelled, the least stride that keeps
// the widest text and a gap of a digit apart at the ticks' pitch (in
// pixels). Which ticks is decided by their number on the time line
// (labelled when it divides by the stride), so that the labels kept stay
// the same while the axis moves.
int LabelStride(const QFontMetrics& fm, const QStringList& texts, double pitch)
{
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, fm.horizontalAdvance(text));
    if (texts.size() < 2 || !(pitch > 0))
        return 1;
    return std::max(1, int(std::ceil((widest + fm.horizontalAdvance(QLatin1Char('0'))) / pitch)));
}

// The number of a tick on the time line: its time in seconds divided by the
// tick interval, rounded (ticks lie on whole intervals).
long long TickNumber(long long seconds, double interval)
{
    return interval > 0 ? std::llround(double(seconds) / interval) : 0;
}

// Whether the tick of that number carries a label at the stride.
bool Labelled(long long number, int stride)
{
    return number % stride == 0;
}

// The pixels between the first two ticks, 0 with fewer.
double TickPitch(const QwtScaleMap& map, const QList<double>& ticks)
{
    return ticks.size() < 2 ? 0.0 : std::fabs(map.transform(ticks[1]) - map.transform(ticks[0]));
}

} // namespace

// ---------------------------------------------------------------------------
// ValueScaleDraw

ValueScaleDraw::ValueScaleDraw() : font(LabelFont()) {}

void ValueScaleDraw::draw(QPainter* painter, const QPalette& palette) const
{
    painter->save();
    SetScalePen(painter, palette, penWidth());
    painter->setFont(font);
    const QFontMetrics fm(font);
    const QwtScaleDiv div = scaleDiv();
    for (double v : div.ticks(QwtScaleDiv::MajorTick)) {
        drawTick(painter, v, tickLength(QwtScaleDiv::MajorTick));
        const QString text = label(v).text();
        // Right aligned 10 pixels left of the backbone, centred on the tick.
        const double x = pos().x() - fm.horizontalAdvance(text) - 10;
        const double y = scaleMap().transform(v) + fm.ascent() / 2;
        QwtPainter::drawText(painter, QPointF(x, y), text);
    }
    drawBackbone(painter);
    painter->restore();
}

// ---------------------------------------------------------------------------
// TimeScaleDraw

TimeScaleDraw::TimeScaleDraw(const QTime& reference, int step, std::function<int()> terr)
    : ref(reference), stepSecs(step < 1 ? 1 : step), terr(std::move(terr)), font(LabelFont())
{
    offset = QFontMetrics(font).ascent() + 4;
    setTickLength(QwtScaleDiv::MinorTick, 0);
    setTickLength(QwtScaleDiv::MediumTick, 0);
    setTickLength(QwtScaleDiv::MajorTick, 3);
}

void TimeScaleDraw::setTimeFormat(int format)
{
    timeFormatValue = format;
}

int TimeScaleDraw::timeFormat()
{
    return timeFormatValue;
}

void TimeScaleDraw::setClock(std::function<QTime()> clock)
{
    clockFn = std::move(clock);
}

QTime TimeScaleDraw::clockTime()
{
    return clockFn ? clockFn() : QTime::currentTime();
}

TimeTickSpacing TimeScaleDraw::spacing(int span, int step)
{
    if (step < 1)
        step = 1;
    struct Row {
        long long below;
        TimeTickSpacing spacing;
    };
    static const Row rows[] = {
        {600, {60, 0}},       {1800, {300, 5}},     {3600, {600, 10}},     {14400, {1800, 30}},
        {43200, {3600, 60}},  {86400, {7200, 60}},  {172800, {14400, 60}},
    };
    if (span < 10LL * step)
        return {step, 0};
    for (const Row& row : rows)
        if (span < row.below)
            return row.spacing;
    return {43200, 60};
}

QList<double> TimeScaleDraw::tickValues(double lo, double hi, int step, int minute)
{
    QList<double> ticks;
    const long long first = WholeSeconds(lo);
    const long long last = WholeSeconds(hi);
    if (last <= first)
        return ticks;
    const long long span = last - first;
    const TimeTickSpacing sp = spacing(int(std::min<long long>(span, INT_MAX)), step);
    const long long offset = (minute >= 0 && sp.align > 0) ? (minute % sp.align) * 60LL : 0;
    // The remainder truncates toward zero, as the positions do.
    for (long long t = first - first % sp.interval - offset; t < last; t += sp.interval)
        if (t >= first)
            ticks << double(t);
    return ticks;
}

QwtScaleDiv TimeScaleDraw::division(double lo, double hi, int step, double now)
{
    QList<double> ticks = tickValues(lo - now, hi - now, step, clockTime().minute());
    for (double& t : ticks)
        t += now;
    return QwtScaleDiv(lo, hi, QList<double>(), QList<double>(), ticks);
}

void TimeScaleDraw::draw(QPainter* painter, const QPalette& palette) const
{
    // The labels follow the clock: none of the cached texts may stay.
    const_cast<TimeScaleDraw*>(this)->invalidateCache();
    painter->save();
    SetScalePen(painter, palette, penWidth());
    painter->setFont(font);
    const QFontMetrics fm(font);
    const QwtScaleDiv& div = scaleDiv();
    const QTime clock = clockTime();
    QList<double> ticks = tickValues(div.lowerBound() - nowPos, div.upperBound() - nowPos, stepSecs, clock.minute());
    for (double& t : ticks)
        t += nowPos;
    QStringList texts;
    for (double t : ticks)
        texts << label(t).text();
    const int stride = LabelStride(fm, texts, TickPitch(scaleMap(), ticks));
    const double interval = ticks.size() > 1 ? ticks[1] - ticks[0] : 0.0;
    // The labels' own clock: the time of day the first label shows.
    const long long start = clock.addSecs(terrSeconds()).msecsSinceStartOfDay() / 1000;
    for (int i = 0; i < ticks.size(); ++i) {
        const double t = ticks[i];
        drawTick(painter, t, tickLength(QwtScaleDiv::MajorTick));
        if (!Labelled(TickNumber(start + WholeSeconds(t - nowPos), interval), stride))
            continue;
        const double x = scaleMap().transform(t) - fm.horizontalAdvance(texts[i]) / 2;
        QwtPainter::drawText(painter, QPointF(x, pos().y() + offset), texts[i]);
    }
    drawBackbone(painter);
    painter->restore();
}

QwtText TimeScaleDraw::label(double v) const
{
    const QTime t = clockTime().addSecs(terrSeconds()).addSecs(WholeSeconds(v - nowPos));
    switch (timeFormatValue) {
    case Seconds: return QwtText(QString::number(-t.secsTo(ref)));
    case Steps: return QwtText(QString::number(-(t.secsTo(ref) / stepSecs)));
    case Clock: return QwtText(t.toString(QStringLiteral("hh:mm")));
    case DateFormat: return QwtText(QStringLiteral("datoformat"));
    default: return QwtText(QStringLiteral("Unknown format"));
    }
}

// ---------------------------------------------------------------------------
// ElapsedTimeScaleDraw

ElapsedTimeScaleDraw::ElapsedTimeScaleDraw(int step) : stepSecs(step < 1 ? 1 : step) {}

void ElapsedTimeScaleDraw::draw(QPainter* painter, const QPalette& palette) const
{
    painter->save();
    SetScalePen(painter, palette, penWidth());
    QFont font = painter->font();
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    painter->setFont(font);
    const QwtScaleDiv& div = scaleDiv();
    const QList<double> ticks = TimeScaleDraw::tickValues(div.lowerBound(), div.upperBound(), stepSecs, -1);
    QStringList texts;
    for (double t : ticks)
        texts << label(t).text();
    const int stride = LabelStride(QFontMetrics(font), texts, TickPitch(scaleMap(), ticks));
    const double interval = ticks.size() > 1 ? ticks[1] - ticks[0] : 0.0;
    for (double t : ticks) {
        drawTick(painter, t, tickLength(QwtScaleDiv::MajorTick));
        if (!Labelled(TickNumber(WholeSeconds(t), interval), stride))
            continue;
        painter->save();
        painter->setPen(palette.color(QPalette::Text));
        drawLabel(painter, t);
        painter->restore();
    }
    drawBackbone(painter);
    painter->restore();
}

QwtScaleDiv ElapsedTimeScaleDraw::division(double lo, double hi, int step)
{
    return QwtScaleDiv(lo, hi, QList<double>(), QList<double>(), TimeScaleDraw::tickValues(lo, hi, step, -1));
}

QwtText ElapsedTimeScaleDraw::label(double v) const
{
    return QwtText(QTime(0, 0).addSecs(WholeSeconds(v) % 86400).toString(QStringLiteral("hh:mm:ss")));
}

// ---------------------------------------------------------------------------
// HiddenScaleDraw

HiddenScaleDraw::HiddenScaleDraw()
{
    enableComponent(QwtAbstractScaleDraw::Ticks, false);
    enableComponent(QwtAbstractScaleDraw::Labels, false);
    setTickLength(QwtScaleDiv::MinorTick, 0);
    setTickLength(QwtScaleDiv::MediumTick, 0);
    setTickLength(QwtScaleDiv::MajorTick, 0);
    setSpacing(0);
}

double HiddenScaleDraw::extent(const QFont&) const
{
    return 1.0;
}
