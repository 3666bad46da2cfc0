#pragma once

// Every physical constant of hifus, in named sets. A consumer names the set it
// uses (constants::model::kCoulombE2, constants::codata::kAtomicMassUnit, ...),
// so a value that differs between sets differs on purpose and in one place.
// Exported to Python as hifus._core.constants.

namespace hifus::constants {

// The model's own values, single-precision decimals widened to double
// (single_precision.hpp): every potential, barrier, Q-value and cross section
// of the default model is defined by them, bit for bit.
namespace model {
// e^2 (MeV fm), the Coulomb energy of two unit charges 1 fm apart.
inline constexpr double kCoulombE2 = 1.44f;
// MeV per atomic mass unit, for binding energies from mass excesses.
inline constexpr double kAtomicMassUnit = 931.4943f;
// Mass excesses (u) of the neutron, and of the neutron less the hydrogen atom.
inline constexpr double kNeutronMassExcess = 0.008665f;
inline constexpr double kNeutronMinusHydrogenMassExcess = 0.00084f;
}  // namespace model

// CODATA 2018 recommended values, as doubles, for unit conversions outside the
// model: nuclear masses for laboratory to centre-of-mass energies, and the
// exact Coulomb constant where a measurement is compared with a barrier.
namespace codata {
inline constexpr double kAtomicMassUnit = 931.49410242;  // MeV
inline constexpr double kElectronMass = 0.51099895000;    // MeV
inline constexpr double kHbarC = 197.3269804;             // MeV fm
inline constexpr double kFineStructureInverse = 137.035999084;
inline constexpr double kCoulombE2 = kHbarC / kFineStructureInverse;  // MeV fm, 1.43996...
}  // namespace codata

// The convention of published coupled-channels fusion calculations (the
// standard method the solver follows), kept so that its numbers compare with
// theirs: hbar c = 197.329 MeV fm, e^2 = hbar c / 137 (1.44036 MeV fm, not
// 1.44) in the bare Coulomb potential, the Coulomb couplings and eta alike,
// and a nucleon mass of 938 MeV in the reduced mass. Sub-barrier sigma moves
// 2-3 % with e^2, so the solver and everything that reports its barrier use
// this set.
namespace coupled_channels {
inline constexpr double kHbarC = 197.329;          // MeV fm
inline constexpr double kFineStructureInverse = 137.0;
inline constexpr double kCoulombE2 = kHbarC / kFineStructureInverse;  // MeV fm
inline constexpr double kNucleonMass = 938.0;      // MeV
}  // namespace coupled_channels

}  // namespace hifus::constants
