// The plot of several variables' measurement histories in one trend plot,
// each in its own colour, from a "MultiXvrPlot:" item of a display group:
// its title, PlotMin= and PlotMax= for the value axis and the parallel
// lists Xvrs= and Colors=. Beside the "now" line every curve's current
// value is listed in its colour.
//
// The operator drops further variables onto it (a variable name as text;
// at most 10 curves), removes curves through MultiXvrCurveDialog, changes
// PlotMin and PlotMax, reads every curve at two probes and zooms. Those
// changes are written into the layout item at once, so they are saved with
// the configuration, and the main window rebuilds the group from it when
// the detail view returns.
//
// Group mode (1): an item of a display group (tick values inside the
// canvas, double click for the detail view, Return for the context menu).
// Detail mode (0): the detail view, with axes, grids and the tool bar
// "MultiPlot tools".
#pragma once

#include "korvangui.h"
#include "multixvrcurvedialogbase.h"
#include "multixvrplotformbase.h"
#include "plotcurves.h"
#include "plotmarkers.h"
#include "trendprobe.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QToolBar>
#include <memory>
#include <vector>

class FormHost;
class MultiXvrPlot;
class QMenu;
class QRubberBand;
class QwtPlotGrid;
class Xvr;

// One curve of the plot: a variable's measurement over the history, in
// the colour where good and grey where bad, 3 pixels wide.
class MultiXvrTrace {
public:
    // x: the plot's x values (at least H of them, kept by the owner); host:
    // the window of the plot, whose system it follows.
    MultiXvrTrace(const FormHost& host, Xvr* variable, QwtPlot* plot, const QColor& colour, int H,
                  const double* x);
    // Takes the curve off the plot.
    ~MultiXvrTrace();
    MultiXvrTrace(const MultiXvrTrace&) = delete;
    MultiXvrTrace& operator=(const MultiXvrTrace&) = delete;

    // Fills the steps after the last one filled up to N (nothing when N is
    // not past it).
    void update(int N);
    double minYValue() const { return curve->minYValue(); }
    double maxYValue() const { return curve->maxYValue(); }
    QString name() const;
    QString text1() const;
    // "name=value" of the measurement at a step, and of the current one,
    // with the variable's decimals.
    QString probeText(int step) const;
    QString valueText() const;
    QColor colour() const { return colour_; }
    Xvr* variable() const { return xvr; }
    StatusPenCurve* statusCurve() const { return curve; }
    const std::vector<double>& values() const { return vals; }
    const std::vector<int>& status() const { return *stat; }
    int lastStep() const { return last; }

private:
    const FormHost& host;
    Xvr* xvr;
    StatusPenCurve* curve = nullptr;
    QwtPlot* plot;
    int H;
    int last = -1;
    std::vector<double> vals;
    StatusArray stat;
    StatusPenMap pens;
    QColor colour_;
};

using MultiXvrTraces = std::vector<std::unique_ptr<MultiXvrTrace>>;

// The "now" line with every trace's current value beside it, each in the
// trace's colour.
class MultiNowMarker : public PlotMarker {
public:
    MultiNowMarker(QwtPlot* plot, const MultiXvrTraces* traces);
    const QFont& font() const { return font_; }

protected:
    void drawAt(QPainter* painter, double x, double y, const QRectF& canvas, const QwtScaleMap& xMap,
                const QwtScaleMap& yMap) const override;

private:
    const MultiXvrTraces* traces;
    QFont font_;
    int lineHeight;
};

// "Remove curves": every curve of the plot with a check box; OK with at
// least one checked accepts, otherwise it rejects.
class MultiXvrCurveDialog : public multiXvrCurveDialogBase {
    Q_OBJECT
public:
    MultiXvrCurveDialog(const MultiXvrTraces& traces, QWidget* parent = nullptr, const char* name = nullptr,
                        bool modal = true, Qt::WindowFlags fl = Qt::WindowFlags());
    QStringList selectedNames() const { return chosen; }

protected slots:
    void slotOK() override;

private:
    QStringList chosen;
};

class MultiXvrPlotForm : public multiXvrPlotFormBase {
    Q_OBJECT
public:
    enum Mode { DetailMode = 0, GroupMode = 1 };
    static constexpr int MaxCurves = 10;

    // host: the window the form is shown in.
    MultiXvrPlotForm(FormHost& host, MultiXvrPlot* config, int mode, QWidget* parent = nullptr,
                     const char* name = nullptr);
    ~MultiXvrPlotForm() override;

