#pragma once

#include "barrier/potential_grid.hpp"

namespace hifus {

struct BarrierSlot {
    bool found = false;  // false: no slot is higher than the one inside it
    double B0 = 0.0;     // MeV, potential at the barrier slot
    double R0 = 0.0;     // fm, radius of the barrier slot
    double rmin = 0.0;   // fm, bottom of the pocket inside the barrier; 0 when there is none
};

// The outermost local maximum over all slots of the grid and the pocket
// bottom inside it. On a flat stretch both are its innermost slot.
BarrierSlot locateBarrier(const PotentialGrid& grid);

}  // namespace hifus
