#pragma once

#include "reaction.hpp"

namespace hifus {

// Woods-Saxon nuclear potential plus the Coulomb energy of two point charges,
// the potential whose barrier the fusion calculation uses (MeV, r in fm).
// Depth and radius depend only on the reaction and are computed once.
class WoodsSaxonPotential {
public:
    // Surface diffuseness (fm), shared with the form factor of the elastic
    // correction, which must see the very same surface.
    static constexpr double kDiffuseness = 0.75;

    explicit WoodsSaxonPotential(const Reaction& reaction);

    double operator()(double r) const;

    double depth() const { return V0_; }
    // Half-depth radius, 1.27 (A1^0.3333 + A2^0.3333) - 1.37 fm: also the
    // interaction radius of the elastic correction.
    double radius() const { return R_; }

private:
    double V0_;
    double R_;
    double coulomb_;  // e^2 Z1 Z2 (MeV fm)
};

}  // namespace hifus
