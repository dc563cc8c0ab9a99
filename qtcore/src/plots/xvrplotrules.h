// The arithmetic every variable trend plot shares, apart from any widget:
// which steps a refresh fills, the status code of a history sample, the
// y ranges of autoscale and spanscale, the status label text, the probe
// grab and the bottom axis titles of the time formats. XvrPlotForm runs
// them; tests pin them by table.
#pragma once

#include "bffr.h"

#include <QString>

namespace XvrPlotRules {

// Status codes of a shown history step (the kinds' pens map them).
enum StatusCode {
    NeverFilled = -1,
    Bad = 0,
    Good = 1,
    Stopped = 32,
    Tracking = 64,
    Advisory = 128,
    Active = 256,
    AtLimit = 512,
    ManualValue = 1024,
};

// The status code of a sample's status word: 0 when bad (or held), else the first
// flag present of limited, stopped, manual, tracking, advisory, active;
// 1 when none (a failed flag alone is 1).
int statusCode(int statusWord);

// Whether a refresh at step n is skipped: the step is already shown, or
// something after step 0 is shown and n is not a multiple of the refresh
// interval (below 1 counts as 1).
bool skipRefresh(int lastFilled, int n, int interval);

// The first step a refresh at step n fills, for a plot of H history steps
// whose last filled step is lastFilled (-1 nothing yet). remote tells a
// remote display, remoteCount the master's reported history start
// (below 0: none yet, taken as the current step), current the system's
// current step. Never before n - H + 1: older steps are not shown.
int firstFillStep(int lastFilled, int n, int H, bool remote, int remoteCount, int current);

struct Range {
    double min;
    double max;
};

// Autoscale: the plot range [min, max] widened by a fifth of the limit
// range beyond every limit that is on (hiOn/loOn; withLimits tells a
// kind with limits), then widened to take in the value v. A v that is no
// number (NaN: the sample holds no data) widens nothing.
Range autoscaleRange(double min, double max, double v, bool withLimits, bool hiOn, double hi, bool loOn,
                     double lo);

// The value of a measurement sample for the value axis: NaN when it holds
// no data (status 0: nothing was stored there, its value is a 0 that the
// plant never had), so that autoscale leaves it out.
double scaleValue(const smpl& s);

// Spanscale on a refresh: the window moves only when v leaves the middle
// half around centre; returns false (nothing changes) otherwise. On a
// move the window is span wide inside [min, max] where it can be, and
// centre becomes its middle.
bool spanscaleStep(double& min, double& max, double& centre, double v, double span);

// A fresh span window centred on v, kept inside [min, max]; centre
// becomes its middle.
Range spanscaleWindow(double min, double max, double& centre, double v, double span);

// "Trk/ACT" and the like from the variable's mode and status; "STATE" for
// an unknown status.
QString statusLabelText(int mode, int status);

// Whether a press at pixel x grabs a probe whose line is at pixel lineX.
bool probeGrabbed(double x, double lineX);

// The bottom axis title of a time format: seconds, steps or clock time.
QString timeFormatTitle(int format);

// A zoom rectangle in pixels (left <= right, top <= bottom).
struct PixelRect {
    int left, top, right, bottom;
};

// The rectangle a zoom drag from press (x1, y1) to release (x2, y2) zooms
// into: never under 10 pixels in either direction (a click zooms into a
// 10 x 10 area around it).
PixelRect zoomPixels(int x1, int y1, int x2, int y2);

// The zoomed x range from the axis values at the rectangle's left and
// right edges: a range narrower than one step of dt seconds gets two
// steps more on the right.
Range zoomXRange(double from, double to, int dt);

} // namespace XvrPlotRules
