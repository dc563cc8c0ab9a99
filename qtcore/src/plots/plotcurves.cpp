/*
 * Draws curves whose visibility or pen follows a status array running parallel to the samples. In
 * each class drawSeries clips the index range, turns samples into pixel points, cuts them into
 * runs or segments by status and paints those. For scaling, boundingRect asks the virtual
 * minYValue and maxYValue, so each class decides which samples count. Nothing computed is kept
 * between calls, because samples and statuses may be rewritten in place. When drawing, a status
 * array shorter than the data holds its last entry; value ranges stop at the shorter of the two.
 */
#include "plotcurves.h"

#include <QPainter>
#include <cmath>
#include <limits>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

namespace {

// Stands in for a null status array, so that Statuses can return a reference that stays valid and
// callers need to handle only the empty case.
const std::vector<int> NoStatus;

const std::vector<int>& Statuses(const StatusArray& a)
{
    return a ? *a : NoStatus;
}

bool AnyOne(const std::vector<int>& status)
{
    // Looks for exactly 1, whereas OnRuns below treats every non-zero status as on.
    return std::find(status.begin(), status.end(), 1) != status.end();
}

// The runs of non-zero status over the points from..to (pts[0] is point
// from). A run that turns off reaches the first off point; past the status
// array the last status holds. With ticks, a hatch tick of 5 pixels (up
// for direction 0, else down) at every point of a run more than 5 pixels
// right of the last tick.
QVector<QPolygonF> OnRuns(const std::vector<int>& status, const QPolygonF& pts, int from, int to, int direction,
                          QVector<QLineF>* ticks)
{
    // Example: statuses 0, 1, 1, 0 over points 0 to 3 give one run of points 1 to 3, the last
    // being the first off point. A range of one point gives no run, as the loop starts at the
    // second.
    QVector<QPolygonF> runs;
    const int n = int(status.size());
    const auto at = [&](int i) { return pts[i - from]; };
    const auto run = [&](int start, int end) { return pts.mid(start - from, end - start + 1); };
    bool on = (from < n ? status[size_t(from)] : (n > 0 ? status[size_t(n - 1)] : 0)) != 0;
    int start = from;
    // Spacing is measured from the first point of the range, which itself gets no tick. With
    // points at pixels 0, 4, 8 and 12, all on, only 8 gets one: 4 is too near 0 and 12 too near 8.
    double lastTick = at(from).x();
    for (int i = from + 1; i <= to; ++i) {
        if (i < n) {
            const bool now = status[size_t(i)] != 0;
            if (now != on) {
                if (now)
                    start = i;
                else
                    runs << run(start, i);
                on = now;
            }
        }
        if (on && ticks && at(i).x() > lastTick + 5) {
            const QPointF p = at(i);
            *ticks << QLineF(p, QPointF(p.x(), direction == 0 ? p.y() - 5 : p.y() + 5));
            lastTick = p.x();
        }
        // A run still on at the end has no off point to close it, so it is closed here.
        if (i == to && on)
            runs << run(start, to);
    }
    return runs;
}

} // namespace

// ---------------------------------------------------------------------------
// StatusCurveBase

QRectF StatusCurveBase::boundingRect() const
{
    const size_t n = dataSize();
    if (n == 0)
        return QRectF(1.0, 1.0, -2.0, -2.0); // invalid: nothing to scale to
    // The owner rewrites the data in place, so no cached rectangle is used.
    double xlo = sample(0).x(), xhi = xlo;
    for (size_t i = 1; i < n; ++i) {
        const double x = sample(i).x();
        xlo = std::min(xlo, x);
        xhi = std::max(xhi, x);
    }
    // The smaller y becomes top() and the larger bottom(), since the rectangle is in plot values
    // and not in pixels. StatusCurve relies on this when it reads a fallback's rectangle.
    return QRectF(QPointF(xlo, minYValue()), QPointF(xhi, maxYValue()));
}

// Limits the range to existing samples and returns false when none is left. A negative to means up
// to the last sample: with 5 samples, -1 and -1 become 0 and 4, while a from of 7 fails.
bool StatusCurveBase::clipRange(int& from, int& to) const
{
    const int n = int(dataSize());
    if (to < 0 || to > n - 1)
        to = n - 1;
    if (from < 0)
        from = 0;
    return n > 0 && from <= to;
}

// Gives exactly one point per sample, so the callers can index the result by i - from. Small
// changes are flattened: y stays at the held value until a sample differs from it by
// HeldValueStep. The comparison is with the held value and not the previous sample, so a slow
// drift still shows once it has added up. If the step were 0.1, the values 1.00, 1.06, 1.12 would
// be drawn as 1.00, 1.00, 1.12.
QPolygonF StatusCurveBase::heldPoints(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to) const
{
    QPolygonF pts;
    if (!clipRange(from, to))
        return pts;
    pts.reserve(to - from + 1);
    double held = sample(size_t(from)).y();
    double py = yMap.transform(held);
    for (int i = from; i <= to; ++i) {
        const QPointF s = sample(size_t(i));
        if (std::fabs(s.y() - held) >= HeldValueStep) {
            held = s.y();
            py = yMap.transform(held);
        }
        pts << QPointF(xMap.transform(s.x()), py);
    }
    return pts;
}

