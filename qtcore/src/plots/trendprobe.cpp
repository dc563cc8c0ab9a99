/*
 * Drives the marker of one probe: create makes it without a line, show, moveTo and follow set its
 * step, label and x, and grabbedAt tells whether a press hits it. create must run first, since the
 * others use marker unchecked.
 */
#include "trendprobe.h"

#include "appl.h"
#include "plotmarkers.h"
#include "xvrplotrules.h"

#include <QDateTime>
#include <QPen>
#include <qwt_scale_map.h>

void TrendProbe::create(QwtPlot* plot)
{
    marker = new ProbeMarker(plot);
    marker->setLineStyle(QwtPlotMarker::VLine);
    marker->setLinePen(QPen(Qt::NoPen));
    marker->setLabelPen(QPen(Qt::black, 1, Qt::SolidLine));
}

void TrendProbe::show(int which, bool shown, int lastFilled, int H, int dt, const StepText& text)
{
    on = shown;
    if (on) {
        marker->setLinePen(QPen(which == 1 ? Qt::blue : Qt::red, 1, Qt::SolidLine));
        // With lastFilled 500 and H 120, a step below 380 goes to 499, and so does the starting
        // step 0.
        if (step <= 0 || step < lastFilled - H)
            step = lastFilled - 1;
        marker->setLabel(text(step));
        marker->setXValue(double(step - lastFilled) * dt);
    } else {
        marker->setLinePen(QPen(Qt::NoPen));
        marker->setLabel(QString());
    }
}

void TrendProbe::moveTo(int s, int lastFilled, int dt, const StepText& text)
{
    step = s;
    marker->setLabel(text(step));
    marker->setXValue(double(step - lastFilled) * dt);
}

void TrendProbe::follow(double x, double y, int s, const StepText& text)
{
    step = s;
    marker->setValue(x, y);
    marker->setLabel(text(step));
}

bool TrendProbe::grabbedAt(int px, const QwtScaleMap& xMap) const
{
    return on && XvrPlotRules::probeGrabbed(px, xMap.transform(marker->xValue()));
}

QString TrendProbe::heading(const Appl* system, int s, int lastFilled, int dt)
{
    QDateTime t = QDateTime::currentDateTime().addSecs(qint64(system ? system->GetTerr() : 0) +
                                                       qint64(s - lastFilled) * dt);
    // With dt 10, 12:00:47 loses 7 seconds and becomes 12:00:40; the remainder is taken from the
    // seconds field alone.
    t = t.addSecs(-(t.time().second() % dt));
    return QStringLiteral("%1  %2").arg(s).arg(t.toString(QStringLiteral("hh:mm:ss")));
}
