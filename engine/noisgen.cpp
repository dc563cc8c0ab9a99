#include "noisgen.h"

#include "random15.h"

#include <algorithm>
#include <cmath>

namespace {

// The common rule of the switched generators: off, the start is forgotten
// (false); on, the first evaluation takes n as the start and reports it.
bool Switched(int on, int& start, int n, bool* started)
{
    *started = false;
    if (!on) {
        start = -1;
        return false;
    }
    if (start < 0) {
        start = n;
        *started = true;
    }
    return true;
}

// One draw of white noise of amplitude maxA (made positive, stored): the
// start seeds the process-wide generator with (37 n) AND 0x7fff.
float WhiteDraw(bool started, int n, float& maxA)
{
    if (started)
        ProcessRandom().Seed(unsigned(37 * (long long)n) & 0x7fffu);
    maxA = std::fabs(maxA);
    const float r = float(ProcessRandom().Next());
    // 3.0518509e-5 is 1/32767 as a float.
    return (r * 3.0518509e-5f - 0.5f) * maxA * 2.0f;
}

} // namespace

float NoisSine::Calc(int n, float ts)
{
    bool started = false;
    if (!Switched(Sine, SineNon, n, &started))
        return 0.0f;
    // Periods below a minute act as a minute.
    if (SineT < 1.0f)
        SineT = 1.0f;
    // The phase uses 6.28, not 2 pi: the signal is 0 at its start and its
    // period is a little shorter than SineT.
    const double x = std::sin(6.28 * double(n - SineNon) * double(ts) / (60.0 * double(SineT)));
    if (Sine == 2)
        return x > 0.0 ? SineA : -SineA;
    return float(double(SineA) * x);
}

float NoisRamp::Calc(int n, float ts)
{
    bool started = false;
    if (!Switched(Ramp, RampNon, n, &started))
        return 0.0f;
    RampMaxA = std::fabs(RampMaxA);
    // 0.016666668 is 1/60 as a float: RampR is per minute.
    RampA = RampA + ts * RampR * 0.016666668f;
    RampA = std::min(std::max(RampA, -RampMaxA), RampMaxA);
    return RampA;
}

float NoisWite::Calc(int n, float)
{
    bool started = false;
    if (!Switched(Wite, WiteNon, n, &started)) {
        WiteSeedDue = false;
        return 0.0f;
    }
    // Started ahead (Start): the first draw seeds all the same, so that two
    // noises starting in one step draw as they would without it.
    started = started || WiteSeedDue;
    WiteSeedDue = false;
    WiteA = WhiteDraw(started, n, WiteMaxA);
    return WiteA;
}

void NoisWite::Start(int n)
{
    if (!Wite || WiteNon >= 0)
        return;
    WiteNon = n;
    WiteSeedDue = true;
    ProcessRandom().Seed(unsigned(37 * (long long)n) & 0x7fffu);
    WiteMaxA = std::fabs(WiteMaxA);
}

float NoisIwite::Calc(int n, float)
{
    bool started = false;
    if (!Switched(Iwite, IwiteNon, n, &started))
        return 0.0f;
    IwiteA = WhiteDraw(started, n, IwiteMaxA);
    IwiteSum = IwiteSum + IwiteA;
    return IwiteSum;
}

float NoisFilt::Calc(int n, float ts, float u)
{
    bool started = false;
    if (!Switched(Filt, FiltNon, n, &started))
        return u;
    if (started) {
        FiltA = u;
        return u;
    }
    FiltT1 = std::max(FiltT1, 0.0f);
    // A time constant below Ts/120 (0.008333334 is 1/120 as a float) passes
    // the input through.
    const float m = ts * 0.008333334f;
    const float T = std::max(FiltT1, m);
    if (!(ts > 0.0f))
        return FiltA; // no time passes: the state holds
    const float f = 120.0f * T / ts;
    const float g = std::min(std::max((f - 1.0f) / (f + 1.0f), 0.0f), 1.0f);
    const float y = (1.0f - g) * u + g * FiltA;
    FiltA = y;
    return y;
}
