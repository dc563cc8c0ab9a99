// The step responses of one step-response model element on one plot: the
// active model (Amodl, "amodel": magenta, red while the model is marked
// changed), the backup (Bmodl, "bmodel": black) and the candidate (Cmodl,
// "cmodel": blue), over the system's model length ("Nmodl=") in seconds.
// The header shows the model's name (Text1 as its tool tip) and the
// steady-state gain. It refreshes on every step of the system.
//
// Group mode (1): an item of a display group, read-only. It follows the
// group's display settings; a double click or Return opens the model's
// detail view; the context menu has "Details" and "Remove".
// Detail mode (0): the model detail view's plot, axes and grids always on.
// The candidate is drawn with the left mouse button: a press close to the
// candidate starts the drag, the coefficient under the mouse follows it,
// moving past the end appends coefficients (up to "Nmodl="), moving back
// onto the second-to-last one drops the last. The release pins the
// coefficient under the mouse, smooths its neighbourhood, hands the
// candidate to the model as a member update (StepModl::SetCmodl: applied
// and recorded in the change log) and emits modelChange(). A step of the system during the drag leaves the candidate
// being drawn alone.
//
// A model length below 1 shows no coefficients, and a step time below 1 s
// puts every coefficient at x = 0; neither can be drawn on.
#pragma once

#include "korvangui.h"
#include "modelplotformbase.h"

#include <vector>

class FormHost;
class QMouseEvent;
class QwtPlotCurve;
class QwtPlotGrid;
class QwtPlotMarker;
class QMenu;
class StepModl;

class ModelPlotForm : public modelPlotFormBase {
    Q_OBJECT
public:
    enum Mode { DetailMode = 0, GroupMode = 1 };

    // host: the window the form is shown in.
    ModelPlotForm(FormHost& host, StepModl* model, int groupFlag, QWidget* parent = nullptr,
                  const char* name = nullptr);
    ~ModelPlotForm() override;

    // Pixels within which a press must hit the candidate to start a drag.
    static constexpr int GrabPixels = 10;
    // The smoothing of a released candidate: passes over the neighbourhood.
    static constexpr int SmoothPasses = 10;

    // The smoothing of a release: C[i] = v, then with g = k / 3 (k the
    // coefficient count) SmoothPasses passes over max(1, i - g) up to
    // min(k - 1, i + g) exclusive, each coefficient but i becoming
    // (2 C[m] + C[m+1] + C[m-1]) / 4 with C[m-1] already updated. Nothing
    // when i is outside the coefficients.
    static void pinAndSmooth(std::vector<double>& c, int i, double v);

    // ---- The plot's state, for the detail view and tests.
    StepModl* stepModel() const { return model; }
    int groupFlag() const { return group; }
    int length() const { return n; }
    bool isDragging() const { return dragging; }
    const std::vector<double>& xValues() const { return x; }
    const std::vector<double>& candidate() const { return c; }
    QwtPlotCurve* curve(char which) const;
    QMenu* popupMenu() const { return contextMenu; }
    int debugFlag() const { return debug; }
    bool xGridOn() const { return xGrid; }
    bool yGridOn() const { return yGrid; }
    bool xAxisOn() const { return xAxis; }
    bool yAxisOn() const { return yAxis; }

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType kind);
    void modelChange();

public slots:
    // Refills the curves, the gain and the axes from the model; replots.
    void slotUpdate();
    void slotDisplaySettings(bool autoscale, bool spanscale, bool xAxis, bool yAxis, bool xGrid, bool yGrid);
    // The mouse on the plot canvas (canvas coordinates).
    virtual void slotMousePressed(const QMouseEvent& e);
    virtual void slotMouseReleased(const QMouseEvent& e);
    virtual void slotMouseMoved(const QMouseEvent& e);
    // One axis or grid each; they do not replot.
    void slotXGrid(bool on);
    void slotYGrid(bool on);
    void slotXAxis(bool on);
    void slotYAxis(bool on);
    void slotExpand();
    void slotRemoveFromGroup();
    // The plot debug flag of the main window (applyPlotDebug); kept, it
    // changes nothing shown here.
    void setDebugFlag(int flag) { debug = flag; }

protected slots:
    // The designed texts, then the model's name, tool tip and gain.
    void languageChange() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void refresh();
    void setUpGroup();
    void setUpDetail();
    // Shows the first count points of (x, values) on the curve (no copy).
    void showPoints(QwtPlotCurve* curve, const std::vector<double>& values, int count);
    // The system's step in whole seconds.
    int stepSeconds() const;
    // The coefficient index under the mouse (0 left of x = 0) and the value
    // there.
    int indexAt(const QMouseEvent& e) const;
    double valueAt(const QMouseEvent& e) const;
    QString modelName() const;

    FormHost& host;
    StepModl* model;
    int group;
    std::vector<double> x;
    std::vector<double> a, b, c;
    QwtPlotCurve* aCurve = nullptr;
    QwtPlotCurve* bCurve = nullptr;
    QwtPlotCurve* cCurve = nullptr;
    QwtPlotMarker* zeroLine = nullptr;
    QwtPlotGrid* grid = nullptr;
    bool xGrid = false, yGrid = false, xAxis = false, yAxis = false;
    int n = 0;
    bool dragging = false;
    QMenu* contextMenu = nullptr;
    int debug = 0;
};
