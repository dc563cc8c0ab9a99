/*
 * Fills and draws the trend plots of the variable kinds on top of the shared plot form. A step
 * enters slotUpdate, which asks beginRefresh for the first step to fill, lets fillHistory write
 * the measurement, sets the y scale, adds the kind's own arrays and ends with endRefresh, which
 * redraws. The curves read those arrays in place, with slot H-1 being now and later slots the
 * prediction. Drags run the other way: grabValue picks a line at the press and applyValueDrag
 * sends the released value to the engine through sendEntry.
 */
#include "xvrkindplots.h"

#include "appl.h"
#include "dvr.h"
#include "fieldbinder.h"
#include "guicolors.h"
#include "formsupport.h"
#include "mvr.h"
#include "svr.h"
#include "tvr.h"
#include "xvrplotrules.h"

#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>

// ---- The measurement curve every kind has.

MeasPlotForm::MeasPlotForm(FormHost& host, Xvr* v, int mode, const char* kindWord, QWidget* parent, const char* name)
    : XvrPlotForm(host, v, mode, parent, name)
{
    const QString n = QString::fromLatin1(v ? v->Name() : "");
    nameLabel->setText(mode == DetailMode ? QString::fromLatin1(kindWord) + QLatin1Char(' ') + n : n);
    nameLabel->setToolTip(QString::fromLatin1(v ? v->GetText1() : ""));
}

QPen MeasPlotForm::solid(const QColor& c, int width)
{
    return QPen(c, width, Qt::SolidLine);
}

StatusPenMap MeasPlotForm::measPens(std::initializer_list<std::pair<int, QColor>> colours)
{
    auto p = std::make_shared<StatusPens>();
    (*p)[-1] = QPen(Qt::NoPen);
    (*p)[0] = solid(Qt::gray, 2);
    for (const auto& c : colours)
        (*p)[c.first] = solid(c.second, 2);
    return p;
}

void MeasPlotForm::addMeasCurve(StatusPenMap pens, const QString& title)
{
    meas_ = new StatusPenCurve(std::move(pens), measStat, plot);
    meas_->setTitle(title);
    meas_->setAxes(QwtPlot::xBottom, QwtPlot::yLeft);
    meas_->setPenWidth(2);
    // Raw samples are read in place, not copied: x and meas must keep their size and storage as
    // long as the curve lives.
    meas_->setRawSamples(x.data(), meas.data(), H);
    // Only limit curves that exist already get the fallback, so addLimitCurves has to run before
    // addMeasCurve.
    for (StatusCurve* c : {highC_, lowC_})
        if (c)
            c->setFallbackCurve(meas_);
}

void MeasPlotForm::addLimitCurves(const StatusArray& hiOn, std::vector<double>& high, const StatusArray& loOn,
                                  std::vector<double>& low)
{
    const QString n = QString::fromLatin1(variable() ? variable()->Name() : "");
    highC_ = new StatusCurve(hiOn, plot);
    highC_->setTitle(n + QStringLiteral(" - Høygrense"));
    highC_->setTickDirection(0);
    highC_->setPen(solid(Qt::black, 1));
    highC_->setRawSamples(x.data(), high.data(), L);
    lowC_ = new StatusCurve(loOn, plot);
    lowC_->setTitle(n + QStringLiteral(" - Lavgrense"));
    lowC_->setTickDirection(1);
    lowC_->setPen(solid(Qt::black, 1));
    lowC_->setRawSamples(x.data(), low.data(), L);
}

void MeasPlotForm::holdNow(std::vector<double>& values, const StatusArray& on, const smpl& s)
{
    // Slot H-1 is now. With H 120 and L 180 the slots 119 to 179 take the value, while the flag
    // changes in slot 119 alone.
    for (int j = H - 1; j < L; ++j)
        values[size_t(j)] = s.value;
    (*on)[size_t(H - 1)] = (s.status & 1) ? 1 : 0;
}

