#pragma once

#include "reaction.hpp"

namespace hifus {

// Droplet-model radii of one nucleus as the proximity potential uses them
// (fm): sharp radius R, neutron-skin thickness t and central radius C.
struct ProximityRadii {
    double R = 0.0;
    double t = 0.0;
    double C = 0.0;
};

ProximityRadii proximityRadii(double A, double Z);

// Proximity potential of Myers and Swiatecki (2000) plus the Coulomb energy of
// two point charges (MeV, r in fm). Exactly 0.0 where the surfaces overlap
// (r < C1 + C2): the potential table skips those rows by that value.
double proximityPotential(double r, const Reaction& reaction);

}  // namespace hifus
