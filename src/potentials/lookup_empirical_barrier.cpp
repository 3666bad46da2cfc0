#include "potentials/lookup_empirical_barrier.hpp"

#include <cmath>

namespace hifus {

std::optional<EmpiricalBarrier> lookupEmpiricalBarrier(const Reaction& reaction) {
    // Compared as truncated doubles, never cast: a number beyond the int range,
    // an infinity or a NaN simply matches no row.
    const double A1 = std::trunc(reaction.A1);
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) {
        if (A1 == row.A1 && std::trunc(reaction.Z1) == row.Z1 && std::trunc(reaction.A2) == row.A2 &&
            std::trunc(reaction.Z2) == row.Z2) {
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace hifus
