#include "potentials/proximity_potential.hpp"

#include <cmath>

#include "physics_constants.hpp"

namespace hifus {
namespace {

// The single-precision third, unlike the 0.3333 of the Woods-Saxon radii.
constexpr double kCubeRootExponent = 1.0f / 3.0f;

// Droplet-model sharp radius.
constexpr double kRadiusScale = 1.24f;  // fm
constexpr double kRadiusCurvature = 1.646f;
constexpr double kRadiusIsospin = 0.191f;

// Neutron-skin thickness.
constexpr double kSkinScale = 1.71f;  // fm
constexpr double kSkinIsospin = 32.65f;
constexpr double kSkinCoulomb = 0.063157916f;
constexpr double kSkinSymmetry = 35.4f;
constexpr double kSkinSurfaceStiffness = 73.4625f;

// Central radius from the sharp one, plus the neutron skin.
constexpr double kCentralSecondOrder = 3.5f;    // fm^2
constexpr double kCentralFourthOrder = 6.125f;  // fm^4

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

ProximityRadii proximityRadii(double A, double Z) {
    const double N = A - Z;
    const double I = (A - 2 * Z) / A;
    const double cubeRoot = std::pow(A, kCubeRootExponent);
    const double inverseCubeRoot = std::pow(A, -kCubeRootExponent);

    ProximityRadii radii;
    radii.R = kRadiusScale * cubeRoot * (1 + kRadiusCurvature / A - kRadiusIsospin * I);
    radii.t = kSkinScale * (kSkinIsospin * I - kSkinCoulomb * Z * inverseCubeRoot) /
              (kSkinSymmetry + kSkinSurfaceStiffness * inverseCubeRoot);
    const double R2 = radii.R * radii.R;
    const double R4 = R2 * R2;
    radii.C = radii.R * (1 - kCentralSecondOrder / R2 - kCentralFourthOrder / R4) + (N / A) * radii.t;
    return radii;
}

double proximityPotential(double r, const Reaction& reaction) {
    const ProximityRadii n1 = proximityRadii(reaction.A1, reaction.Z1);
    const ProximityRadii n2 = proximityRadii(reaction.A2, reaction.Z2);

    const double s = (r - n1.C - n2.C) / kSurfaceWidth;
    if (s < 0) return 0.0;  // overlapping surfaces: no value, not even the Coulomb term

    const double reducedRadius = n1.C * n2.C / (n1.C + n2.C);
    const double strength = reducedRadius / kRadiusConstantSquared *
                            (kSurfaceEnergy - kSkinSurfaceEnergy * kHalf * (n1.t * n1.t + n2.t * n2.t) /
                                                  kRadiusConstantSquared);
    return strength * universalFunction(s) + constants::model::kCoulombE2 * reaction.Z1 * reaction.Z2 / r;
}

}  // namespace hifus
