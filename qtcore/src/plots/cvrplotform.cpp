/*
 * Draws one controlled variable from buffers that its curves read in place, with history and
 * prediction in the same arrays. Each step shifts the arrays, rewrites them from the first stale
 * step onward, then rescales the detail overlays and replaces the predictions. Index H - 1 is the
 * newest step, lower indices are history and higher ones prediction. The user level and the debug
 * switch change pens, and for a DISTLN variable the level also changes the scale of the stored
 * nominal values. A drag starts in grabValue, which notes the grabbed line, and ends in applyDrag,
 * which sends the value to the variable.
 */
#include "cvrplotform.h"

#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "fieldbinder.h"
#include "guicolors.h"
#include "formsupport.h"
#include "plotmarkers.h"
#include "xvrplotrules.h"

#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

namespace {

// A sample of a history that may have no storage (a variable made outside
// an application): bad and 0 then, without the ring's error message.
smpl at(bffr& b, int i)
{
    return b.HasData() ? b(i) : smpl();
}

bool on(bffr& b, int i)
{
    return (at(b, i).status & 1) != 0;
}

// The array is shared so that a curve sees each flag the form writes without being told. A
// negative n gives an empty array.
StatusArray flags(int n)
{
    return std::make_shared<std::vector<int>>(size_t(std::max(n, 0)), 0);
}

// A transformed range narrower than 0.01 counts as 0.01.
double transformedRange(double d)
{
    // The result is a divisor, so a flat or falling transform can neither divide by zero nor turn
    // an overlay upside down. An axis range of 50 over a transformed range of 0.002 gives gain
    // 5000 instead of 25000.
    return d < 0.01 ? 0.01 : d;
}

bool managerOrRoot(KorvanGui::UserLevel level)
{
    return level == KorvanGui::Manager || level == KorvanGui::Root;
}

} // namespace

StatusPenMap CvrPlotForm::statusPens()
{
    static const StatusPenMap pens =
        measPens({{32, Qt::black}, {64, Qt::magenta}, {128, Qt::red}, {256, Qt::red}});
    return pens;
}

// Null when the form has no variable or one of another kind, so callers test the result before
// using it.
Cvr* CvrPlotForm::cvr() const
{
    return dynamic_cast<Cvr*>(variable());
}

