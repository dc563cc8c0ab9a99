// The forms of the system root: how long each engine step took, the
// system's settings, and the detail view that stacks the two.
//
// SystemPlotForm: the curve "dTime" of the root's step durations ("dT")
// over the last "Nhist=" steps, with the now line labelled with the
// current duration.
//   Group mode (1): an item of a display group: no axes or grids, x in
//   seconds relative to now; right click "Details" / "Remove", a double
//   click on the canvas opens the system detail view (systemExpand).
//   Detail mode (0): the upper half of the system detail view: both axes
//   and grids, x in seconds since step 0, the tool bar "System verktøy"
//   in the main window with "Group plot", which returns to the group.
//
// SystemPropertyForm: texts, step counter, log-on levels, sizes, plot and
// update settings, debug switches and the group-lock table. Texts and
// "DebugNR=" go through member updates; "Nmodl=", "Terr=", "GrpLock=" and
// "PlotMax=" are stored directly in the root, without a change-log line,
// like the engine's setters for them. "Terr=" is shown and enabled at
// Manager and Root, but Return in it changes nothing.
//
// SystemDetailForm: the plot form (detail mode) over the property form,
// refreshed by every engine step.
#pragma once

#include "fieldbinder.h"
#include "korvangui.h"
#include "systemplotformbase.h"
#include "systempropertyformbase.h"

#include <QPointer>
#include <QToolBar>
#include <QWidget>
#include <vector>

class Appl;
class FormHost;
class NowMarker;
class QMenu;
class QwtPlotCurve;
class QwtPlotGrid;

class SystemPlotForm : public systemPlotFormBase {
    Q_OBJECT
public:
    enum Mode { DetailMode = 0, GroupMode = 1 };

    SystemPlotForm(FormHost& host, Appl* system, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    ~SystemPlotForm() override;

    // The context menu: "Details" / "Remove" in group mode, "Group plot"
    // in detail mode; null after slotShowGroup.
    QMenu* popupMenu() const { return popup; }
    // Detail mode: the tool bar in the main window; null otherwise.
    QToolBar* toolBar() const { return tools; }
    int mode() const { return formMode; }

    // ---- The plot's state.
    int histLength() const { return nHist; }
    int predLength() const { return nPred; }
    int stepSeconds() const { return stepSecs; }
    int lastStep() const { return last; }
    const std::vector<double>& xValues() const { return x; }
    // The duration of each history position; -1 where no step was fetched.
    const std::vector<double>& yValues() const { return y; }
    QwtPlotCurve* curve() const { return dTime; }
    NowMarker* nowMarker() const { return now; }
    int debugFlag() const { return debug; }

signals:
    void systemExpand();

public slots:
    // Fetches the steps since the last refresh up to step and replots;
    // nothing when step is not past the last one.
    void slotUpdate(int step);
    void slotXGrid(bool on);
    void slotYGrid(bool on);
    void slotXAxis(bool on);
    void slotYAxis(bool on);
    // On: the value axis follows the curve; off: 0 to "PlotMax=".
    void slotAutoScale(bool on);
    // Sets the value axis up again (a new "PlotMax=") and replots.
    void slotReplot();
    void slotRemoveFromGroup();
    void slotExpandSystem();
    // Detail mode: the tool bar and menu go, the main window shows its
    // current group again.
    void slotShowGroup();
    // The main window's plot debug flag (applyPlotDebug); kept, it changes
    // nothing shown here.
    void setDebugFlag(int flag) { debug = flag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setUpGroup();
    void setUpDetail();
    // The bottom axis over the x values, its ticks on the labelled times.
    void setTimeAxis();

    QMenu* popup = nullptr;
    QPointer<QToolBar> tools;
    FormHost& host;
    Appl* system;
    int formMode;
    std::vector<double> x;
    std::vector<double> y;
    int stepSecs = 1;
    int nHist = 1;
    int nPred = 0;
    int nPoints = 1;
    int last = -1;
    double nowX = 0; // the x value of the present
    NowMarker* now = nullptr;
    QwtPlotCurve* dTime = nullptr;
    QwtPlotGrid* grid = nullptr;
    bool autoscale = false, xGrid = false, yGrid = false, xAxis = false, yAxis = false;
    int debug = 0;
};

class SystemPropertyForm : public systemPropertyFormBase {
    Q_OBJECT
public:
    SystemPropertyForm(FormHost& host, Appl* system, QWidget* parent = nullptr, const char* name = nullptr,
                       Qt::WindowFlags fl = Qt::WindowFlags());

    // The name of a "LogOn=" mask: "USER", "OPER", "MNGR", "ROOT", else
    // "NONE".
    static QString levelName(int mask);
    // "GrpLock=" holds one bit per group for the first 32 groups; the
    // cells of later groups are shown disabled.
    static constexpr int LockBits = 32;

    bool isRemote() const { return remote; }
    const BinderTable<Appl>& binderTable() const { return binders; }

signals:
    void propertyChanged();

public slots:
    void slotUpdate(int step);
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotPlotMax() override;
    void slotValueChanged() override;
    void slotNxUpdate(int n) override;
    void slotHistSize(int n) override;
    void slotRemoteDebugClicked() override;
    void slotMasterDebugClicked() override;
    void slotGroupLockChanged(int row, int column) override;

private:
    void buildLockTable();

    FormHost& host;
    BinderTable<Appl> binders;
    Appl* system;
    bool remote;
};

class SystemDetailForm : public QWidget {
    Q_OBJECT
public:
    SystemDetailForm(FormHost& host, Appl* system, QWidget* parent = nullptr, const char* name = nullptr,
                     Qt::WindowFlags fl = Qt::WindowFlags());

    SystemPlotForm* plotForm() const { return plot; }
    SystemPropertyForm* propertyForm() const { return properties; }

signals:
    void propertyChanged();

public slots:
    // The property form, then the plot.
    void slotUpdate(int step);
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotPropertyChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    Appl* system;
    SystemPropertyForm* properties;
    SystemPlotForm* plot;
};
