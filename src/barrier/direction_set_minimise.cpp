/*
 * Adapts the generic direction-set minimiser to a fit window through WindowObjective. step is
 * passed by reference, so the caller can read the final step back.
 */
#include "barrier/direction_set_minimise.hpp"

#include "barrier/window_residual.hpp"

namespace hifus {

MinimiserOutcome directionSetMinimise(const FitWindow& window, int n, double& step, double eps,
                                      const ParameterVector& start, const DirectionMatrix& directions,
                                      ParameterVector& result, long maxLineSearches) {
    return directionSetMinimise(WindowObjective{window}, n, step, eps, start, directions, result, maxLineSearches);
}

}  // namespace hifus
