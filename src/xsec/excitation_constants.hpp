#pragma once

#include "barrier/ws_potential.hpp"
#include "physics_constants.hpp"
#include "xsec/barrier_distribution.hpp"

// Constants of the excitation functions, shared by the per-pair terms as the
// formulas read them and by the fast loop, which must use the very same values.
namespace hifus::xsec {

constexpr double kEnergyStep = BarrierDistribution::kBarrierStep;  // MeV: energies step as the barriers do
constexpr double kTwoPi = 6.283185f;
constexpr double kPi = 3.1415925f;
constexpr double kMillibarnPerFm2 = 10;
constexpr double kClassicalRatio = 1.3f;       // E/B above which the Wong formula is taken as its limit
// The elastic correction carries the nuclear potential along the Woods-Saxon
// form factor of the barrier search: its surface and its radius; e^2 is the
// one of src/physics_constants.hpp.
constexpr double kDiffuseness = WoodsSaxonPotential::kDiffuseness;

}  // namespace hifus::xsec
