#pragma once

namespace hifus::cc {

// The constants of published coupled-channels fusion calculations, kept as
// doubles so that results compare with theirs: e^2 = hbar c / 137 (not 1.44)
// in the bare Coulomb potential, the Coulomb couplings and eta alike.
inline constexpr double kHbarC = 197.329;          // MeV fm
inline constexpr double kNucleonMass = 938.0;      // MeV
inline constexpr double kCoulombE2 = kHbarC / 137.0;  // MeV fm

// 2 mu / hbar^2 (MeV^-1 fm^-2) for the mass numbers of the two nuclei.
inline double twoMuOverHbar2(double AP, double AT) {
    const double mu = kNucleonMass * AP * AT / (AP + AT);
    return 2.0 * mu / (kHbarC * kHbarC);
}

}  // namespace hifus::cc
