#pragma once

#include <iosfwd>

#include "reaction.hpp"

namespace hifus {

// Finds the reaction in the EmpiricalBarrierTable, each number truncated
// toward zero, projectile first. On a match sets Rfus and Bmean and prints
// "Experimental data:" with them; otherwise leaves both and prints nothing.
void lookupEmpiricalBarrier(const Reaction& reaction, double& Rfus, double& Bmean, std::ostream& console);

}  // namespace hifus
