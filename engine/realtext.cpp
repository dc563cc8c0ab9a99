/*
 * Formats with a growing digit count until the text parses back to an equal number.
 */
#include "realtext.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

template <class T>
std::string ShortestText(T v, int leastDigits, int mostDigits)
{
    char text[64];
    // A minimum below 1 becomes 1, one above the limit becomes the limit.
    int digits = leastDigits < 1 ? 1 : (leastDigits > mostDigits ? mostDigits : leastDigits);
    for (;; ++digits) {
        const std::to_chars_result w = std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
        if (w.ec != std::errc())
            return std::string();
        // Infinity and NaN return at once; NaN equals nothing, itself included, so the comparison
        // below could not accept it.
        if (!std::isfinite(v) || digits >= mostDigits)
            return std::string(text, w.ptr);
        T back{};
        const std::from_chars_result r = std::from_chars(text, w.ptr, back);
        if (r.ec == std::errc() && back == v)
            return std::string(text, w.ptr);
    }
}

} // namespace

// 17 significant digits tell every double apart, 9 every float.
std::string RealText(double v, int leastDigits)
{
    return ShortestText(v, leastDigits, 17);
}

std::string FloatText(float v, int leastDigits)
{
    return ShortestText(v, leastDigits, 9);
}

float SingleOf(double v)
{
    // Casting a finite double beyond the float range is undefined, hence the test; NaN fails it
    // and goes through the cast.
    if (std::fabs(v) > double(FLT_MAX))
        return v > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(v);
}
