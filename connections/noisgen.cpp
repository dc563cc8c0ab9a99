/*
 * Scales one draw of the process-wide generator per call, so that 0 gives -WiteMaxA and 32767
 * gives about +WiteMaxA.
 */
#include "noisgen.h"

#include "random15.h"

#include <cmath>

float NoisWite::Calc(int n)
{
    if (!Wite) {
        WiteNon = -1;
        return 0.0f;
    }
    if (WiteNon < 0) {
        WiteNon = n;
        ProcessRandom().Seed(unsigned(37 * (long long)n) & 0x7fffu);
    }
    WiteMaxA = std::fabs(WiteMaxA);
    const float r = float(ProcessRandom().Next());
    // 3.0518509e-5 is 1/32767 as a float.
    WiteA = (r * 3.0518509e-5f - 0.5f) * WiteMaxA * 2.0f;
    return WiteA;
}
