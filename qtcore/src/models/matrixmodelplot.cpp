/*
 * Draws the step response of one model as a small plot with its gain or extremes as text at the
 * right edge, and saves such plots as PNG thumbnails. The constructor copies the response, so
 * drawing and rescaling go on after the model is gone; later questions to the model go through
 * liveModel, which gives null once the host has loaded anew. For a common vertical scale, normGain
 * has to run on each plot before setNormalScale gets the shared range, since it leaves the
 * extremes and the gain that the conversion uses. setOwnScale returns to the plot's own range.
 */
#include "matrixmodelplot.h"

#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "exprmodl.h"
#include "formsupport.h"
#include "logfile.h"
#include "outfile.h"
#include "plotformkit.h"
#include "plotscales.h"
#include "stepmodl.h"
#include "xvr.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_marker.h>

namespace {

// The transfer-function models of an application's "Modls".
constexpr KindWord TransferModels = 0x500100;

// The label font: the application's at 7 points, normal weight.
QFont LabelFont()
{
    QFont font = QApplication::font();
    font.setPointSize(7);
    font.setWeight(QFont::Normal);
    return font;
}

constexpr int LabelFlags = Qt::AlignLeft | Qt::TextDontClip;

// The smallest and largest finite value, both starting from 0.
std::pair<double, double> Extremes(const std::vector<double>& values)
{
    // Starting from 0 keeps the zero line in view: 2 and 5 give 0..5, -3 and -1 give -3..0.
    // Infinities and NaN are skipped, as they would spoil the axis.
    double lo = 0.0, hi = 0.0;
    for (double v : values)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return {lo, hi};
}

QString Fixed2(double v)
{
    return QString::number(v, 'f', 2);
}

void LogLine(const QString& line)
{
    LogLineAnyTime(line.toLocal8Bit().toStdString());
}

} // namespace

// ---------------------------------------------------------------------------
// GainMarker

QRectF GainMarker::labelRect(const QString& text, const QRectF& canvas)
{
    const QFontMetricsF fm(LabelFont());
    const QSizeF size = fm.boundingRect(QRectF(), LabelFlags, text).size();
    // The text ends 10 pixels short of the canvas's right edge, centred in height. On a canvas
    // from 0 to 120 a text 40 wide gets cx = 119 - 20 - 9 = 90 and spans 70 to 110.
    const double cx = canvas.left() + (canvas.width() - 1) - size.width() / 2 - 9;
    const double cy = canvas.top() + canvas.height() / 2;
    return QRectF(cx - size.width() / 2, cy - size.height() / 2, size.width(), size.height());
}

void GainMarker::drawAt(QPainter* painter, double, double, const QRectF& canvas, const QwtScaleMap&,
                        const QwtScaleMap&) const
{
    // A line pen without a style hides the label as well. The marker's position is ignored, so the
    // label stays put whatever the scales.
    if (linePen().style() == Qt::NoPen)
        return;
    const QString text = labelText();
    if (text.isEmpty())
        return;
    painter->setFont(LabelFont());
    painter->setPen(labelPen());
    painter->drawText(labelRect(text, canvas), LabelFlags, text);
}

// ---------------------------------------------------------------------------
// MatrixModelPlot

