#pragma once

#include <optional>

#include "potentials/empirical_barrier_table.hpp"
#include "reaction.hpp"

namespace hifus {

// The reaction's row of the EmpiricalBarrierTable, each number truncated
// toward zero, projectile first; none when it is not listed.
std::optional<EmpiricalBarrier> lookupEmpiricalBarrier(const Reaction& reaction);

}  // namespace hifus
