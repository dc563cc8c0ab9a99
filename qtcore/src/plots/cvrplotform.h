// The trend plot of a controlled variable: the measurement by status, the
// high and low limits, the set point, the open-loop prediction and the
// closed-loop prediction at the controller's evaluation points. In detail
// mode it also overlays the model's nominal value, the prediction bias and,
// for an integrating or DISTLN-transformed variable, the transformed
// measurement, each scaled into the plot by a gain and an offset that move
// only when the overlay leaves its band. With plot debugging at Manager or
// Root it adds the controller's calculated set point and limits. While the
// system runs the operator drags the set point and the limits in the
// prediction area.
#pragma once

#include "xvrkindplots.h"

class BaseAppl;
class Cvr;
class QwtPlotCurve;

class CvrPlotForm : public MeasPlotForm {
    Q_OBJECT
public:
    CvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);

    static StatusPenMap statusPens();
    QString probeText(int step) override;

    // Sends the dragged value v: the high or low limit when one of them was
    // grabbed, else the set point.
    void applyDrag(double v);
    // Which line a press at pixel y grabs while the system runs: 1 the set
    // point, 2 the high limit, 3 the low limit, 0 none.
    int grabAt(double y) const;

    // ---- State, for the detail views and tests.
    bool isInteg() const { return integ; }
    bool isDistln() const { return distln; }
    const std::vector<double>& highValues() const { return high; }
    const std::vector<double>& lowValues() const { return low; }
    const std::vector<double>& setPntValues() const { return setPnt; }
    const std::vector<int>& highOn() const { return *hiOn; }
    const std::vector<int>& lowOn() const { return *loOn; }
    const std::vector<int>& setPntOn() const { return *spOn; }
    const std::vector<double>& openValues() const { return open; }
    const std::vector<double>& closedValues() const { return closed; }
    const std::vector<double>& closedXValues() const { return closedX; }
    const std::vector<double>& nomValues() const { return nomVal; }
    const std::vector<int>& nomFlags() const { return *nomFlag; }
    const std::vector<double>& transValues() const { return trans; }
    const std::vector<int>& transFlags() const { return *transFlag; }
    const std::vector<double>& biasValues() const { return bias; }
    const std::vector<int>& biasFlags() const { return *biasFlag; }
    const std::vector<int>& calcSetPntOn() const { return *calcSpOn; }
    const std::vector<int>& setPntFiltOn() const { return *spFiltOn; }
    QwtPlotCurve* closedCurve() const { return closedC; }
    QwtPlotCurve* openCurve() const { return openC; }
    // Null outside detail mode (transformed: also without Integ or DISTLN).
    ScaledFlagCurve* nomCurve() const { return nomC; }
    ScaledFlagCurve* transCurve() const { return transC; }
    ScaledFlagCurve* biasCurve() const { return biasC; }
    QwtPlotCurve* setPntFiltCurve() const { return spFiltC; }
    // Null until plot debugging first shows them.
    QwtPlotCurve* calcSetPntCurve() const { return calcSpC; }
    QwtPlotCurve* calcHighCurve() const { return calcHiC; }
    QwtPlotCurve* calcLowCurve() const { return calcLoC; }

public slots:
    void slotUpdate(int n) override { slotUpdateCvr(n); }
    void slotValueChanged() override;
    void slotUserChanged(KorvanGui::UserLevel level) override;
    void slotPlotDebug(bool on) override;
    void slotUpdateCvr(int n);

protected:
    bool hasChange() const override { return true; }
    // The set point, else the high limit, else the low limit (grabAt).
    bool grabValue(const QMouseEvent& e) override;
    void applyValueDrag(double v) override { applyDrag(v); }
    bool limitsNow(bool& hiOnNow, double& hi, bool& loOnNow, double& lo) const override;

private:
    Cvr* cvr() const;
    // The debug curves: made the first time debugging shows them at Manager
    // or Root, then only their pens change.
    void applyDebugCurves();
    // The gain and offsets of the detail overlays for the current scale.
    void scaleOverlays(int n);
    // The DISTLN nominal-value curve over PlotMin..PlotMax.
    void scaleNomVal(int n);
    // The closed-loop prediction at evaluation point j.
    double closedAt(int j) const;

    BaseAppl* appl = nullptr;
    bool integ = false, distln = false;
    std::vector<double> high, low, setPnt;
    StatusArray hiOn, loOn, spOn;
    std::vector<double> open, closed, closedX;
    std::vector<int> eval;
    // Detail mode.
    std::vector<double> bias, nomVal, trans, spFilt;
    StatusArray biasFlag, nomFlag, transFlag, spFiltOn;
    // Debug curves.
    std::vector<double> calcSp, calcHi, calcLo;
    StatusArray calcSpOn, calcHiOn, calcLoOn;

    QwtPlotCurve* openC = nullptr;
    QwtPlotCurve* closedC = nullptr;
    QwtPlotCurve* spFiltC = nullptr;
    QwtPlotCurve* calcSpC = nullptr;
    QwtPlotCurve* calcHiC = nullptr;
    QwtPlotCurve* calcLoC = nullptr;
    ScaledFlagCurve* nomC = nullptr;
    ScaledFlagCurve* transC = nullptr;
    ScaledFlagCurve* biasC = nullptr;
    double nomOffset = 0, distNomOffset = 0, distBiasOffset = 0;
};
