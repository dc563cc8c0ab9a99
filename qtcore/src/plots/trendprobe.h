// A probe of a trend plot: a vertical line the operator moves along the
// time axis (probe 1 blue, probe 2 red), labelled with the text of the
// step it stands on. The plot's owner gives the text of a step and
// replots; where the label stands in height is the owner's too.
#pragma once

#include <QString>
#include <functional>

class Appl;
class ProbeMarker;
class QwtPlot;
class QwtScaleMap;

struct TrendProbe {
    using StepText = std::function<QString(int step)>;

    ProbeMarker* marker = nullptr;
    bool on = false;
    bool dragging = false;
    int step = 0;
    // The label's height is placed afresh when the probe is next shown.
    bool placeLabel = true;

    // Makes the marker on the plot: a vertical line without a pen until
    // the probe is shown, its label black.
    void create(QwtPlot* plot);
    // Shows the probe (which: 1 or 2) on its step, which moves to the step
    // before lastFilled when it lies outside the history of H steps; or
    // hides the line and its label.
    void show(int which, bool shown, int lastFilled, int H, int dt, const StepText& text);
    // Puts the probe on step s; lastFilled is the step at x = 0.
    void moveTo(int s, int lastFilled, int dt, const StepText& text);
    // Puts the marker at the pointer's plot values (x, y), on step s.
    void follow(double x, double y, int s, const StepText& text);
    // Whether the probe is shown and a press at pixel column px grabs its
    // line.
    bool grabbedAt(int px, const QwtScaleMap& xMap) const;

    // "step  hh:mm:ss": the clock time of step s, lastFilled being now, the
    // time error of the system shown (null: none) added and rounded down to
    // a whole step of dt seconds.
    static QString heading(const Appl* system, int s, int lastFilled, int dt);
};
