// Identities of the coupled problem: flux conservation and the degenerate
// limits in which the coupled equations separate into eigenchannels.
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gsl/gsl_integration.h>
#include <gtest/gtest.h>

#include "cc/cc_input.hpp"
#include "cc/constants.hpp"
#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"
#include "cc/partial_wave_sum.hpp"
#include "cc/prepare_systems.hpp"

namespace hifus::cc {
namespace {

constexpr double kPi = std::numbers::pi;

VibrationalMode vibration(int lambda, double energy, double beta, int phonons) {
    return VibrationalMode{lambda, energy, beta, beta, phonons};
}

CcInput oxygenSamarium(double AT, double V0, double r0, double a) {
    CcInput in;
    in.AP = 16, in.ZP = 8, in.AT = AT, in.ZT = 62;
    in.potential = BarePotential{V0, r0 * (std::cbrt(16.0) + std::cbrt(AT)), a};
    in.target.radiusParameter = 1.06;
    in.projectile.radiusParameter = 1.2;
    return in;
}

double woodsSaxon(const BarePotential& p, double r) { return -p.depth / (1 + std::exp((r - p.radius) / p.diffuseness)); }

double bareAt(const BarePotential& p, double charge, double r) { return charge / r + woodsSaxon(p, r); }

double formFactor(int lambda, double R, double r) {
    return r >= R ? std::pow(R, lambda) / std::pow(r, lambda + 1) : std::pow(r, lambda) / std::pow(R, lambda + 1);
}

// The equations conserve the current for real potentials: what the inner
// boundary absorbs (P_J, from the numerical solution there) plus what leaves
// in all channels is the incident current. On the grid this holds to rounding
// (the Numerov recursion conserves a discrete current exactly and S is
// normalised with it), so 1e-8 leaves room for the ~1e-10 rounding of growing
// solutions under the barrier. Cases: vibrations of both nuclei with two
// phonons, mutual excitation, and a channel closed at r_max (the second
// phonon of a 30 MeV mode at E = 55 MeV, decaying as a Whittaker function).
TEST(Flux, AbsorbedPlusOutgoingEqualsIncident) {
    CcInput in = oxygenSamarium(144, 105.1, 1.1, 0.75);
    in.numerics.rMax = 20;
    in.target.kind = NucleusStructure::Kind::Vibrational;
    in.target.modes = {vibration(2, 1.66, 0.11, 2), vibration(3, 1.81, 0.21, 2)};
    in.target.mutualExcitation = true;
    in.projectile.kind = NucleusStructure::Kind::Vibrational;
    in.projectile.modes = {vibration(3, 30.0, 0.7, 2)};
    const PreparedSystems systems = prepareSystems(in);
    ASSERT_EQ(systems.coupled.channels, 27);
    for (IncomingBasis basis : {IncomingBasis::Channels, IncomingBasis::Eigenchannels}) {
        for (double E : {55.0, 70.0}) {
            for (int J : {0, 40}) {
                const PartialWave wave = solvePartialWave(systems.coupled, E, J, basis, coulombMatching(systems.coupled, E, J));
                double total = wave.penetrability;
                for (const std::complex<double>& s : wave.s) total += std::norm(s);
                EXPECT_NEAR(total, 1.0, 1e-8) << "E " << E << " J " << J;
                EXPECT_GT(wave.penetrability, -1e-12);  // rounding of a current of 1e-25 may show a sign
            }
        }
    }
}

// With hbar omega = 0 and Coulomb coupling linear in (a + a^dagger), nuclear
// and Coulomb couplings are functions of the one operator a + a^dagger: in its
// eigenbasis the equations separate, each eigenchannel alpha seeing the bare
// potential plus V_N(r - lambda_alpha) - V_N(r) plus its Coulomb shift. With
// the incoming-wave condition along eigenchannels, P_J is the sum of the
// eigenchannel P_J weighted by |<0|alpha>|^2 to rounding (1e-6 is loose). The
// eigenchannels' shifts go in as their coupling, switched off at the matching
// points as the coupled system's is.
TEST(DegenerateLimit, VibrationIsTheWeightedSumOfEigenchannels) {
    CcInput in = oxygenSamarium(144, 105.1, 1.1, 0.75);
    in.numerics.rMax = 20;
    in.numerics.incoming = IncomingBasis::Eigenchannels;
    const int lambda = 3, phonons = 3;
    const double beta = 0.2;
    in.target.kind = NucleusStructure::Kind::Vibrational;
    in.target.modes = {vibration(lambda, 0.0, beta, phonons)};
    const PreparedSystems systems = prepareSystems(in);
    const BarePotential& pot = systems.potential;
    const double Rc = 1.06 * std::cbrt(144.0), charge = 8 * 62 * kCoulombE2;

    Eigen::MatrixXd x = Eigen::MatrixXd::Zero(phonons + 1, phonons + 1);
    for (int n = 0; n < phonons; ++n) x(n, n + 1) = x(n + 1, n) = std::sqrt(n + 1.0);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(x);
    for (double E : {56.0, 61.0}) {
        for (int J : {0, 15, 30}) {
            double expected = 0;
            for (int alpha = 0; alpha <= phonons; ++alpha) {
                const double xa = eigen.eigenvalues()(alpha);
                const double shift = beta * Rc / std::sqrt(4 * kPi) * xa;
                const double coulomb = beta / std::sqrt(4 * kPi) * 3.0 / (2 * lambda + 1) * xa * charge;
                auto coupling = [&](double r, Eigen::MatrixXd& v) {
                    v(0, 0) = woodsSaxon(pot, r - shift) - woodsSaxon(pot, r) + coulomb * formFactor(lambda, Rc, r);
                };
                const CoupledSystem single = makeCoupledSystem(systems.rAbsorption, in.numerics.rMax, in.numerics.dr,
                                                               systems.coupled.kappa, charge, {0.0},
                                                               [&](double r) { return bareAt(pot, charge, r); },
                                                               coupling);
                const double weight = eigen.eigenvectors()(0, alpha) * eigen.eigenvectors()(0, alpha);
                expected += weight * solvePartialWave(single, E, J, IncomingBasis::Channels,
                                                      coulombMatching(single, E, J)).penetrability;
            }
            const double P = solvePartialWave(systems.coupled, E, J, IncomingBasis::Eigenchannels,
                                              coulombMatching(systems.coupled, E, J)).penetrability;
            EXPECT_NEAR(P / expected, 1.0, 1e-6) << "E " << E << " J " << J;
        }
    }
}

// A rotor with E(2+) = 0 is frozen in its orientation: sigma is the average of
// the single-channel sigma over orientations, int_0^1 sigma(cos theta) d cos theta
// (Gauss-Legendre, 24 points: converged far below the tolerance). The coupled
// result approaches it as levels are added, because the band's truncated Y20
// and Y40 only commute in the limit. Measured: 0.6, 0.05, 2e-4 below the
// barrier for 2, 4, 8 levels; the tolerance for 8 levels is 1e-3.
TEST(DegenerateLimit, RotorApproachesTheOrientationAverage) {
    const double beta2 = 0.3, beta4 = 0.05;
    CcInput in = oxygenSamarium(154, 165, 0.95, 1.05);
    in.numerics.rMax = 20;
    in.numerics.incoming = IncomingBasis::Eigenchannels;
    in.target.kind = NucleusStructure::Kind::Rotational;
    const double Rc = 1.06 * std::cbrt(154.0), charge = 8 * 62 * kCoulombE2;
    const std::vector<double> energies{56.0, 60.0};

    PreparedSystems bare = prepareSystems(in);
    gsl_integration_glfixed_table* table = gsl_integration_glfixed_table_alloc(24);
    std::vector<double> average(energies.size(), 0.0);
    for (std::size_t i = 0; i < 24; ++i) {
        double x = 0, w = 0;
        gsl_integration_glfixed_point(0.0, 1.0, i, &x, &w, table);
        const double y20 = std::sqrt(5 / (4 * kPi)) * (3 * x * x - 1) / 2;
        const double y40 = std::sqrt(9 / (4 * kPi)) * (35 * x * x * x * x - 30 * x * x + 3) / 8;
        const double shift = Rc * (beta2 * y20 + beta4 * y40);
        const double c2 = 3.0 / 5 * (beta2 + 2.0 / 7 * std::sqrt(5 / kPi) * beta2 * beta2) * y20 * charge;
        const double c4 = 3.0 / 9 * (beta4 + 9 / (7 * std::sqrt(kPi)) * beta2 * beta2) * y40 * charge;
        const BarePotential& pot = bare.potential;
        auto coupling = [&](double r, Eigen::MatrixXd& v) {
            v(0, 0) = woodsSaxon(pot, r - shift) - woodsSaxon(pot, r) + c2 * formFactor(2, Rc, r) + c4 * formFactor(4, Rc, r);
        };
        const CoupledSystem oriented = makeCoupledSystem(bare.rAbsorption, in.numerics.rMax, in.numerics.dr,
                                                         bare.coupled.kappa, charge, {0.0},
                                                         [&](double r) { return bareAt(pot, charge, r); }, coupling);
        for (std::size_t e = 0; e < energies.size(); ++e) {
            average[e] += w * sumPartialWaves(oriented, energies[e], bare.pocketBottom, in.numerics).sigma;
        }
    }
    gsl_integration_glfixed_table_free(table);

    std::vector<double> previous(energies.size(), 1.0);
    for (int levels : {2, 4, 8}) {
        in.target.band = RotationalBand{0.0, beta2, beta2, beta4, beta4, levels};
        const PreparedSystems systems = prepareSystems(in);
        for (std::size_t e = 0; e < energies.size(); ++e) {
            const double deviation =
                std::abs(sumPartialWaves(systems.coupled, energies[e], systems.pocketBottom, in.numerics).sigma /
                             average[e] - 1);
            EXPECT_LT(deviation, previous[e]) << levels << " levels, E " << energies[e];
            previous[e] = deviation;
        }
    }
    for (double deviation : previous) EXPECT_LT(deviation, 1e-3);
}

}  // namespace
}  // namespace hifus::cc
