#include "potentials/proximity_potential.hpp"

#include <cmath>

#include "nuclear_radii.hpp"
#include "physics_constants.hpp"

namespace hifus {
namespace {

// Strength K = 4 pi gamma b Rbar, the surface tension gamma lowered by the neutron skins.
constexpr double kSurfaceWidth = 1.0;               // b, fm
constexpr double kRadiusConstantSquared = 1.2996f;  // r0^2 = (1.14 fm)^2
constexpr double kSurfaceEnergy = 18.36f;           // MeV (not 18.63)
constexpr double kSkinSurfaceEnergy = 35.4f;        // MeV
constexpr double kHalf = 0.5;

// Universal function: a polynomial in x = 2.5 - s below s = 2.5, an exponential tail from there on.
constexpr double kTailStart = 2.5;
constexpr double kPoly0 = -0.1353f;
constexpr double kPoly1 = -0.1886f;
constexpr double kPoly2 = -0.1314f;
constexpr double kPoly3 = -0.05072f;
constexpr double kPoly4 = -0.011405f;
constexpr double kPoly5 = 0.0138272f;
constexpr double kPoly6 = -0.001909f;
constexpr double kTailScale = -0.09551f;
constexpr double kTailOrigin = 2.75f;
constexpr double kTailLength = 0.7176f;

double universalFunction(double s) {
    if (s >= kTailStart) return kTailScale * std::exp((kTailOrigin - s) / kTailLength);
    const double x = kTailStart - s;
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double x4 = x3 * x;
    const double x5 = x4 * x;
    const double x6 = x5 * x;
    return kPoly0 + kPoly1 * x + kPoly2 * x2 + kPoly3 * x3 + kPoly4 * x4 + kPoly5 * x5 + kPoly6 * x6;
}

}  // namespace

double proximityPotential(double r, const Reaction& reaction) {
    const radii::ProximityRadii n1 = radii::proximityRadii(reaction.A1, reaction.Z1);
    const radii::ProximityRadii n2 = radii::proximityRadii(reaction.A2, reaction.Z2);

    const double s = (r - n1.C - n2.C) / kSurfaceWidth;
    if (s < 0) return 0.0;  // overlapping surfaces: no value, not even the Coulomb term

    const double reducedRadius = n1.C * n2.C / (n1.C + n2.C);
    const double strength = reducedRadius / kRadiusConstantSquared *
                            (kSurfaceEnergy - kSkinSurfaceEnergy * kHalf * (n1.t * n1.t + n2.t * n2.t) /
                                                  kRadiusConstantSquared);
    return strength * universalFunction(s) + constants::model::kCoulombE2 * reaction.Z1 * reaction.Z2 / r;
}

}  // namespace hifus
