#pragma once

// Constants of the excitation functions, shared by the per-pair terms as the
// formulas read them and by the fast loop, which must use the very same values.
namespace hifus::xsec {

constexpr double kEnergyStep = 0.1f;           // MeV, the same value as the barrier grid step
constexpr double kTwoPi = 6.283185f;
constexpr double kPi = 3.1415925f;
constexpr double kMillibarnPerFm2 = 10;
constexpr double kClassicalRatio = 1.3f;       // E/B above which the Wong formula is taken as its limit
constexpr double kCoulombConstant = 1.44f;     // e^2, MeV fm
constexpr double kCubeRootExponent = 0.3333f;  // not 1/3: the radii are tuned with it
constexpr double kRadiusSlope = 1.27f;         // fm
constexpr double kRadiusOffset = 1.37f;        // fm
constexpr double kDiffuseness = 0.75;          // fm

}  // namespace hifus::xsec
