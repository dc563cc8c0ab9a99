// The XY plot of a display group: y against x for one "XYPlot:" item.
//
// Its children, in configuration order, give the content:
//  - "Curve:"    a fixed curve from the item's point lists;
//  - "DynCurve:" the curve whose vectors an engine object offers through
//                CurveX / CurveY ("Type=" chooses which), drawn by an
//                XyObjectCurve and read again at every step;
//  - "DynPoint:" the current point of two variables with a trail of its
//                last positions, drawn by an XyTrace.
// Scales, titles and fixed curves are read once, when the form is made;
// the form refreshes on every step of the system.
#pragma once

#include "formsupport.h"
#include "xyplotformbase.h"

#include <QPointer>
#include <QToolBar>
#include <memory>
#include <vector>

class DynCurve;
class DynPoint;
class QMenu;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;
class Appl;
class FormHost;
class Vector;
class XYPlot;
class Xvr;

// The moving point of a DynPoint with its trail: the newest position first.
class XyTrace {
public:
    // Finds the variables by "xXvr=" and "yXvr=" in the system; only when
    // both exist are the trail curve and the marker made, every point at
    // the current position.
    XyTrace(const DynPoint* point, QwtPlot* plot, Appl* system);

    bool isValid() const { return curve != nullptr; }
    // The marker to the current position; the trail moves one place on.
    void update();

    int size() const { return n; }
    const std::vector<double>& xValues() const { return x; }
    const std::vector<double>& yValues() const { return y; }
    QwtPlotCurve* trailCurve() const { return curve; }
    QwtPlotMarker* pointMarker() const { return marker; }

private:
    Xvr* xVar = nullptr;
    Xvr* yVar = nullptr;
    QwtPlot* plot;
    std::vector<double> x, y;
    QwtPlotCurve* curve = nullptr;
    QwtPlotMarker* marker = nullptr;
    int n = 0;
};

// A curve of an engine object's vectors (node::CurveX, node::CurveY).
class XyObjectCurve {
public:
    // Finds the object by "ObjId=" from the system root; an object that
    // offers no vectors adds nothing.
    XyObjectCurve(const DynCurve* item, QwtPlot* plot, Appl* system);

    bool isValid() const { return curve != nullptr; }
    // Copies the vectors, as many points as the shorter of the two has now.
    void update();

    int size() const { return int(x.size()); }
    const std::vector<double>& xValues() const { return x; }
    const std::vector<double>& yValues() const { return y; }
    QwtPlotCurve* plotCurve() const { return curve; }

private:
    Vector* xVector = nullptr;
    Vector* yVector = nullptr;
    QwtPlot* plot;
    std::vector<double> x, y;
    QwtPlotCurve* curve = nullptr;
};

class XYPlotForm : public xyPlotFormBase {
    Q_OBJECT
public:
    enum Mode { GroupMode = 1 };

    // host: the window the form is shown in.
    XYPlotForm(FormHost& host, const XYPlot* item, int mode, QWidget* parent = nullptr,
               const char* name = nullptr);
    ~XYPlotForm() override;

    const std::vector<std::unique_ptr<XyTrace>>& traces() const { return traceList; }
    const std::vector<std::unique_ptr<XyObjectCurve>>& objectCurves() const { return curveList; }
    // The fixed curves, in configuration order.
    const std::vector<QwtPlotCurve*>& fixedCurves() const { return fixedList; }
    QMenu* popupMenu() const { return contextMenu; }
    QToolBar* toolBar() const { return tools; }
    int mode() const { return formMode; }
    int debugFlag() const { return debug; }

signals:
    // Declared for the main window's connection; an XY plot has no
    // detail view.
    void expandDialog(const QString& name, KorvanGui::DialogType kind);

public slots:
    // Moves the points and reads the object curves again; replots.
    void slotUpdate();
    void slotShowGroup();
    // An XY plot changes nothing: these do nothing.
    void slotUserChanged(KorvanGui::UserLevel level);
    void slotRemoveFromGroup();
    void slotExpandPlot();
    // The plot debug flag of the main window (applyPlotDebug); kept, it
    // changes nothing shown here.
    void setDebugFlag(int flag) { debug = flag; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addFixedCurve(const class Curve* item);

    FormHost& host;
    std::vector<std::unique_ptr<XyTrace>> traceList;
    std::vector<std::unique_ptr<XyObjectCurve>> curveList;
    std::vector<QwtPlotCurve*> fixedList;
    QMenu* contextMenu = nullptr;
    QPointer<QToolBar> tools;
    int formMode;
    QString itemName;
    int debug = 0;
};
