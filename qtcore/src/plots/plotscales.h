// The axis scale draws of the plots.
//
// ValueScaleDraw    the value (left) axis of the trend plots: labels right
//                   aligned in a small font, no minor ticks.
// TimeScaleDraw     the time (bottom) axis of the trend plots, whose values
//                   are seconds relative to now: ticks on whole clock
//                   minutes, labelled by the one global time format.
// ElapsedTimeScaleDraw  durations as "hh:mm:ss" (the model step response).
// Both label every n-th tick only where labels of every tick would run
// into each other (n counted on the time line, so the labels kept stay
// while the axis moves).
// HiddenScaleDraw   an axis that takes one pixel and draws nothing; every
//                   plot installs it on an axis the operator switched off.
//
// A plot owns its scale draws (QwtPlot::setAxisScaleDraw deletes the one
// it replaces).
//
// Qwt 6.1 caches the texts of tick labels. The time labels change with the
// wall clock, so TimeScaleDraw empties the cache before every draw; a
// replot after the clock moved shows the new times.
#pragma once

#include <QFont>
#include <QList>
#include <QTime>
#include <functional>
#include <qwt_scale_draw.h>

// One tick interval of the time axes and the clock alignment in minutes
// (0: none).
struct TimeTickSpacing {
    int interval;
    int align;
};

class ValueScaleDraw : public QwtScaleDraw {
public:
    ValueScaleDraw();

    // Major ticks with their labels right aligned 10 pixels inside the
    // extent, the backbone; no minor ticks.
    void draw(QPainter* painter, const QPalette& palette) const override;

    const QFont& labelFont() const { return font; }

private:
    QFont font;
};

class TimeScaleDraw : public QwtScaleDraw {
public:
    // The time formats of the labels (setTimeFormat).
    enum Format { Seconds = 0, Steps = 1, Clock = 2, DateFormat = 3 };

    // reference: the origin of the seconds and steps formats; step: the
    // system's step in whole seconds (below 1 counts as 1); terr: the
    // shown system's "Terr=", the seconds added to the clock in its time
    // texts, asked at every draw (none: 0).
    TimeScaleDraw(const QTime& reference, int step, std::function<int()> terr = {});

    // The one time format of every time axis (default Clock); each label
    // reads it, so a change shows at every plot's next redraw.
    static void setTimeFormat(int format);
    static int timeFormat();

    // The wall clock the labels and the tick alignment read; tests set
    // their own. An empty function restores the system clock.
    static void setClock(std::function<QTime()> clock);
    static QTime clockTime();

    // Tick interval and clock alignment for a span of seconds.
    static TimeTickSpacing spacing(int span, int step);
    // The tick positions from lo to hi (seconds relative to now) with the
    // clock at the given minute: on whole clock minutes that are multiples
    // of the alignment. Ticks before lo are left out.
    static QList<double> tickValues(double lo, double hi, int step, int minute);
    // A scale division from lo to hi whose major ticks are those the draw
    // labels at the clock's current minute, so that a grid lines up with
    // the labels; now: the axis value that stands for the present.
    static QwtScaleDiv division(double lo, double hi, int step, double now = 0);

    // The axis value that stands for the present (default 0): a plot whose
    // x values count from step 0 sets it to the current step's value, and
    // the labels count from there.
    void setNowPosition(double now) { nowPos = now; }
    double nowPosition() const { return nowPos; }

    // The ticks of tickValues with their labels centred under them, then
    // the backbone.
    void draw(QPainter* painter, const QPalette& palette) const override;
    // The label of a position v (seconds relative to now) in the global
    // format: the clock time now + the system's Terr= + v.
    QwtText label(double v) const override;

    QTime reference() const { return ref; }
    int step() const { return stepSecs; }
    const QFont& labelFont() const { return font; }
    int labelOffset() const { return offset; }

private:
    // The shown system's "Terr=" seconds.
    int terrSeconds() const { return terr ? terr() : 0; }

    QTime ref;
    int stepSecs;
    std::function<int()> terr;
    int offset; // label baseline below the backbone: font ascent + 4
    QFont font;
    double nowPos = 0;
};

class ElapsedTimeScaleDraw : public QwtScaleDraw {
public:
    // step: the system's step in whole seconds (below 1 counts as 1).
    explicit ElapsedTimeScaleDraw(int step);

    // Ticks at the intervals of the time axes (no clock alignment) with
    // the library's labels in an 8 pt font, then the backbone.
    void draw(QPainter* painter, const QPalette& palette) const override;
    // 00:00:00 plus v whole seconds, "hh:mm:ss", wrapping at 24 hours.
    QwtText label(double v) const override;
    // A scale division from lo to hi whose major ticks are those the draw
    // labels, so that a grid lines up with the labels.
    static QwtScaleDiv division(double lo, double hi, int step);

    int step() const { return stepSecs; }

private:
    int stepSecs;
};

class HiddenScaleDraw : public QwtScaleDraw {
public:
    HiddenScaleDraw();
    // One pixel, whatever the font.
    double extent(const QFont& font) const override;
};
