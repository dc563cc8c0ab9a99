// The trend plot of one variable: its history left of the vertical "now"
// line at x = 0, its prediction right of it. XvrPlotForm holds what every
// kind shares: arrays sized once at construction and rotated in place, the
// refresh rule (thinned to every N-th step for all plots at once), the
// status codes, autoscale and spanscale, the status label, two probes, the
// change dialog and the group/detail modes. A kind adds its curves, its
// update slot and its probe text.
//
// A kind's update slot runs, for the step n it is told:
//     int f;
//     if (!beginRefresh(n, f)) return;
//     fillHistory(f, n); updateYScale(); ...own arrays...; endRefresh(n);
//
// The mouse on the canvas: a kind may grab one of its values in the
// prediction area first (grabValue; the release sends the value with
// applyValueDrag); else a press near a probe's line drags the probe; with
// zoom on (detail mode) a press starts a zoom rectangle. Otherwise, while
// the system runs by itself, dragging offers a picture of the form; in
// group mode dragging the name offers the variable's name and history as
// text.
#pragma once

#include "korvangui.h"
#include "plotcurves.h"
#include "trendprobe.h"
#include "xvrplotformbase.h"

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <functional>
#include <initializer_list>
#include <vector>

class AxisLabelMarker;
class DragLineMarker;
class FormHost;
class NowMarker;
class QMenu;
class QMouseEvent;
class QAction;
class QDrag;
class QPrinter;
class QRubberBand;

class QwtPlotGrid;
class Xvr;

class XvrPlotForm : public xvrPlotFormBase {
    Q_OBJECT
public:
    enum Mode { DetailMode = 0, GroupMode = 1 };

    // host: the window the form is shown in.
    XvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    ~XvrPlotForm() override;

    // The refresh interval of every trend plot (the system's "Nxupd=");
    // below 1 counts as 1.
    static void setNxUpdate(int n);
    static int nxUpdate();

    // The smallest size at which the form can be read: its title row whole
    // and the plot at its minimum (a place in a picture may be smaller).
    QSize readableSize() const;

    // The context menu, built on first use.
    QMenu* popupMenu();
    QToolBar* toolBar() const { return tools; }

    // Renders the plot onto the printer (the plot library's default print
    // filter).
    void printTo(QPrinter& printer);

    // The text the name drag offers: the name, then one line per shown
    // history step with its measurement ('g', 6 significant digits).
    QString nameDragText() const;

    // What runs a drag the form starts; QDrag::exec with the copy action
    // unless set (tests set their own; an empty function restores it).
    using DragRunner = std::function<void(QDrag& drag)>;
    static void setDragRunner(DragRunner run);

    virtual void setMeasPenWidth(int width) = 0;
    // "step  hh:mm:ss", and the base-case value when shown.
    virtual QString probeText(int step);

    // ---- State, for the kinds, the detail views and tests.
    Xvr* variable() const { return xvr; }
    int mode() const { return formMode; }
    int histLength() const { return H; }
    int predLength() const { return P; }
    int stepSeconds() const { return dt; }
    int lastStep() const { return lastFilled; }
    const std::vector<double>& xValues() const { return x; }
    const std::vector<double>& predXValues() const { return px; }
    const std::vector<double>& measValues() const { return meas; }
    const std::vector<int>& measStatus() const { return *measStat; }
    const std::vector<double>& baseValues() const { return base; }
    const std::vector<int>& baseStatus() const { return *baseStat; }
    bool hasBaseLine() const { return baseLine; }
    NowMarker* nowMarker() const { return now; }
    ProbeMarker* probeMarker(int which) const { return which == 2 ? probe2.marker : probe1.marker; }
    int probeStep(int which) const { return which == 2 ? probe2.step : probe1.step; }
    bool isAutoscale() const { return autoscale; }
    bool isSpanscale() const { return spanscale; }
    QAction* changeAction() const { return changeAct; }
    int debugFlag() const { return plotDebug; }
    bool isZoomed() const { return zoom; }
    bool isLimitDrag() const { return limitDrag; }
    DragLineMarker* dragLineMarker() const { return dragMarker; }

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType kind);
    void measChanged(const QString& value);
    void valueChanged();
    void probePos(int step);
    void probe2Pos(int step);

public slots:
    virtual void slotUpdate(int n) = 0;
    virtual void slotValueChanged() {}
    virtual void slotUserChanged(KorvanGui::UserLevel level);
    virtual void slotPlotDebug(bool) {}
    virtual void slotReplot();
    void setDebugFlag(int flag) { plotDebug = flag; }
    void slotShowGroup();
    void slotRemoveFromGroup();
    void slotXGrid(bool on);
    void slotYGrid(bool on);
    void slotXAxis(bool on);
    void slotYAxis(bool on);
    void slotAutoScale(bool on);
    void slotDisplaySettings(bool autoscale, bool spanscale, bool xAxis, bool yAxis, bool xGrid, bool yGrid);
    void slotTimeFormat(int format);
    void slotProbe(bool on);
    void slotProbe2(bool on);
    void slotProbePos(int step);
    void slotProbe2Pos(int step);
    virtual void slotMousePressed(const QMouseEvent& e);
    virtual void slotMouseReleased(const QMouseEvent& e);
    virtual void slotMouseMoved(const QMouseEvent& e);
    void slotInitUpdate();
    void slotZoom(bool on);
    // Prints the plot in landscape after the print dialog; nothing when it
    // is cancelled.
    void slotPrinter();
    void slotExpandXvr();
    void slotChange();

