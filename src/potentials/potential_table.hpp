#pragma once

#include <iosfwd>

#include "reaction.hpp"

namespace hifus {

// POTENTIAL.DAT rows (after the reaction line), the barrier summary of the
// three reference potentials and, for a listed reaction, its empirical line.
void writePotentialTable(const Reaction& reaction, std::ostream& potentialDat, std::ostream& console);

}  // namespace hifus