// A y value that lies inside the present scale, for curves with no range of their own to report; a
// scale of 20 to 80 gives 50. Without a plot it is 0.
double StatusCurveBase::leftAxisMiddle() const
{
    if (!plot())
        return 0.0;
    const QwtScaleDiv& div = plot()->axisScaleDiv(QwtPlot::yLeft);
    return (div.lowerBound() + div.upperBound()) / 2;
}

// The index must not be negative; one past the end reads the last status, and none is returned
// only for an empty array.
int StatusCurveBase::statusAt(const std::vector<int>& status, int i, int none)
{
    if (status.empty())
        return none;
    return i < int(status.size()) ? status[size_t(i)] : status.back();
}

// ---------------------------------------------------------------------------
// OnOffCurve

OnOffCurve::OnOffCurve(StatusArray status, QwtPlot* plot, bool hatched) : status(std::move(status)), hatched(hatched)
{
    if (plot)
        attach(plot);
}

QVector<QPolygonF> OnOffCurve::runs(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
                                    QVector<QLineF>* ticks) const
{
    // Cleared before the early return, so a caller never sees ticks of an earlier call.
    if (ticks)
        ticks->clear();
    const std::vector<int>& st = Statuses(status);
    if (!AnyOne(st) || !clipRange(from, to))
        return {};
    // The range is already clipped here, so heldPoints leaves it alone and its first point is
    // sample from, as OnRuns requires.
    return OnRuns(st, heldPoints(xMap, yMap, from, to), from, to, tickDirection, ticks);
}

void OnOffCurve::drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF&,
                            int from, int to) const
{
    QVector<QLineF> ticks;
    const QVector<QPolygonF> lines = runs(xMap, yMap, from, to, hatched ? &ticks : nullptr);
    if (lines.isEmpty() && ticks.isEmpty())
        return;
    painter->save();
    painter->setPen(pen());
    for (const QPolygonF& line : lines)
        painter->drawPolyline(line);
    painter->drawLines(ticks);
    painter->restore();
}

// The range of the samples whose status is exactly 1. Samples past the end of the status array
// don't count, although drawing extends the last status over them. On false, lo and hi are left
// untouched. Statuses 0, 1, 1 with values 9, 4, 6 give 4 to 6.
bool OnOffCurve::activeRange(double& lo, double& hi) const
{
    const std::vector<int>& st = Statuses(status);
    const int n = std::min(int(st.size()), int(dataSize()));
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (st[size_t(i)] != 1)
            continue;
        const double y = sample(size_t(i)).y();
        lo = any ? std::min(lo, y) : y;
        hi = any ? std::max(hi, y) : y;
        any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------
// StatusCurve

double StatusCurve::minYValue() const
{
    double lo = 0, hi = 0;
    if (activeRange(lo, hi))
        return lo;
    // One of these curves is asked directly, because its bounding rectangle is only a placeholder
    // when it has no samples. The chain of fallbacks must not lead back to this curve, or the
    // calls would never end.
    if (auto* other = dynamic_cast<const StatusCurveBase*>(fallback))
        return other->minYValue();
    return fallback ? fallback->boundingRect().top() : 0.0;
}

double StatusCurve::maxYValue() const
{
    double lo = 0, hi = 0;
    if (activeRange(lo, hi))
        return hi;
    if (auto* other = dynamic_cast<const StatusCurveBase*>(fallback))
        return other->maxYValue();
    return fallback ? fallback->boundingRect().bottom() : 0.0;
}

// ---------------------------------------------------------------------------
// StatusPenCurve

StatusPenCurve::StatusPenCurve(StatusPenMap pens, StatusArray status, QwtPlot* plot)
    : pens(pens ? std::move(pens) : std::make_shared<StatusPens>()), status(std::move(status))
{
    // The member is named through this because the parameter of the same name may have been moved
    // from. Entry 0 must exist before its width is read; that width is taken once and applies to
    // every status.
    if (!this->pens->contains(0))
        this->pens->insert(0, QPen());
    penWidth = this->pens->value(0).width();
    if (plot)
        attach(plot);
}

// A status without a pen gets a default one, which is inserted into the map and so becomes visible
// to everyone sharing it. The width is set on the copy, leaving the map's pens as they are.
QPen StatusPenCurve::penFor(int s) const
{
    auto it = pens->find(s);
    if (it == pens->end())
        it = pens->insert(s, QPen());
    QPen p = *it;
    p.setWidth(penWidth);
    return p;
}

QVector<StatusPenCurve::Run> StatusPenCurve::runs(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from,
                                                  int to) const
{
    QVector<Run> out;
    if (!clipRange(from, to))
        return out;
    const QPolygonF pts = heldPoints(xMap, yMap, from, to);
    const std::vector<int>& st = Statuses(status);
    int key = statusAt(st, from, -1);
    int start = from;
    // The stretch between two points takes the status of its left point, so the loop stops before
    // to, whose own status colours nothing. Neighbouring runs share a point, which keeps the line
    // unbroken: statuses 0, 0, 1, 1 give points 0 to 2 with status 0 and points 2 to 3 with status
    // 1.
    for (int i = from + 1; i < to; ++i) {
        const int s = statusAt(st, i, -1);
        if (s == key)
            continue;
        out << Run{key, pts.mid(start - from, i - start + 1)};
        key = s;
        start = i;
    }
    out << Run{key, pts.mid(start - from, to - start + 1)};
    return out;
}

void StatusPenCurve::drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                                const QRectF&, int from, int to) const
{
    const QVector<Run> lines = runs(xMap, yMap, from, to);
    if (lines.isEmpty())
        return;
    painter->save();
    for (const Run& run : lines) {
        painter->setPen(penFor(run.status));
        painter->drawPolyline(run.points);
    }
    painter->restore();
}

