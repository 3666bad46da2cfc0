// Quasi-elastic scattering and the transfer channel: identities of the
// S-matrix and of the decoupling limits, and what is known of quasi-elastic
// barrier distributions. Every expected value comes from another calculation
// here, not from a captured output.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <complex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cc/cc_input.hpp"
#include "cc/constants.hpp"
#include "cc/coulomb_matching.hpp"
#include "cc/oxygen_samarium.hpp"
#include "cc/partial_wave.hpp"
#include "cc/prepare_systems.hpp"
#include "cc/quasi_elastic.hpp"
#include "cc/run_cc.hpp"

namespace hifus::cc {
namespace {

// 16O + 144Sm with the 2+ and 3- vibrations of published analyses; coarse
// numerics (the identities hold on any grid).
CcInput oxygenSamarium144(bool vibrating) {
    CcInput in;
    in.AP = 16, in.ZP = 8, in.AT = 144, in.ZT = 62;
    in.potential = BarePotential{105.1, 1.1 * (std::cbrt(16.0) + std::cbrt(144.0)), 0.75};
    if (vibrating) {
        in.target.kind = NucleusStructure::Kind::Vibrational;
        in.target.radiusParameter = 1.06;
        in.target.modes = {VibrationalMode{2, 1.66, 0.11, 0.11, 1}, VibrationalMode{3, 1.81, 0.21, 0.21, 1}};
    }
    in.numerics.rMax = 40;
    in.numerics.dr = 0.1;
    return in;
}

double unitarityDefect(const PartialWave& wave) {
    double sum = wave.penetrability;
    for (const std::complex<double>& s : wave.s) sum += std::norm(s);
    return sum - 1;
}

// Real potentials conserve flux with a transfer channel as without one (the
// vibrations alone: coupling_identities_test): what is not absorbed at r_abs
// leaves in some channel, in every partial wave, below and above the barrier.
// Q = +3 MeV opens the transfer channel wide; Q = -8 MeV closes it at 50 and
// 58 MeV, where it decays as a Whittaker function at r_max.
TEST(Transfer, FluxIsConservedPerPartialWave) {
    for (double q : {3.0, -8.0}) {
        CcInput in = oxygenSamarium144(true);
        in.transfer = TransferChannel{q, 0.4};
        const PreparedSystems systems = prepareSystems(in);
        ASSERT_EQ(systems.coupled.channels, 4);
        for (double E : {50.0, 58.0, 66.0}) {
            for (int J : {0, 20, 45}) {
                const PartialWave wave = solvePartialWave(systems.coupled, E, J, IncomingBasis::Channels,
                                                          coulombMatching(systems.coupled, E, J));
                EXPECT_NEAR(unitarityDefect(wave), 0.0, 1e-8) << "Q " << q << " E " << E << " J " << J;
            }
        }
    }
}

// The s-wave barrier of the bare potential (MeV), by a scan at 1e-3 fm.
double bareBarrier(const CcInput& in) {
    const BarePotential& p = *in.potential;
    double top = -1e300;
    for (double r = p.radius; r < p.radius + 10; r += 1e-3) {
        top = std::max(top, in.ZP * in.ZT * kCoulombE2 / r - p.depth / (1 + std::exp((r - p.radius) / p.diffuseness)));
    }
    return top;
}

CcResult quasiElastic(CcInput in, const std::vector<double>& energies, double angle = 180) {
    in.energies = energies;
    in.quasiElastic = {true, angle};
    in.barrierDistribution = false;
    return runCc(in);
}

// Classical scattering to 180 degrees in the potential V of the input:
// theta(b) = pi - c b + O(b^3) near b = 0 with
//   c = 2 int_{r0}^inf dr / (r^2 sqrt(1 - V(r)/E)),  V(r0) = E,
// so d sigma/d Omega (180) = 1/c^2; Rutherford's c is 4/d0, d0 = Z1 Z2 e^2/E.
// Returned: the ratio of the two, (d0 c / 4)^-2. Integrated in t = sqrt(r - r0)
// (no square-root singularity at r0) by Simpson's rule to r0 + 400 fm, where
// the nuclear potential is nothing, and in closed form beyond.
double classicalBackwardRatio(const CcInput& in, double E) {
    const BarePotential& p = *in.potential;
    const double charge = in.ZP * in.ZT * kCoulombE2;
    auto V = [&](double r) { return charge / r - p.depth / (1 + std::exp((r - p.radius) / p.diffuseness)); };
    double lo = p.radius + 2, hi = 2 * charge / E + 10;  // V(lo) > E > V(hi) below the barrier
    for (int i = 0; i < 200; ++i) ((V(0.5 * (lo + hi)) > E) ? lo : hi) = 0.5 * (lo + hi);
    const double r0 = 0.5 * (lo + hi);
    const int steps = 200000;
    const double tMax = 20, dt = tMax / steps;
    auto f = [&](double t) {
        if (t == 0) {
            // t -> 0: 2t / (r0^2 sqrt(-V'(r0) t^2 / E)).
            const double slope = (V(r0 + 1e-6) - V(r0 - 1e-6)) / 2e-6;
            return 2 / (r0 * r0 * std::sqrt(-slope / E));
        }
        const double r = r0 + t * t;
        return 2 * t / (r * r * std::sqrt(1 - V(r) / E));
    };
    double integral = f(0) + f(tMax);
    for (int i = 1; i < steps; ++i) integral += (i % 2 ? 4 : 2) * f(i * dt);
    integral *= dt / 3;
    // Beyond r1 = r0 + tMax^2, u = 1/r: int_0^{1/r1} du / sqrt(1 - alpha u), alpha = charge/E.
    const double alpha = charge / E, u1 = 1 / (r0 + tMax * tMax);
    integral += 2 / alpha * (1 - std::sqrt(1 - alpha * u1));
    const double c = 2 * integral;
    return 1 / std::pow(alpha * c / 4, 2);
}

// One channel below the barrier: the elastic ratio at 180 degrees is that of
// classical scattering in the same potential (the nuclear tail pulls the
// orbit: 0.996 at 0.8 B for a = 0.75 fm), to the quantum corrections: 1e-5
// at 0.7 B, 2e-4 at 0.8 B, 3e-3 at 0.9 B, where tunnelling begins.
TEST(QuasiElastic, OneChannelBackwardScatteringIsClassicalBelowTheBarrier) {
    const CcInput in = oxygenSamarium144(false);
    const double B = bareBarrier(in);
    for (auto [share, tolerance] : {std::pair{0.7, 1e-4}, std::pair{0.8, 5e-4}}) {
        const CcEnergyResult row = quasiElastic(in, {share * B}).energies[0];
        EXPECT_NEAR(row.ratioEl, classicalBackwardRatio(in, share * B), tolerance) << share << " B";
        EXPECT_EQ(row.ratioQel, row.ratioEl);
    }
}

// Far below the barrier the nuclei never touch: what is scattered backward is
// Rutherford's, elastic and inelastic together (the Coulomb excitation moves
// flux between them, not out). What remains is the classical pull of the
// nuclear tail (4e-3 at 0.8 B, a = 0.75 fm: the test above) and the Coulomb
// polarisation, second order in beta (the eigenchannels of a degenerate
// coupling see V +- a 1/r^(lambda+1) term, whose first orders cancel in the
// sum: the transfer test below); both vanish as E falls. Measured: 1 - 3e-4
// at 0.6 B, 1 - 1.1e-3 (180 deg) and 1 - 1.3e-3 (160 deg) at 0.7 B.
TEST(QuasiElastic, FarBelowTheBarrierTheRatioIsRutherford) {
    const CcInput in = oxygenSamarium144(true);
    for (double angle : {180.0, 160.0}) {
        for (auto [share, tolerance] : {std::pair{0.6, 5e-4}, std::pair{0.7, 2e-3}}) {
            const CcEnergyResult row = quasiElastic(in, {share * bareBarrier(in)}, angle).energies[0];
            EXPECT_NEAR(row.ratioQel, 1.0, tolerance) << "angle " << angle << " at " << share << " B";
            EXPECT_LT(row.ratioEl, row.ratioQel) << "angle " << angle;
        }
    }
}

// Channels that do not couple change nothing: a target whose two phonon
// states have beta = 0 scatters as the inert one, elastic and quasi-elastic
// alike, at every energy.
TEST(QuasiElastic, UncoupledChannelsGiveTheOneChannelElasticRatio) {
    const CcInput inert = oxygenSamarium144(false);
    CcInput uncoupled = oxygenSamarium144(true);
    for (VibrationalMode& m : uncoupled.target.modes) m.betaNuclear = m.betaCoulomb = 0;
    const std::vector<double> energies{56, 61, 66};
    const CcResult one = quasiElastic(inert, energies), three = quasiElastic(uncoupled, energies);
    ASSERT_EQ(three.channels, 3);
    for (std::size_t i = 0; i < energies.size(); ++i) {
        EXPECT_NEAR(three.energies[i].ratioQel, one.energies[i].ratioEl, 1e-10) << energies[i];
        EXPECT_NEAR(three.energies[i].ratioEl, one.energies[i].ratioEl, 1e-10) << energies[i];
    }
}

// The Rutherford orbit that turns at 180 degrees at E_eff comes as close as
// the one scattered to theta at E: the published reason for plotting D_qel at
// E_eff. For one channel near the barrier the ratios then agree to the
// centrifugal difference of the two orbits, a few per cent of the drop.
TEST(QuasiElastic, AngleScalesToTheEffectiveEnergy) {
    const CcInput in = oxygenSamarium144(false);
    const double angle = 150, E = 61;
    const double eEff = quasiElasticEffectiveEnergy(E, angle);
    // 2 E / (1 + 1/sin 75 deg).
    EXPECT_NEAR(eEff, 2 * E / (1 + 1 / std::sin(75 * std::numbers::pi / 180)), 1e-12);
    const double atAngle = quasiElastic(in, {E}, angle).energies[0].ratioQel;
    const double backward = quasiElastic(in, {eEff}, 180).energies[0].ratioQel;
    const double atE = quasiElastic(in, {E}, 180).energies[0].ratioQel;
    EXPECT_NEAR(atAngle, backward, 0.1 * std::abs(backward - atE));
}

// 16O + 154Sm: the quasi-elastic and the fusion barrier distributions peak
// within 1 MeV of each other (the published observation on this system).
TEST(QuasiElastic, OxygenSamariumBarrierDistributionsPeakTogether) {
    CcInput in = oxygen16Samarium154();
    in.numerics.rMax = 30;
    in.numerics.dr = 0.1;
    in.quasiElastic.enabled = true;
    for (double e = 54; e <= 66; e += 1) in.energies.push_back(e);
    const CcResult result = runCc(in);
    std::size_t fus = 0, qel = 0;
    for (std::size_t i = 0; i < result.energies.size(); ++i) {
        if (result.energies[i].dFus > result.energies[fus].dFus) fus = i;
        if (result.energies[i].dQel > result.energies[qel].dQel) qel = i;
    }
    EXPECT_LE(std::abs(result.energies[fus].energy - result.energies[qel].eEff), 1.0);
}

std::vector<double> fusion(const CcResult& r) {
    std::vector<double> out;
    for (const CcEnergyResult& row : r.energies) out.push_back(row.sigmaFus);
    return out;
}

// A transfer channel of zero strength is no channel; one far above the
// entrance channel (Q -> -infinity) couples only through its virtual
// excitation, F^2 (dV/dr)^2 / |Q|: the change of sigma falls as 1/|Q|
// (measured: 6.7 % at Q = -100 MeV, 0.69 % at -1000 MeV, at 56 MeV). Numerov
// follows a channel closed by |Q| only while h^2 (2 mu/hbar^2) |Q| < 2.4, so
// dr = 0.05 fm here.
TEST(Transfer, ZeroStrengthAndFarClosedChannelsDecouple) {
    const CcInput none = oxygenSamarium144(true);
    const std::vector<double> energies{56, 60, 64};
    CcInput in = none;
    in.numerics.dr = 0.05;
    in.energies = energies;
    in.barrierDistribution = false;
    in.quasiElastic.enabled = true;
    CcInput base = in;
    const CcResult reference = runCc(base);
    in.transfer = TransferChannel{2.0, 0.0};
    const CcResult zero = runCc(in);
    for (std::size_t i = 0; i < energies.size(); ++i) {
        EXPECT_NEAR(zero.energies[i].sigmaFus / reference.energies[i].sigmaFus, 1.0, 1e-10);
        EXPECT_NEAR(zero.energies[i].ratioQel, reference.energies[i].ratioQel, 1e-10);
    }
    std::vector<double> change;
    for (double q : {-1e2, -1e3}) {
        in.transfer = TransferChannel{q, 0.4};
        const std::vector<double> sigma = fusion(runCc(in));
        double largest = 0;
        for (std::size_t i = 0; i < energies.size(); ++i) {
            largest = std::max(largest, std::abs(sigma[i] / reference.energies[i].sigmaFus - 1));
        }
        change.push_back(largest);
    }
    EXPECT_LT(change[1], change[0] / 5);
    EXPECT_LT(change[1], 1e-2);
}

// Two degenerate channels (Q = 0) coupled by F dV/dr separate into the
// eigenchannels (1, +-1)/sqrt 2 with the potentials V +- F dV/dr; the
// entrance channel is their even mixture, so P = (P+ + P-)/2, S_0 = (S+ +
// S-)/2 and S_1 = (S+ - S-)/2. The incoming-wave condition along the
// eigenchannels makes the start separate too. The quasi-elastic cross
// section, summed over both channels, is then the mean of the eigenchannels'
// elastic ones: sum_n |sum_i U_0i U_ni f_i|^2 = sum_i |U_0i|^2 |f_i|^2.
TEST(Transfer, DegenerateTransferEqualsItsEigenchannels) {
    CcInput in = oxygenSamarium144(false);
    const double strength = 0.5;
    in.transfer = TransferChannel{0.0, strength};
    const PreparedSystems systems = prepareSystems(in);
    const BarePotential p = *in.potential;
    auto slope = [&](double r) {
        const double e = std::exp((r - p.radius) / p.diffuseness);
        return p.depth / p.diffuseness * e / ((1 + e) * (1 + e));
    };
    const CoupledSystem& bare = systems.bare;
    const double rMax = bare.r(bare.size - 1);
    auto eigenchannel = [&](double sign) {
        return makeCoupledSystem(bare.rAbs, rMax, bare.h, bare.kappa, bare.charge, {0.0},
                                 [&](double r) { return in.ZP * in.ZT * kCoulombE2 / r - p.depth / (1 + std::exp((r - p.radius) / p.diffuseness)); },
                                 [&, sign](double r, Eigen::MatrixXd& v) { v(0, 0) = sign * strength * slope(r); });
    };
    const CoupledSystem plus = eigenchannel(1), minus = eigenchannel(-1);
    ASSERT_EQ(plus.size, systems.coupled.size);
    for (double E : {55.0, 60.0}) {
        for (int J : {0, 30}) {
            auto solve = [&](const CoupledSystem& s) {
                return solvePartialWave(s, E, J, IncomingBasis::Eigenchannels, coulombMatching(s, E, J));
            };
            const PartialWave two = solve(systems.coupled), a = solve(plus), b = solve(minus);
            const std::string where = "E " + std::to_string(E) + " J " + std::to_string(J);
            ASSERT_GT(std::abs(a.penetrability - b.penetrability), 0.1 * b.penetrability) << "the coupling acts";
            EXPECT_NEAR(two.penetrability, (a.penetrability + b.penetrability) / 2, 1e-9) << where;
            EXPECT_NEAR(std::abs(two.s[0] - (a.s[0] + b.s[0]) / 2.0), 0.0, 1e-9) << where;
            EXPECT_NEAR(std::abs(two.s[1] - (a.s[0] - b.s[0]) / 2.0), 0.0, 1e-9) << where;
        }
        CcNumerics numerics;
        numerics.incoming = IncomingBasis::Eigenchannels;
        const double qel = quasiElasticRatios(systems.coupled, E, 170, numerics).quasiElastic;
        const double mean =
            (quasiElasticRatios(plus, E, 170, numerics).elastic + quasiElasticRatios(minus, E, 170, numerics).elastic) / 2;
        EXPECT_NEAR(qel, mean, 1e-9) << "E " << E;
    }
}

}  // namespace
}  // namespace hifus::cc
