/*
 * Builds the bare nuclear potentials a coupled-channels run can name and finds the s-wave barrier
 * of any of them. Names map to PotentialName and back. namedPotential builds aw and bw from mass
 * and charge numbers, or converts the barrier-search potential. For the calibrated potential it
 * bisects the aw depth until bareBarrier's height matches barrierFormula. bareBarrier brackets the
 * outermost maximum on a coarse inward grid, refines it by golden-section search, and takes the
 * curvature by a finite difference.
 */
#include "cc/bare_potentials.hpp"

#include <cmath>
#include <limits>
#include <numbers>

#include "barrier/ws_potential.hpp"
#include "cc/constants.hpp"
#include "nuclear_radii.hpp"

namespace hifus::cc {
namespace {

// BarePotential keeps depth as the size of the attraction and the minus sign is applied here,
// which is why the hifus branch negates depth().
double woodsSaxon(const BarePotential& p, double r) { return -p.depth / (1 + std::exp((r - p.radius) / p.diffuseness)); }

// Coefficients of barrierFormula: least squares of the 122 measured mean
// barriers of src/potentials/empirical_barrier_table.cpp against
// x = Z_P Z_T / (A_P^(1/3) + A_T^(1/3)), made by tools/fit-barrier-formula
// (which prints them, with the fit's bias and rms).
constexpr double kFormulaC0 = -1.640126517;    // MeV
constexpr double kFormulaC1 = 0.9315726394;    // MeV
constexpr double kFormulaC2 = 0.0005617503056;  // MeV; fit: bias 0, rms 1.214 MeV

}  // namespace

// Matching is exact and case-sensitive; any other name gives nullopt.
std::optional<PotentialName> potentialByName(std::string_view name) {
    if (name == "calibrated") return PotentialName::Calibrated;
    if (name == "aw") return PotentialName::AkyuzWinther;
    if (name == "hifus") return PotentialName::Hifus;
    if (name == "bw") return PotentialName::BrogliaWinther;
    return std::nullopt;
}

std::string_view potentialName(PotentialName name) {
    switch (name) {
    case PotentialName::Calibrated: return "calibrated";
    case PotentialName::AkyuzWinther: return "aw";
    case PotentialName::Hifus: return "hifus";
    case PotentialName::BrogliaWinther: return "bw";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "";
}

std::string_view potentialDescription(PotentialName name) {
    switch (name) {
    case PotentialName::Calibrated:
        return "Akyuz-Winther radius and diffuseness, depth set so that the s-wave barrier equals the barrier "
               "formula fitted to 122 measured mean barriers";
    case PotentialName::AkyuzWinther: return "Akyuz-Winther (Akyuz and Winther 1981; Broglia and Winther 1991)";
    case PotentialName::Hifus: return "hifus's own Woods-Saxon of the barrier search (its barrier lies ~4 MeV high)";
    case PotentialName::BrogliaWinther: return "Broglia-Winther (Broglia and Winther, Heavy Ion Reactions, 1991)";
    }
    return "";
}

BarePotential akyuzWinther(double AP, double ZP, double AT, double ZT) {
    const double RP = radii::akyuzWintherRadius(AP), RT = radii::akyuzWintherRadius(AT);
    // The formula gives 1/a, so a is its reciprocal. For AP = 16 and AT = 208, 1/a ≈ 1.17 × 1.300
    // ≈ 1.52 fm^-1, so a ≈ 0.66 fm.
    const double a = 1.0 / (1.17 * (1 + 0.53 * (1 / std::cbrt(AP) + 1 / std::cbrt(AT))));
    const double IP = (AP - 2 * ZP) / AP, IT = (AT - 2 * ZT) / AT;
    const double gamma = 0.95 * (1 - 1.8 * IP * IT);
    const double V0 = 16 * std::numbers::pi * gamma * a * RP * RT / (RP + RT);
    return BarePotential{V0, RP + RT, a};
}

BarePotential brogliaWinther(double AP, double ZP, double AT, double ZT) {
    auto radius = [](double A) { return 1.233 * std::cbrt(A) - 0.98 / std::cbrt(A); };
    const double RP = radius(AP), RT = radius(AT);
    const double a = 0.63;
    const double IP = (AP - 2 * ZP) / AP, IT = (AT - 2 * ZT) / AT;
    const double gamma = 0.95 * (1 - 1.8 * IP * IT);
    const double V0 = 16 * std::numbers::pi * gamma * a * RP * RT / (RP + RT);
    // The extra 0.29 fm enters only the returned radius, not the reduced radius inside V0.
    return BarePotential{V0, RP + RT + 0.29, a};
}

double barrierFormula(double AP, double ZP, double AT, double ZT) {
    // For ZP = 8, AP = 16, ZT = 82, AT = 208: x ≈ 656 / 8.445 ≈ 77.7, so B ≈ -1.64 + 72.37 + 3.39
    // ≈ 74.1 MeV.
    const double x = ZP * ZT / radii::cubeRootSum(AP, AT);
    return kFormulaC0 + kFormulaC1 * x + kFormulaC2 * x * x;
}

BareBarrier bareBarrier(const BarePotential& p, double AP, double ZP, double AT, double ZT) {
    const double charge = ZP * ZT * kCoulombE2;
    auto v = [&](double r) { return charge / r + woodsSaxon(p, r); };
    BareBarrier barrier;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    barrier.height = barrier.radius = barrier.hbarOmega = nan;
    // Inward in 0.05 fm steps to the first point higher than both neighbours,
    // then golden-section search in the bracket.
    constexpr double kStep = 0.05;
    double outer = v(40.0), here = v(40.0 - kStep);
    double r = 40.0 - kStep;
    for (; r > 2 * kStep; r -= kStep) {
        const double inner = v(r - kStep);
        // Requiring >= on the outer side but > on the inner side stops a flat top at its innermost
        // point.
        if (here >= outer && here > inner) break;
        outer = here;
        here = inner;
    }
    // If the scan reaches 0.1 fm without a maximum, the potential kept rising inwards, so found
    // stays false and the numbers stay NaN.
    if (!(r > 2 * kStep)) return barrier;
    // v(r) exceeds both of its neighbours, so this bracket contains the maximum.
    double lo = r - kStep, hi = r + kStep;
    const double g = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
    double f1 = v(x1), f2 = v(x2);
    // Each step shrinks the bracket by g ≈ 0.618; after 80 steps the width is about 1.9e-17 of 0.1
    // fm.
    for (int i = 0; i < 80; ++i) {
        // The side with the larger value is kept, since this search maximises. The surviving
        // interior point is reused, so each step costs one evaluation.
        if (f1 > f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - g * (hi - lo);
            f1 = v(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + g * (hi - lo);
            f2 = v(x2);
        }
    }
    const double rb = 0.5 * (lo + hi);
    const double h = 1e-3;
    const double curvature = (v(rb + h) - 2 * v(rb) + v(rb - h)) / (h * h);
    barrier.found = true;
    barrier.radius = rb;
    barrier.height = v(rb);
    // hbar omega is sqrt(-V'' hbar^2 / mu). A curvature that is not negative leaves it NaN while
    // found is still true.
    barrier.hbarOmega = curvature < 0 ? std::sqrt(-2 * curvature / twoMuOverHbar2(AP, AT)) : nan;
    return barrier;
}

BarePotential namedPotential(PotentialName name, double AP, double ZP, double AT, double ZT) {
    if (name == PotentialName::AkyuzWinther) return akyuzWinther(AP, ZP, AT, ZT);
    if (name == PotentialName::BrogliaWinther) return brogliaWinther(AP, ZP, AT, ZT);
    if (name == PotentialName::Hifus) {
        const WoodsSaxonPotential hifusPotential(Reaction{AP, ZP, AT, ZT});
        // Negating depth() makes woodsSaxon's -depth reproduce V0_, with the same radius and
        // diffuseness.
        return BarePotential{-hifusPotential.depth(), hifusPotential.radius(), WoodsSaxonPotential::kDiffuseness};
    }
    // Calibrated: the barrier height falls as V0 grows; bisect V0 on
    // [1, 1000] MeV for B(V0) = barrierFormula.
    BarePotential p = akyuzWinther(AP, ZP, AT, ZT);
    const double target = barrierFormula(AP, ZP, AT, ZT);
    // Each trial writes its depth into p, so p.depth is set again from the final bracket
    // afterwards.
    auto height = [&](double depth) {
        p.depth = depth;
        const BareBarrier b = bareBarrier(p, AP, ZP, AT, ZT);
        // No maximum: too shallow to make a barrier, as if infinitely high.
        return b.found ? b.height : std::numeric_limits<double>::infinity();
    };
    double lo = 1.0, hi = 1000.0;
    // Bisection needs the target strictly between the end heights: above it at 1 MeV (or no
    // barrier, counted as infinite) and below it at 1000 MeV.
    if (!(height(lo) > target && height(hi) < target)) {
        throw CcError("the calibrated potential cannot reach the barrier formula's height of " + std::to_string(target) +
                      " MeV with a depth from 1 to 1000 MeV; name another potential");
    }
    // From a width of 999 MeV with a root near 50 MeV, the relative test stops the loop after 38
    // halvings, under the cap of 100.
    for (int i = 0; i < 100 && hi - lo > 1e-10 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (height(mid) > target ? lo : hi) = mid;
    }
    p.depth = 0.5 * (lo + hi);
    return p;
}

}  // namespace hifus::cc
