#include "cc/quasi_elastic.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include <gsl/gsl_sf_gamma.h>

#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {
namespace {

using Complex = std::complex<double>;

constexpr double kSmallShare = 1e-8;  // of the Coulomb amplitude, per partial wave
constexpr int kQuietWaves = 3;
// The partial waves whose Coulomb turning point lies inside kFullWeight r_max
// count fully; the weight falls as cos^2 to zero at kNoWeight r_max.
constexpr double kFullWeight = 0.5, kNoWeight = 0.75;

// The partial wave whose Rutherford orbit turns at r (fm): L(L+1) = k^2 r^2 - 2 eta k r.
double turningWave(double k, double eta, double r) {
    const double l2 = std::max(0.0, k * k * r * r - 2 * eta * k * r);
    return -0.5 + std::sqrt(0.25 + l2);
}

// sigma_0 = arg Gamma(1 + i eta); sigma_{J+1} = sigma_J + atan(eta / (J + 1)).
double coulombPhaseZero(double eta) {
    gsl_sf_result logModulus, argument;
    gsl_sf_lngamma_complex_e(1.0, eta, &logModulus, &argument);
    return argument.val;
}

}  // namespace

double quasiElasticEffectiveEnergy(double E, double angleDegrees) {
    const double half = angleDegrees * std::numbers::pi / 360.0;
    return 2 * E / (1 + 1 / std::sin(half));
}

QuasiElasticRatios quasiElasticRatios(const CoupledSystem& system, double E, double angleDegrees,
                                      const CcNumerics& numerics) {
    if (!(angleDegrees > 0 && angleDegrees <= 180)) throw CcError("the quasi-elastic angle must lie in (0, 180] degrees");
    QuasiElasticRatios result;
    if (!(E > system.thresholds[0])) return result;
    const int n = system.channels;
    const double theta = angleDegrees * std::numbers::pi / 180.0;
    const double x = std::cos(theta);
    const double sinHalf2 = std::sin(theta / 2) * std::sin(theta / 2);

    // Wave number, Sommerfeld parameter and running Coulomb phase of each open
    // channel; charge and kappa are the system's, in the coupled-channels
    // constants (cc/constants.hpp), as every other piece of the solver.
    std::vector<double> eta(n, 0.0), phase(n, 0.0);
    std::vector<bool> open(n, false);
    for (int c = 0; c < n; ++c) {
        const double e = E - system.thresholds[c];
        if (!(e > 0)) continue;
        open[c] = true;
        eta[c] = system.charge * system.kappa / (2 * std::sqrt(system.kappa * e));
        phase[c] = coulombPhaseZero(eta[c]);
    }
    const double k0 = std::sqrt(system.kappa * (E - system.thresholds[0]));
    // Twice the Coulomb amplitude times k: the scale of every partial-wave term.
    const double coulombScale = eta[0] / sinHalf2;
    const Complex fCoulomb = -eta[0] / (2 * k0 * sinHalf2) *
                             std::exp(Complex(0.0, -eta[0] * std::log(sinHalf2) + 2 * phase[0]));

    const double rMax = system.r(system.matchIndex());
    const double closest = eta[0] / k0 * (1 + 1 / std::sin(theta / 2));
    if (closest > kFullWeight * rMax) {
        throw CcError("at E = " + std::to_string(E) + " MeV the Rutherford orbit to " + std::to_string(angleDegrees) +
                      " degrees turns at " + std::to_string(closest) + " fm, beyond half of r_max: raise r_max");
    }
    const double fullUpTo = turningWave(k0, eta[0], kFullWeight * rMax);
    const double noneFrom = turningWave(k0, eta[0], kNoWeight * rMax);

    std::vector<Complex> sum(n, Complex(0.0));
    double legendre = 1.0, legendrePrev = 0.0;  // P_J(x), P_{J-1}(x)
    int quiet = 0;
    int J = 0;
    for (; J < noneFrom; ++J) {
        const std::vector<ChannelMatch> match = coulombMatching(system, E, J);
        if (!match[0].open) break;
        const PartialWave wave = solvePartialWave(system, E, J, numerics.incoming, match);
        const double taper = std::cos(std::numbers::pi / 2 * (J - fullUpTo) / (noneFrom - fullUpTo));
        const double weight = J <= fullUpTo ? 1.0 : taper * taper;
        double size = 0;
        for (int c = 0; c < n; ++c) {
            if (!open[c]) continue;
            const Complex s = c == 0 ? wave.s[0] - 1.0 : wave.s[c];
            size += std::abs(s);
            sum[c] += weight * (2 * J + 1.0) * legendre * std::exp(Complex(0.0, phase[0] + phase[c])) * s;
        }
        size *= 2 * J + 1.0;
        quiet = size < kSmallShare * coulombScale ? quiet + 1 : 0;
        for (int c = 0; c < n; ++c) {
            if (open[c]) phase[c] += std::atan(eta[c] / (J + 1.0));
        }
        const double next = ((2 * J + 1.0) * x * legendre - J * legendrePrev) / (J + 1.0);
        legendrePrev = legendre;
        legendre = next;
        if (quiet >= kQuietWaves) {
            ++J;
            break;
        }
    }
    const double rutherford = std::norm(fCoulomb);
    const Complex fElastic = fCoulomb + sum[0] / Complex(0.0, 2 * k0);
    result.elastic = std::norm(fElastic) / rutherford;
    double others = 0;
    for (int c = 1; c < n; ++c) others += std::norm(sum[c]) / (4 * k0 * k0);
    result.quasiElastic = result.elastic + others / rutherford;
    result.partialWaves = J;
    return result;
}

}  // namespace hifus::cc
