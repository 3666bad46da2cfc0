/*
 * Adds the squared misfit of p[0] + p[1] X + p[2] X^2, evaluated by Horner's rule, over the first
 * n window points.
 */
#include "barrier/window_residual.hpp"

namespace hifus {

double windowResidual(const FitWindow& window, const ParameterVector& p) {
    double sum = 0.0;
    for (int i = 0; i < window.n; ++i) {
        const double X = window.X[i];
        const double e = ((p[2] * X + p[1]) * X + p[0]) - window.Y[i];
        sum += e * e;
    }
    return sum;
}

}  // namespace hifus
