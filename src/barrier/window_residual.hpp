#pragma once

#include "barrier/fit_window.hpp"
#include "barrier/parameter_vector.hpp"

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
};

}  // namespace hifus
