#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "barrier/barrier_search.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/reference_system.hpp"
#include "potentials/potential_table.hpp"
#include "reaction.hpp"
#include "warning.hpp"
#include "xsec/excitation_functions.hpp"

namespace hifus {

// One reaction computed: every value the console, the three files, a CSV row
// or a Python object shows, as the doubles they are formatted from.
struct RunResult {
    Reaction reaction;
    BarrierSearchResult search;           // B0, R0 (fm), hw (MeV/fm^2)
    double Q = 0.0;                       // MeV
    double Qunc = std::numeric_limits<double>::quiet_NaN();  // MeV; NaN when QuncSource is None
    QUncertaintySource QuncSource = QUncertaintySource::None;
    std::string masses;                   // the table: a bundled table's name for its bytes, else the file read
    std::string massesHash;               // MassTable::contentHash(), empty for a missing table
    std::optional<ReferenceOutcome> reference;
    ExcitationInputs excitationInputs;    // R0, B0, hw, energy range, f, the gamma used
    bool gammaOverridden = false;         // gamma given by the caller, not by the reference rule
    ExcitationResult excitation;          // alpha, the rows, D_eff, Bm, Bmp
    double Estar = 0.0;                   // excitation energy at Ecm = Bm: Bm + Q (MeV)
    PotentialTable potentials;            // POTENTIAL.DAT, the reference barriers, the measured one
    std::vector<Warning> warnings;        // in the order they arose
};

}  // namespace hifus