// Skips only the leading -1 entries; a later -1 still counts. Statuses -1, -1, 0, -1 with 10
// samples give first 2 and end 4. With no status array both are 0, which callers treat as an empty
// range.
void StatusPenCurve::yRangeIndexes(int& first, int& end) const
{
    const std::vector<int>& st = Statuses(status);
    end = std::min(int(st.size()), int(dataSize()));
    first = 0;
    while (first < end && st[size_t(first)] == -1)
        ++first;
}

double StatusPenCurve::minYValue() const
{
    int first = 0, end = 0;
    yRangeIndexes(first, end);
    if (first >= end)
        return 0.0;
    double lo = sample(size_t(first)).y();
    for (int i = first + 1; i < end; ++i)
        lo = std::min(lo, sample(size_t(i)).y());
    return lo;
}

double StatusPenCurve::maxYValue() const
{
    int first = 0, end = 0;
    yRangeIndexes(first, end);
    double hi = first < end ? sample(size_t(first)).y() : 0.0;
    for (int i = first + 1; i < end; ++i)
        hi = std::max(hi, sample(size_t(i)).y());
    // A flat curve still gets half a unit of headroom.
    const double lo = minYValue();
    // Any spread under 0.5 counts as flat: 3.0 to 3.2 reports a maximum of 3.7, while 3.0 to 3.5
    // stays at 3.5. An empty range reports 0 to 0.5, so the height is never zero.
    return hi - 0.5 < lo ? hi + 0.5 : hi;
}

// ---------------------------------------------------------------------------
// LimitCurve

double LimitCurve::minYValue() const
{
    double lo = 0, hi = 0;
    // With no status of 1 the curve reports one point inside the present scale, where 0 could
    // stretch the axis.
    return activeRange(lo, hi) ? lo : leftAxisMiddle();
}

double LimitCurve::maxYValue() const
{
    double lo = 0, hi = 0;
    return activeRange(lo, hi) ? hi : leftAxisMiddle();
}

// ---------------------------------------------------------------------------
// ScaledFlagCurve

ScaledFlagCurve::ScaledFlagCurve(StatusArray flags, QwtPlot* plot) : flags(std::move(flags))
{
    if (plot)
        attach(plot);
}

QVector<QLineF> ScaledFlagCurve::segments(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from,
                                          int to) const
{
    QVector<QLineF> out;
    if (!clipRange(from, to))
        return out;
    const std::vector<int>& fl = Statuses(flags);
    const int n = int(fl.size());
    const auto at = [&](int i) {
        const QPointF s = sample(size_t(i));
        // Gain and offset apply in plot values, before the mapping to pixels.
        return QPointF(xMap.transform(s.x()), yMap.transform(s.y() * gain + offset));
    };
    // Each segment belongs to its left point, so flags 0, 1, 0, 0 draw only the line from point 1
    // to point 2.
    for (int i = from; i < to; ++i) {
        if (i < n) {
            if (fl[size_t(i)] == 0)
                continue;
        } else if (n == 0 || fl[size_t(n - 1)] == 0) {
            // Past the array the last flag holds for all remaining points, so when it is 0, or
            // there are no flags, no later segment can be drawn.
            break;
        }
        out << QLineF(at(i), at(i + 1));
    }
    return out;
}

void ScaledFlagCurve::drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                                 const QRectF&, int from, int to) const
{
    const QVector<QLineF> lines = segments(xMap, yMap, from, to);
    if (lines.isEmpty())
        return;
    painter->save();
    painter->setPen(pen());
    painter->drawLines(lines);
    painter->restore();
}

// Neither the samples nor gain and offset enter the reported range; both ends are the middle of
// the left axis.
double ScaledFlagCurve::minYValue() const
{
    return leftAxisMiddle();
}

double ScaledFlagCurve::maxYValue() const
{
    return leftAxisMiddle();
}
