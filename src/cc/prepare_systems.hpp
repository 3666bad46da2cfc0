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
};

// The bare potential of the input, or hifus's own nuclear potential of the
// barrier search when none is given.
BarePotential barePotential(const CcInput& input);

// Throws CcError for an input that cannot run.
PreparedSystems prepareSystems(const CcInput& input);

}  // namespace hifus::cc
