// The clock the plots' time scales read, fixed while one of these lives, so
// that tick labels and pictures do not depend on when the test runs. 10:37
// is the time the pictures show.
#pragma once

#include "plotscales.h"

#include <QTime>

class ScopedClock {
public:
    explicit ScopedClock(const QTime& t = QTime(10, 37, 0)) : now(t)
    {
        TimeScaleDraw::setClock([this] { return now; });
    }
    ~ScopedClock()
    {
        TimeScaleDraw::setClock(nullptr);
        TimeScaleDraw::setTimeFormat(TimeScaleDraw::Clock);
    }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
    QTime now;
};
