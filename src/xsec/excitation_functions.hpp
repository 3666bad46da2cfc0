#pragma once

#include <vector>

#include "masses/fusion_q_value.hpp"
#include "reaction.hpp"
#include "xsec/barrier_distribution.hpp"
#include "xsec/excitation_inputs.hpp"
#include "xsec/excitation_rows.hpp"

namespace hifus {

// Everything the excitation functions compute for one reaction.
struct ExcitationResult {
    double alpha = 0.0;                // transfer decay constant (1/fm)
    std::vector<ExcitationRow> rows;   // XSECOUT.DAT, one per energy
    std::vector<DeffRow> deffTable;    // Deff.DAT; written only when there are two energies or more
    double Bm = 0.0;                   // mean barrier, 0 when no energy row was formed
    double Bmp = 0.0;                  // most probable barrier, likewise
    double DeffFirstMoment = 0.0;      // undivided first moment of D_eff
};

// `warnings` is the run's list, which `masses` appends to as well.
ExcitationResult excitationFunctions(const Reaction& reaction, MassLookup& masses, const ExcitationInputs& inputs,
                                     std::vector<Warning>& warnings);

}  // namespace hifus
