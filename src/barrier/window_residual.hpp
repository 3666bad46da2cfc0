#pragma once

#include "barrier/fit_window.hpp"
#include "numerics/parameter_vector.hpp"

namespace hifus {

// Sum of squared residuals of p1 + p2 r + p3 r^2 against the window points,
// added from the outermost point inwards; 0 for an empty window.
// Inline: the fit evaluates it some half a million times for a heavy target.
inline double windowResidual(const FitWindow& window, const ParameterVector& p) {
    double sum = 0.0;
    for (int i = 0; i < window.n; ++i) {
        const double X = window.X[i];
        const double e = ((p[2] * X + p[1]) * X + p[0]) - window.Y[i];
        sum += e * e;
    }
    return sum;
}

// windowResidual over one window as the minimiser's objective; it reads the
// three coefficients only.
struct WindowObjective {
    static constexpr int kSlotsRead = 3;
    const FitWindow& window;
    double operator()(const ParameterVector& p) const { return windowResidual(window, p); }

    // The objective at x + alpha u, formed and summed as above, with the three
    // coefficients kept in registers rather than stored to a point first.
    double along(const ParameterVector& x, const ParameterVector& u, double alpha) const {
        const double p0 = x[0] + alpha * u[0];
        const double p1 = x[1] + alpha * u[1];
        const double p2 = x[2] + alpha * u[2];
        if (window.n < 1) return 0.0;
        // 0.0 + e * e is e * e, a square being +0 at least: the chain of
        // additions starts one link later.
        double e = ((p2 * window.X[0] + p1) * window.X[0] + p0) - window.Y[0];
        double sum = e * e;
        for (int i = 1; i < window.n; ++i) {
            const double X = window.X[i];
            e = ((p2 * X + p1) * X + p0) - window.Y[i];
            sum += e * e;
        }
        return sum;
    }
};

}  // namespace hifus
