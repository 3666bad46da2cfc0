#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "error.hpp"

namespace hifus::fmt {

// The one rule of an energy range FROM:TO:STEP, for every program and the
// page: FROM, FROM + STEP, ... (each FROM + k*STEP, so that no rounding
// accumulates), and TO belongs to the range when it lies within a millionth
// of a step of a point, so that 55:75:0.1 ends at 75 and 1:1.99999999:0.1
// at 2 (11 energies). Energies in MeV; needs STEP > 0 and TO >= FROM.

// Energies of the range; check energyGridSize against a cap first.
inline double energyGridSize(double from, double to, double step) {
    return std::floor((to - from) / step + 1e-6) + 1;
}

// The most energies a run takes: enough for any excitation function; the bound
// keeps a typo such as 1:1000:0.0001 from filling the memory.
inline constexpr std::size_t kMaxEnergies = 100000;

// Callers say which cap was passed in their own words first; this refusal
// keeps a range past the bound (or not a number) from reaching the
// conversion to an integer, which is undefined beyond its range.
inline std::vector<double> energyGrid(double from, double to, double step) {
    const double size = energyGridSize(from, to, step);
    if (!(size >= 1 && size <= static_cast<double>(kMaxEnergies))) {
        throw Error("the energy range " + std::to_string(from) + ":" + std::to_string(to) + ":" +
                    std::to_string(step) + " does not hold 1 to " + std::to_string(kMaxEnergies) +
                    " energies (FROM <= TO, STEP > 0, MeV)");
    }
    const long count = static_cast<long>(size);
    std::vector<double> energies;
    energies.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) energies.push_back(from + static_cast<double>(k) * step);
    return energies;
}

}  // namespace hifus::fmt
