#pragma once

namespace hifus::fmt {

// A count of grid points or energies: the quotient truncated toward zero. A
// quotient that is not a number or lies beyond the int range gives 0 instead of
// an undefined conversion.
inline int truncatedCount(double quotient) {
    constexpr double kIntLimit = 2147483648.0;
    if (!(quotient > 0.0) || !(quotient < kIntLimit)) return 0;
    return static_cast<int>(quotient);
}

}  // namespace hifus::fmt
