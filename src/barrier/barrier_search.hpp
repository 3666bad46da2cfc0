#pragma once

#include "barrier/potential_grid.hpp"
#include "reaction.hpp"

namespace hifus {

// Barrier of the Woods-Saxon plus Coulomb potential. B0 and R0 are the
// highest grid point of the barrier; hw is the negated r^2 coefficient of the
// least-squares parabola through the points around it (MeV/fm^2).
struct BarrierParams {
    double B0 = 0.0;
    double R0 = 0.0;
    double hw = 0.0;
};

struct BarrierSearchResult {
    BarrierParams barrier;
    bool fitted = true;        // false when no parabola could be fitted: hw is then NaN
    bool atInnerEdge = false;  // the potential still rises at the innermost grid point, taken as the barrier
    bool atOuterEdge = false;  // the highest point is the outermost one: the potential only falls inwards
};

// `incoming` supplies B0 and R0 when no grid point qualifies as the barrier.
BarrierSearchResult barrierSearch(const Reaction& reaction, BarrierParams incoming = {});

// The same search on a grid already tabulated.
BarrierSearchResult barrierSearch(const PotentialGrid& grid, BarrierParams incoming = {});

}  // namespace hifus
