#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "masses/mass_table.hpp"
#include "masses/nuclear_masses.hpp"
#include "reaction.hpp"
#include "xsec/excitation_rows.hpp"

namespace hifus {

struct RunResult;

// Energies (MeV) a user asks the cross sections at, beside the table's own.
struct EnergyChoice {
    std::vector<double> values;
    bool lab = false;  // laboratory energies of the projectile; otherwise centre of mass
};

// The energies of an --energies argument: "A:B:STEP" (A, A + STEP, ... up
// to B, each A + k*STEP so that no rounding accumulates), a comma list
// "E1,E2,...", or "@FILE" (numbers separated by blanks, commas or line ends;
// '#' starts a comment). Every energy must be finite and positive. Throws
// InputError naming what is wrong.
std::vector<double> parseEnergies(std::string_view spec);

// Nuclear masses and the laboratory rule: masses/nuclear_masses.hpp.

// One requested energy: E_cm = E_lab * M_T / (M_P + M_T) (non-relativistic),
// E* = E_cm + Q, the cross sections at E_cm by the formulas of the table's
// rows, and a note where E_cm lies outside the table's range.
struct EnergyRow {
    double Elab = 0.0;
    double Ecm = 0.0;
    double Estar = 0.0;
    ExcitationRow sigma;  // sigma.E == Ecm
    std::string note;     // empty inside 0.65 B0 .. 1.3 B0
};

std::vector<EnergyRow> energyRows(const RunResult& run, const EnergyChoice& choice);

// The excitation-function columns of a run at any centre-of-mass energies:
// at the table's own energies, the table's values bit for bit (see
// excitationAtEnergies).
std::vector<ExcitationRow> crossSectionsAt(const RunResult& run, std::span<const double> Ecm);

}  // namespace hifus