// The buffers get their final size here or just below, before the curves take pointers into them.
// Resizing one later would leave its curve reading freed memory.
CvrPlotForm::CvrPlotForm(FormHost& host, Xvr* v, int mode, QWidget* parent, const char* name)
    : MeasPlotForm(host, v, mode, "Cvr:", parent, name), high(size_t(L), 0.0), low(size_t(L), 0.0),
      setPnt(size_t(L), 20.0), hiOn(flags(H)), loOn(flags(H)), spOn(flags(H)), open(size_t(P), 0.0),
      calcSp(size_t(L), 0.0), calcHi(size_t(L), 0.0), calcLo(size_t(L), 0.0), calcSpOn(flags(H)),
      calcHiOn(flags(H)), calcLoOn(flags(H))
{
    Cvr* c = cvr();
    appl = v ? v->GetAppl() : nullptr;
    integ = c && c->IsInteg();
    distln = c && c->TransformType == CvrTransform::DISTLN;
    debugOn = debugFlag() != 0;
    const bool detail = mode == DetailMode;
    // Outside detail mode these vectors stay empty and their flag arrays null, so code that writes
    // them must test for detail mode first. The bias runs on into the prediction and has L values,
    // while the nominal and transformed values cover only the history.
    if (detail) {
        bias.assign(size_t(L), 0.0);
        biasFlag = flags(L);
        nomVal.assign(size_t(H), 0.0);
        nomFlag = flags(H);
        if (integ || distln) {
            trans.assign(size_t(H), 0.0);
            transFlag = flags(H);
        }
        spFilt.assign(size_t(L), 0.0);
        spFiltOn = flags(H);
    }

    const QString n = QString::fromLatin1(v ? v->Name() : "");
    addLimitCurves(hiOn, high, loOn, low);
    if (detail) {
        auto* fc = new LimitCurve(spFiltOn, plot);
        fc->setTitle(QStringLiteral("SetPntFilt"));
        // Starts invisible; applyDebugCurves gives it a visible pen while debugging is shown.
        fc->setPen(QPen(Qt::NoPen));
        fc->setRawSamples(x.data(), spFilt.data(), L);
        spFiltC = fc;
    }
    auto* sc = new LimitCurve(spOn, plot);
    sc->setTitle(QStringLiteral("Setpoint"));
    sc->setPen(solid(Qt::black, 2));
    sc->setRawSamples(x.data(), setPnt.data(), L);
    if (detail) {
        nomC = new ScaledFlagCurve(nomFlag, plot);
        nomC->setTitle(n + QStringLiteral(" - NomVal"));
        nomC->setPen(solid(Qt::blue, 2));
        nomC->setRawSamples(x.data(), nomVal.data(), H);
        if (integ || distln) {
            transC = new ScaledFlagCurve(transFlag, plot);
            transC->setTitle(n + QStringLiteral(" - transformert"));
            transC->setPen(solid(guiYellow, 2));
            transC->setRawSamples(x.data(), trans.data(), H);
        }
        biasC = new ScaledFlagCurve(biasFlag, plot);
        biasC->setTitle(n + QStringLiteral(" - Bias"));
        biasC->setPen(solid(guiGreen, 2));
        biasC->setRawSamples(x.data(), bias.data(), L);
    }
    addMeasCurve(statusPens(), n);
    openC = new QwtPlotCurve(QStringLiteral("Openloop"));
    openC->setPen(QPen(Qt::black, 1, Qt::DashDotLine));
    openC->setRawSamples(px.data(), open.data(), P);
    openC->attach(plot);

    // One closed-loop point per evaluation point, at its time ahead.
    if (c)
        eval = c->GetEval();
    // Both arrays must be complete before the curve takes their pointers, since a later push_back
    // could move closedX. An evaluation point 5 steps ahead with dt 2 lies at x = 10.
    closed.assign(eval.size(), 0.0);
    for (int e : eval)
        closedX.push_back(double(e) * dt);
    closedC = new QwtPlotCurve(QStringLiteral("Closedloop"));
    closedC->setPen(solid(Qt::magenta, 2));
    closedC->setRawSamples(closedX.data(), closed.data(), int(closed.size()));
    closedC->attach(plot);

    if (Appl* sys = host.system())
        connect(sys, &Appl::signalStep, this, &CvrPlotForm::slotUpdateCvr);
    // A zero timer fires from the event loop, so the first fill runs after this constructor has
    // finished.
    QTimer::singleShot(0, this, &XvrPlotForm::slotInitUpdate);
    applyDebugCurves();
    // Sets the overlay pens for the current level, which otherwise would change only at the next
    // change of user.
    if (detail)
        slotUserChanged(userLevel);
}

