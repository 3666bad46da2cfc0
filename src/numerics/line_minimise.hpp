#pragma once

#include <cmath>
#include <concepts>

#include "numerics/parameter_vector.hpp"

namespace hifus {

struct LineMinimum {
    double lambda = 0.0;  // multiplier of the best point x + lambda u found
    double Fmin = 0.0;    // objective there
};

// How many leading slots of a point an objective reads: the others need not
// be formed on every evaluation. All of them unless the objective says less.
template <class Objective>
constexpr int slotsRead() {
    if constexpr (requires { Objective::kSlotsRead; }) {
        return Objective::kSlotsRead;
    } else {
        return kParameterSlots;
    }
}

// An objective that evaluates x + alpha u itself, keeping what it derives
// from x and u in registers across a line search.
template <class Objective>
concept EvaluatesAlong = requires(const Objective& objective, const ParameterVector& v, double alpha) {
    { objective.along(v, v, alpha) } -> std::convertible_to<double>;
};

// Minimum of an objective along x + lambda u: brackets it with doubling steps
// from the trial step h (Davies-Swann-Campey), then refines the bracket by
// quadratic interpolation (Powell). Every test that reads "not worse" also
// holds for a value that is not a number, so such an objective closes the
// bracket at once and gives lambda = h.
//
// `objective` is any callable double(const ParameterVector&). No allocation
// per evaluation.
//
// F0 is the objective at x itself; the minimiser knows it from its previous
// line search, which ended on that very point.
template <class Objective>
LineMinimum lineMinimise(const Objective& objective, const ParameterVector& x, double F0, const ParameterVector& u,
                         double h) {
    constexpr double kAbsoluteBelow = 0.1f;  // |F_b| under which the tolerance is absolute
    constexpr double kTolerance = 1e-5f;

    ParameterVector point = x;
    const auto at = [&](double alpha) {
        if constexpr (EvaluatesAlong<Objective>) {
            return objective.along(x, u, alpha);
        } else {
            for (int k = 0; k < slotsRead<Objective>(); ++k) point[k] = x[k] + alpha * u[k];
            return objective(point);
        }
    };

    const double Fh = at(h);

    double aa, Fa, ab, Fb, sigma;
    if (!(Fh > F0)) {
        aa = 0.0, Fa = F0, ab = h, Fb = Fh, sigma = h;
    } else {
        aa = h, Fa = Fh, ab = 0.0, Fb = F0, sigma = -h;
    }

    double ac, Fc;
    for (;;) {
        ac = ab + sigma;
        Fc = at(ac);
        if (!(Fb > Fc)) break;
        aa = ab, Fa = Fb;
        ab = ac, Fb = Fc;
        sigma = 2 * sigma;
    }

    double Sac = (Fc - Fa) / (ac - aa);
    double Sab = (Fb - Fa) / (ab - aa);
    double delta = ab - ac;
    double kappa = (Sab - Sac) / delta;
    if (kappa == 0) return {ab, Fb};
    double q = ((aa + ac) - Sac / kappa) * 0.5;
    if (!((ac - q) * (q - aa) > 0)) return {ab, Fb};

    for (;;) {
        const double Fq = at(q);
        const double D = std::fabs(Fb) >= kAbsoluteBelow ? std::fabs(Fb) : 1.0;
        if (std::fabs(Fb - Fq) / D < kTolerance) {
            if (Fq < Fb) return {q, Fq};
            return {ab, Fb};
        }

        if (!((q - ab) * sigma > 0)) {  // q at b or behind it
            if (!(Fq < Fb)) {
                Sab = (Fb - Fq) / (ab - q);
                aa = q, Fa = Fq;
            } else {
                Sab = (Fq - Fa) / (q - aa);
                delta = q - ab;
                ac = ab, Fc = Fb;
                ab = q, Fb = Fq;
            }
        } else {  // q ahead of b
            if (!(Fq < Fb)) {
                delta = ab - q;
                ac = q, Fc = Fq;
            } else {
                Sab = (Fq - Fb) / (q - ab);
                delta = q - ac;
                aa = ab, Fa = Fb;
                ab = q, Fb = Fq;
            }
        }

        Sac = (Fc - Fa) / (ac - aa);
        kappa = (Sab - Sac) / delta;
        if (kappa == 0) return {ab, Fb};
        q = ((aa + ac) - Sac / kappa) * 0.5;
        if (!((ac - q) * (q - aa) > 0)) return {ab, Fb};
    }
}

template <class Objective>
LineMinimum lineMinimise(const Objective& objective, const ParameterVector& x, const ParameterVector& u, double h) {
    return lineMinimise(objective, x, objective(x), u, h);
}

}  // namespace hifus