bool MeasPlotForm::limitsFrom(const smpl& h, const smpl& l, bool& hiOnNow, double& hi, bool& loOnNow, double& lo)
{
    hiOnNow = h.status & 1;
    loOnNow = l.status & 1;
    // A limit that is off leaves hi or lo as the caller set it, so autoscaled can start them at
    // the plot's own range. The result is true even with both off: it says that the kind has
    // limits, not that one is on.
    if (hiOnNow)
        hi = h.value;
    if (loOnNow)
        lo = l.value;
    return true;
}

QString MeasPlotForm::onValueText(const char* label, const smpl& s) const
{
    if (!(s.status & 1))
        return QString();
    return QStringLiteral("\n") + QLatin1String(label) + QLatin1Char('=') + formatValue(s.value);
}

QString MeasPlotForm::measText(const smpl& s) const
{
    const bool good = (SmplBit::ShownStatus(s.status) & SmplBit::Good) != 0;
    return (good ? QStringLiteral("\nMeas=") : QStringLiteral("\nMeasBad=")) + formatValue(s.value);
}

void MeasPlotForm::finishValueDrag()
{
    // The flags go first, so the next press starts with no limit grabbed. slotValueChanged is
    // virtual: for a manipulated variable it copies the engine's values into the lines and
    // redraws.
    dragHigh = dragLow = false;
    slotValueChanged();
    if (mode() == DetailMode)
        emit valueChanged();
}

bool MeasPlotForm::debugShown() const
{
    return debugOn && (userLevel == KorvanGui::Manager || userLevel == KorvanGui::Root);
}

void MeasPlotForm::setMeasPenWidth(int width)
{
    if (meas_)
        meas_->setPenWidth(width);
}

QString MeasPlotForm::probeText(int step)
{
    QString text = XvrPlotForm::probeText(step);
    // A predicted step has no measurement, so its text ends with the base's part.
    if (step <= lastFilled && variable())
        text += measText(variable()->Meas(step));
    return text;
}

// ---- Trend and estimated variables.

QColor TvrPlotForm::colorOf(int color)
{
    switch (color) {
    case 0: return Qt::blue;
    case 1: return guiGreen;
    case 2: return Qt::red;
    case 3: return guiYellow;
    case 4: return Qt::magenta;
    default: return Qt::black;
    }
}

TvrPlotForm::TvrPlotForm(FormHost& host, Xvr* v, int mode, QWidget* parent, const char* name, const char* kindWord)
    : MeasPlotForm(host, v, mode, kindWord, parent, name)
{
    auto* t = dynamic_cast<Tvr*>(v);
    addMeasCurve(measPens({{1, colorOf(t ? t->GetColor() : -1)}}), QString::fromLatin1(v ? v->Name() : ""));
    changeButton->hide();
    stateLabel->hide();
    if (Appl* sys = host.system()) {
        connect(sys, &Appl::signalStep, this, &TvrPlotForm::slotUpdate);
        slotUpdate(sys->GetN());
    }
}

// The plain refresh of a kind with nothing but a measurement. beginRefresh has to come first, as
// it gives f and rules out a null variable; endRefresh comes last, as it moves lastFilled to n,
// the mark from which the next refresh is judged.
void TvrPlotForm::slotUpdate(int n)
{
    int f;
    if (!beginRefresh(n, f))
        return;
    fillHistory(f, n);
    updateYScale();
    endRefresh(n);
}

EvrPlotForm::EvrPlotForm(FormHost& host, Xvr* v, int mode, QWidget* parent, const char* name)
    : TvrPlotForm(host, v, mode, parent, name, "Evr:")
{
}

bool EvrPlotForm::grabValue(const QMouseEvent& e)
{
    auto* evr = dynamic_cast<Evr*>(variable());
    return evr && evr->IsUserInput() && nearValue(e, evr->Meas.Now().value);
}

void EvrPlotForm::applyValueDrag(double v)
{
    // The engine keeps the value within the input range; a refusal shows
    // its reason, and the plot the engine's value at its next refresh.
    if (auto* evr = dynamic_cast<Evr*>(variable()))
        sendEntry(host, [&] { evr->SetUserMeas(v); });
}

