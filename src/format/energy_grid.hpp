#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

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

inline std::vector<double> energyGrid(double from, double to, double step) {
    const long count = static_cast<long>(energyGridSize(from, to, step));
    std::vector<double> energies;
    energies.reserve(static_cast<std::size_t>(count));
    for (long k = 0; k < count; ++k) energies.push_back(from + static_cast<double>(k) * step);
    return energies;
}

// The most energies a run takes: enough for any excitation function; the bound
// keeps a typo such as 1:1000:0.0001 from filling the memory.
inline constexpr std::size_t kMaxEnergies = 100000;

}  // namespace hifus::fmt
