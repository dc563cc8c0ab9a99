#include "blendindex.h"

#include <cmath>

namespace {

// A result below the floor is the floor; anything else, NaN included, as
// computed.
double Floored(double v)
{
    return v < BlendIndexFloor ? BlendIndexFloor : v;
}

} // namespace

double SafeDiv(double a, double b, const char*)
{
    return std::fabs(b) >= 0.0001 ? a / b : a;
}

double PourIndex(double T)
{
    return std::pow(10.0, (T + 73.3) * 0.03366);
}

double PourFromIndex(double i)
{
    // 29.708853238265 is 1 / 0.03366.
    return Floored(29.708853238265 * std::log10(i) - 73.3);
}

double ViscIndex(double v)
{
    return Floored(33.468 * std::log10(std::log10(v + 0.8)) + 23.097);
}

double ViscFromIndex(double i)
{
    // 0.02987928767778176 is 1 / 33.468.
    return std::pow(10.0, std::pow(10.0, (i - 23.097) * 0.02987928767778176)) - 0.8;
}

double FlashIndex(double T)
{
    return std::pow(10.0, 4345.2 / (1.8 * T + 32.0 + 383.0) - 6.1188);
}

double FlashFromIndex(double i)
{
    // 415 = 32 + 383; 0.5555555555555556 is 5/9, back to Celsius.
    return Floored((4345.2 / (std::log10(i) + 6.1188) - 415.0) * 0.5555555555555556);
}