// ---- Disturbance variables.

StatusPenMap DvrPlotForm::statusPens()
{
    static const StatusPenMap pens = measPens({{32, Qt::black}, {1024, Qt::red}, {64, Qt::blue}});
    return pens;
}

DvrPlotForm::DvrPlotForm(FormHost& host, Xvr* v, int mode, QWidget* parent, const char* name)
    : MeasPlotForm(host, v, mode, "Dvr:", parent, name)
{
    // The line spans the prediction from x = 0. With P 61 and dt 60 it ends at 3600; with P 0 the
    // max keeps the end at 0.
    deasX[1] = double(std::max(P - 1, 0)) * dt;
    auto* line = new QwtPlotCurve(QStringLiteral("Deas"));
    line->setPen(solid(Qt::black, 1));
    // The curve points at the two members, so writing deasY is enough to move the line at the next
    // replot.
    line->setRawSamples(deasX, deasY, 2);
    line->attach(plot);
    addMeasCurve(statusPens(), QString::fromLatin1(v ? v->Name() : "") + QStringLiteral(" - Meas"));
    // Called here and not in the base constructor, where hasChange would not yet reach this
    // class's override.
    slotUserChanged(userLevel);
    if (Appl* sys = host.system())
        connect(sys, &Appl::signalStep, this, &DvrPlotForm::slotUpdate);
    // The first fill waits for the event loop, when the object is complete and the virtual
    // slotUpdate reaches the final class. slotInitUpdate drops it if a new load has come in
    // between, and the timer does nothing if the form is gone.
    QTimer::singleShot(0, this, &XvrPlotForm::slotInitUpdate);
}

void DvrPlotForm::slotUpdate(int n)
{
    int f;
    if (!beginRefresh(n, f))
        return;
    fillHistory(f, n);
    updateYScale();
    // Both ends get the same value, so the line is level; without data it lies at 0. variable() is
    // not null here, since beginRefresh returned true.
    deasY[0] = deasY[1] = variable()->Deas.HasData() ? variable()->Deas.Now().value : 0.0;
    endRefresh(n);
}

bool DvrPlotForm::grabValue(const QMouseEvent& e)
{
    return nearValue(e, deasY[0]);
}

void DvrPlotForm::applyValueDrag(double v)
{
    // A refused value shows the engine's reason and leaves the line at the
    // engine's value.
    auto* d = dynamic_cast<Dvr*>(variable());
    // On refusal v falls back to the engine's value, or to the line's present height without one:
    // with the engine at 50, a refused drag to 70 puts the line back at 50.
    if (d && !sendEntry(host, [&] { d->SetDeasOn(v); }))
        v = d->Deas.HasData() ? d->Deas.Now().value : deasY[0];
    deasY[0] = deasY[1] = v;
    if (mode() == DetailMode)
        emit valueChanged();
    redraw();
}

// ---- Two-way variables.

SvrPlotForm::SvrPlotForm(FormHost& host, Xvr* v, int mode, QWidget* parent, const char* name)
    : MeasPlotForm(host, v, mode, "Svr:", parent, name), model(size_t(L), 0.0),
      modelOn(std::make_shared<std::vector<int>>(size_t(L), 0))
{
    auto* mc = new LimitCurve(modelOn, plot);
    mc->setTitle(QStringLiteral("modelvalue"));
    mc->setPen(solid(Qt::blue, 2));
    mc->setRawSamples(x.data(), model.data(), L);
    addMeasCurve(measPens({{1, Qt::black}}), QString::fromLatin1(v ? v->Name() : ""));
    changeButton->hide();
    stateLabel->hide();
    if (Appl* sys = host.system()) {
        connect(sys, &Appl::signalStep, this, &SvrPlotForm::slotUpdate);
        slotUpdate(sys->GetN());
    }
}

