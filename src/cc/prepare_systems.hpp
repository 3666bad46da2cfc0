#pragma once

#include <vector>

#include "cc/cc_input.hpp"
#include "cc/coupled_system.hpp"

namespace hifus::cc {

// Everything that depends on neither E nor J.
struct PreparedSystems {
    BarePotential potential;           // the one used
    double rAbsorption = 0.0;          // fm: the pocket minimum of the bare J = 0 potential
    std::vector<double> pocketBottom;  // MeV, per J while the bare J potential has a pocket
    CoupledSystem coupled;             // all channels
    CoupledSystem bare;                // the entrance channel alone, no coupling
    // For energies at or below a pocket's bottom, where the wave cannot be
    // absorbed at the pocket: the same systems on a grid that starts inside
    // the pocket, the bare potential continued there by
    //   V(r) = V(r_p) - kPocketSlope (r_p - r)^2   (r < r_p, the J = 0 pocket),
    // falling as the nuclei fuse, and the incoming-wave condition imposed at
    // rInner, where this potential lies 20 MeV below the lowest energy. Built
    // only when some energy needs it (inner.channels == 0 otherwise).
    CoupledSystem innerCoupled, innerBare;
    double rInner = 0.0;               // fm
};

// MeV/fm^2: steep, so that the continuation adds little tunnelling of its
// own (10 MeV below the pocket within 0.32 fm, 100 MeV within 1 fm), yet
// smooth (V and V' continuous at r_p) for the incoming-wave start.
inline constexpr double kPocketSlope = 100.0;

// The bare potential of the input, or hifus's own nuclear potential of the
// barrier search when none is given.
BarePotential barePotential(const CcInput& input);

// Throws CcError for an input that cannot run.
PreparedSystems prepareSystems(const CcInput& input);

}  // namespace hifus::cc
