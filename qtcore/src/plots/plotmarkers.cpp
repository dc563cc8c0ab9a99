/*
 * Paints lines and labels on a plot's canvas as marker items. The plot calls PlotMarker::draw,
 * which turns the marker's value into pixels and hands over to the drawAt of the concrete marker,
 * between a save and a restore so that its pens, brushes and fonts do not reach the next item. The
 * line markers draw their line first and stop there when the label is empty. AxisLabelMarker
 * ignores the marker's value and reads its ticks from a scale division it does not own, which must
 * stay valid as long as the marker draws.
 */
#include "plotmarkers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

namespace {

// A copy of the font at a point size and weight.
QFont Sized(QFont font, int points, int weight)
{
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

} // namespace

// ---------------------------------------------------------------------------
// PlotMarker

PlotMarker::PlotMarker(QwtPlot* plot) : labelPen_(Qt::black)
{
    // Without a plot the marker stays unattached, and nothing draws it until it is attached.
    if (plot)
        attach(plot);
}

void PlotMarker::setLabelPen(const QPen& pen)
{
    labelPen_ = pen;
    // label() returns a copy, so the recoloured text has to be set again. The pen is kept as well
    // because the drawAt methods paint the text themselves with it.
    QwtText text = label();
    text.setColor(pen.color());
    setLabel(text);
}

QString PlotMarker::labelText() const
{
    return label().text();
}

void PlotMarker::draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
                      const QRectF& canvas) const
{
    painter->save();
    drawAt(painter, xMap.transform(xValue()), yMap.transform(yValue()), canvas, xMap, yMap);
    painter->restore();
}

// ---------------------------------------------------------------------------
// NowMarker

void NowMarker::drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap&,
                       const QwtScaleMap&) const
{
    // Any style but NoLine gives a vertical line here. It starts 20 pixels down, leaving a strip
    // at the top where a top-aligned label of a VLine begins.
    if (lineStyle() != NoLine) {
        painter->setPen(linePen());
        painter->drawLine(QPointF(x, canvas.top() + 20), QPointF(x, canvas.bottom()));
    }
    const QString text = labelText();
    if (text.isEmpty())
        return;

    const QFont font = Sized(painter->font(), 10, QFont::Bold);
    const QFontMetrics fm(font);
    const int th = fm.height();
    const int tw = fm.horizontalAdvance(text);
    const int lw = std::max(1, labelPen().width());
    const bool straight = lineStyle() == HLine || lineStyle() == VLine;
    // d1 is the gap right of or below the marker's position, d2 the gap left of or above it. A
    // label pen 3 wide gives d1 = 4 and d2 = 3, the odd pixel going right and down; a width of 0
    // counts as 1.
    const int d1 = straight ? (lw + 1) / 2 + 2 : 1;
    const int d2 = straight ? lw / 2 + 2 : lw;
    const Qt::Alignment align = labelAlignment();

    double top;
    // A vertical line has no height of its own, so the label is placed by the canvas and y is
    // ignored; other styles place it around y. HLine does the same with x below.
    if (lineStyle() == VLine) {
        if (align & Qt::AlignTop)
            top = canvas.top() + 2;
        else if (align & Qt::AlignBottom)
            top = canvas.bottom() - th - 2;
        else
            top = canvas.top() + canvas.height() / 2;
    } else {
        if (align & Qt::AlignTop)
            top = y - d2 - th;
        else if (align & Qt::AlignBottom)
            top = y + d1;
        else
            top = y - th / 2;
    }
    double left;
    if (lineStyle() == HLine) {
        if (align & Qt::AlignLeft)
            left = canvas.left() + 2;
        else if (align & Qt::AlignRight)
            left = canvas.right() - tw - 2;
        else
            left = canvas.left() + canvas.width() / 2;
    } else {
        // At x = 400 with d1 = 3 a right-aligned label starts at 403; on a canvas from 0 to 400
        // with text 30 wide, the clamp below pulls it back to 369.
        if (align & Qt::AlignLeft)
            left = x - d2 - tw;
        else if (align & Qt::AlignRight)
            left = x + d1;
        else
            left = x - tw / 2;
    }
    // Whole inside the canvas: "now" at its right edge (a plot without
    // prediction) would cut the value off.
    if (tw + 2 <= canvas.width())
        left = std::max(canvas.left() + 1, std::min(left, canvas.right() - tw - 1));

    // A white box without outline, one pixel larger on the top and left.
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    painter->drawRect(QRectF(left - 1, top - 1, tw + 1, th + 1));
    painter->setPen(labelPen());
    painter->setFont(font);
    painter->drawText(QRectF(left, top, tw, th), Qt::AlignTop | Qt::AlignHCenter, text);
}

// ---------------------------------------------------------------------------
// DragLineMarker