void SvrPlotForm::slotUpdate(int n)
{
    int f;
    if (!beginRefresh(n, f))
        return;
    fillHistory(f, n);
    updateYScale();
    // The model value of step 0 is never drawn: no model has run for it.
    f = std::max(f, 1);
    shiftHistory(f, n, {&model}, {modelOn});
    auto* s = dynamic_cast<Svr*>(variable());
    // Runs from the first new step through the prediction. With H 120 and n 500, step 500 goes to
    // slot 119 and step 501 to slot 120; the bounds check drops steps outside the L slots.
    for (int i = f; s && i <= n + P - 1; ++i) {
        const int j = H - 1 - (n - i);
        if (j < 0 || j >= L)
            continue;
        model[size_t(j)] = s->ModelValue(i).value;
        (*modelOn)[size_t(j)] = 1;
    }
    endRefresh(n);
}

QString SvrPlotForm::probeText(int step)
{
    QString text = MeasPlotForm::probeText(step);
    if (auto* s = dynamic_cast<Svr*>(variable()))
        text += QStringLiteral("\nModelValue") + formatValue(s->ModelValue(step).value);
    return text;
}

// ---- Manipulated variables.

StatusPenMap MvrPlotForm::statusPens()
{
    static const StatusPenMap pens =
        measPens({{32, Qt::black}, {64, Qt::blue}, {128, guiGreen}, {256, guiGreen}, {512, Qt::red}});
    return pens;
}

// The flag accessors return references; this empty vector is what they refer to when the
// detail-only arrays were not made.
const std::vector<int> MvrPlotForm::noFlags;

StatusPenMap MvrPlotForm::processPens()
{
    static const StatusPenMap pens = [] {
        auto p = std::make_shared<StatusPens>();
        (*p)[-1] = QPen(Qt::NoPen);
        (*p)[0] = QPen(Qt::gray, 1, Qt::DashDotLine);
        (*p)[1] = QPen(Qt::blue, 1, Qt::DashDotLine);
        return p;
    }();
    return pens;
}

bool MvrPlotForm::hasProcessValue() const
{
    Mvr* m = mvr();
    return m && m->HasProcessValue != 0;
}

Mvr* MvrPlotForm::mvr() const
{
    return dynamic_cast<Mvr*>(variable());
}

// Arrays of L slots run on into the prediction, those of H slots end at now, and pred has its own
// P slots over px. In group mode ivf and pv stay empty and ivfOn and pvStat null, and slotUpdate
// tests those pointers.
MvrPlotForm::MvrPlotForm(FormHost& host, Xvr* v, int mode, QWidget* parent, const char* name)
    : MeasPlotForm(host, v, mode, "Mvr:", parent, name), iv(size_t(L), 0.0), high(size_t(L), 0.0), low(size_t(L), 0.0),
      pred(size_t(P), 0.0), ivc(size_t(H), 0.0), ivOn(std::make_shared<std::vector<int>>(size_t(L), 0)),
      hiOn(std::make_shared<std::vector<int>>(size_t(L), 0)), loOn(std::make_shared<std::vector<int>>(size_t(L), 0)),
      ivcOn(std::make_shared<std::vector<int>>(size_t(H), 0))
{
    const QString n = QString::fromLatin1(v ? v->Name() : "");
    addLimitCurves(hiOn, high, loOn, low);
    auto* ivcCurve = new LimitCurve(ivcOn, plot);
    ivcCurve->setTitle(QStringLiteral("IvCalc"));
    ivcCurve->setRawSamples(x.data(), ivc.data(), H);
    ivcC = ivcCurve;
    if (mode == DetailMode) {
        // Sized before setRawSamples takes the address: a later assign could move the storage away
        // from under the curve.
        ivf.assign(size_t(H), 0.0);
        ivfOn = std::make_shared<std::vector<int>>(size_t(H), 0);
        auto* fc = new LimitCurve(ivfOn, plot);
        fc->setTitle(QStringLiteral("IvFilt"));
        fc->setRawSamples(x.data(), ivf.data(), H);
        ivfC = fc;
        if (hasProcessValue()) {
            pv.assign(size_t(H), 0.0);
            pvStat = std::make_shared<std::vector<int>>(size_t(H), -1);
            pvC = new StatusPenCurve(processPens(), pvStat, plot);
            pvC->setTitle(QStringLiteral("process value"));
            pvC->setRawSamples(x.data(), pv.data(), H);
        }
    }
    auto* ic = new LimitCurve(ivOn, plot);
    ic->setTitle(QStringLiteral("Iv"));
    ic->setPen(solid(Qt::black, 2));
    ic->setRawSamples(x.data(), iv.data(), L);
    addMeasCurve(statusPens(), n);
    predC = new QwtPlotCurve(QStringLiteral("Prediksjon"));
    predC->setPen(solid(Qt::black, 2));
    predC->setRawSamples(px.data(), pred.data(), P);
    predC->attach(plot);
    slotUserChanged(userLevel);
    if (mode == GroupMode)
        if (Appl* sys = host.system())
            connect(sys, &Appl::signalStep, this, &MvrPlotForm::slotUpdate);
    QTimer::singleShot(0, this, &XvrPlotForm::slotInitUpdate);
}

