#pragma once

#include <vector>

#include "cc/cc_input.hpp"
#include "cc/coupled_system.hpp"
#include "cc/numerov_kernel.hpp"

namespace hifus::cc {

struct PartialWaveSum {
    double sigma = 0.0;  // mb
    double meanL = 0.0;  // hbar
    std::vector<double> penetrability;  // P_J from J = 0
    int belowPocket = 0;  // partial waves absorbed inside the pocket (E at or below its bottom)
};

// sigma = (pi / k^2) sum (2J+1) P_J at energy E (c.m., MeV). pocketBottom[J] is
// the bottom of the pocket of the bare J potential: the sum ends at the first
// J whose pocket is gone, at jMax, or when (2J+1) P_J falls below jTolerance
// times the sum so far. A partial wave whose pocket bottom lies at or above E
// is solved on `inner` (the potential continued inside the pocket, see
// prepare_systems.hpp) when given, and ends the sum when not.
PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, const CoupledSystem* inner = nullptr);
// The same on a kernel of choice (the one above takes defaultCcKernel()); every
// kernel gives the same sum.
PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, CcKernel kernel, const CoupledSystem* inner = nullptr);

}  // namespace hifus::cc
