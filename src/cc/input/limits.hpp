#pragma once

#include <cstddef>
#include <cstdint>

#include "format/energy_grid.hpp"

// The caps of the coupled-channels input, in one place: what the TOML and
// classic readers accept, what hifus-cc and the Python module (hifus._cc.limits)
// refuse beyond. The bounds of the values and of the work are in hifus::cc, the
// structure and numerics caps in hifus::cc::limits. A server may cap lower
// (hifus-web's own caps live with it). The defaults of the numerics are the
// solver's, CcNumerics{} of cc/cc_input.hpp (hifus._cc.defaults).

namespace hifus::cc {

// Bounds of hifus-cc's input values. A value outside is an input error naming
// its key: past these the model means nothing (a deformation of 1e300) or the
// numbers overflow before any physics is done.
inline constexpr double kMaxEnergy = 1.0e4;        // MeV, c.m. or lab
inline constexpr double kMaxDeformation = 2.0;     // |beta|, nuclear and Coulomb
inline constexpr double kMaxExcitation = 100.0;    // MeV, a phonon or E(2+)
inline constexpr double kMaxRadiusParameter = 3.0; // fm, r_c and r0
inline constexpr double kMaxDepth = 1.0e4;         // MeV, V0
inline constexpr double kMaxDiffuseness = 5.0;     // fm, a
inline constexpr double kMaxDStep = 100.0;         // MeV, step of the barrier distribution
inline constexpr double kMaxMassNumber = 500.0;    // A of the classic form
// The transfer channel's Q-value and form-factor strength F (F dV_N/dr): with
// dr = 0.05 fm the integrator follows a closed channel up to |Q| of about
// 1000 MeV; F of a few fm is already far past any measured coupling.
inline constexpr double kMaxTransferQ = 1000.0;      // MeV
inline constexpr double kMaxTransferStrength = 10.0; // fm

// The work a calculation may ask for, estimated before it starts
// (cc/work_estimate.hpp). Beyond the refusal cap it would run for weeks on one
// core; past the warning it runs for more than about a minute.
inline constexpr double kRefuseCoreSeconds = 7 * 24 * 3600.0;
inline constexpr double kWarnCoreSeconds = 60.0;
// Memory of the coupling matrices and their eigenvectors on the grid, at most
// this and at most the machine's physical memory.
inline constexpr std::uint64_t kMaxMemoryBytes = std::uint64_t{64} << 30;

}  // namespace hifus::cc

// The structure and numerics caps.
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