void MvrPlotForm::slotUpdate(int n)
{
    int f;
    Mvr* m = mvr();
    if (!m || !beginRefresh(n, f))
        return;
    fillHistory(f, n);
    updateYScale();
    shiftHistory(f, n, {&iv, &high, &low, &ivc, &ivf, &pv}, {ivOn, hiOn, loOn, ivcOn, ivfOn, pvStat});
    // Limits and ideal value are filled through the prediction, up to slot H+P-2, so L must be at
    // least H+P-1.
    for (int i = f; i <= n + P - 1; ++i) {
        const size_t j = size_t(H - 1 - (n - i));
        high[j] = m->High(i).value;
        low[j] = m->Low(i).value;
        iv[j] = m->Iv(i).value;
    }
    for (int i = f; i <= n; ++i) {
        const size_t j = size_t(H - 1 - (n - i));
        // fillHistory has written this status in the same refresh, so it has to run before this
        // loop. Codes from 128 up turn the calculated value on: 128 does, 64 does not.
        const int c = (*measStat)[j];
        (*ivOn)[j] = (m->Iv(i).status & 1) ? 1 : 0;
        (*hiOn)[j] = (m->High(i).status & 1) ? 1 : 0;
        (*loOn)[j] = (m->Low(i).status & 1) ? 1 : 0;
        (*ivcOn)[j] = c > 127 ? 1 : 0;
        ivc[j] = m->IvCalc(i).value;
        // Writes a pair of slots, so step i settles the flag of slot j-1 with its own status, and
        // the next step does the same to slot j. The test on i and j keeps the pair inside the
        // history.
        if (ivfOn && i > 1 && j > 0) {
            // The filtered ideal value is drawn from the step before, and
            // only where the controller acts on the variable.
            const smpl before = m->IvFilt(i - 1), at = m->IvFilt(i);
            ivf[j - 1] = before.value;
            ivf[j] = at.value;
            (*ivfOn)[j - 1] = (c > 127 && (before.status & 1)) ? 1 : 0;
            (*ivfOn)[j] = (c > 127 && (at.status & 1)) ? 1 : 0;
        }
        if (pvStat) {
            const smpl s = m->ProcessValue(i);
            pv[j] = s.value;
            (*pvStat)[j] = (s.status & 1) ? 1 : 0;
        }
    }
    // pred[0] is the planned value of step n itself, drawn at x = 0; grabValue uses it as the
    // handle of the line.
    for (int j = 0; j < P; ++j)
        pred[size_t(j)] = m->GetPlannedValue(n + j).value;
    QColor c;
    switch (m->GetStatus()) {
    case -1: c = Qt::gray; break;
    case 0: c = Qt::black; break;
    case 1: c = Qt::blue; break;
    default: c = guiGreen; break;
    }
    predC->setPen(solid(c, 1));
    endRefresh(n);
}

