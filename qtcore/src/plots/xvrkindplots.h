// The trend plots of the variable kinds on XvrPlotForm: manipulated
// (limits, ideal value, debug curves, process value, planned moves),
// disturbance (the manual move line over the prediction), trend and
// estimated (one colour from "Color="), two-way (the model value).
#pragma once

#include "bffr.h"
#include "xvrplotform.h"

#include <initializer_list>
#include <utility>

class Mvr;
class QwtPlotCurve;

// A kind with one measurement curve by status.
class MeasPlotForm : public XvrPlotForm {
    Q_OBJECT
public:
    MeasPlotForm(FormHost& host, Xvr* xvr, int mode, const char* kindWord, QWidget* parent, const char* name);
    void setMeasPenWidth(int width) override;
    QString probeText(int step) override;
    StatusPenCurve* measCurve() const { return meas_; }

protected:
    // A solid pen.
    static QPen solid(const QColor& c, int width);
    // The pens of a measurement: -1 none, 0 grey, and each further status
    // its colour, all solid and 2 wide.
    static StatusPenMap measPens(std::initializer_list<std::pair<int, QColor>> colours);
    // Adds the measurement curve over the base's arrays with the pens; the
    // limit lines, when added before, take its y range while they are off.
    void addMeasCurve(StatusPenMap pens, const QString& title);
    // Adds the high and low limit lines over the time axis, black, 1 wide,
    // hatched on the forbidden side: "<name> - Høygrense" and
    // "<name> - Lavgrense".
    void addLimitCurves(const StatusArray& hiOn, std::vector<double>& high, const StatusArray& loOn,
                        std::vector<double>& low);
    // The sample s held from now over the prediction: values H-1..L-1 and
    // the on flag of now.
    void holdNow(std::vector<double>& values, const StatusArray& on, const smpl& s);
    // The limits now for autoscale from the high and low samples.
    static bool limitsFrom(const smpl& h, const smpl& l, bool& hiOnNow, double& hi, bool& loOnNow, double& lo);
    // "\n<label>=value" when s is on, else nothing.
    QString onValueText(const char* label, const smpl& s) const;
    // "\nMeas=value", or "\nMeasBad=value" for a bad sample.
    QString measText(const smpl& s) const;
    // After a drag was sent: the grabbed limit is let go, the lines follow
    // the new values, and a detail view is told.
    void finishValueDrag();
    // Plot debugging is on and the user is Manager or Root.
    bool debugShown() const;

    StatusPenCurve* meas_ = nullptr;
    bool debugOn = false;
    bool dragHigh = false, dragLow = false;

private:
    StatusCurve* highC_ = nullptr;
    StatusCurve* lowC_ = nullptr;
};

class TvrPlotForm : public MeasPlotForm {
    Q_OBJECT
public:
    // Also for a lab-sample variable.
    TvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr,
                const char* kindWord = "Tvr:");
    // The pen colour of a "Color=" value.
    static QColor colorOf(int color);
public slots:
    void slotUpdate(int n) override;
};

// With "UserInput=" on, the operator drags the measurement in the
// prediction area to a new entered value.
class EvrPlotForm : public TvrPlotForm {
    Q_OBJECT
public:
    EvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);
public slots:
    // Only stores the level: the form has nothing that depends on it.
    void slotUserChanged(KorvanGui::UserLevel level) override { userLevel = level; }

protected:
    // The current measurement, with "UserInput=" on; sent as "UserMeas=".
    bool grabValue(const QMouseEvent& e) override;
    void applyValueDrag(double v) override;
};

class DvrPlotForm : public MeasPlotForm {
    Q_OBJECT
public:
    DvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    static StatusPenMap statusPens();
    const double* deasLine() const { return deasY; }
public slots:
    void slotUpdate(int n) override;
    void slotValueChanged() override { updateStatusLabel(); }

protected:
    bool hasChange() const override { return true; }
    // The manual move line; the line moves at once, before the engine has
    // applied the move.
    bool grabValue(const QMouseEvent& e) override;
    void applyValueDrag(double v) override;

private:
    double deasX[2] = {0, 0};
    double deasY[2] = {0, 0};
};

class SvrPlotForm : public MeasPlotForm {
    Q_OBJECT
public:
    SvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    QString probeText(int step) override;
    const std::vector<double>& modelValues() const { return model; }
    const std::vector<int>& modelFlags() const { return *modelOn; }
public slots:
    void slotUpdate(int n) override;

private:
    std::vector<double> model;
    StatusArray modelOn;
};

class MvrPlotForm : public MeasPlotForm {
    Q_OBJECT
public:
    MvrPlotForm(FormHost& host, Xvr* xvr, int mode, QWidget* parent = nullptr, const char* name = nullptr);
    static StatusPenMap statusPens();
    QString probeText(int step) override;
    const std::vector<double>& predValues() const { return pred; }
    const std::vector<int>& highOn() const { return *hiOn; }
    const std::vector<int>& lowOn() const { return *loOn; }
    const std::vector<int>& ivCalcOn() const { return *ivcOn; }
    QwtPlotCurve* predCurve() const { return predC; }
    QwtPlotCurve* ivCalcCurve() const { return ivcC; }
    // Detail mode only (else null and empty): the filtered ideal value and,
    // for a variable with a process value, that value by status.
    QwtPlotCurve* ivFiltCurve() const { return ivfC; }
    const std::vector<double>& ivFiltValues() const { return ivf; }
    const std::vector<int>& ivFiltOn() const { return ivfOn ? *ivfOn : noFlags; }
    StatusPenCurve* processCurve() const { return pvC; }
    const std::vector<double>& processValues() const { return pv; }
    const std::vector<int>& processStatus() const { return pvStat ? *pvStat : noFlags; }
    // The pens of the process value: -1 none, 0 grey and 1 blue, both 1
    // wide and dash-dotted.
    static StatusPenMap processPens();

public slots:
    void slotUpdate(int n) override;
    void slotValueChanged() override;
    void slotUserChanged(KorvanGui::UserLevel level) override;
    void slotPlotDebug(bool on) override;

public:
    // Sends the dragged value v: the high or low limit when one of them was
    // grabbed, else the ideal value of an active variable with it on, else
    // the manual move of a variable below active.
    void applyDrag(double v);

protected:
    bool hasChange() const override { return true; }
    // The ideal value of an active variable, the limits, the start of the
    // prediction below active, in this order.
    bool grabValue(const QMouseEvent& e) override;
    void applyValueDrag(double v) override { applyDrag(v); }
    bool limitsNow(bool& hiOnNow, double& hi, bool& loOnNow, double& lo) const override;

private:
    void applyDebugPens();
    Mvr* mvr() const;

    bool hasProcessValue() const;

    std::vector<double> iv, high, low, pred, ivc, ivf, pv;
    StatusArray ivOn, hiOn, loOn, ivcOn, ivfOn, pvStat;
    QwtPlotCurve* predC = nullptr;
    QwtPlotCurve* ivcC = nullptr;
    QwtPlotCurve* ivfC = nullptr;
    StatusPenCurve* pvC = nullptr;
    static const std::vector<int> noFlags;
};
