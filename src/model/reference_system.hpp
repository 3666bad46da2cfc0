#pragma once

#include "reaction.hpp"

namespace hifus {

// Closed neutron shells and neutron-rich nuclei widen D_1 through gamma,
// measured against the reference system of the elements' reference isotopes.
struct ReferenceSystem {
    bool applies = false;
    int T1 = 0;  // reference mass numbers
    int T2 = 0;
    double s1 = 0.0;  // 1.0 for a closed neutron shell, else 0.0
    double s2 = 0.0;
};

ReferenceSystem referenceSystem(const Reaction& reaction);

// gamma from the Q-values of the reaction and of its reference system.
double referenceGamma(const ReferenceSystem& reference, double Q, double Q0);

}  // namespace hifus