// Steps f to n are new or stale history, and f has no value until beginRefresh has set it. The
// order below matters: history and value axis first, then the shift, the values, the flags and
// last the overlays, which are scaled from the results.
void CvrPlotForm::slotUpdateCvr(int n)
{
    Cvr* c = cvr();
    int f;
    if (!c || !beginRefresh(n, f))
        return;
    fillHistory(f, n);
    updateYScale();
    const bool detail = mode() == DetailMode;
    // The loops below write only from step f on, so older samples must first move to their new
    // places. A buffer with one value per step that is missing from these lists would drift
    // against the time axis.
    shiftHistory(f, n, {&high, &low, &setPnt, &calcSp, &calcHi, &calcLo, &bias, &nomVal, &trans, &spFilt},
                 {hiOn, loOn, spOn, calcSpOn, calcHiOn, calcLoOn, biasFlag, nomFlag, transFlag, spFiltOn});

    // Limits, set point and the prediction's bias over history and
    // prediction (the rings give their newest value beyond their window).
    for (int i = f; i <= n + P - 1; ++i) {
        // With H = 60 and n = 100, step 100 goes to index 59, step 103 to 62, and step 40 to -1,
        // which is skipped.
        const int j = H - 1 - (n - i);
        if (j < 0 || j >= L)
            continue;
        const size_t u = size_t(j);
        high[u] = at(c->High, i).value;
        low[u] = at(c->Low, i).value;
        setPnt[u] = at(c->SetPnt, i).value;
        // The calculated values are read from step 1 at the earliest, so index positions before it
        // repeat the value of step 1.
        const int ci = std::max(i, 1);
        calcSp[u] = at(c->CalcSetPnt, ci).value;
        calcHi[u] = at(c->CalcHigh, ci).value;
        calcLo[u] = at(c->CalcLow, ci).value;
        if (detail) {
            bias[u] = i > 1 ? at(c->Bias, i).value : 0.0;
            (*biasFlag)[u] = i > 1 ? 1 : 0;
            spFilt[u] = at(c->SetPntFilt, i).value;
        }
    }

    // Flags over the history.
    const bool invNom = distln && !managerOrRoot(userLevel);
    // The flags have only H entries, so this loop stops at the newest step while the one above
    // continues into the prediction.
    for (int i = f; i <= n; ++i) {
        const int j = H - 1 - (n - i);
        if (j < 0 || j >= H)
            continue;
        const size_t u = size_t(j);
        (*hiOn)[u] = on(c->High, i) ? 1 : 0;
        (*loOn)[u] = on(c->Low, i) ? 1 : 0;
        (*spOn)[u] = on(c->SetPnt, i) ? 1 : 0;
        // The controller's own values count only while it acts on the variable.
        const bool acting = (*measStat)[u] >= XvrPlotRules::Advisory;
        (*calcSpOn)[u] = acting ? (*spOn)[u] : 0;
        (*calcHiOn)[u] = acting ? (*hiOn)[u] : 0;
        (*calcLoOn)[u] = acting ? (*loOn)[u] : 0;
        if (!detail)
            continue;
        (*spFiltOn)[u] = acting && on(c->SetPntFilt, i) ? 1 : 0;
        // Below Manager a DISTLN variable's nominal value is stored in engineering units. Step 0
        // first spreads its value over the whole buffer, so the part before the start holds no
        // leftover zeros.
        if (invNom) {
            if (i == 0)
                std::fill(nomVal.begin(), nomVal.end(), c->InvTransform(at(c->NomVal, 0).value));
            nomVal[u] = c->InvTransform(at(c->NomVal, i).value);
        } else {
            nomVal[u] = at(c->NomVal, i).value;
        }
        (*nomFlag)[u] = i != 0 ? 1 : 0;
        if (integ) {
            // The overlay of an integrating variable is the change since the sample before: 10.0
            // followed by 10.4 gives 0.4. The test j > 0 keeps the read of meas[u - 1] inside the
            // buffer.
            trans[u] = (j > 0 && i > 1) ? meas[u] - meas[u - 1] : 0.0;
            (*transFlag)[u] = i > 1 ? 1 : 0;
        } else if (distln) {
            trans[u] = c->Transform(meas[u]);
            (*transFlag)[u] = 1;
        }
    }
    // Must follow the loops, because the gain for an integrating variable is taken from the values
    // just stored in trans and nomVal.
    if (detail)
        scaleOverlays(n);

    // The open-loop curve starts at the newest step itself, with j = 0, and is flat at 0 when
    // there is no prediction series.
    for (int j = 0; j < P; ++j)
        open[size_t(j)] = c->PredSeries.HasData() ? c->PredSeries(n + j) : 0.0;

    if (!appl) {
        // Nothing computes a closed loop for a variable outside an
        // application: draw none rather than stale values.
        std::fill(closed.begin(), closed.end(), 0.0);
        // A sample count of 0 makes the curve draw nothing although the buffers keep their size.
        closedC->setRawSamples(closedX.data(), closed.data(), 0);
    } else if (appl->GetStatus() > ApplMode::TRACKING) {
        for (size_t j = 0; j < closed.size(); ++j)
            closed[j] = closedAt(int(j));
    }
    // Set at every refresh, so a change of the variable's status shows or hides the closed loop at
    // the next step.
    closedC->setPen(c->GetStatus() < XvrStatus::ADVISORY ? QPen(Qt::NoPen) : solid(Qt::magenta, 1));
    endRefresh(n);
}

// LinPred may hold fewer values than there are evaluation points; points without a value give 0.
double CvrPlotForm::closedAt(int j) const
{
    Cvr* c = cvr();
    return c && j >= 0 && j < c->LinPred.Size() ? double(c->LinPred[j]) : 0.0;
}

