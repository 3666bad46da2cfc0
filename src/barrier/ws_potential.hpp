#pragma once

#include "reaction.hpp"

namespace hifus {

// Woods-Saxon nuclear potential plus the Coulomb energy of two point charges,
// the potential whose barrier the fusion calculation uses (MeV, r in fm).
// Depth and radius depend only on the reaction and are computed once.
class WoodsSaxonPotential {
public:
    explicit WoodsSaxonPotential(const Reaction& reaction);

    double operator()(double r) const;

    double depth() const { return V0_; }
    double radius() const { return R_; }

private:
    double V0_;
    double R_;
    double coulomb_;  // e^2 Z1 Z2 (MeV fm)
};

double wsPotential(double r, const Reaction& reaction);

}  // namespace hifus
