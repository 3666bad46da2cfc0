#pragma once

#include "physics_constants.hpp"

namespace hifus::cc {

// The solver uses the coupled-channels set of constants.hpp throughout: the
// bare Coulomb potential, the Coulomb couplings, eta and the reduced mass.
inline constexpr double kHbarC = constants::coupled_channels::kHbarC;          // MeV fm
inline constexpr double kNucleonMass = constants::coupled_channels::kNucleonMass;  // MeV
inline constexpr double kCoulombE2 = constants::coupled_channels::kCoulombE2;  // MeV fm

// 2 mu / hbar^2 (MeV^-1 fm^-2) for the mass numbers AP, AT of the two nuclei,
// mu = m_N AP AT / (AP + AT) with m_N the convention's nucleon mass.
inline double twoMuOverHbar2(double AP, double AT) {
    const double mu = kNucleonMass * AP * AT / (AP + AT);
    return 2.0 * mu / (kHbarC * kHbarC);
}

}  // namespace hifus::cc
