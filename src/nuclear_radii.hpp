#pragma once

#include <cmath>

// Every nuclear radius formula of hifus. Radii in fm; A and Z are the mass
// and charge numbers as given (not rounded).
//
// The model's formulas use its single-precision decimals widened to double
// (single_precision.hpp), each with the cube-root exponent it was tuned with
// (0.3333, 0.33333 or the single-precision third: they differ in the 5th
// digit, and the core's numbers are defined by them), and are evaluated in
// the order written here: moving a term moves the golden files.
// The coupled-channels solver's formulas are plain doubles with A^(1/3) by
// std::cbrt, as the standard method writes them.

namespace hifus::radii {

// ---- The model (single precision, widened) ----

// A^0.3333, the cube root of the model's Woods-Saxon potential and of Bass
// 1980: the radii are tuned with 0.3333, not 1/3.
inline double modelCubeRoot(double A) { return std::pow(A, 0.3333f); }

// Half-depth radius of the model's Woods-Saxon potential, also the
// interaction radius of its elastic correction:
//   R = 1.27 (a1 + a2) - 1.37 fm, a_i = A_i^0.3333 (modelCubeRoot).
// The model's own parametrisation (docs/coupled-channels.md, "hifus").
inline double woodsSaxonRadius(double a1, double a2) {
    constexpr double kSlope = 1.27f;   // fm
    constexpr double kOffset = 1.37f;  // fm
    return kSlope * (a1 + a2) - kOffset;
}

// Central radius of one nucleus in the Bass 1980 potential:
//   R = 1.28 A^0.3333 - 0.76 + 0.8 A^-0.3333 fm,  C = R (1 - 0.98 fm^2 / R^2).
// R. Bass, Lecture Notes in Physics 117, 281 (Springer, 1980).
inline double bass80CentralRadius(double A) {
    constexpr double kSlope = 1.28f;       // fm
    constexpr double kOffset = 0.76f;      // fm
    constexpr double kInverse = 0.8f;      // fm
    constexpr double kCorrection = 0.98f;  // fm^2
    const double a = modelCubeRoot(A);
    const double R = kSlope * a - kOffset + kInverse / a;
    return R * (1 - kCorrection / (R * R));
}

// A^0.33333, the cube root of the Bass 1974 barriers.
inline double bass74CubeRoot(double A) { return std::pow(A, 0.33333f); }

// Radius scale r0 of the Bass 1974 barriers (fm), R_i = r0 A_i^0.33333; the
// barrier's reduced charge divides by it too.
inline constexpr double kBass74RadiusScale = 1.07f;

// Touching distance of the Bass 1974 barriers, from c_i = A_i^0.33333
// (bass74CubeRoot):  R_s = 1.07 (c1 + c2) fm.
// R. Bass, Nucl. Phys. A 231, 45 (1974).
inline double bass74TouchingRadius(double c1, double c2) { return kBass74RadiusScale * (c1 + c2); }

// Droplet-model radii of one nucleus as the proximity potential uses them:
// sharp radius R, neutron-skin thickness t and central radius C (fm).
struct ProximityRadii {
    double R = 0.0;
    double t = 0.0;
    double C = 0.0;
};

// With I = (N - Z)/A and A^(1/3) taken with the single-precision third:
//   R = 1.24 A^(1/3) (1 + 1.646/A - 0.191 I) fm,
//   t = 1.71 (32.65 I - 0.063157916 Z A^(-1/3)) / (35.4 + 73.4625 A^(-1/3)) fm,
//   C = R (1 - 3.5 fm^2/R^2 - 6.125 fm^4/R^4) + (N/A) t.
// Domain: A > 0 (I and the skin are undefined at A = 0).
// W. D. Myers and W. J. Swiatecki, Phys. Rev. C 62, 044610 (2000).
inline ProximityRadii proximityRadii(double A, double Z) {
    constexpr double kCubeRootExponent = 1.0f / 3.0f;  // the single-precision third
    constexpr double kRadiusScale = 1.24f;             // fm
    constexpr double kRadiusCurvature = 1.646f;
    constexpr double kRadiusIsospin = 0.191f;
    constexpr double kSkinScale = 1.71f;  // fm
    constexpr double kSkinIsospin = 32.65f;
    constexpr double kSkinCoulomb = 0.063157916f;
    constexpr double kSkinSymmetry = 35.4f;
    constexpr double kSkinSurfaceStiffness = 73.4625f;
    constexpr double kCentralSecondOrder = 3.5f;    // fm^2
    constexpr double kCentralFourthOrder = 6.125f;  // fm^4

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

// ---- The coupled-channels solver (doubles) ----

// Radius parameter of the sharp radius R = r A^(1/3) that defines the
// deformation parameters beta of the table of collective states and, by
// default, the Coulomb radius of the couplings (fm).
inline constexpr double kSharpRadiusParameter = 1.2;

// Sharp radius of one nucleus, R = r A^(1/3) fm (r in fm), as the Coulomb
// radius R_c = r_c A^(1/3) of the coupling form factors. Domain: A >= 0.
inline double sharpRadius(double r, double A) { return r * std::cbrt(A); }

// A_P^(1/3) + A_T^(1/3): a bare potential's radius R = r0 (A_P^(1/3) +
// A_T^(1/3)) fm from its radius parameter r0, and the denominator of the
// reduced charge Z_P Z_T / (A_P^(1/3) + A_T^(1/3)) of the barrier formula.
inline double cubeRootSum(double AP, double AT) { return std::cbrt(AP) + std::cbrt(AT); }

// Radius of one nucleus in the Akyuz-Winther potential, R_i = 1.20 A_i^(1/3)
// - 0.09 fm (the potential's radius is R_P + R_T). Domain: A >= 1.
// O. Akyuz and A. Winther (1981); R. A. Broglia and A. Winther, Heavy Ion
// Reactions (1991).
inline double akyuzWintherRadius(double A) { return 1.20 * std::cbrt(A) - 0.09; }

}  // namespace hifus::radii
