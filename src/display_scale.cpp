#include "display_scale.h"

#include <cmath>

namespace {

constexpr int largestDpi = 5 * desktop::unscaledDpi;
// X11 and Windows keep a window's size in 16 bits, with a sign on Windows.
constexpr long long largestWindow = 32767;

// Rounds toward minus infinity, where C++ rounds toward zero, by a divisor
// that is positive, as every scale is: a remainder then has the dividend's
// sign, and one below zero is a quotient rounded up.
long long floorDivision(long long dividend, long long positiveDivisor)
{
    return dividend / positiveDivisor - (dividend % positiveDivisor < 0 ? 1 : 0);
}

} // namespace

int desktop::usableDpi(double dpi)
{
    if (std::isnan(dpi) || dpi < unscaledDpi)
        return unscaledDpi;
    if (dpi > largestDpi)
        return largestDpi;
    return static_cast<int>(std::lround(dpi));
}

int desktop::inDisplayPixels(int logical, int dpi)
{
    // To the nearest, a half up: sizes are never negative.
    const long long scaled = (2LL * logical * dpi + unscaledDpi) / (2LL * unscaledDpi);
    return static_cast<int>(scaled < largestWindow ? scaled : largestWindow);
}

int desktop::inLogicalPixels(int physical, int dpi)
{
    return static_cast<int>(floorDivision(static_cast<long long>(physical) * unscaledDpi, dpi));
}
