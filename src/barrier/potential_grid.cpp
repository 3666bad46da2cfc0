#include "barrier/potential_grid.hpp"

#include "barrier/ws_potential.hpp"

namespace hifus {

PotentialGrid tabulatePotential(const Reaction& reaction) {
    constexpr double kOuterRadius = 16.0;  // fm
    constexpr double kRadiusStep = 0.25;   // fm; exact, so every grid radius is exact
    const WoodsSaxonPotential potential(reaction);
    PotentialGrid grid;
    double r = kOuterRadius;
    for (int k = 0; k < PotentialGrid::kTabulatedSlots; ++k) {
        grid.r[k] = r;
        grid.V[k] = potential(r);
        r -= kRadiusStep;
    }
    return grid;
}

}  // namespace hifus
