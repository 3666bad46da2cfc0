#pragma once

#include <cmath>

#include "numerics/line_minimise.hpp"
#include "numerics/parameter_vector.hpp"

namespace hifus {

// Last safety net against a minimiser that never meets its stopping rule. Over
// some 34,000 reactions from 1H to Z = 110 the most line searches a fit needed
// was 656,854 (222U + 99Kr, 0.06 s); 89Y + 194Pt needs 628,750 and 16O + 208Pb
// 129,893. The bound is some 15 times that maximum, about 1 s when reached.
inline constexpr long kMaxLineSearches = 10000000;

enum class MinimiserStop {
    Converged,        // a stage shorter than the step moved less than eps
    NotFinite,        // a line search came back with an objective that is not finite
    LineSearchLimit,  // the line-search bound was reached
};

struct MinimiserOutcome {
    MinimiserStop stop = MinimiserStop::Converged;
    long lineSearches = 0;  // calls of lineMinimise
};

// Rosenbrock's rotating coordinates in the Davies-Swann-Campey form: line
// searches along each of n orthonormal directions, one along the stage's total
// move, then either Palmer's rotation of the directions onto that move, or, for
// a stage shorter than `step`, a tenfold smaller step (reduced in the caller's
// variable) and a fresh stage; it stops when such a short stage moved less than
// eps. `result` gets the final point; when it stops early it gets the current
// point.
template <class Objective>
MinimiserOutcome directionSetMinimise(const Objective& objective, int n, double& step, double eps,
                                      const ParameterVector& start, const DirectionMatrix& directions,
                                      ParameterVector& result, long maxLineSearches = kMaxLineSearches) {
    constexpr double kStepReduction = 0.1f;
    constexpr double kNoMove = 1e-15f;  // below this a partial move length leaves its direction alone

    DirectionMatrix d = directions;
    DirectionMatrix A{};
    ParameterVector x0 = start;
    double F0 = objective(x0);  // objective at x0 when a full stage starts
    ParameterVector x{}, xs{}, xn{}, u{};
    double s[kParameterSlots] = {};
    double t[kParameterSlots] = {};
    MinimiserOutcome outcome;

    // One line search from x along u; false when the minimiser has to stop.
    // Its end point x + lambda u is formed exactly as the search formed it, so
    // Fline is the objective there and the next search need not evaluate it.
    double Fx = F0;  // objective at x
    double lambda = 0.0;
    double Fline = 0.0;
    const auto search = [&](double h) {
        if (outcome.lineSearches >= maxLineSearches) {
            outcome.stop = MinimiserStop::LineSearchLimit;
            return false;
        }
        ++outcome.lineSearches;
        const LineMinimum line = lineMinimise(objective, x, Fx, u, h);
        if (!std::isfinite(line.Fmin)) {
            outcome.stop = MinimiserStop::NotFinite;
            return false;
        }
        lambda = line.lambda;
        Fline = line.Fmin;
        return true;
    };

    for (;;) {  // full stage
        x = x0;
        Fx = F0;
        const double h = step;
        int first = 0;
        double Fn = 0.0;  // objective at the candidate xn
        for (;;) {  // stage, continued from direction `first` after a rotation
            for (int i = first; i < n; ++i) {
                u = ParameterVector{};
                for (int k = 0; k < n; ++k) u[k] = d[i][k];
                if (!search(h)) {
                    result = x;
                    return outcome;
                }
                for (int k = 0; k < kParameterSlots; ++k) x[k] = x[k] + lambda * u[k];
                Fx = Fline;
                s[i] = lambda;
            }

            xs = x;
            for (int k = 0; k < kParameterSlots; ++k) u[k] = x[k] - x0[k];
            if (!search(h)) {
                result = x;
                return outcome;
            }
            const double lambdaF = lambda;
            Fn = Fline;
            for (int k = 0; k < kParameterSlots; ++k) xn[k] = x[k] + lambdaF * u[k];

            for (int k = 0; k < n; ++k) A[n - 1][k] = s[n - 1] * d[n - 1][k];
            for (int i = n - 2; i >= 0; --i) {
                for (int k = 0; k < n; ++k) A[i][k] = s[i] * d[i][k] + A[i + 1][k];
            }
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int j = i; j < n; ++j) sum += s[j] * s[j];
                t[i] = std::sqrt(sum);
            }

            if (t[0] <= step) break;

            // Palmer's orthogonalisation: direction 1 along the stage's move.
            for (int i = n - 1; i >= 1; --i) {
                if (t[i] >= kNoMove) {
                    for (int k = 0; k < n; ++k) {
                        d[i][k] = (s[i - 1] * A[i][k] - t[i] * t[i] * d[i - 1][k]) / t[i - 1] / t[i];
                    }
                }
            }
            for (int k = 0; k < n; ++k) d[0][k] = A[0][k] / t[0];

            // The displacement search stands for the search along the new first
            // direction: its multiplier, unscaled, is that direction's move.
            x0 = xs;
            x = xn;
            Fx = Fn;
            s[0] = lambdaF;
            first = 1;
        }

        if (t[0] < eps) {
            result = xn;
            return outcome;
        }
        step *= kStepReduction;
        x0 = xn;
        F0 = Fn;
    }
}

}  // namespace hifus
