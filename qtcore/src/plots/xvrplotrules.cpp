/*
 * Plain calculations for trend plots: which steps a refresh fills, what the y and x ranges become
 * and which texts are shown. Nothing is remembered here between calls. What must last from one
 * refresh to the next, such as the spanscale bounds and centre, is passed by reference, and
 * spanscaleWindow sets the centre that spanscaleStep later compares with.
 */
#include "xvrplotrules.h"

#include "xvr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace XvrPlotRules {

int statusCode(int word)
{
    if (!(SmplBit::ShownStatus(word) & SmplBit::Good))
        return Bad;
    // The array order is the precedence: a word with both Limited and Active returns Limited.
    static const int order[] = {SmplBit::Limited,  SmplBit::Stopped,  SmplBit::Manual,
                                SmplBit::Tracking, SmplBit::Advisory, SmplBit::Active};
    for (int flag : order)
        if (word & flag)
            return flag;
    return Good;
}

bool skipRefresh(int lastFilled, int n, int interval)
{
    if (n <= lastFilled)
        return true;
    // An interval of 0 would make the modulo below divide by zero.
    interval = std::max(interval, 1);
    return lastFilled > 0 && n % interval != 0;
}

int firstFillStep(int lastFilled, int n, int H, bool remote, int remoteCount, int current)
{
    int f;
    if (lastFilled >= 0) {
        f = lastFilled + 1;
    } else if (remote) {
        // The master's history reaches back to the step it reported; 0
        // and "none yet" both mean a full history.
        const int r = remoteCount < 0 ? current : remoteCount;
        // With H = 100 and n = current = 250, a master start of 200 fills from 200, while a start
        // of 120 lies before the shown window and fills from 151.
        f = (current - H >= r || r == 0) ? std::max(0, n - H + 1) : r;
    } else {
        f = std::max(0, n - H + 1);
    }
    return std::max(f, n - H + 1);
}

Range autoscaleRange(double min, double max, double v, bool withLimits, bool hiOn, double hi, bool loOn,
                     double lo)
{
    if (withLimits) {
        const double h = hiOn ? hi : max;
        const double l = loOn ? lo : min;
        // A limit that is off lends its plot bound to the margin only: limits 0 and 100 both on
        // give -20 to 120.
        const double m = 0.2 * (h - l);
        if (hiOn)
            max = h + m;
        if (loOn)
            min = l - m;
    }
    // Both comparisons are false for NaN, so the range passes through unchanged.
    if (v < min)
        min = v - 0.2 * (max - v);
    else if (v > max)
        max = v + 0.2 * (v - min);
    return {min, max};
}

double scaleValue(const smpl& s)
{
    return s.status == 0 ? std::numeric_limits<double>::quiet_NaN() : s.value;
}

bool spanscaleStep(double& min, double& max, double& centre, double v, double span)
{
    const double q = span / 4;
    // With span 40, centre 50 and max 100, v = 65 exceeds 60, so the window becomes 45 to 85
    // around 65.
    if (v > centre + q) {
        if (v + span / 2 < max)
            max = v + span / 2;
        min = max - span;
    } else if (v < centre - q) {
        if (v - span / 2 > min)
            min = v - span / 2;
        max = min + span;
    } else {
        return false;
    }
    centre = (min + max) / 2;
    return true;
}

Range spanscaleWindow(double min, double max, double& centre, double v, double span)
{
    Range r;
    // Near an edge the window rests on that edge, and the inner clamp stops a span wider than the
    // range from crossing the other one.
    if (v + span / 2 > max)
        r = {std::max(max - span, min), max};
    else if (v - span / 2 < min)
        r = {min, std::min(min + span, max)};
    else
        r = {v - span / 2, v + span / 2};
    centre = (r.min + r.max) / 2;
    return r;
}

QString statusLabelText(int mode, int status)
{
    static const char* const modes[] = {"Err", "Off", "Trk", "Adv", "Act"};
    static const char* const states[] = {"/ERR", "/OFF", "/TRK", "/ADV", "/ACT"};
    // Guards the table index below, where -1 maps to entry 0.
    if (status < -1 || status > 3)
        return QStringLiteral("STATE");
    const QString m = (mode >= -1 && mode <= 3) ? QString::fromLatin1(modes[mode + 1]) : QStringLiteral("Status");
    return m + QString::fromLatin1(states[status + 1]);
}

bool probeGrabbed(double x, double lineX)
{
    return std::fabs(x - lineX) < 10.0;
}

QString timeFormatTitle(int format)
{
    switch (format) {
    case 0: return QStringLiteral("[seconds]");
    case 1: return QStringLiteral("[steps]");
    case 2: return QStringLiteral("[hh:mm:ss]");
    default: return QString();
    }
}

PixelRect zoomPixels(int x1, int y1, int x2, int y2)
{
    PixelRect r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    // A click has height 0, so h is 5 and the rectangle grows to 10 pixels.
    const int h = 5 - (r.bottom - r.top) / 2;
    if (h > 0) {
        r.top -= h;
        r.bottom += h;
    }
    const int w = 5 - (r.right - r.left + 1) / 2;
    if (w > 0) {
        r.left -= w;
        r.right += w;
    }
    return r;
}

Range zoomXRange(double from, double to, int dt)
{
    if (to - from < dt)
        to += 2.0 * dt;
    return {from, to};
}

} // namespace XvrPlotRules
