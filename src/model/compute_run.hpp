#pragma once

#include <optional>

#include "barrier/barrier_search.hpp"
#include "masses/mass_table.hpp"
#include "model/chosen_energies.hpp"
#include "model/run_result.hpp"
#include "reaction.hpp"

namespace hifus {

struct RunOptions {
    std::optional<double> gamma;  // overrides the reference-system rule when set
    int threads = 0;              // for the energy rows; 0: one per core. The result does not depend on it
    std::optional<EnergyChoice> energies;  // energies asked for beside the table's
};

// Computes a validated reaction: no input, no output. `search` is
// barrierSearch(reaction), passed in so that a caller may overlap it with
// reading the table.
RunResult computeRun(const Reaction& reaction, const BarrierSearchResult& search, const MassTable& table,
                     const RunOptions& options = {});

RunResult computeRun(const Reaction& reaction, const MassTable& table, const RunOptions& options = {});

}  // namespace hifus
