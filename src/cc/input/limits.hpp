#pragma once

#include <cstddef>

#include "format/energy_grid.hpp"

// The caps of the coupled-channels input, in one place: what the TOML and
// classic readers accept, what hifus-cc and the Python module (hifus._cc.limits)
// refuse beyond. A server may cap lower (hifus-web's own caps live with it).
// The defaults of the numerics are the solver's, CcNumerics{} of
// cc/cc_input.hpp (hifus._cc.defaults).

namespace hifus::cc::limits {

inline constexpr int kMinLambda = 1;       // multipolarity of a vibration
inline constexpr int kMaxLambda = 6;
inline constexpr int kMaxPhonons = 10;     // of one vibrational mode
inline constexpr int kMaxLevels = 30;      // of a rotational band, ground state included
inline constexpr double kMaxDr = 0.5;      // fm, the radial step (above 0)
inline constexpr double kMaxRMax = 1000.0; // fm, where the Coulomb matching is made (above 0)
inline constexpr int kMaxJMax = 1000;      // the largest partial wave summed
inline constexpr int kMaxThreads = 1024;   // 0: one per core
inline constexpr std::size_t kMaxEnergies = fmt::kMaxEnergies;  // of one range, as every program

}  // namespace hifus::cc::limits