// Shows a change before the next step: the engine's present samples are stretched flat over the
// prediction, and slotUpdate later replaces them with the values of each step.
void MvrPlotForm::slotValueChanged()
{
    Mvr* m = mvr();
    updateStatusLabel();
    if (!m)
        return;
    holdNow(high, hiOn, m->High.Now());
    holdNow(iv, ivOn, m->Iv.Now());
    holdNow(low, loOn, m->Low.Now());
    redraw();
}

bool MvrPlotForm::limitsNow(bool& hiOnNow, double& hi, bool& loOnNow, double& lo) const
{
    Mvr* m = mvr();
    return m && limitsFrom(m->High.Now(), m->Low.Now(), hiOnNow, hi, loOnNow, lo);
}

void MvrPlotForm::slotUserChanged(KorvanGui::UserLevel level)
{
    // The base stores the level first, because debugShown reads it.
    XvrPlotForm::slotUserChanged(level);
    applyDebugPens();
}

void MvrPlotForm::slotPlotDebug(bool on)
{
    debugOn = on;
    applyDebugPens();
}

void MvrPlotForm::applyDebugPens()
{
    const bool show = debugShown();
    // Without a pen the lines vanish, but slotUpdate keeps filling their arrays, so turning
    // debugging on shows the history at once. ivfC is null in group mode.
    for (QwtPlotCurve* c : {ivcC, ivfC})
        if (c)
            c->setPen(show ? solid(guiYellow, 2) : QPen(Qt::NoPen));
}

QString MvrPlotForm::probeText(int step)
{
    QString text = XvrPlotForm::probeText(step);
    Mvr* m = mvr();
    if (!m)
        return text;
    const smpl h = m->High(step), i = m->Iv(step), l = m->Low(step);
    text += onValueText("High", h) + onValueText("Iv", i);
    if (step > lastFilled) {
        text += QStringLiteral("\nPred=") + formatValue(m->GetPlannedValue(step).value);
    } else {
        text += measText(m->Meas(step));
        if (hasProcessValue())
            text += QStringLiteral("\nPV=") + formatValue(m->ProcessValue(step).value);
    }
    return text + onValueText("Low", l);
}

bool MvrPlotForm::grabValue(const QMouseEvent& e)
{
    Mvr* m = mvr();
    if (!m)
        return false;
    const smpl iv = m->Iv.Now(), hi = m->High.Now(), lo = m->Low.Now();
    // The order settles overlaps: with ideal value and high limit both within 10 pixels, the ideal
    // value is taken and both drag flags stay false, which is how applyDrag tells it from a limit.
    if (m->GetStatus() == XvrStatus::ACTIVE && (iv.status & 1) && nearValue(e, iv.value))
        return true;
    // The assignment is intended: it records the limit for applyDrag and returns true.
    if ((hi.status & 1) && nearValue(e, hi.value))
        return dragHigh = true;
    if ((lo.status & 1) && nearValue(e, lo.value))
        return dragLow = true;
    // P > 0 guards pred[0], as pred is empty without a prediction.
    return m->GetMode() < XvrMode::ACTIVE && P > 0 && nearValue(e, pred[0]);
}

void MvrPlotForm::applyDrag(double v)
{
    Mvr* m = mvr();
    if (!m)
        return;
    // A value the engine refuses shows its reason; the plot shows the
    // engine's value at its next refresh.
    sendEntry(host, [&] {
        if (dragHigh) {
            m->SetHighOn(v);
        } else if (dragLow) {
            m->SetLowOn(v);
        } else if (m->GetStatus() == XvrStatus::ACTIVE && (m->Iv.Now().status & 1)) {
            m->SetIvOn(v);
        } else if (m->GetMode() < XvrMode::ACTIVE && sendEntry(host, [&] { m->SetDeasOn(v); })) {
            // The inner sendEntry tells whether the move was accepted; then the whole prediction
            // is drawn flat at v until the next refresh.
            std::fill(pred.begin(), pred.end(), v);
        }
    });
    finishValueDrag();
}
