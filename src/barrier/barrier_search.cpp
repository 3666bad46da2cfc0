/*
 * Finds a reaction's barrier from its tabulated potential. locateBarrier picks the barrier slot
 * and pocket bottom, selectFitWindow gathers the points near it, and fitParabola turns their
 * curvature into hw.
 */
#include "barrier/barrier_search.hpp"

#include "barrier/fit_parabola.hpp"
#include "barrier/fit_window.hpp"
#include "barrier/locate_barrier.hpp"

namespace hifus {

BarrierSearchResult barrierSearch(const Reaction& reaction, BarrierParams incoming) {
    return barrierSearch(tabulatePotential(reaction), incoming);
}

BarrierSearchResult barrierSearch(const PotentialGrid& grid, BarrierParams incoming) {
    BarrierSearchResult result;
    result.barrier = incoming;
    const BarrierSlot slot = locateBarrier(grid);
    if (slot.found) {
        result.barrier.B0 = slot.B0;
        result.barrier.R0 = slot.R0;
        // An exact comparison is enough here because R0 is copied straight from grid.r, whose
        // radii are exact steps of 0.25 fm.
        result.atInnerEdge = slot.R0 == grid.r[PotentialGrid::kTabulatedSlots - 1];
        result.atOuterEdge = slot.R0 == grid.r[0];
    }
    // Without a barrier slot the window is centred on the R0 the caller passed.
    const ParabolaFit fit = fitParabola(selectFitWindow(grid, result.barrier.R0, slot.rmin));
    result.fitted = fit.fitted;
    result.barrier.hw = fit.hw;
    return result;
}

}  // namespace hifus
