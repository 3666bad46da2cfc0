#include "cc/coulomb_matching.hpp"

#include <cmath>

#include <gsl/gsl_errno.h>  // status codes; the handler is off (gsl_errors.hpp)
#include <gsl/gsl_sf_coulomb.h>
#include <gsl/gsl_sf_hyperg.h>

namespace hifus::cc {
namespace {

constexpr double kUnderBarrier = 1e-6;

// The WKB ratio of the decaying solution over one step, where the special
// functions fail: the local decay constant includes Coulomb and centrifugal terms.
double wkbDecay(double kappa2, double r0, double r1, const CoupledSystem& s, int J) {
    auto local = [&](double r) { return std::sqrt(kappa2 + s.kappa * s.charge / r + J * (J + 1.0) / (r * r)); };
    const double q0 = local(r0), q1 = local(r1), qm = local(0.5 * (r0 + r1));
    return std::sqrt(q0 / q1) * std::exp(-(r1 - r0) * (q0 + 4 * qm + q1) / 6);
}

// log W_{-eta, J+1/2}(z) = -z/2 + (J+1) log z + log U(J+1+eta, 2J+2, z).
bool logWhittaker(double eta, int J, double z, double& value) {
    gsl_sf_result_e10 u;
    if (gsl_sf_hyperg_U_e10_e(J + 1 + eta, 2.0 * J + 2, z, &u) != GSL_SUCCESS || !(u.val > 0)) return false;
    value = -z / 2 + (J + 1) * std::log(z) + std::log(u.val) + u.e10 * std::log(10.0);
    return true;
}

// Channel n of partial wave J, one special-function call per point.
ChannelMatch matchChannel(const CoupledSystem& s, double E, int J, int n) {
    const int m = s.matchIndex();
    const double r0 = s.r(m), r1 = s.r(m + 1);
    const double e = E - s.thresholds[n];
    ChannelMatch c;
    if (e > 0) {
        const double k = std::sqrt(s.kappa * e);
        const double eta = s.charge * s.kappa / (2 * k);
        gsl_sf_result F[2], Fp[2], G[2], Gp[2];
        double expF[2], expG[2];
        const int st0 = gsl_sf_coulomb_wave_FG_e(eta, k * r0, J, 0, &F[0], &Fp[0], &G[0], &Gp[0], &expF[0], &expG[0]);
        const int st1 = gsl_sf_coulomb_wave_FG_e(eta, k * r1, J, 0, &F[1], &Fp[1], &G[1], &Gp[1], &expF[1], &expG[1]);
        // Deep under its Coulomb and centrifugal barrier at r_max (F < 1e-6 G)
        // a channel carries no flux worth 1e-12, and its split into H+ and H-
        // would lose every digit: there it takes the decaying solution G.
        if (st0 == GSL_SUCCESS && st1 == GSL_SUCCESS && expF[0] == 0 && expF[1] == 0 && expG[0] == 0 &&
            expG[1] == 0 && std::abs(F[0].val) > kUnderBarrier * std::abs(G[0].val)) {
            c.open = true;
            c.out0 = {G[0].val, F[0].val};
            c.out1 = {G[1].val, F[1].val};
            return c;
        }
        c.open = false;
        if (G[0].val > 0 && G[1].val > 0 && std::isfinite(expG[0]) && std::isfinite(expG[1])) {
            c.decayRatio = G[1].val / G[0].val * std::exp(expG[1] - expG[0]);
        } else {
            c.decayRatio = wkbDecay(-s.kappa * e, r0, r1, s, J);
        }
        return c;
    }
    c.open = false;
    const double q = std::sqrt(-s.kappa * e);
    const double eta = s.charge * s.kappa / (2 * q);
    double w0 = 0, w1 = 0;
    if (q > 0 && logWhittaker(eta, J, 2 * q * r0, w0) && logWhittaker(eta, J, 2 * q * r1, w1)) {
        c.decayRatio = std::exp(w1 - w0);
    } else {
        c.decayRatio = wkbDecay(-s.kappa * e, r0, r1, s, J);
    }
    return c;
}

// F_J and G_J of an open channel for J = 0 .. jMax at both points from one
// recurrence each (F downward, G upward: each the stable way); false where
// a value needs an exponent or is not finite, and the caller then goes J by J.
bool openChannelAllJ(const CoupledSystem& s, double E, int jMax, int n, std::vector<std::vector<ChannelMatch>>& out) {
    const double e = E - s.thresholds[n];
    const int m = s.matchIndex();
    const double r0 = s.r(m), r1 = s.r(m + 1);
    const double k = std::sqrt(s.kappa * e);
    const double eta = s.charge * s.kappa / (2 * k);
    const std::size_t count = static_cast<std::size_t>(jMax) + 1;
    std::vector<double> F0(count), G0(count), F1(count), G1(count);
    double expF0 = 0, expG0 = 0, expF1 = 0, expG1 = 0;
    if (gsl_sf_coulomb_wave_FG_array(0, jMax, eta, k * r0, F0.data(), G0.data(), &expF0, &expG0) != GSL_SUCCESS ||
        gsl_sf_coulomb_wave_FG_array(0, jMax, eta, k * r1, F1.data(), G1.data(), &expF1, &expG1) != GSL_SUCCESS ||
        expF0 != 0 || expG0 != 0 || expF1 != 0 || expG1 != 0) {
        return false;
    }
    for (std::size_t J = 0; J < count; ++J) {
        if (!(std::isfinite(F0[J]) && std::isfinite(G0[J]) && std::isfinite(F1[J]) && std::isfinite(G1[J]))) return false;
    }
    for (int J = 0; J <= jMax; ++J) {
        // The same rule as matchChannel's; a channel closed by its barrier
        // takes its decay from the single call, whose G is the more accurate
        // there (the two differ by up to 1e-5 at J ~ 100 deep under the
        // centrifugal barrier, where such a channel carries no flux anyway).
        if (std::abs(F0[J]) > kUnderBarrier * std::abs(G0[J])) {
            ChannelMatch& c = out[J][n];
            c.open = true;
            c.out0 = {G0[J], F0[J]};
            c.out1 = {G1[J], F1[J]};
        } else {
            out[J][n] = matchChannel(s, E, J, n);
        }
    }
    return true;
}

}  // namespace

std::vector<ChannelMatch> coulombMatching(const CoupledSystem& s, double E, int J) {
    std::vector<ChannelMatch> match(s.channels);
    for (int n = 0; n < s.channels; ++n) match[n] = matchChannel(s, E, J, n);
    return match;
}

std::vector<std::vector<ChannelMatch>> coulombMatchingUpTo(const CoupledSystem& s, double E, int jMax) {
    std::vector<std::vector<ChannelMatch>> out(static_cast<std::size_t>(jMax) + 1,
                                               std::vector<ChannelMatch>(s.channels));
    for (int n = 0; n < s.channels; ++n) {
        const double e = E - s.thresholds[n];
        if (e > 0 && openChannelAllJ(s, E, jMax, n, out)) continue;
        for (int J = 0; J <= jMax; ++J) out[J][n] = matchChannel(s, E, J, n);
    }
    return out;
}

}  // namespace hifus::cc
