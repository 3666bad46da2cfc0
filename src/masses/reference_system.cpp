/*
 * Decides whether the reference-isotope rule applies to a reaction and, if it does, computes gamma
 * from the reaction's Q-value and the Q-value of the same two elements at their reference mass
 * numbers.
 */
#include "masses/reference_system.hpp"

#include <cmath>

#include "masses/element_tables.hpp"

namespace hifus {
namespace {

// Magic neutron numbers; the charge number is not tested.
double closedShell(double A, double Z) {
    // N is truncated toward zero before the exact comparison, so A - Z = 82.0 counts as magic and
    // 81.9 does not.
    const double N = std::trunc(A - Z);
    for (const double magic : {20.0, 28.0, 50.0, 82.0, 126.0}) {
        if (N == magic) return 1.0;
    }
    return 0.0;
}

}  // namespace

ReferenceSystem referenceSystem(const Reaction& reaction) {
    ReferenceSystem reference;
    reference.s1 = closedShell(reaction.A1, reaction.Z1);
    reference.s2 = closedShell(reaction.A2, reaction.Z2);
    reference.T1 = referenceMassNumber(static_cast<int>(std::trunc(reaction.Z1)));
    reference.T2 = referenceMassNumber(static_cast<int>(std::trunc(reaction.Z2)));
    // The rule applies when either nucleus lies more than three mass units above its element's
    // reference mass number or has a magic neutron number.
    reference.applies = reaction.A1 > reference.T1 + 3 || reference.s1 == 1.0 || reaction.A2 > reference.T2 + 3 ||
                        reference.s2 == 1.0;
    return reference;
}

double referenceGamma(const ReferenceSystem& reference, double Q, double Q0) {
    constexpr double kGainSlope = 0.1f;  // per MeV of Q above the reference system
    constexpr double kLossSlope = 0.5;   // per MeV below it
    const double d = Q - Q0;
    const double c = d > 0 ? kGainSlope : kLossSlope;
    // With s1 = 1, s2 = 0, Q = -10 and Q0 = -8: d = -2, c = 0.5, G = 1 + 0.5 + 1 = 2.5. A gain of
    // d = 20 with no closed shell gives about -1, which is raised to the floor of 0.5.
    const double G = 1.0 + 0.5 * (reference.s1 + reference.s2) - c * d;
    return G < 0.5 ? 0.5 : G;
}

std::optional<ReferenceOutcome> referenceOutcome(const Reaction& reaction, double Q, MassLookup& masses) {
    const ReferenceSystem reference = referenceSystem(reaction);
    if (!reference.applies) return std::nullopt;
    ReferenceOutcome outcome;
    outcome.T1 = reference.T1;
    outcome.T2 = reference.T2;
    // Same charges at the reference mass numbers; a reference nuclide missing from the table is
    // warned about by MassLookup and counts with mass excess 0.
    outcome.Q0 = fusionQValue(masses, reference.T1, reaction.Z1, reference.T2, reaction.Z2).Q;
    outcome.gamma = referenceGamma(reference, Q, outcome.Q0);
    return outcome;
}

}  // namespace hifus
