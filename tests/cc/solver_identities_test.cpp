// Identities the coupled-channels solver must satisfy; no reference
// implementation is at hand, so each expected value is computed here by
// other means.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "cc/cc_input.hpp"
#include "cc/constants.hpp"
#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"
#include "cc/prepare_systems.hpp"
#include "reference_integrator.hpp"

namespace hifus::cc {
namespace {

// 16O + 144Sm with a Woods-Saxon of the size published fits use.
CcInput oxygenSamarium144() {
    CcInput in;
    in.AP = 16, in.ZP = 8, in.AT = 144, in.ZT = 62;
    in.potential = BarePotential{105.1, 1.1 * (std::cbrt(16.0) + std::cbrt(144.0)), 0.75};
    return in;
}

double woodsSaxonCoulomb(const CcInput& in, double r) {
    const BarePotential& p = *in.potential;
    return in.ZP * in.ZT * kCoulombE2 / r - p.depth / (1 + std::exp((r - p.radius) / p.diffuseness));
}

// Numerov at dr = 0.01 fm leaves ~1e-7 (it converges as about h^3.5 from
// 2e-5 at the default 0.05 fm); the Runge-Kutta reference at 1e-3 fm is
// tighter still. Both share only the definition of the boundary conditions.
TEST(NoCoupling, PenetrabilityEqualsAnIndependentRungeKuttaIntegration) {
    CcInput in = oxygenSamarium144();
    in.numerics.rMax = 25;
    in.numerics.dr = 0.01;
    const PreparedSystems systems = prepareSystems(in);
    const test::ReferenceProblem reference{[&](double r) { return woodsSaxonCoulomb(in, r); }, twoMuOverHbar2(16, 144),
                                           8 * 62 * kCoulombE2, systems.rAbsorption,
                                           systems.bare.r(systems.bare.size - 1)};
    for (double E : {55.0, 60.0, 66.0}) {
        for (int J : {0, 10, 25}) {
            const double P = solvePartialWave(systems.bare, E, J, IncomingBasis::Channels,
                                              coulombMatching(systems.bare, E, J)).penetrability;
            const double expected = test::referencePenetrability(reference, E, J, 20000);
            EXPECT_NEAR(P / expected, 1.0, 1e-6) << "E " << E << " J " << J;
        }
    }
}

// An inverted parabola W = w_B - g x^2 (x = r - R_B) transmits
// 1 / (1 + exp(pi w_B / sqrt g)) (Hill and Wheeler) when its ends are far
// enough for WKB waves to be exact there: at |x| = 20 fm with sqrt g = 1.41
// fm^-2 the first neglected WKB term, 1/(sqrt g x^2)^2, is 3e-6; the measured
// deviations are at most that, the tolerance leaves a factor 3.
TEST(NoCoupling, InvertedParabolaTransmitsAsHillWheeler) {
    const double g = 2.0, rB = 25.0, half = 20.0, h = 0.004;
    for (double wB : {8.0, 3.0, 0.0, -4.0}) {
        // The potential in MeV for kappa = 1.
        auto parabola = [&](double r) { return wB - g * (r - rB) * (r - rB); };
        const CoupledSystem system = makeCoupledSystem(rB - half, rB + half, h, 1.0, 0.0, {0.0}, parabola,
                                                       [](double, Eigen::MatrixXd&) {});
        // Outgoing WKB wave k^(-1/2) exp(i int k dx), k = sqrt(g x^2 - wB) at E = 0: int sqrt(g x^2 - w) = x k / 2 - w / (2 sqrt g) ln(sqrt g x + k).
        auto outgoing = [&](double r) {
            const double x = r - rB, k = std::sqrt(g * x * x - wB), sg = std::sqrt(g);
            const double phase = 0.5 * x * k - wB / (2 * sg) * std::log(sg * x + k);
            return std::polar(1 / std::sqrt(k), phase);
        };
        const int m = system.matchIndex();
        std::vector<ChannelMatch> match{{true, outgoing(system.r(m)), outgoing(system.r(m + 1)), 0.0}};
        const double P = solvePartialWave(system, 0.0, 0, IncomingBasis::Channels, match).penetrability;
        const double hillWheeler = 1 / (1 + std::exp(std::numbers::pi * wB / std::sqrt(g)));
        EXPECT_NEAR(P / hillWheeler, 1.0, 1e-5) << "w_B " << wB;
    }
}

}  // namespace
}  // namespace hifus::cc
