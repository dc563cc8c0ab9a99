// Curves that carry a status per point beside their x and y data.
//
// StatusCurve     a limit line drawn only where its status is on, with short
//                 hatch ticks on the forbidden side; while no point is on,
//                 its y range is that of a fallback curve.
// StatusPenCurve  a measurement drawn run by run, each run with the pen
//                 that a shared status-to-pen map gives its status (a
//                 no-pen for absent samples leaves a gap).
// LimitCurve      a line drawn only where its status is on (ideal values,
//                 set points); it never widens the y range while off.
// ScaledFlagCurve y * gain + offset, segment by segment where a flag is set.
//
// The owner keeps the x and y arrays and gives them with setRawSamples (no
// copy); the status and flag arrays are shared with the owner the same way
// (StatusArray), so the owner rewrites values and statuses each step and
// the curves see them at the next replot. A status array may be shorter
// than the data: after its end the last status holds.
//
// Held values: StatusCurve, StatusPenCurve and LimitCurve draw steps rather
// than slopes through noise. A point's pixel height is recomputed only when
// its y differs by at least HeldValueStep from the last value mapped;
// otherwise it keeps the previous height.
//
// Each curve is made with its plot and attached to it; the plot owns it.
// The y range a curve reports (minYValue, maxYValue) is also its
// boundingRect, which the plot's autoscale reads.
#pragma once

#include <QLineF>
#include <QMap>
#include <QPen>
#include <QPolygonF>
#include <QVector>
#include <algorithm>
#include <memory>
#include <qwt_plot_curve.h>
#include <vector>

class QwtPlot;

using StatusArray = std::shared_ptr<std::vector<int>>;
using StatusPens = QMap<int, QPen>;
using StatusPenMap = std::shared_ptr<StatusPens>;

constexpr double HeldValueStep = 0.0001;

// Rotates n elements in place: k < 0 moves the first |k| elements to the
// end, k > 0 the last k elements to the front; nothing for k = 0 or
// |k| >= n.
template <class T>
void rotateArray(T* a, int n, int k)
{
    if (!a || k == 0 || k >= n || -k >= n)
        return;
    if (k < 0)
        std::rotate(a, a - k, a + n);
    else
        std::rotate(a, a + n - k, a + n);
}

template <class T>
void rotateArray(std::vector<T>& a, int k)
{
    rotateArray(a.data(), int(a.size()), k);
}

// The base of the four: a plot curve whose y range is its own rule.
class StatusCurveBase : public QwtPlotCurve {
public:
    virtual double minYValue() const = 0;
    virtual double maxYValue() const = 0;
    // The data's x range and the curve's own y range.
    QRectF boundingRect() const override;

    // Points from..to (to < 0: the last point; clipped to the data) in
    // pixels, with the held-value rule.
    QPolygonF heldPoints(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to) const;

protected:
    StatusCurveBase() = default;
    // Clips from..to to the data (to < 0: the last point); false when
    // nothing is left.
    bool clipRange(int& from, int& to) const;
    // The middle of the plot's current left axis (0 without a plot).
    double leftAxisMiddle() const;
    // The status of point i: past the array's end its last one; none for
    // an empty array.
    static int statusAt(const std::vector<int>& status, int i, int none);
};

// A line drawn only where its status is on: runs of non-zero status, a run
// that turns off reaching the first off point; past the status array the
// last status holds. Nothing is drawn unless some status is 1. The base of
// StatusCurve and LimitCurve.
class OnOffCurve : public StatusCurveBase {
public:
    void setStatus(StatusArray s) { status = std::move(s); }
    const StatusArray& statusArray() const { return status; }

    // The polylines drawn, and with ticks (StatusCurve only) its hatch
    // ticks: 5 pixels up (direction 0) or down at every point of a run more
    // than 5 pixels right of the last tick.
    QVector<QPolygonF> runs(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to,
                            QVector<QLineF>* ticks = nullptr) const;

protected:
    OnOffCurve(StatusArray status, QwtPlot* plot, bool hatched);
    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvas,
                    int from, int to) const override;
    // Smallest and largest y over the points with status exactly 1; false
    // when there is none.
    bool activeRange(double& lo, double& hi) const;

    int tickDirection = 0;

private:
    StatusArray status;
    bool hatched;
};

class StatusCurve : public OnOffCurve {
public:
    StatusCurve(StatusArray status, QwtPlot* plot) : OnOffCurve(std::move(status), plot, true) {}

    // 0: hatch ticks point up (a high limit); other values: down.
    void setTickDirection(int direction) { tickDirection = direction; }
    int getTickDirection() const { return tickDirection; }
    // The curve whose y range stands in while no point has status 1
    // (null: none, the range is then 0..0). It must belong to the same
    // plot and live as long as this curve.
    void setFallbackCurve(const QwtPlotItem* curve) { fallback = curve; }

    double minYValue() const override;
    double maxYValue() const override;

private:
    const QwtPlotItem* fallback = nullptr;
};

class StatusPenCurve : public StatusCurveBase {
public:
    // The pen width is taken from the map's pen for status 0 (a default pen
    // is entered for 0 when the map has none).
    StatusPenCurve(StatusPenMap pens, StatusArray status, QwtPlot* plot);

    // The width every pen from the map is drawn with.
    void setPenWidth(int width) { penWidth = width; }
    int getPenWidth() const { return penWidth; }
    const StatusPenMap& penMap() const { return pens; }
    const StatusArray& statusArray() const { return status; }

    // One run: the status its pen belongs to and its points. A new run
    // starts where the status changes and the run before reaches that point.
    struct Run {
        int status;
        QPolygonF points;
    };
    QVector<Run> runs(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to) const;
    // The map's pen for a status at the curve's width; a status missing
    // from the map gets a default pen entered.
    QPen penFor(int status) const;

    // Over the points from the first one whose status is not -1 to the end
    // of the status array; 0 when there is none. The top is at least half
    // a unit above the bottom.
    double minYValue() const override;
    double maxYValue() const override;

protected:
    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvas,
                    int from, int to) const override;

private:
    // The index range the y range is taken over; empty when none.
    void yRangeIndexes(int& first, int& end) const;

    StatusPenMap pens;
    StatusArray status;
    int penWidth = 1;
};

class LimitCurve : public OnOffCurve {
public:
    LimitCurve(StatusArray status, QwtPlot* plot) : OnOffCurve(std::move(status), plot, false) {}

    // Over the points with status 1; the middle of the left axis when
    // there is none.
    double minYValue() const override;
    double maxYValue() const override;
};

class ScaledFlagCurve : public StatusCurveBase {
public:
    ScaledFlagCurve(StatusArray flags, QwtPlot* plot);

    void setGain(double g) { gain = g; }
    void setOffset(double o) { offset = o; }
    double getGain() const { return gain; }
    double getOffset() const { return offset; }
    const StatusArray& flagArray() const { return flags; }

    // The segments drawn: from point i to i + 1 where flag i is set (after
    // the flag array while its last flag is set), at y * gain + offset.
    QVector<QLineF> segments(const QwtScaleMap& xMap, const QwtScaleMap& yMap, int from, int to) const;

    // Both the middle of the left axis: flag traces never move the scale.
    double minYValue() const override;
    double maxYValue() const override;

protected:
    void drawSeries(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap, const QRectF& canvas,
                    int from, int to) const override;

private:
    StatusArray flags;
    double gain = 1.0;
    double offset = 0.0;
};
