// The data of one step-response model element that the FIR and ARX
// identifications work on, in four plots stacked in a group box:
//
//   "URAW"                  the captured raw input (a SlicePlot)
//   "YFILT"                 the captured raw output, with the candidate
//                           simulated over it in green
//   "U model data"          the input rows of the last identification
//   "Y & Ypred model data"  its output rows and the model's prediction
//
// On the raw-input plot the user places slicers (vertical lines) that cut
// the captured samples into slices from 0 to the axis end, and marks each
// slice used or discarded through the plot's context menu; discarded
// slices are shaded grey. slotFIR and slotARX copy those marks into the
// element's per-sample use flags, run the identification in the engine
// and redraw.
//
// The slice table is rebuilt from the slicers whenever one is added or
// dragged, and every such rebuild marks all slices used again. Before an
// identification it is brought up to date with the slicers and the data
// length, keeping the marks of the slices that are unchanged.
#pragma once

#include <QWidget>
#include <qwt_plot.h>

#include <array>
#include <vector>

class FormHost;
class QAction;
class QContextMenuEvent;
class QGroupBox;
class QLabel;
class QMenu;
class QMouseEvent;
class QVBoxLayout;
class QwtPlotMarker;
class StepModl;

class SlicePlot : public QwtPlot {
    Q_OBJECT
public:
    // One slice of the captured samples: start up to but not including
    // end; used when its samples take part in the identification.
    struct Slice {
        int start = 0;
        int end = 0;
        bool used = true;
    };
    static constexpr int MaxSlices = 10;
    static constexpr int MaxSlicers = MaxSlices - 1;
    // A press selects the slicer nearest to it within this many pixels.
    static constexpr int GrabDistance = 50;

    // host: the window whose status bar shows the sample clicked.
    explicit SlicePlot(FormHost& host, QWidget* parent = nullptr, const char* name = nullptr);

    // ---- The slice table.
    int sliceCount() const { return nSlices; }
    const Slice& slice(int i) const { return slices[size_t(i)]; }
    // The table from scratch: 0, every slicer and the bottom axis's end,
    // sorted, each neighbouring pair a used slice. With keepMarks, a slice
    // that was in the old table with the same bounds keeps its mark.
    void rebuildSlices(bool keepMarks = false);

    // ---- The slicers.
    // Every marker on the plot, in the order they were added.
    std::vector<QwtPlotMarker*> slicers() const;
    QwtPlotMarker* activeSlicer() const { return active; }
    // The x value of the last context-menu click (truncated).
    int clickPosition() const { return clickPos; }
    void setClickPosition(int x) { clickPos = x; }
    // The bottom axis's end (truncated): the x limit of every slicer.
    int axisEnd();
    // A slicer of the identification form: titled "Slice", black, 2 wide,
    // at x; not made active. Nothing when MaxSlicers exist; null then.
    QwtPlotMarker* addTitledSlicer(double x);

    QMenu* contextMenu() const { return popup; }
    QAction* useSliceAction() const { return useSlice; }

signals:
    void plotMousePressed(const QMouseEvent& event);
    void plotMouseReleased(const QMouseEvent& event);
    void plotMouseMoved(const QMouseEvent& event);

public slots:
    // Canvas coordinates.
    void slotMousePressed(const QMouseEvent& event);
    void slotMouseReleased(const QMouseEvent& event);
    void slotMouseMoved(const QMouseEvent& event);
    // A slicer at the click position, made active (while fewer than
    // MaxSlicers exist).
    virtual void slotAddSlice();
    // Removes the active slicer; the table keeps its old bounds until the
    // next add or drag.
    virtual void slotRemoveSlice();
    // Marks the slice that begins at the nearest slicer left of the click
    // position (0 without one) used or discarded.
    virtual void slotUseSliceToggled(bool on);
    void slotContextHide();
    void slotContextReplot();

public:
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // The slices' shading under the curves and markers.
    void drawCanvas(QPainter* painter) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void resetSlices();
    // Makes marker the active slicer (red, 4 wide), the previous one black
    // and 3 wide.
    void activate(QwtPlotMarker* marker);
    // The x value under a canvas pixel, truncated and kept on the axis.
    int xAt(int pixel);
    int clampToAxis(int x);

    FormHost& host;
    std::array<Slice, MaxSlices> slices;
    int nSlices = 0;
    QwtPlotMarker* active = nullptr;
    int clickPos = 0;
    bool dragged = false;
    QMenu* popup = nullptr;
    QAction* useSlice = nullptr;
};

class FirArxPlotForm : public QWidget {
    Q_OBJECT
public:
    // host: the window the form is shown in.
    FirArxPlotForm(FormHost& host, StepModl* model, QWidget* parent = nullptr, const char* name = nullptr);

    // Redraws every plot from the model.
    void refreshData();
    // The per-sample use flags from the slice table: each slice's mark on
    // its samples (kept inside the captured data); others keep theirs.
    void copySliceMarks();

    StepModl* model() const { return modl; }
    SlicePlot* uRawPlot = nullptr;
    QwtPlot* yRawPlot = nullptr;
    QwtPlot* uPlot = nullptr;
    QwtPlot* yPlot = nullptr;

public slots:
    virtual void slotFIR();
    virtual void slotARX();
    virtual void slotSelectAll();
    virtual void slotClearAll() {}
    virtual void slotRefreshData() {}
    virtual void slotAddSlice();
    virtual void slotRemoveSlice() {}

private:
    QwtPlot* addPlot(const char* label, const char* name, QwtPlot* plot);
    // Runs one identification between the marks' copy and the redraw.
    template <class Ident>
    void identify(Ident ident);

    StepModl* modl;
    QVBoxLayout* baseLayout = nullptr;
    QGroupBox* box = nullptr;
    // The curves' data (the curves show them without a copy).
    std::vector<double> index, uRaw, yRaw, csim, dataIndex, u, y, yPred;
};