    // The colours of dropped variables, by index 0..9.
    static QColor curveColour(int index);
    // The colour of the next dropped variable: the one after the last
    // given, after the tenth the first again.
    QColor nextCurveColour();
    // The pixel area a zoom press and release span: at least 10 x 10,
    // grown evenly around a smaller one.
    static QRect zoomArea(const QPoint& press, const QPoint& release);

    // Adds the variable of that name as a curve, as a drop does; false when
    // the plot is full, the name unknown or already shown.
    bool dropName(const QString& name);
    // Removes the first curve of each name, from the plot and the layout item.
    void removeCurves(const QStringList& names);
    // The probe label of a step: the step, its clock time and every
    // trace's value at it.
    QString probeText(int step) const;

    // ---- State, for the main window, the detail view and tests.
    const MultiXvrTraces& traces() const { return traceList; }
    MultiXvrPlot* configuration() const { return config; }
    int mode() const { return formMode; }
    int histLength() const { return H; }
    int predLength() const { return P; }
    int stepSeconds() const { return dt; }
    int lastStep() const { return lastFilled; }
    const std::vector<double>& xValues() const { return x; }
    double plotMin() const { return minY; }
    double plotMax() const { return maxY; }
    bool isChanged() const { return changed; }
    bool isZoomed() const { return zoom; }
    int colourCounter() const { return colourIndex; }
    QMenu* popupMenu() const { return contextMenu; }
    QToolBar* toolBar() const { return tools; }
    MultiNowMarker* nowMarker() const { return now; }
    ProbeMarker* probeMarker(int which) const { return which == 2 ? probe2.marker : probe1.marker; }
    int probeStep(int which) const { return which == 2 ? probe2.step : probe1.step; }
    int debugFlag() const { return debug; }

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType kind);
    void probePos(int step);
    void probe2Pos(int step);

public slots:
    void slotUpdate(int step);
    void slotProbe(bool on);
    void slotProbe2(bool on);
    void slotProbePos(int step);
    void slotProbe2Pos(int step);
    void slotDisplaySettings(bool autoscale, bool spanscale, bool xAxis, bool yAxis, bool xGrid, bool yGrid);
    virtual void slotMousePressed(const QMouseEvent& e);
    virtual void slotMouseReleased(const QMouseEvent& e);
    virtual void slotMouseMoved(const QMouseEvent& e);
    void slotRemoveFromGroup();
    void slotShowGroup();
    void slotPlotMax();
    void slotPlotMin();
    void slotExpand();
    void slotXGrid(bool on);
    void slotYGrid(bool on);
    void slotXAxis(bool on);
    void slotYAxis(bool on);
    void slotRemoveCurves();
    void slotZoom(bool on);
    void setDebugFlag(int flag) { debug = flag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using Probe = TrendProbe;

    void setUpGroup();
    void setUpDetail();
    // "PlotMax...", "PlotMin..." and "Remove Curves...", in both modes' menus.
    QList<QAction*> editActions();
    void applyDisplaySettings(bool xAxis, bool yAxis, bool xGrid, bool yGrid);
    // Stores one of the four display flags and applies them all.
    void setDisplayFlag(bool& flag, bool on);
    void setProbe(Probe& p, int which, bool on);
    void moveProbe(Probe& p, int step);
    // A probe under the pointer follows it.
    void followPointer(Probe& p, const QMouseEvent& e);
    // Asks for a new PlotMax (max) or PlotMin; true when one was given.
    bool askLimit(bool max);
    void setLeftScale();
    QString itemName() const;

    FormHost& host;
    MultiXvrPlot* config;
    // The host's load count when the form was made: a later one freed the
    // layout item and the curves' variables.
    int generation = -1;
    QPointer<QToolBar> tools;
    QMenu* contextMenu = nullptr;
    int formMode;
    int dt = 1, H = 1, P = 0, L = 1;
    int lastFilled = -1;
    double minY = 0, maxY = 0;
    std::vector<double> x;
    MultiXvrTraces traceList;
    MultiNowMarker* now = nullptr;
    AxisLabelMarker* valueMarker = nullptr;
    QwtPlotGrid* grid = nullptr;
    bool xGrid = false, yGrid = false, xAxis = false, yAxis = false;
    bool changed = false;
    bool zoom = false;
    QPoint zoomPress;
    bool zoomPressed = false;
    double zoomFrom = 0, zoomTo = 0;
    QRubberBand* band = nullptr;
    int colourIndex = 0;
    Probe probe1, probe2;
    int debug = 0;
};
