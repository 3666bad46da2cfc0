#include "barrier/direction_set_minimise.hpp"

#include "barrier/window_residual.hpp"

namespace hifus {

MinimiserOutcome directionSetMinimise(const FitWindow& window, int n, double& step, double eps,
                                      const ParameterVector& start, const DirectionMatrix& directions,
                                      ParameterVector& result, long maxLineSearches) {
    const auto objective = [&window](const ParameterVector& p) { return windowResidual(window, p); };
    return directionSetMinimise(objective, n, step, eps, start, directions, result, maxLineSearches);
}

}  // namespace hifus
