/*
 * Gives the parabola through three window points as the minimiser's starting guess, using the
 * closed-form solution of the three-point system. All coefficients after the third stay zero.
 */
#include "barrier/start_parabola.hpp"

#include <limits>

namespace hifus {

ParameterVector startParabola(const FitWindow& window) {
    ParameterVector p{};
    if (window.n < 1) {
        // No points at all: there is no middle point to read.
        p[0] = p[1] = p[2] = std::numeric_limits<double>::quiet_NaN();
        return p;
    }
    // m picks the middle point. For n = 5, m = 3 and index 2; for n = 4, m = 2 and index 1, the
    // outer of the two middle points.
    const int m = (window.n + 1) / 2;
    const double x1 = window.X[0], y1 = window.Y[0];
    const double xm = window.X[m - 1], ym = window.Y[m - 1];
    const double xn = window.X[window.n - 1], yn = window.Y[window.n - 1];

    const double D = (x1 - xm) * (x1 - xn) * (xm - xn);
    p[0] = (y1 * xm * xn * (xm - xn) - ym * x1 * xn * (x1 - xn) + yn * x1 * xm * (x1 - xm)) / D;
    p[1] = (x1 * x1 * (ym - yn) + xm * xm * (yn - y1) + xn * xn * (y1 - ym)) / D;
    p[2] = (x1 * (yn - ym) + xm * (y1 - yn) + xn * (ym - y1)) / D;
    return p;
}

}  // namespace hifus
