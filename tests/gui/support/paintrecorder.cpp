/*
 * Records painting by giving QPainter an engine that draws nothing. The painter reports state
 * changes and drawing calls separately, so the engine keeps the latest pen, brush, font and
 * transform and stamps them on each operation as it arrives. The operations land in the recorder's
 * own list, which the engine reaches through a pointer, and tests filter that list by kind or
 * text.
 */
#include "paintrecorder.h"

#include <QPaintEngine>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

namespace {

class RecordingEngine : public QPaintEngine {
public:
    // Claiming all features makes the painter pass shapes on with their transform instead of
    // emulating it, so each draw method maps the coordinates itself.
    explicit RecordingEngine(std::vector<PaintOp>* ops) : QPaintEngine(QPaintEngine::AllFeatures), ops(ops) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        // Only the parts flagged dirty are valid news; the others keep their values from earlier
        // calls.
        if (s.state() & DirtyPen)
            pen = s.pen();
        if (s.state() & DirtyBrush)
            brush = s.brush();
        if (s.state() & DirtyFont)
            font = s.font();
        if (s.state() & DirtyTransform)
            transform = s.transform();
    }

    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintOp op = start(PaintOp::Line);
            op.line = transform.map(lines[i]);
            ops->push_back(op);
        }
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintOp op = start(PaintOp::Rect);
            // Under a rotation this is the upright rectangle around the turned one.
            op.rect = transform.mapRect(rects[i]);
            ops->push_back(op);
        }
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        // Only the polyline mode is an open line; the fill modes are all recorded as polygons.
        PaintOp op = start(mode == PolylineMode ? PaintOp::Polyline : PaintOp::Polygon);
        for (int i = 0; i < count; ++i)
            op.points << transform.map(points[i]);
        ops->push_back(op);
    }
    void drawPath(const QPainterPath& path) override
    {
        PaintOp op = start(PaintOp::Path);
        op.rect = transform.map(path).boundingRect();
        ops->push_back(op);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        PaintOp op = start(PaintOp::Text);
        op.text = item.text();
        op.pos = transform.map(p);
        // Replaces the state's font set by start() with the one the text item really carries.
        op.font = item.font();
        ops->push_back(op);
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        PaintOp op = start(PaintOp::Pixmap);
        op.rect = transform.mapRect(r);
        ops->push_back(op);
    }

private:
    PaintOp start(PaintOp::Kind kind) const
    {
        PaintOp op;
        op.kind = kind;
        op.pen = pen;
        op.brush = brush;
        op.font = font;
        return op;
    }

    std::vector<PaintOp>* ops;
    QPen pen;
    QBrush brush;
    QFont font;
    QTransform transform;
};

} // namespace

// The engine keeps the address of ops, which is declared before it and so is built earlier and
// destroyed later.
PaintRecorder::PaintRecorder(const QSize& size) : size(size), engine(new RecordingEngine(&ops)) {}

// Defined here because the unique_ptr needs the complete QPaintEngine type to delete it.
PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const
{
    return engine.get();
}

int PaintRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return size.width();
    case PdmHeight: return size.height();
    // Millimetres at 96 dots per inch (25.4 / 96) in whole numbers: 400 pixels give 105.
    case PdmWidthMM: return size.width() * 254 / 960;
    case PdmHeightMM: return size.height() * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    // A fixed resolution keeps font sizes in pixels independent of the screen the tests run on.
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

std::vector<PaintOp> PaintRecorder::of(PaintOp::Kind kind) const
{
    std::vector<PaintOp> out;
    for (const PaintOp& op : ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

QStringList PaintRecorder::texts() const
{
    QStringList out;
    for (const PaintOp& op : ops)
        if (op.kind == PaintOp::Text)
            out << op.text;
    return out;
}