// An overlay value v is drawn at gain * v + offset on the left axis. The stored offsets persist
// between steps and move only when a curve leaves its band, which keeps the overlays from jumping
// at every step.
void CvrPlotForm::scaleOverlays(int n)
{
    Cvr* c = cvr();
    if (!c || !nomC || !biasC)
        return;
    const QwtScaleDiv& div = plot->axisScaleDiv(QwtPlot::yLeft);
    const double lo = div.lowerBound(), hi = div.upperBound();
    const double mid = (lo + hi) / 2.0, range = hi - lo;
    if (integ) {
        double m = 0.0;
        for (int j = 0; j + 1 < H; ++j)
            m = std::max(m, std::fabs(trans[size_t(j)]));
        for (double v : nomVal)
            m = std::max(m, std::fabs(v));
        // The largest magnitude lands at 80 percent of the half range. On an axis from 0 to 100
        // with m = 0.5 the gain is 80, so 0.5 is drawn at 90. Values that are all almost 0 give
        // gain 0 and a flat line at the offset.
        const double gain = m <= 0.0001 ? 0.0 : std::min(0.8 * (hi - mid) / m, 1000.0);
        biasC->setOffset(lo + 0.3 * range);
        biasC->setGain(gain);
        for (ScaledFlagCurve* s : {transC, nomC}) {
            s->setOffset(mid);
            s->setGain(gain);
        }
    } else if (distln) {
        // The transformed ends of the axis are mapped back onto the axis ends. For 0 to 100 with
        // transforms 1 and 3 the gain is 50 and the base -50, so 1 is drawn at 0 and 3 at 100.
        const double tl = c->Transform(lo), th = c->Transform(hi);
        const double gain = range / transformedRange(th - tl);
        const double base = mid - (tl + th) * gain / 2.0;
        scaleNomVal(n);
        // A bias near 0 rests at 10 percent of the axis. A larger one keeps its offset until it
        // leaves the band from 10 to 90 percent, and is then moved to 20 percent: on 0 to 100, u =
        // 95 gets offset -75.
        const double u = gain * at(c->Bias, n).value;
        if (std::fabs(u) < 0.001)
            distBiasOffset = lo + 0.1 * range;
        else if (u + distBiasOffset < lo + 0.1 * range || u + distBiasOffset > lo + 0.9 * range)
            distBiasOffset = lo + 0.2 * range - u;
        biasC->setOffset(distBiasOffset);
        biasC->setGain(gain);
        transC->setOffset(base);
        transC->setGain(gain);
    } else {
        // Only the offset adapts here, so the curve keeps the axis units. On 0 to 100 a value of
        // 80 with offset 0 lies above 75 and gets offset -30, which then holds while the value
        // stays within 55 to 105.
        const double v = at(c->NomVal, n).value;
        if (v + nomOffset > lo + 0.75 * range || v + nomOffset < lo + 0.25 * range)
            nomOffset = mid - v;
        nomC->setOffset(nomOffset);
        nomC->setGain(1.0);
        biasC->setOffset(0.3 * range + lo - nomOffset);
    }
}

void CvrPlotForm::scaleNomVal(int n)
{
    Cvr* c = cvr();
    if (!c || !distln || !nomC)
        return;
    const double pmax = c->GetPlotMax(), pmin = c->GetPlotMin();
    const double range = pmax - pmin;
    const double tmax = c->Transform(pmax), tmin = c->Transform(pmin);
    const double gain = range / transformedRange(tmax - tmin);
    const double base = (pmin + pmax) / 2.0 - (tmin + tmax) * gain / 2.0;
    // An offset of exactly 0 means not placed yet, and the curve then starts 5 percent of the
    // range lower.
    if (distNomOffset == 0.0)
        distNomOffset = -0.05 * range;
    const double nom = at(c->NomVal, n).value;
    if (managerOrRoot(userLevel)) {
        // The nominal values are in the controller's scale.
        const double mT = gain * c->Transform(at(c->Meas, n).value) + base;
        const double nT = gain * nom + distNomOffset + base;
        const double u = 0.2 * range;
        // The curve may lie up to 20 percent of the range from the measurement, and within the
        // plot limits. On 0 to 100 with mT = 50 and nT = 80 it is moved by -35 to 45, just under
        // the measurement.
        if (nT > std::min(mT + u, pmax) || nT < std::max(mT - u, pmin))
            distNomOffset += (mT - nT) - 0.05 * range;
        nomC->setOffset(base + distNomOffset);
        nomC->setGain(gain);
    } else {
        const double v = c->InvTransform(nom);
        if (v + distNomOffset > pmin + 0.75 * range || v + distNomOffset < pmin + 0.25 * range)
            distNomOffset = (pmin + pmax) / 2.0 - v;
        nomC->setOffset(distNomOffset);
        nomC->setGain(1.0);
    }
}

