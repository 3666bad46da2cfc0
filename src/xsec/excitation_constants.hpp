#pragma once

#include "barrier/ws_potential.hpp"
#include "physics_constants.hpp"
#include "xsec/barrier_distribution.hpp"

// Constants of the excitation functions, shared by the per-pair terms as the
// formulas read them and by the fast loop, which must use the very same values.
namespace hifus::xsec {

constexpr double kBarrierStep = BarrierDistribution::kBarrierStep;  // MeV: dB of the sums over the grid
constexpr double kEnergyStep = kBarrierStep;                        // MeV: energies step as the barriers do
constexpr double kTwoPi = 6.283185f;
constexpr double kPi = 3.1415925f;
constexpr double kMillibarnPerFm2 = 10;
constexpr double kClassicalRatio = 1.3f;       // E/B above which the Wong formula is taken as its limit
// The elastic correction carries the nuclear potential along the Woods-Saxon
// form factor of the barrier search: its surface and its radius; e^2 is the
// model set's of src/physics_constants.hpp.
constexpr double kDiffuseness = WoodsSaxonPotential::kDiffuseness;

// exp(40) > 2^57, so beyond +-40 the sum 1 + exp(z) rounds to 1 (z < -40) or
// to exp(z) itself (z > 40), whatever the last bits of the exponential. Then
// log(1 + exp(x)) is log(1), exactly +0, with no call of exp; t / (1 + t) is
// exactly 1 for t = exp(y), y > 40, with no call either, and t for y < -40.
constexpr double kNegligibleExponent = 40;
// exp stays finite below this (it overflows at 709.78), so t / (1 + t) is t / t;
// further up t may be inf and the quotient not a number: the arithmetic runs.
constexpr double kFiniteExponent = 700;

}  // namespace hifus::xsec