MatrixModelPlot::MatrixModelPlot(FormHost& host, ExprIvr* model, QWidget* parent, const char* objectName)
    : QWidget(parent), host(host), model(model), generation(host.loadGeneration())
{
    name = model ? QString::fromLatin1(model->Name()) : QString();
    setObjectName(objectName ? QString::fromLatin1(objectName) : name);

    auto* toplayout = new QVBoxLayout(this);
    toplayout->setObjectName(QStringLiteral("toplayout"));
    toplayout->setContentsMargins(3, 3, 3, 3);
    toplayout->setSpacing(0);
    plot = new QwtPlot(this);
    plot->setObjectName(name);
    plot->canvas()->setObjectName(name);
    if (parent)
        plot->canvas()->installEventFilter(parent);
    PlotFormKit::setUpCanvas(plot);
    setMinimumSize(70, 40);
    plot->setAxisScaleDraw(QwtPlot::xBottom, new HiddenScaleDraw);
    plot->setAxisScaleDraw(QwtPlot::yLeft, new HiddenScaleDraw);
    toplayout->addWidget(plot);

    PlotFormKit::addZeroLine(plot, 2);
    gain = new GainMarker(plot);
    amodel = new QwtPlotCurve(QStringLiteral("amodel"));
    amodel->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    amodel->attach(plot);

    Appl* sys = host.system();
    const int n = sys ? std::max(0, sys->GetNmodl()) : 0;
    const int dt = sys ? sys->GetNsecs() : 0;
    x.resize(size_t(n));
    // With n = 4 and dt = 60 the times are 0, 60, 120 and 180, and the axis ends at 180. Below two
    // points it ends at 1, as the range would be empty.
    for (int i = 0; i < n; ++i)
        x[size_t(i)] = double(i) * dt;
    plot->setAxisScale(QwtPlot::xBottom, 0.0, n > 1 ? x[size_t(n - 1)] : 1.0);

    const int length = model ? std::max(0, model->A.Size()) : 0;
    a.resize(size_t(length));
    for (int i = 0; i < length; ++i)
        a[size_t(i)] = double(model->A[i]);
    if (length > 0) {
        // The curve keeps pointers into x and a, so neither may be resized while it exists. The
        // count is the shorter of the two, since both are read up to it.
        amodel->setRawSamples(x.data(), a.data(), std::min(length, n));
        amodel->setPen(QPen(model->IsChanged() ? Qt::red : Qt::magenta, 2));
    } else {
        amodel->setSamples(QVector<QPointF>());
    }
    std::tie(minimum, maximum) = Extremes(a);
    setLeftAxis(minimum, maximum);

    gain->setLabel(QwtText(Fixed2(model ? model->GetGain() : 0.0)));
    plot->replot();
}

MatrixModelPlot::~MatrixModelPlot() = default;

ExprIvr* MatrixModelPlot::liveModel() const
{
    // A changed generation means the host has loaded since construction, and the stored pointer
    // may then lead to a deleted model. Callers have to check for null.
    return generation == host.loadGeneration() ? model : nullptr;
}

void MatrixModelPlot::setLeftAxis(double lo, double hi)
{
    // A flat response would give an empty range: the zero line then runs
    // through the middle.
    if (!(hi > lo)) {
        lo -= 1.0;
        hi += 1.0;
    }
    plot->setAxisScale(QwtPlot::yLeft, lo, hi);
}

void MatrixModelPlot::setExtremesLabel()
{
    gain->setLabel(QwtText(QStringLiteral("Max= ") + Fixed2(maximum) + QStringLiteral("\nMin= ") + Fixed2(minimum) +
                           QStringLiteral("\nNormGain= ") + Fixed2(NormGain)));
}

double MatrixModelPlot::normGain()
{
    std::tie(minimum, maximum) = Extremes(a);
    // The extreme keeps its sign: -4 and 3 give -4. With an input span of 50 and a Cv span of 200,
    // NormGain becomes 50 * -4 / 200 = -1.
    const double extreme = std::fabs(minimum) > maximum ? minimum : maximum;
    NormGain = 0.0;
    if (ExprIvr* m = liveModel()) {
        // The Cv is reached through the model's parent. If that link or the input is missing,
        // NormGain stays 0, which makes setNormalScale fall back to the plot's own scale.
        auto* link = dynamic_cast<ExprCvr*>(m->Parent());
        Cvr* cvr = link ? link->GetCvr() : nullptr;
        // A Cv without a span cannot normalise: the gain stays 0.
        if (cvr && m->Ivr && cvr->GetSpan() != 0.0f) {
            const double g = double(m->Ivr->GetSpan()) * extreme / double(cvr->GetSpan());
            NormGain = std::isfinite(g) ? g : 0.0;
        }
    }
    setExtremesLabel();
    return NormGain;
}

void MatrixModelPlot::setNormalScale(double lo, double hi)
{
    // NormGain = factor * extreme, with factor = input span / Cv span; the
    // common range in this model's units is [lo, hi] / factor.
    const double extreme = std::fabs(minimum) > maximum ? minimum : maximum;
    // An extreme of -4 with a NormGain of -1 gives the factor 0.25, so a common range of -2..2
    // becomes -8..8 here. A factor of 0 cannot be divided by, hence the fallback.
    const double factor = extreme != 0.0 ? NormGain / extreme : 0.0;
    if (!(hi > lo) || factor == 0.0 || !std::isfinite(factor)) {
        setOwnScale();
        return;
    }
    const double a1 = lo / factor, a2 = hi / factor;
    // A negative factor swaps the two ends, so they are put in order again.
    setLeftAxis(std::min(a1, a2), std::max(a1, a2));
    setExtremesLabel();
    plot->replot();
}

