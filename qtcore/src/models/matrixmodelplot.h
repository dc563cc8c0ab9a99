// The thumbnail of one step-response model: the active response (Amodl)
// over the system's model length, a black zero line and the gain written
// at the right. It is a cell of the model matrix and, at 120 x 70 pixels,
// the picture beside a model's documentation page.
//
// The thumbnail is drawn once, when it is made: it does not follow the
// steps. The response is red while the model's changed flag is set,
// magenta otherwise. Its label is the gain ("1.50"); normGain and the
// normalised scale of the matrix turn it into "Max= ..", "Min= ..",
// "NormGain= .." on three lines.
#pragma once

#include "plotmarkers.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class Appl;
class ExprIvr;
class FormHost;
class QPixmap;
class QwtPlot;
class QwtPlotCurve;

// The gain text of a thumbnail: the marker's label in the application font
// at 7 points, centred at half the canvas height with its centre 9 pixels
// plus half its width left of the canvas's right edge. Its position is not
// used; a line pen of Qt::NoPen hides it.
class GainMarker : public PlotMarker {
public:
    explicit GainMarker(QwtPlot* plot) : PlotMarker(plot) {}

    // The rectangle the label is drawn into on that canvas.
    static QRectF labelRect(const QString& text, const QRectF& canvas);

protected:
    void drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap& xMap,
                const QwtScaleMap& yMap) const override;
};

class MatrixModelPlot : public QWidget {
    Q_OBJECT
public:
    // The parent (when given) watches the events of the plot's canvas,
    // which bears the model's name; host: the window the plot is shown in,
    // whose system gives the time axis.
    MatrixModelPlot(FormHost& host, ExprIvr* model, QWidget* parent = nullptr, const char* name = nullptr);
    ~MatrixModelPlot() override;

    // The normalised gain: the input's "Span=" times the coefficient of
    // largest magnitude (from 0) divided by the Cv's "Span="; 0 when a span
    // is 0 or a variable is missing. The label becomes "Max= ", "Min= ",
    // "NormGain= " on three lines. Returns the value, also kept.
    double normGain();
    double normGainValue() const { return NormGain; }
    // A left axis common to the matrix: lo and hi are normalised gains,
    // shown in this model's own units. A model whose gain cannot be
    // normalised, or an empty range, keeps its own scale.
    void setNormalScale(double lo, double hi);
    // The left axis from the model's own extremes (from 0).
    void setOwnScale();
    // "Model for \n<Cv> - <Text1>\n<input> - <Text1>"; "" once the
    // configuration the model belongs to was replaced.
    QString modelText() const;

    QwtPlot* plotWidget() const { return plot; }
    QwtPlotCurve* curve() const { return amodel; }
    GainMarker* gainMarker() const { return gain; }
    QString modelName() const { return name; }
    double minimumValue() const { return minimum; }
    double maximumValue() const { return maximum; }
    const std::vector<double>& xValues() const { return x; }
    // The copy of Amodl.
    const std::vector<double>& coefficients() const { return a; }

    // Renders the thumbnail of every model of the system's transfer-function
    // models with a non-empty active response at 120 x 70 pixels into
    // folder + "adoc/" + model name + ".png". A model whose name could lead
    // the file out of the folder is skipped and reported in the log.
    // Returns the names of the files written.
    static QStringList writeThumbnails(FormHost& host, Appl* system, const QString& folder);
    // Writes picture as a PNG file through the program's whole-file
    // writer; "" when written, else why not.
    static QString writePicture(const QPixmap& picture, const QString& file);

private:
    // The engine model while its configuration is the one the plot was
    // made from; null after a reload.
    ExprIvr* liveModel() const;
    void setLeftAxis(double lo, double hi);
    // The three-line label of the extremes and the normalised gain.
    void setExtremesLabel();

    QwtPlot* plot = nullptr;
    QwtPlotCurve* amodel = nullptr;
    GainMarker* gain = nullptr;
    FormHost& host;
    ExprIvr* model = nullptr;
    int generation = -1;
    QString name;
    double NormGain = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::vector<double> x;
    std::vector<double> a;
};
