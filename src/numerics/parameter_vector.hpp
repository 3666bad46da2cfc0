#pragma once

#include <array>

namespace hifus {

// The minimiser works on fixed 10-slot vectors and a 10 x 10 direction set;
// only the first n slots are free, the rest keep their start values.
inline constexpr int kParameterSlots = 10;

using ParameterVector = std::array<double, kParameterSlots>;
using DirectionMatrix = std::array<ParameterVector, kParameterSlots>;  // one direction per row

}  // namespace hifus
