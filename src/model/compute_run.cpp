#include "model/compute_run.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "barrier/potential_grid.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/reference_system.hpp"
#include "model/model_parameters.hpp"

namespace hifus {
namespace {

// Shortest text that reads back as the same double ("8464", "16.5").
std::string shortest(double value) {
    std::array<char, 32> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return std::string(buffer.data(), end);
}

std::string fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return buffer.data();
}

// Where the model has no answer, the numbers are still printed as computed,
// but never without saying so.
void warnAboutTheModel(const RunResult& run, std::vector<Warning>& warnings) {
    const BarrierParams& barrier = run.search.barrier;
    if (run.search.atInnerEdge) {
        warnings.push_back({"no-barrier", "the potential still rises at " + fixed(barrier.R0, 1) +
                                              " fm: no barrier within the grid; B0, hw and the cross sections are "
                                              "not physical for this system (Z1*Z2 = " +
                                              shortest(run.reaction.Z1 * run.reaction.Z2) + ")"});
    } else if (barrier.hw <= 0) {
        warnings.push_back({"hw-not-positive", "the barrier curvature hw = " + fixed(barrier.hw, 4) +
                                                   " MeV/fm^2 is not positive; the cross sections are not physical "
                                                   "for this system"});
    }
    std::size_t negative = 0;
    for (const ExcitationRow& row : run.excitation.rows) {
        if (row.Sigfus < 0 || row.SigfusGamma1 < 0) ++negative;
    }
    if (negative > 0) {
        warnings.push_back({"negative-fusion", std::to_string(negative) + " of " +
                                                   std::to_string(run.excitation.rows.size()) +
                                                   " energies have a negative fusion cross section; those values "
                                                   "are not physical"});
    }
}

}  // namespace

RunResult computeRun(const Reaction& reaction, const MassTable& table, const RunOptions& options) {
    return computeRun(reaction, barrierSearch(reaction), table, options);
}

RunResult computeRun(const Reaction& reaction, const BarrierSearchResult& search, const MassTable& table,
                     const RunOptions& options) {
    RunResult run;
    run.reaction = reaction;
    run.search = search;
    if (table.missing()) {
        run.warnings.push_back({"mass-table-missing",
                                std::filesystem::path(table.name()).filename().string() +
                                    " not found; every mass excess is taken as 0 and Q-values are meaningless"});
    }
    if (!search.fitted) {
        run.warnings.push_back({"no-fit", "no parabola could be fitted to the barrier top; hw is not a number"});
    }

    MassLookup masses(table, run.warnings);
    const BarrierParams& barrier = search.barrier;
    const QValue Q = fusionQValue(masses, reaction.A1, reaction.Z1, reaction.A2, reaction.Z2);
    run.Q = Q.Q;
    run.Qunc = Q.Uncertainty;
    run.QuncSource = Q.UncertaintySource;
    run.masses = massTableLabel(table);
    run.massesHash = table.contentHash();
    run.reference = referenceOutcome(reaction, run.Q, masses);
    double gamma = run.reference ? run.reference->gamma : 1.0;
    if (options.gamma) {
        gamma = *options.gamma;
        run.gammaOverridden = true;
    }

    run.excitationInputs = {barrier.R0,
                            barrier.B0,
                            barrier.hw,
                            model::kLowestEnergyFraction * barrier.B0,
                            model::kHighestEnergyFraction * barrier.B0,
                            model::kSwitchFraction,
                            gamma,
                            options.threads};
    run.excitation = excitationFunctions(reaction, masses, run.excitationInputs, run.warnings);
    // Bm is 0 when no energy row was formed; the line then shows Q alone.
    run.Estar = run.excitation.Bm + run.Q;
    warnAboutTheModel(run, run.warnings);

    run.potentials = potentialTable(reaction);
    return run;
}

}  // namespace hifus