protected slots:
    void slotChangeClicked() override { slotChange(); }

protected:
    // The refresh rule: false when step n is skipped, else the first step
    // to fill in f.
    bool beginRefresh(int n, int& f) const;
    void fillHistory(int f, int n);
    // Moves a kind's own arrays along with the history before steps f..n
    // are filled, as fillHistory does with the measurement: nothing when
    // the history is filled from step 0 or all of it is new. Null status
    // arrays are passed over.
    void shiftHistory(int f, int n, std::initializer_list<std::vector<double>*> values,
                      std::initializer_list<StatusArray> flags) const;
    void updateYScale();
    // Marks n as shown and redraws.
    void endRefresh(int n);
    void redraw();
    void updateStatusLabel();
    void applyDisplaySettings(bool autoscale, bool spanscale, bool xAxis, bool yAxis, bool xGrid, bool yGrid);
    // The kind's limits for autoscale: false for a kind without them.
    virtual bool limitsNow(bool& hiOn, double& hi, bool& loOn, double& lo) const;
    // [min, max] widened by the autoscale rule for the value v.
    void autoscaled(double& min, double& max, double v) const;
    // Whether the kind has a change dialog (Mvr, Cvr, Dvr).
    virtual bool hasChange() const { return false; }
    // A value with the variable's decimals.
    QString formatValue(double v) const;

    // ---- A kind's drag of one of its values (the limits, the manual
    // move, ...) in the prediction area.
    // Whether the press grabs one of the kind's values; asked only when
    // valueDragAllowed holds. None here.
    virtual bool grabValue(const QMouseEvent&) { return false; }
    // Sends the value v a grabbed value was dragged to.
    virtual void applyValueDrag(double) {}
    // Whether the press may grab a value: left button, the system running
    // by itself, zoom off, right of the now line.
    bool valueDragAllowed(const QMouseEvent& e) const;
    // Whether the pointer lies within 10 pixels vertically of value v.
    bool nearValue(const QMouseEvent& e, double v) const;
    // Sets the limit-drag flag and shows the drag line at the pointer.
    void beginValueDrag(const QMouseEvent& e);
    // The pointer's value on the left axis.
    double pointerValue(const QMouseEvent& e) const;
    // The drag line loses its pen and label, the plot is replotted and
    // the flag cleared.
    void endValueDrag();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    FormHost& host;
    // Sizes (fixed at construction): step seconds, history, prediction,
    // time axis length.
    int dt = 1, H = 1, P = 0, L = 1;
    std::vector<double> x, px, meas, base;
    StatusArray measStat, baseStat;
    int lastFilled = -1;
    int formMode;
    KorvanGui::UserLevel userLevel = KorvanGui::NoUser;
    DragLineMarker* dragMarker = nullptr;
    bool limitDrag = false;

    using Probe = TrendProbe;
    Probe probe1, probe2;

private:
    // The configuration load the variable belongs to: a first refresh
    // queued before a reload must not reach the old variable.
    int generation = -1;
    void setUpGroup();
    void setUpDetail();
    void placeProbe(Probe& p, int which, bool on);
    void moveProbe(Probe& p, int step);
    // A probe under the pointer follows it.
    void followPointer(Probe& p, const QMouseEvent& e);
    void yAxisDraw();
    // The bottom axis from lo to hi, its ticks (and the grid's) on the
    // times the time axis labels.
    void setXScale(double lo, double hi);
    void finishZoom(const QPoint& release);
    void runDrag(QDrag& drag);

    Xvr* xvr;
    NowMarker* now = nullptr;
    AxisLabelMarker* valueMarker = nullptr;
    QwtPlotGrid* grid = nullptr;
    bool zoom = false;
    int plotDebug = 0;
    QMenu* contextMenu = nullptr;
    QAction* changeAct = nullptr;
    QAction* detailsAct = nullptr;
    QPointer<QToolBar> tools;
    bool zoomDragging = false;
    QRubberBand* zoomBand = nullptr;
    QPoint zoomPress;
    // The x range of the last zoom rectangle; zoomed: one has been drawn
    // since zoom went on (detail mode keeps its scales until zoom is off).
    double zoomFrom = 0, zoomTo = 0;
    bool zoomed = false;
    // A press that grabbed nothing: a move far enough drags the picture.
    bool pictureArmed = false;
    QPoint pressPoint;
    double spanCentre = 0;
    bool xGrid = false, yGrid = false, autoscale = false, spanscale = false, xAxis = false, yAxis = false;
    bool baseLine = false;
    static int interval;
    static DragRunner dragRunner;
};
