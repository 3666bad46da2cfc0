#pragma once

namespace hifus {

// e^2 (MeV fm), the Coulomb energy of two unit charges 1 fm apart, in its
// single-precision value as every potential and cross section of the code
// uses it.
inline constexpr double kCoulombConstant = 1.44f;

}  // namespace hifus
