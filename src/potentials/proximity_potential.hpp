#pragma once

#include "reaction.hpp"

namespace hifus {

// Proximity potential of Myers and Swiatecki (2000) between the central radii
// C1, C2 of radii::proximityRadii (nuclear_radii.hpp), plus the Coulomb
// energy of two point charges (MeV, r in fm). Exactly 0.0 where the surfaces
// overlap (r < C1 + C2): the potential table skips those rows by that value.
double proximityPotential(double r, const Reaction& reaction);

}  // namespace hifus
