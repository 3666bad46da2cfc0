#pragma once

#include "barrier/ws_potential.hpp"
#include "physics_constants.hpp"

// Constants of the excitation functions, shared by the per-pair terms as the
// formulas read them and by the fast loop, which must use the very same values.
namespace hifus::xsec {

constexpr double kEnergyStep = 0.1f;           // MeV, the same value as the barrier grid step
constexpr double kTwoPi = 6.283185f;
constexpr double kPi = 3.1415925f;
constexpr double kMillibarnPerFm2 = 10;
constexpr double kClassicalRatio = 1.3f;       // E/B above which the Wong formula is taken as its limit
// The elastic correction carries the nuclear potential along the Woods-Saxon
// form factor of the barrier search: its surface and its radius.
constexpr double kDiffuseness = WoodsSaxonPotential::kDiffuseness;

}  // namespace hifus::xsec
