#pragma once

#include "single_precision.hpp"

namespace hifus::model {

// Bf = f * B0: below it D_eff may switch to D_1.
inline constexpr double kSwitchFraction = single(0.926f);

// The excitation functions span Emin = 0.65 B0 to Emax = 1.3 B0.
inline constexpr double kLowestEnergyFraction = single(0.65f);
inline constexpr double kHighestEnergyFraction = single(1.3f);

}  // namespace hifus::model
