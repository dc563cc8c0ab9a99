// The plot of a calculated variable (CalcPvr): the measurement history of
// the variable it writes, blue where good and grey where bad, with the
// vertical "now" line.
//
// Group mode (1): an item of a display group. It follows the group's
// display settings, refreshes on every step by itself, opens the
// calculated variable's detail view on a double click and has the context
// menu "Details" / "Remove" (also opened with Return or Enter).
// Detail mode (0): the lower half of the calculated variable's detail
// view, with both axes and grids, the tool bar "Pvr tools" and the menu
// "Xvr Details" in the main window; the detail view calls slotUpdate on
// every step.
//
// A calculated variable that writes no variable shows only its title.
#pragma once

#include "formsupport.h"
#include "plotcurves.h"
#include "pvrplotformbase.h"

#include <QPointer>
#include <QToolBar>
#include <vector>

class CalcPvr;
class FormHost;
class NowMarker;
class QMenu;
class Xvr;

class PvrPlotForm : public pvrPlotFormBase {
    Q_OBJECT
public:
    enum Mode { DetailMode = 0, GroupMode = 1 };

    // host: the window the form is shown in.
    PvrPlotForm(FormHost& host, CalcPvr* pvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    ~PvrPlotForm() override;

    // The pens of every calculated-variable plot: -1 a no-pen (not filled
    // yet), 0 grey (bad), 1 blue (good), each 2 wide.
    static StatusPenMap statusPens();

    // ---- What the main window and the detail view use.
    // The context menu (group mode) or the "Xvr Details" menu (detail
    // mode); null after slotShowGroup.
    QMenu* popupMenu() const { return contextMenu; }
    QToolBar* toolBar() const { return tools; }
    int mode() const { return formMode; }
    bool hasPlot() const { return plotOn; }
    int debugFlag() const { return debug; }

    // ---- The plot's state, for tests and the detail view.
    int histLength() const { return H; }
    int predLength() const { return P; }
    int stepSeconds() const { return dt; }
    int lastStep() const { return lastFilled; }
    const std::vector<double>& xValues() const { return x; }
    const std::vector<double>& values() const { return vals; }
    const std::vector<int>& statuses() const { return *status; }
    StatusPenCurve* measCurve() const { return curve; }
    NowMarker* nowMarker() const { return now; }
    bool isAutoscale() const { return autoscale; }
    bool isSpanscale() const { return spanscale; }

signals:
    void expandDialog(const QString& name, KorvanGui::DialogType kind);

public slots:
    // Fills the points up to step n (nothing when n is not past the last
    // step filled) and replots.
    virtual void slotUpdate(int n);
    void slotDisplaySettings(bool autoscale, bool spanscale, bool xAxis, bool yAxis, bool xGrid, bool yGrid);
    // Detail mode: back to the display group.
    void slotShowGroup();
    void slotExpand();
    void slotRemoveFromGroup();
    // The plot debug flag of the main window (applyPlotDebug); kept, it
    // changes nothing shown here.
    void setDebugFlag(int flag) { debug = flag; }

protected slots:
    // The designed texts, then the title and tool tip of this variable.
    void languageChange() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setUpPlot();
    void setUpGroup();
    void setUpDetail();
    // The first step the next fill starts at.
    int firstFillStep(int n) const;
    // The bottom axis over the x values, its ticks (and the grid's) on the
    // times the time axis labels.
    void setTimeAxis();
    QString pvrName() const;
    Xvr* variable() const;

    QPointer<QToolBar> tools;
    FormHost& host;
    CalcPvr* pvr;
    int formMode;
    std::vector<double> x;
    std::vector<double> vals;
    StatusArray status;
    bool plotOn = false;
    int dt = 1;
    int H = 0;
    int P = 0;
    int L = 0;
    int lastFilled = -1;
    double nowX = 0; // the x value of the present
    StatusPenCurve* curve = nullptr;
    NowMarker* now = nullptr;
    bool xGrid = false, yGrid = false, autoscale = false, spanscale = false, xAxis = false, yAxis = false;
    QMenu* contextMenu = nullptr;
    class QwtPlotGrid* grid = nullptr;
    int debug = 0;
};