void MatrixModelPlot::setOwnScale()
{
    std::tie(minimum, maximum) = Extremes(a);
    setLeftAxis(minimum, maximum);
    // The label leaves out NormGain, whose stored value is not changed here.
    gain->setLabel(QwtText(QStringLiteral("Max= ") + Fixed2(maximum) + QStringLiteral("\nMin= ") + Fixed2(minimum)));
    plot->replot();
}

QString MatrixModelPlot::modelText() const
{
    ExprIvr* m = liveModel();
    if (!m)
        return QString();
    auto* link = dynamic_cast<ExprCvr*>(m->Parent());
    Cvr* cvr = link ? link->GetCvr() : nullptr;
    // A missing Cv or input gives an empty description; the rest of the text is still built.
    auto text1 = [](Xvr* v) { return v ? QString::fromLatin1(v->GetText1()) : QString(); };
    return QStringLiteral("Model for \n") + QString::fromLatin1(m->CvrName()) + QStringLiteral(" - ") + text1(cvr) +
           QStringLiteral("\n") + QString::fromLatin1(m->IvrName()) + QStringLiteral(" - ") + text1(m->Ivr);
}

QString MatrixModelPlot::writePicture(const QPixmap& picture, const QString& file)
{
    // Made in memory and written whole by the program's writer of files:
    // a FIFO, device or folder in the picture's place is refused without
    // waiting on it, and a write cut off leaves the old picture.
    QByteArray png;
    QBuffer buffer(&png);
    // An empty result means success; otherwise the text is the reason, which writeThumbnails logs.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return QStringLiteral("cannot be made as PNG");
    WholeFile out;
    if (!out.Open(file.toLocal8Bit().toStdString(), false, "*.png"))
        return QString::fromStdString(out.Error());
    out.write(png.constData(), png.size());
    if (!out.Commit())
        return QString::fromStdString(out.Error());
    return QString();
}

QStringList MatrixModelPlot::writeThumbnails(FormHost& host, Appl* system, const QString& folder)
{
    QStringList written;
    node* appls = system ? system->Child("Appls") : nullptr;
    if (!appls)
        return written;
    // folder is joined without a separator, so it has to end in one.
    const QString adoc = folder + QStringLiteral("adoc/");
    for (node* ap = appls->First(); ap; ap = ap->Next()) {
        auto* appl = dynamic_cast<BaseAppl*>(ap);
        if (!appl || !appl->Modls)
            continue;
        for (node* m = appl->Modls->First(); m; m = m->Next()) {
            if (!m->IsKind(TransferModels))
                continue;
            for (node* row = m->First(); row; row = row->Next())
                for (node* e = row->First(); e; e = e->Next()) {
                    auto* element = dynamic_cast<ExprIvr*>(e);
                    if (!element || element->A.Size() <= 0)
                        continue;
                    // Names may come from a master over the link: none may
                    // lead the picture out of the documentation folder.
                    const char* raw = element->RawName();
                    if (!ModelFileNameSafe(raw)) {
                        LogLine(QStringLiteral("** Model thumbnail not written, name refused: ") +
                                QString::fromLatin1(raw ? raw : "") + QStringLiteral(" **"));
                        continue;
                    }
                    // Made at this point so that the folder appears only once there is a picture
                    // to write; an existing folder is no error for mkpath.
                    QDir().mkpath(adoc);
                    const QString file = adoc + QString::fromLatin1(raw) + QStringLiteral(".png");
                    MatrixModelPlot thumbnail(host, element);
                    // The size must match the rectangle grabbed below. WA_DontShowOnScreen lets
                    // show() lay the widget out without a window appearing, so the plot has its
                    // final size when it is grabbed.
                    thumbnail.setFixedSize(120, 70);
                    thumbnail.setAttribute(Qt::WA_DontShowOnScreen);
                    thumbnail.move(-200, -200);
                    thumbnail.show();
                    const QPixmap picture = thumbnail.grab(QRect(0, 0, 120, 70));
                    const QString why = writePicture(picture, file);
                    // A failed picture is logged and the walk goes on; the result lists just the
                    // files that were written.
                    if (why.isEmpty())
                        written << file;
                    else
                        LogLine(QStringLiteral("** Model thumbnail not written: ") + file + QStringLiteral(": ") +
                                why + QStringLiteral(" **"));
                }
        }
    }
    return written;
}
