#include "barrier/fit_parabola.hpp"

#include <limits>

#include "barrier/start_parabola.hpp"
#include "barrier/window_residual.hpp"
#include "numerics/direction_set_minimise.hpp"

namespace hifus {

ParabolaFit fitParabola(const FitWindow& window) {
    constexpr int kFreeParameters = 3;      // p1 + p2 r + p3 r^2
    constexpr double kInitialStep = 0.01f;  // coefficient units
    constexpr double kTolerance = 1e-9f;    // on the move of a stage

    ParabolaFit fit;
    fit.hw = std::numeric_limits<double>::quiet_NaN();
    double step = kInitialStep;
    if (window.n < 1) {
        // Nothing to fit; the objective would be 0 everywhere and give the
        // minimiser no way to stop.
        fit.stepLeft = step;
        return fit;
    }

    DirectionMatrix identity{};
    for (int i = 0; i < kParameterSlots; ++i) identity[i][i] = 1.0;
    ParameterVector p{};
    const MinimiserOutcome outcome = directionSetMinimise(WindowObjective{window}, kFreeParameters, step, kTolerance,
                                                          startParabola(window), identity, p);
    fit.fitted = outcome.stop == MinimiserStop::Converged;
    fit.lineSearches = outcome.lineSearches;
    fit.stepLeft = step;
    if (fit.fitted) fit.hw = -p[2];
    return fit;
}

}  // namespace hifus
