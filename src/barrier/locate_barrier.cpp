/*
 * Scans the slots from the outside inwards. The first slot higher than its inner neighbour is the
 * barrier, and the next slot lower than its inner neighbour gives rmin.
 */
#include "barrier/locate_barrier.hpp"

namespace hifus {

BarrierSlot locateBarrier(const PotentialGrid& grid) {
    BarrierSlot slot;
    for (int i = 1; i < PotentialGrid::kSlots; ++i) {
        if (!slot.found && grid.V[i - 1] > grid.V[i]) {
            slot.found = true;
            slot.B0 = grid.V[i - 1];
            slot.R0 = grid.r[i - 1];
        } else if (slot.found && grid.V[i - 1] < grid.V[i]) {
            slot.rmin = grid.r[i - 1];
            break;
        }
    }
    return slot;
}

}  // namespace hifus