void DragLineMarker::drawAt(QPainter* painter, double, double y, const QRectF& canvas,
                            const QwtScaleMap& xMap, const QwtScaleMap&) const
{
    if (lineStyle() != NoLine) {
        painter->setPen(linePen());
        // Starts at the pixel of x = 0, not at the marker's own x, which is ignored, and runs to
        // the right edge.
        painter->drawLine(QPointF(xMap.transform(0.0), y), QPointF(canvas.right(), y));
    }
    const QString text = labelText();
    if (text.isEmpty())
        return;
    const QFont font = Sized(painter->font(), 8, QFont::Bold);
    const QFontMetrics fm(font);
    const int tw = fm.horizontalAdvance(text);
    const int th = fm.height();
    painter->setPen(labelPen());
    painter->setFont(font);
    painter->drawText(QRectF(canvas.right() - tw, y - th, tw, th), Qt::AlignLeft, text);
}

// ---------------------------------------------------------------------------
// ProbeMarker

void ProbeMarker::drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap&,
                         const QwtScaleMap&) const
{
    // The owning plot hides a probe with exactly this pen.
    if (linePen() == QPen(Qt::NoPen))
        return;
    painter->setPen(linePen());
    painter->drawLine(QPointF(x, canvas.bottom()), QPointF(x, canvas.top()));
    const QString text = labelText();
    if (text.isEmpty())
        return;

    const QFont font = Sized(QApplication::font(), 7, QFont::Normal);
    const QFontMetrics fm(font);
    // Centred on the line, and vertically on the marker's height.
    QRect r = fm.boundingRect(QRect(int(x), int(y), 0, 0), Qt::AlignHCenter | Qt::AlignTop, text);
    // The rectangle hangs down from y, so half its height is taken off: 20 high at y = 100 covers
    // 90 to 110.
    r.translate(0, -r.height() / 2);
    painter->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    // The line pen is still set, so the box gets an outline in the colour of the probe line.
    painter->drawRect(QRect(r.left() - 1, r.top() - 1, r.width() + 4, r.height() + 2));
    painter->setPen(labelPen());
    painter->setFont(font);
    painter->drawText(r, Qt::AlignLeft | Qt::TextDontClip, text);
}

// ---------------------------------------------------------------------------
// AxisLabelMarker

AxisLabelMarker::AxisLabelMarker(QwtPlot* plot, const QwtScaleDiv* div)
    : PlotMarker(plot), font(Sized(QApplication::font(), 8, QFont::Normal)), div(div)
{
}

void AxisLabelMarker::drawTickLabel(QPainter* painter, double v, const QwtScaleMap& yMap,
                                    const QRectF& canvas) const
{
    painter->setFont(font);
    // The position uses the true value and only the text is scaled: with factor 0.001, tick 25000
    // reads 25 at the height of 25000.
    painter->drawText(QPointF(canvas.left() + 2, yMap.transform(v) + 5), QString::number(v * scaleFactor, 'g', 4));
}

void AxisLabelMarker::drawAt(QPainter* painter, double, double, const QRectF& canvas, const QwtScaleMap&,
                             const QwtScaleMap& yMap) const
{
    // Reset before the early returns, so that a draw without ticks leaves no factor from an
    // earlier range.
    scaleFactor = 1.0;
    scaled = false;
    if (!div)
        return;
    const QList<double> ticks = div->ticks(QwtScaleDiv::MajorTick);
    if (ticks.isEmpty())
        return;
    const double top = ticks.last();
    QString exponent;
    // The last tick alone chooses the factor: at 50000 it is 0.001 and tick 40000 reads 40, while
    // exactly 10000 stays unscaled.
    if (top > 1e7) {
        scaleFactor = 0.000001;
        exponent = QStringLiteral("6");
    } else if (top > 1e4) {
        scaleFactor = 0.001;
        exponent = QStringLiteral("3");
    }
    scaled = scaleFactor != 1.0;
    painter->setPen(labelPen());
    if (scaled) {
        painter->setFont(Sized(font, font.pointSize(), QFont::Bold));
        const double yb = yMap.transform(div->upperBound());
        painter->drawText(QPointF(canvas.left() + 2, yb + 10), QStringLiteral("[10"));
        // Drawn 2 pixels higher than the brackets, as a superscript.
        painter->drawText(QPointF(canvas.left() + 22, yb + 8), exponent);
        painter->drawText(QPointF(canvas.left() + 30, yb + 10), QStringLiteral("]"));
    }
    // The top tick gives way to the power of ten. In a low plot the ticks
    // stand closer than a line of text: a label that would overlap the one
    // below it is left out, so that those shown can be read.
    const int n = ticks.size() - (scaled ? 1 : 0);
    const double line = QFontMetricsF(font).height();
    double last = 0.0;
    bool drawn = false;
    for (int i = 0; i < n; ++i) {
        const double y = yMap.transform(ticks[i]);
        // Compares with the last label drawn, not the last tick: with a line height of 15 and
        // ticks at 100, 90 and 80, 90 is skipped and 80 is drawn. The drawn flag keeps the first
        // tick from being measured against the initial 0.
        if (drawn && std::fabs(y - last) < line)
            continue;
        drawTickLabel(painter, ticks[i], yMap, canvas);
        last = y;
        drawn = true;
    }
}
