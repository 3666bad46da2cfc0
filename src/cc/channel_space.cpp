/*
 * Builds the intrinsic channel space of a nucleus: the excitation energy of each channel, the
 * nuclear coupling operator O and the Coulomb multipole terms. Vibrational modes use harmonic
 * phonon matrices, rotational bands use Y_lambda0 elements built from 3j symbols, and an inert
 * nucleus is one channel with no coupling. nucleusSpace picks the kind, and productSpace joins two
 * spaces (projectile and target, or band and vibration) by Kronecker products with identities, so
 * each operator acts on its own factor only.
 */
#include "cc/channel_space.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include "cc/cc_input.hpp"
#include "nuclear_radii.hpp"

#include <gsl/gsl_sf_coupling.h>

namespace hifus::cc {
namespace {

constexpr double kPi = std::numbers::pi;

// <n| a + a^dagger |m> of a harmonic phonon, n, m = 0..phonons.
Eigen::MatrixXd phononCoordinate(int phonons) {
    Eigen::MatrixXd x = Eigen::MatrixXd::Zero(phonons + 1, phonons + 1);
    // Only neighbouring phonon numbers couple, with sqrt(n+1); for phonons = 2 this gives x(0,1) =
    // 1 and x(1,2) = sqrt(2), and zero phonons give a 1x1 zero matrix.
    for (int n = 0; n < phonons; ++n) x(n, n + 1) = x(n + 1, n) = std::sqrt(n + 1.0);
    return x;
}

// <I 0| Y_lambda0 |I' 0> between the band members I = 0, 2, ...
Eigen::MatrixXd bandMultipole(int levels, int lambda) {
    Eigen::MatrixXd y(levels, levels);
    for (int i = 0; i < levels; ++i) {
        for (int j = 0; j < levels; ++j) {
            const int I = 2 * i, J = 2 * j;
            const double threeJ = gsl_sf_coupling_3j(2 * I, 2 * lambda, 2 * J, 0, 0, 0);
            // For I = J = 0 and lambda = 2 the 3j symbol is zero, so the ground state has no
            // diagonal coupling.
            y(i, j) = std::sqrt((2 * I + 1.0) * (2 * lambda + 1.0) * (2 * J + 1.0) / (4 * kPi)) * threeJ * threeJ;
        }
    }
    return y;
}

ChannelSpace vibrationalSpace(const NucleusStructure& nucleus, double Rc) {
    if (nucleus.modes.empty() || nucleus.modes.size() > 2) {
        throw CcError("a vibrational nucleus has one or two modes");
    }
    // Product basis of the modes (n1, n2), restricted to one excited mode at a
    // time unless mutual excitation is asked for.
    const VibrationalMode& m1 = nucleus.modes[0];
    const bool two = nucleus.modes.size() == 2;
    // Without a second mode, m2 has zero phonons, energy and deformation, so n2 stays 0 and a2
    // adds nothing. Its lambda copies mode 1, but its Coulomb term is never pushed.
    const VibrationalMode m2 = two ? nucleus.modes[1] : VibrationalMode{m1.lambda, 0.0, 0.0, 0.0, 0};
    std::vector<std::pair<int, int>> states;
    for (int n1 = 0; n1 <= m1.phonons; ++n1) {
        for (int n2 = 0; n2 <= m2.phonons; ++n2) {
            // Without mutual excitation a state is kept only if at most one mode is excited: two
            // one-phonon modes give (0,0), (0,1) and (1,0), and (1,1) is added only with mutual
            // excitation.
            if (nucleus.mutualExcitation || n1 == 0 || n2 == 0) states.emplace_back(n1, n2);
        }
    }
    // Order: ground, mode 1 by phonon number, then mode 2, then mixed states.
    std::stable_sort(states.begin(), states.end(), [](auto a, auto b) {
        auto rank = [](std::pair<int, int> s) { return s.second == 0 ? 0 : (s.first == 0 ? 1 : 2); };
        return rank(a) < rank(b);
    });
    const Eigen::MatrixXd x1 = phononCoordinate(m1.phonons);
    const Eigen::MatrixXd x2 = phononCoordinate(m2.phonons);
    const int n = static_cast<int>(states.size());
    ChannelSpace space;
    space.nuclearOperator = Eigen::MatrixXd::Zero(n, n);
    Eigen::MatrixXd c1 = Eigen::MatrixXd::Zero(n, n), c2 = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        space.thresholds.push_back(states[i].first * m1.energy + states[i].second * m2.energy);
        for (int j = 0; j < n; ++j) {
            // A mode-1 phonon operator links two states only when their mode-2 phonon numbers
            // match, and the reverse holds for a2.
            const double a1 = states[i].second == states[j].second ? x1(states[i].first, states[j].first) : 0.0;
            const double a2 = states[i].first == states[j].first ? x2(states[i].second, states[j].second) : 0.0;
            space.nuclearOperator(i, j) =
                Rc / std::sqrt(4 * kPi) * (m1.betaNuclear * a1 + m2.betaNuclear * a2);
            // The Coulomb matrices are kept per mode, each scaled by 3/(2 lambda + 1), because
            // each mode enters with its own multipolarity.
            c1(i, j) = m1.betaCoulomb / std::sqrt(4 * kPi) * 3.0 / (2 * m1.lambda + 1) * a1;
            c2(i, j) = m2.betaCoulomb / std::sqrt(4 * kPi) * 3.0 / (2 * m2.lambda + 1) * a2;
        }
    }
    space.coulomb.push_back({m1.lambda, Rc, c1});
    if (two) space.coulomb.push_back({m2.lambda, Rc, c2});
    return space;
}

ChannelSpace rotationalSpace(const RotationalBand& band, double Rc) {
    if (band.levels < 1) throw CcError("a rotational band has at least one level");
    const Eigen::MatrixXd y2 = bandMultipole(band.levels, 2);
    const Eigen::MatrixXd y4 = bandMultipole(band.levels, 4);
    ChannelSpace space;
    for (int i = 0; i < band.levels; ++i) {
        const double I = 2.0 * i;
        // For example, I = 2 lies at E(2+) and I = 4 at 20/6 E(2+).
        space.thresholds.push_back(I * (I + 1) / 6.0 * band.e2);
    }
    space.nuclearOperator = Rc * (band.beta2Nuclear * y2 + band.beta4Nuclear * y4);
    // Coulomb to second order in beta2.
    const double b2 = band.beta2Coulomb;
    // The beta2 squared part feeds both the lambda = 2 and the lambda = 4 terms, so a band with
    // beta4Coulomb = 0 still has a lambda = 4 Coulomb coupling.
    space.coulomb.push_back({2, Rc, 3.0 / 5.0 * (b2 + 2.0 / 7.0 * std::sqrt(5.0 / kPi) * b2 * b2) * y2});
    space.coulomb.push_back({4, Rc, 3.0 / 9.0 * (band.beta4Coulomb + 9.0 / (7.0 * std::sqrt(kPi)) * b2 * b2) * y4});
    return space;
}

}  // namespace

