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
};

// sigma = (pi / k^2) sum (2J+1) P_J at energy E (c.m., MeV). pocketBottom[J] is
// the bottom of the pocket of the bare J potential (+inf where it is gone): the
// sum ends at the first J whose pocket is gone or lies above E, at jMax, or
// when (2J+1) P_J falls below jTolerance times the sum so far.
PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics);
// The same on a kernel of choice (the one above takes defaultCcKernel()); every
// kernel gives the same sum.
PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, CcKernel kernel);

}  // namespace hifus::cc
