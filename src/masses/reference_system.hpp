#pragma once

#include <optional>

#include "masses/fusion_q_value.hpp"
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

// What the rule gives for a reaction whose Q-value is Q.
struct ReferenceOutcome {
    int T1 = 0;          // reference mass numbers
    int T2 = 0;
    double Q0 = 0.0;     // its Q-value (MeV)
    double gamma = 1.0;  // the width parameter it gives
};

// The rule applied: nothing where it does not apply; else the reference
// system, its Q-value looked up in `masses` and the gamma of the two Q-values.
std::optional<ReferenceOutcome> referenceOutcome(const Reaction& reaction, double Q, MassLookup& masses);

}  // namespace hifus
