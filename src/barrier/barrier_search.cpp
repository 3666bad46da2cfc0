#include "barrier/barrier_search.hpp"

#include <limits>

#include "barrier/fit_window.hpp"
#include "barrier/locate_barrier.hpp"
#include "barrier/start_parabola.hpp"
#include "barrier/window_residual.hpp"
#include "numerics/direction_set_minimise.hpp"

namespace hifus {

BarrierSearchResult barrierSearch(const Reaction& reaction, BarrierParams incoming) {
    return barrierSearch(tabulatePotential(reaction), incoming);
}

BarrierSearchResult barrierSearch(const PotentialGrid& grid, BarrierParams incoming) {
    constexpr int kFreeParameters = 3;       // p1 + p2 r + p3 r^2
    constexpr double kInitialStep = 0.01f;   // coefficient units
    constexpr double kTolerance = 1e-9f;     // on the move of a stage

    BarrierSearchResult result;
    result.barrier = incoming;
    const BarrierSlot slot = locateBarrier(grid);
    if (slot.found) {
        result.barrier.B0 = slot.B0;
        result.barrier.R0 = slot.R0;
        result.atInnerEdge = slot.R0 == grid.r[PotentialGrid::kTabulatedSlots - 1];
    }
    // Without a barrier slot the window is centred on the R0 the caller passed.
    const FitWindow window = selectFitWindow(grid, result.barrier.R0, slot.rmin);

    double step = kInitialStep;
    if (window.n < 1) {
        // Nothing to fit; the objective would be 0 everywhere and give the
        // minimiser no way to stop.
        result.fitted = false;
        result.barrier.hw = std::numeric_limits<double>::quiet_NaN();
        result.stepLeft = step;
        return result;
    }

    DirectionMatrix identity{};
    for (int i = 0; i < kParameterSlots; ++i) identity[i][i] = 1.0;
    ParameterVector p{};
    const MinimiserOutcome outcome =
        directionSetMinimise(WindowObjective{window}, kFreeParameters, step, kTolerance, startParabola(window), identity, p);

    result.fitted = outcome.stop == MinimiserStop::Converged;
    result.lineSearches = outcome.lineSearches;
    result.stepLeft = step;
    result.barrier.hw = result.fitted ? -p[2] : std::numeric_limits<double>::quiet_NaN();
    return result;
}

}  // namespace hifus
