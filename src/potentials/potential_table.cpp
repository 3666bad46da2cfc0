#include "potentials/potential_table.hpp"

#include "not_built.hpp"

namespace hifus {

void writePotentialTable(const Reaction&, std::ostream&, std::ostream&) { throw NotBuiltYet("the potential table"); }

}  // namespace hifus
