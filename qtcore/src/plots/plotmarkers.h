// The markers drawn on the canvas of the plots.
//
// NowMarker       the vertical "now" line of the trend plots, with a bold
//                 label in a white box.
// DragLineMarker  the horizontal line that follows the mouse while a limit
//                 or set point is dragged: from now to the right edge.
// ProbeMarker     a vertical probe line with a boxed value text; a line pen
//                 of QPen(Qt::NoPen) hides it, label and all.
// AxisLabelMarker the left axis's tick values written inside the canvas,
//                 with a common power of ten ("[10 3]") for large numbers.
//
// Each is made with its plot and attached to it at once; the plot owns it.
// Position, line style, line pen, label and label alignment are the
// library's marker settings. Qwt 6.1 has no label pen: setLabelPen keeps
// the pen of the label (its width spaces the now label off its line) and
// gives the label text its colour.
#pragma once

#include <QPen>
#include <qwt_plot_marker.h>

class QwtPlot;
class QwtScaleDiv;

class PlotMarker : public QwtPlotMarker {
public:
    explicit PlotMarker(QwtPlot* plot);

    void setLabelPen(const QPen& pen);
    QPen labelPen() const { return labelPen_; }
    // The label's text ("" when none).
    QString labelText() const;

    // Maps the marker's position to canvas pixels and calls drawAt.
    void draw(QPainter* painter, const QwtScaleMap& xMap, const QwtScaleMap& yMap,
              const QRectF& canvas) const override;

protected:
    // x, y: the marker's position in canvas pixels; canvas: the canvas
    // rectangle. xMap is the bottom axis's map.
    virtual void drawAt(QPainter* painter, double x, double y, const QRectF& canvas,
                        const QwtScaleMap& xMap, const QwtScaleMap& yMap) const = 0;

private:
    QPen labelPen_;
};

class NowMarker : public PlotMarker {
public:
    explicit NowMarker(QwtPlot* plot) : PlotMarker(plot) {}

protected:
    void drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap& xMap,
                const QwtScaleMap& yMap) const override;
};

class DragLineMarker : public PlotMarker {
public:
    explicit DragLineMarker(QwtPlot* plot) : PlotMarker(plot) {}

protected:
    void drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap& xMap,
                const QwtScaleMap& yMap) const override;
};

class ProbeMarker : public PlotMarker {
public:
    explicit ProbeMarker(QwtPlot* plot) : PlotMarker(plot) {}

protected:
    void drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap& xMap,
                const QwtScaleMap& yMap) const override;
};

class AxisLabelMarker : public PlotMarker {
public:
    // div: the plot's own division of the left axis
    // (&plot->axisScaleDiv(QwtPlot::yLeft)), read at every draw; the plot
    // must outlive the marker's use of it.
    AxisLabelMarker(QwtPlot* plot, const QwtScaleDiv* div);

    // The factor the last draw wrote the ticks with (1, 0.001 or
    // 0.000001) and whether it was other than 1.
    double scale() const { return scaleFactor; }
    bool isScaled() const { return scaled; }
    const QFont& labelFont() const { return font; }

    // One tick text at the pixel height of v on the left axis.
    void drawTickLabel(QPainter* painter, double v, const QwtScaleMap& yMap, const QRectF& canvas) const;

protected:
    void drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap& xMap,
                const QwtScaleMap& yMap) const override;

private:
    QFont font;
    const QwtScaleDiv* div;
    mutable double scaleFactor = 1.0;
    mutable bool scaled = false;
};
