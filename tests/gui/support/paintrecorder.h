// A paint device that records what is drawn on it, in drawing order: lines,
// rectangles, polylines, paths and texts, each with the pen, brush and font
// it was drawn with and in device coordinates (the painter's transform
// applied). Scale draws, markers and curves are checked against it without
// looking at pixels.
//
//   PaintRecorder rec;
//   { QPainter p(&rec); marker.draw(&p, xMap, yMap, canvas); }
//   EXPECT_EQ(rec.texts(), QStringList{"Now"});
#pragma once

#include <QBrush>
#include <QFont>
#include <QLineF>
#include <QPaintDevice>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <vector>

struct PaintOp {
    enum Kind { Line, Rect, Polyline, Polygon, Path, Text, Pixmap };
    Kind kind;
    QLineF line;      // Line
    QRectF rect;      // Rect, Path (its bounding rectangle), Pixmap
    QPolygonF points; // Polyline, Polygon
    QString text;     // Text
    QPointF pos;      // Text: the baseline's left end
    QPen pen;
    QBrush brush;
    QFont font;
};

class PaintRecorder : public QPaintDevice {
public:
    explicit PaintRecorder(const QSize& size = QSize(400, 300));
    ~PaintRecorder() override;

    QPaintEngine* paintEngine() const override;

    std::vector<PaintOp> ops;

    // The ops of one kind, in order.
    std::vector<PaintOp> of(PaintOp::Kind kind) const;
    QStringList texts() const;
    void clear() { ops.clear(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size;
    std::unique_ptr<QPaintEngine> engine;
};
