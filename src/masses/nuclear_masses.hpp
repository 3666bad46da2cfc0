#pragma once

#include "masses/mass_table.hpp"
#include "reaction.hpp"

namespace hifus {

// Nuclear rest mass (MeV) from an atomic mass excess D (MeV): A*u + D - Z*m_e
// with the CODATA u and m_e, the electrons' binding (below 1 MeV for
// Z = 110) neglected.
double nuclearMass(double A, double Z, double atomicMassExcess);

// The projectile's and the target's nuclear masses (MeV) from the table; a
// nucleus missing from it counts with D = 0 (hifus warns about it already,
// for its Q-value).
struct ReactionMasses {
    double projectile = 0.0;
    double target = 0.0;
};
ReactionMasses reactionMasses(const Reaction& reaction, const MassTable& table);

// The laboratory rule of every program: a projectile of kinetic energy E_lab
// (MeV) on a target at rest has E_cm = E_lab * M_T / (M_P + M_T) (MeV),
// non-relativistic, with the nuclear masses M (MeV). cmToLab is its inverse.
double labToCm(double Elab, const ReactionMasses& masses);
double cmToLab(double Ecm, const ReactionMasses& masses);

}  // namespace hifus