ChannelSpace nucleusSpace(const NucleusStructure& nucleus, double A) {
    // R_c = r_c A^(1/3) is shared by the nuclear operator and every Coulomb term of this nucleus.
    const double Rc = radii::sharpRadius(nucleus.radiusParameter, A);
    switch (nucleus.kind) {
    case NucleusStructure::Kind::Vibrational:
        return vibrationalSpace(nucleus, Rc);
    case NucleusStructure::Kind::Rotational: {
        if (nucleus.modes.empty()) return rotationalSpace(nucleus.band, Rc);
        // A band with a vibration on it (the octupole phonon of a deformed
        // nucleus): the two modes are independent, so the states are the
        // products |I> |n> with E = E_I + n hbar omega and the coupling
        // operators add, O = O_rot x 1 + 1 x O_vib, as for two nuclei.
        ChannelSpace both = productSpace(rotationalSpace(nucleus.band, Rc), vibrationalSpace(nucleus, Rc));
        // Here the product's per-channel indices count band and phonon states of one nucleus, not
        // projectile and target, so they are dropped.
        both.projectileState.clear();
        both.targetState.clear();
        return both;
    }
    case NucleusStructure::Kind::Inert:
        break;
    }
    // An inert nucleus is a single channel at zero energy with a 1x1 zero operator and no Coulomb
    // terms.
    ChannelSpace inert;
    inert.thresholds = {0.0};
    inert.nuclearOperator = Eigen::MatrixXd::Zero(1, 1);
    return inert;
}

ChannelSpace productSpace(const ChannelSpace& projectile, const ChannelSpace& target) {
    const int np = static_cast<int>(projectile.thresholds.size());
    const int nt = static_cast<int>(target.thresholds.size());
    const Eigen::MatrixXd ip = Eigen::MatrixXd::Identity(np, np);
    const Eigen::MatrixXd it = Eigen::MatrixXd::Identity(nt, nt);
    auto kron = [](const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
        Eigen::MatrixXd k(a.rows() * b.rows(), a.cols() * b.cols());
        for (int i = 0; i < a.rows(); ++i)
            for (int j = 0; j < a.cols(); ++j) k.block(i * b.rows(), j * b.cols(), b.rows(), b.cols()) = a(i, j) * b;
        return k;
    };
    ChannelSpace space;
    for (int p = 0; p < np; ++p) {
        for (int t = 0; t < nt; ++t) {
            // Channel p * nt + t: the target index runs fastest, so channel 0 is the ground state
            // of both whenever each factor's channel 0 is its own ground state.
            space.thresholds.push_back(projectile.thresholds[p] + target.thresholds[t]);
            space.projectileState.push_back(p);
            space.targetState.push_back(t);
        }
    }
    // Extending each operator by the other factor's identity keeps that factor's state unchanged.
    // The Coulomb terms stay separate multipoles with their own lambda and radius.
    space.nuclearOperator = kron(projectile.nuclearOperator, it) + kron(ip, target.nuclearOperator);
    for (const CoulombTerm& term : projectile.coulomb) space.coulomb.push_back({term.lambda, term.radius, kron(term.matrix, it)});
    for (const CoulombTerm& term : target.coulomb) space.coulomb.push_back({term.lambda, term.radius, kron(ip, term.matrix)});
    return space;
}

}  // namespace hifus::cc