// The base call comes first because scaleNomVal goes by the stored userLevel, not by the argument.
void CvrPlotForm::slotUserChanged(KorvanGui::UserLevel level)
{
    XvrPlotForm::slotUserChanged(level);
    applyDebugCurves();
    Cvr* c = cvr();
    if (mode() != DetailMode || !nomC || !biasC || !c)
        return;
    const bool manager = managerOrRoot(level);
    const bool operatorUp = manager || level == KorvanGui::Operator;
    // An operator sees the transformed measurement only for an integrating variable, a manager
    // also for a DISTLN one. Lower levels see none of the three overlays.
    const bool showTrans = (level == KorvanGui::Operator && integ) || (manager && (integ || distln));
    const bool showNom = operatorUp;
    const bool showBias = manager;
    if (distln && operatorUp) {
        // Operators read the nominal value in engineering units, managers in
        // the controller's scale.
        const int now = lastStep() >= 0 ? lastStep() : (host.system() ? host.system()->GetN() : 0);
        // The stored values are still in the former level's scale, so the whole window is
        // rewritten. With now = 100 and H = 60, steps 41 to 100 fill indices 0 to 59.
        for (int i = std::max(0, now - H + 1); i <= now; ++i) {
            const double v = at(c->NomVal, i).value;
            nomVal[size_t(H - 1 - (now - i))] = manager ? v : c->InvTransform(v);
        }
        scaleNomVal(now);
    }
    if (transC)
        transC->setPen(showTrans ? solid(guiYellow, 2) : QPen(Qt::NoPen));
    nomC->setPen(showNom ? solid(Qt::blue, 2) : QPen(Qt::NoPen));
    biasC->setPen(showBias ? solid(guiGreen, 2) : QPen(Qt::NoPen));
    redraw();
}

void CvrPlotForm::slotPlotDebug(bool on)
{
    debugOn = on;
    applyDebugCurves();
}

// The calculated buffers are filled at every step whether shown or not, so the curves have their
// full history when first made. Afterwards they are hidden by an empty pen and never removed.
void CvrPlotForm::applyDebugCurves()
{
    const bool show = debugShown();
    // The three curves are made together, so testing one of them is enough.
    if (show && !calcSpC) {
        auto make = [this](StatusArray status, std::vector<double>& values, const char* title) {
            auto* curve = new LimitCurve(std::move(status), plot);
            curve->setTitle(QString::fromLatin1(title));
            curve->setRawSamples(x.data(), values.data(), L);
            // Under the measurement, which stays drawn on top.
            curve->setZ(meas_->z() - 0.5);
            return curve;
        };
        calcSpC = make(calcSpOn, calcSp, "calcSetPnt");
        calcHiC = make(calcHiOn, calcHi, "calcHigh");
        calcLoC = make(calcLoOn, calcLo, "calcLow");
    }
    if (calcSpC) {
        calcSpC->setPen(show ? solid(guiYellow, 2) : QPen(Qt::NoPen));
        calcHiC->setPen(show ? solid(Qt::red, 2) : QPen(Qt::NoPen));
        calcLoC->setPen(show ? solid(Qt::red, 2) : QPen(Qt::NoPen));
    }
    if (spFiltC)
        spFiltC->setPen(show ? solid(guiYellow, 2) : QPen(Qt::NoPen));
}

