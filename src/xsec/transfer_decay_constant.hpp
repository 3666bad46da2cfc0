#pragma once

#include <vector>

#include "masses/fusion_q_value.hpp"
#include "reaction.hpp"

namespace hifus {

// Decay constant alpha (1/fm) of the neutron-transfer term: sqrt(2 mu eps) /
// hbar c for a neutron bound to the rest of the target, with the mean eps of
// the two one-neutron separation energies. Looks up the masses of the two
// nuclei and of their one-neutron-lighter neighbours; warns when a nucleus has
// no such neighbour (A - 1 < 1), appending to `warnings`, the run's list the
// lookup also appends to, so that they stay in the order they arose.
double transferDecayConstant(const Reaction& reaction, MassLookup& masses, std::vector<Warning>& warnings);

}  // namespace hifus
