/*
 * Turns a fusion input into the radial systems that depend on neither energy nor J. It validates
 * the input, fixes the bare Coulomb plus Woods-Saxon potential, finds its J = 0 pocket and the
 * pocket bottom of each J, and builds the channel couplings from the structure space and the
 * optional transfer channel. Coupled and bare systems start at the pocket. When the lowest energy
 * solved lies at or below the highest pocket bottom, it also builds copies on a grid that reaches
 * inside the pocket, where the potential is continued by a parabola. Each failed check throws
 * CcError.
 */
#include "cc/prepare_systems.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "barrier/ws_potential.hpp"
#include "cc/channel_space.hpp"
#include "cc/constants.hpp"
#include "cc/pocket.hpp"

namespace hifus::cc {
namespace {

double woodsSaxon(const BarePotential& p, double r) {
    return -p.depth / (1 + std::exp((r - p.radius) / p.diffuseness));
}

// dV_N/dr of the Woods-Saxon -V0/(1 + e^x): V0 e^x / (a (1 + e^x)^2) (MeV/fm),
// x = (r - R)/a; written with e^-|x| so that it cannot overflow.
double woodsSaxonSlope(const BarePotential& p, double r) {
    const double e = std::exp(-std::abs(r - p.radius) / p.diffuseness);
    return p.depth / p.diffuseness * e / ((1 + e) * (1 + e));
}

// Multipole form factor of a charge distribution of radius R: R^l / r^(l+1)
// outside, r^l / R^(l+1) inside.
double coulombFormFactor(int lambda, double R, double r) {
    return r >= R ? std::pow(R, lambda) / std::pow(r, lambda + 1) : std::pow(r, lambda) / std::pow(R, lambda + 1);
}

}  // namespace

BarePotential barePotential(const CcInput& input) {
    // A potential given in the input is used as it is; otherwise the sign of depth() is flipped so
    // that the depth checked below must be positive.
    if (input.potential) return *input.potential;
    const WoodsSaxonPotential hifusPotential(Reaction{input.AP, input.ZP, input.AT, input.ZT});
    return BarePotential{-hifusPotential.depth(), hifusPotential.radius(), WoodsSaxonPotential::kDiffuseness};
}

PreparedSystems prepareSystems(const CcInput& input) {
    const CcNumerics& num = input.numerics;
    if (!(input.AP > 0 && input.AT > 0 && input.ZP >= 0 && input.ZT >= 0)) throw CcError("mass numbers must be positive");
    if (!(num.dr > 0 && num.rMax > 0 && num.dStep > 0) || num.jMax < 0) throw CcError("numerical parameters must be positive");
    const BarePotential pot = barePotential(input);
    if (!(pot.depth > 0 && pot.radius > 0 && pot.diffuseness > 0)) throw CcError("V0, the radius and a must be positive");
    const double kappa = twoMuOverHbar2(input.AP, input.AT);
    const double charge = input.ZP * input.ZT * kCoulombE2;
    auto bare = [&](double r) { return charge / r + woodsSaxon(pot, r); };

    // The J = 0 pocket fixes the absorption radius for every J and the centre of the inner
    // continuation.
    const Pocket pocket = findPocket(bare, num.rMax, num.dr);
    if (!pocket.exists) throw CcError("the bare potential has no pocket inside its barrier: nowhere to absorb");
    std::vector<double> pocketBottom;
    // The list stops at the first J without a pocket, so its size bounds the partial waves that
    // can be reached; J(J+1)/kappa over r^2 is the centrifugal term in MeV, with kappa = 2 mu /
    // hbar^2.
    for (int J = 0; J <= num.jMax; ++J) {
        const double centrifugal = J * (J + 1.0) / kappa;
        const Pocket p = findPocket([&](double r) { return bare(r) + centrifugal / (r * r); }, num.rMax, num.dr);
        if (!p.exists) break;
        pocketBottom.push_back(p.bottom);
    }

    const QuasiElasticOutput& qel = input.quasiElastic;
    if (qel.enabled && !(qel.angle > 0 && qel.angle <= 180)) throw CcError("the quasi-elastic angle must lie in (0, 180] degrees");
    if (input.transfer && !(std::isfinite(input.transfer->q) && std::isfinite(input.transfer->strength))) {
        throw CcError("the transfer channel's Q-value and strength must be finite");
    }

    const ChannelSpace space = productSpace(nucleusSpace(input.projectile, input.AP), nucleusSpace(input.target, input.AT));
    const int n = static_cast<int>(space.thresholds.size());
    std::vector<double> thresholds = space.thresholds;
    // Diagonalising the nuclear coupling operator once means each r needs only n Woods-Saxon
    // values: eigenvalue a moves the surface by shifts(a), and u rotates the diagonal back to the
    // channel basis.
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(space.nuclearOperator);
    const Eigen::MatrixXd u = eigen.eigenvectors();
    const Eigen::VectorXd shifts = eigen.eigenvalues();
    auto coupling = [&](double r, Eigen::MatrixXd& v) {
        Eigen::VectorXd shifted(n);
        for (int a = 0; a < n; ++a) shifted(a) = woodsSaxon(pot, r - shifts(a));
        v = u * shifted.asDiagonal() * u.transpose();
        // The bare Woods-Saxon already sits in the diagonal potential of every channel, so only
        // the excess over it counts as coupling; the Coulomb multipoles are scaled by the same Z_P
        // Z_T e^2.
        v -= woodsSaxon(pot, r) * Eigen::MatrixXd::Identity(n, n);
        for (const CoulombTerm& term : space.coulomb) v += charge * coulombFormFactor(term.lambda, term.radius, r) * term.matrix;
    };
    // The transfer channel comes last, with only the coupling F dV_N/dr to the entrance channel.
    std::function<void(double, Eigen::MatrixXd&)> allCouplings = coupling;
    if (input.transfer) {
        const TransferChannel transfer = *input.transfer;
        // The threshold of the transfer channel is -Q. Its matrix is (n+1) x (n+1): the structure
        // block, plus a single symmetric entrance-transfer entry.
        thresholds.push_back(-transfer.q);
        allCouplings = [&, transfer](double r, Eigen::MatrixXd& v) {
            Eigen::MatrixXd inner(n, n);
            coupling(r, inner);
            v.setZero();
            v.topLeftCorner(n, n) = inner;
            v(0, n) = v(n, 0) = transfer.strength * woodsSaxonSlope(pot, r);
        };
    }
    PreparedSystems systems;
    // The lowest energy solved (E - dStep for D) and the highest pocket bottom.
    double lowest = std::numeric_limits<double>::infinity();
    // Example: energies {60, 62} with D and dStep 0.5 give lowest = 59.5. Nonpositive energies are
    // ignored, and E - dStep is used only while it stays positive.
    for (double e : input.energies) {
        if (e > 0) lowest = std::min(lowest, input.barrierDistribution && e - num.dStep > 0 ? e - num.dStep : e);
    }
    double highestBottom = -std::numeric_limits<double>::infinity();
    for (double b : pocketBottom) highestBottom = std::max(highestBottom, b);
    if (lowest <= highestBottom) {
        const double rp = pocket.radius, vp = bare(rp);
        // Example: vp = 40 MeV and lowest = 45 MeV give depth 15 and rInner = rp - sqrt(0.15) = rp
        // - 0.387 fm, where the continuation is 40 - 100 * 0.15 = 25 MeV, 20 below lowest. The
        // floor of 1 MeV keeps the root real and rInner at least 0.1 fm inside.
        const double depth = vp - lowest + 20.0;
        systems.rInner = rp - std::sqrt(std::max(depth, 1.0) / kPocketSlope);
        if (systems.rInner < 4 * num.dr + 0.5) {
            throw CcError("the energy " + std::to_string(lowest) + " MeV lies too far below the pocket's bottom for the "
                          "potential continued inside it to absorb there; raise the energies");
        }
        auto continued = [&](double r) { return r >= rp ? bare(r) : vp - kPocketSlope * (rp - r) * (rp - r); };
        // The inner systems take the structure thresholds and couplings only, without the transfer
        // channel.
        systems.innerCoupled =
            makeCoupledSystem(systems.rInner, num.rMax, num.dr, kappa, charge, space.thresholds, continued, coupling);
        systems.innerBare = makeCoupledSystem(systems.rInner, num.rMax, num.dr, kappa, charge, {0.0}, continued,
                                              [](double, Eigen::MatrixXd&) {});
    }
    systems.potential = pot;
    systems.rAbsorption = pocket.radius;
    systems.pocketBottom = std::move(pocketBottom);
    // The main systems start at the pocket minimum, where absorption is imposed; bare has the
    // entrance channel alone at threshold 0, with no coupling.
    systems.coupled =
        makeCoupledSystem(pocket.radius, num.rMax, num.dr, kappa, charge, thresholds, bare, allCouplings);
    systems.bare =
        makeCoupledSystem(pocket.radius, num.rMax, num.dr, kappa, charge, {0.0}, bare, [](double, Eigen::MatrixXd&) {});

    return systems;
}

}  // namespace hifus::cc
