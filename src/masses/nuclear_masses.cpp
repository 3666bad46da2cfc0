/*
 * Turns atomic mass excesses into nuclear rest masses and uses the projectile's and the target's
 * to convert beam energies between the laboratory and centre-of-mass frames.
 */
#include "masses/nuclear_masses.hpp"

#include "physics_constants.hpp"

namespace hifus {

double nuclearMass(double A, double Z, double atomicMassExcess) {
    return A * constants::codata::kAtomicMassUnit + atomicMassExcess - Z * constants::codata::kElectronMass;
}

ReactionMasses reactionMasses(const Reaction& reaction, const MassTable& table) {
    const auto mass = [&](double A, double Z) { return nuclearMass(A, Z, table.massExcess(A, Z).value_or(0.0)); };
    return {mass(reaction.A1, reaction.Z1), mass(reaction.A2, reaction.Z2)};
}

// For a target four times the projectile's mass, E_lab = 100 MeV gives 100*4/5 = 80 MeV, and
// cmToLab(80) gives 100 back.
double labToCm(double Elab, const ReactionMasses& masses) {
    return Elab * masses.target / (masses.projectile + masses.target);
}

double cmToLab(double Ecm, const ReactionMasses& masses) {
    return Ecm * (masses.projectile + masses.target) / masses.target;
}

}  // namespace hifus