// Shows a changed limit or set point at once instead of at the next step.
void CvrPlotForm::slotValueChanged()
{
    updateStatusLabel();
    Cvr* c = cvr();
    if (!c)
        return;
    holdNow(high, hiOn, c->High.HasData() ? c->High.Now() : smpl());
    holdNow(setPnt, spOn, c->SetPnt.HasData() ? c->SetPnt.Now() : smpl());
    holdNow(low, loOn, c->Low.HasData() ? c->Low.Now() : smpl());
    redraw();
}

// Without a variable or stored limits this returns false and leaves the four outputs as they were.
bool CvrPlotForm::limitsNow(bool& hiOnNow, double& hi, bool& loOnNow, double& lo) const
{
    Cvr* c = cvr();
    return c && c->High.HasData() && c->Low.HasData() &&
           limitsFrom(c->High.Now(), c->Low.Now(), hiOnNow, hi, loOnNow, lo);
}

QString CvrPlotForm::probeText(int step)
{
    QString text = XvrPlotForm::probeText(step);
    Cvr* c = cvr();
    if (!c)
        return text;
    const int N = lastStep();
    const smpl h = at(c->High, step), s = at(c->SetPnt, step), l = at(c->Low, step);
    text += onValueText("High", h) + onValueText("SetPnt", s);
    if (step > N) {
        if (c->PredSeries.HasData())
            text += QStringLiteral("\nOpen=") + formatValue(c->PredSeries(step));
        if (host.isLinkIdle()) {
            const std::vector<int> e = c->GetEval();
            // Taking the shorter length keeps the index valid in both arrays. With fewer than two
            // points the text is a question mark, as it is beyond the last point.
            const int m = std::min(int(e.size()), c->LinPred.Size());
            int i = 1;
            while (i < m && e[size_t(i)] + N < step)
                ++i;
            if (i < m) {
                // Linear between the two neighbouring evaluation points. With N = 100, step 103,
                // points at 2 and 5 and values 10 and 16, t is 3 and the result (10 * 2 + 16 * 1)
                // / 3 = 12.
                const double t = step - N;
                const double e0 = e[size_t(i - 1)], e1 = e[size_t(i)];
                const double c0 = c->LinPred[i - 1], c1 = c->LinPred[i];
                // Two points at the same step: the later one holds.
                const double pred = e1 > e0 ? (c0 * (e1 - t) + c1 * (t - e0)) / (e1 - e0) : c1;
                text += QStringLiteral("\nPred=") + formatValue(pred);
            } else {
                text += QStringLiteral("\nPred= ?");
            }
        }
    } else {
        text += measText(at(c->Meas, step));
        if (managerOrRoot(userLevel))
            text += QStringLiteral("\nNomVal=") + formatValue(at(c->NomVal, step).value);
    }
    return text + onValueText("Low", l);
}

// The distance is measured in pixels, so the reach of 10 is the same at any scale. Where lines
// overlap the set point wins, then the high limit, and a line that is switched off cannot be
// grabbed.
int CvrPlotForm::grabAt(double y) const
{
    Cvr* c = cvr();
    if (!c)
        return 0;
    const QwtScaleMap ym = plot->canvasMap(QwtPlot::yLeft);
    auto near = [&](const smpl& s) { return (s.status & 1) && std::fabs(ym.transform(s.value) - y) <= 10.0; };
    if (c->SetPnt.HasData() && near(c->SetPnt.Now()))
        return 1;
    if (c->High.HasData() && near(c->High.Now()))
        return 2;
    if (c->Low.HasData() && near(c->Low.Now()))
        return 3;
    return 0;
}

// Both flags are set anew at every press, because applyDrag takes neither flag as meaning the set
// point.
bool CvrPlotForm::grabValue(const QMouseEvent& e)
{
    const int grab = grabAt(e.pos().y());
    dragHigh = grab == 2;
    dragLow = grab == 3;
    return grab != 0;
}

void CvrPlotForm::applyDrag(double v)
{
    Cvr* c = cvr();
    if (!c)
        return;
    // A value the engine refuses shows its reason; the plot shows the
    // engine's value at its next refresh.
    sendEntry(host, [&] {
        if (dragHigh)
            c->SetHighOn(v);
        else if (dragLow)
            c->SetLowOn(v);
        else
            c->SetSetPntOn(v);
    });
    finishValueDrag();
}
