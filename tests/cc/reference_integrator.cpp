/*
 * Integrates one channel of u'' = w(r) u by fixed-step fourth-order Runge-Kutta from rAbs to rMax,
 * then matches u and u' to GSL Coulomb functions to get the penetrability.
 */
#include "reference_integrator.hpp"

#include <cmath>
#include <stdexcept>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_coulomb.h>

namespace hifus::cc::test {

double referencePenetrability(const ReferenceProblem& p, double E, int J, int steps) {
    using C = std::complex<double>;
    const double L = J * (J + 1.0);
    auto w = [&](double r) { return p.kappa * (p.potential(r) - E) + L / (r * r); };
    const double k2 = -w(p.rAbs);
    const double delta = 1e-4;
    // Central difference of k^2 = -w, giving k'/2k as dk2 / (4 k2) in the start.
    const double dk2 = -(w(p.rAbs + delta) - w(p.rAbs - delta)) / (2 * delta);
    const C u0 = 1.0;
    const C du0 = C(-dk2 / (4 * k2), -std::sqrt(k2));
    C u = u0, du = du0;
    const double h = (p.rMax - p.rAbs) / steps;
    double r = p.rAbs;
    for (int i = 0; i < steps; ++i) {
        const C k1u = du, k1d = w(r) * u;
        const C k2u = du + 0.5 * h * k1d, k2d = w(r + 0.5 * h) * (u + 0.5 * h * k1u);
        const C k3u = du + 0.5 * h * k2d, k3d = w(r + 0.5 * h) * (u + 0.5 * h * k2u);
        const C k4u = du + h * k3d, k4d = w(r + h) * (u + h * k3u);
        u += h / 6 * (k1u + 2.0 * k2u + 2.0 * k3u + k4u);
        du += h / 6 * (k1d + 2.0 * k2d + 2.0 * k3d + k4d);
        // r comes from the step index rather than by adding h each step, so rounding does not
        // build up over many steps.
        r = p.rAbs + (i + 1) * h;
    }
    const double k = std::sqrt(p.kappa * E);
    const double eta = p.charge * p.kappa / (2 * k);
    gsl_sf_result F, Fp, G, Gp;
    double eF = 0, eG = 0;
    // Nonzero exponents mean GSL returned scaled values, which the matching cannot use.
    if (gsl_sf_coulomb_wave_FG_e(eta, k * r, J, 0, &F, &Fp, &G, &Gp, &eF, &eG) != GSL_SUCCESS || eF != 0 || eG != 0) {
        throw std::runtime_error("Coulomb functions out of range in the reference");
    }
    // GSL's derivatives are in rho = k r, so they are multiplied by k.
    const C hp(G.val, F.val), dhp(k * Gp.val, k * Fp.val);
    const C hm = std::conj(hp), dhm = std::conj(dhp);
    // The Wronskian of u with H+ over that of H- with H+ leaves the H- amplitude.
    const C incoming = (u * dhp - du * hp) / (hm * dhp - dhm * hp);
    return -std::imag(std::conj(u0) * du0) / (k * std::norm(incoming));
}

}  // namespace hifus::cc::test
