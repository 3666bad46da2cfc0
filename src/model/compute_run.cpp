/*
 * Builds a RunResult for one reaction: it records warnings for a missing mass table and an
 * unfitted barrier, computes the fusion Q-value through a MassLookup that appends its own
 * warnings, takes gamma from the reference outcome unless the caller overrides it, then fills the
 * excitation functions, potentials, nuclear masses and any requested energy rows.
 * warnAboutTheModel runs last because it reads the barrier search, Bm, Bmp, the potential table's
 * barriers and the rows. It only appends warnings and changes no number.
 */
#include "model/compute_run.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "barrier/potential_grid.hpp"
#include "format/shortest.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/reference_system.hpp"
#include "model/model_parameters.hpp"

namespace hifus {
namespace {

using fmt::shortest;

// A value of any size in a few digits: -1.36, -2.45428e+06, -5.3e+50, inf.
std::string brief(double value) {
    // The C standard lets %g print a NaN with a sign, as "-nan", so NaN is returned as a fixed
    // word instead.
    if (std::isnan(value)) return "nan";
    std::array<char, 64> buffer{};
    // %.6g keeps six significant digits and switches to exponent form for large magnitudes, e.g.
    // -2454280.3 gives "-2.45428e+06".
    std::snprintf(buffer.data(), buffer.size(), "%.6g", value);
    return buffer.data();
}

// Fixed-point with a chosen number of decimals, e.g. fixed(12.34, 1) gives "12.3".
std::string fixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    return buffer.data();
}

// Where the model has no answer, the numbers are still printed as computed,
// but never without saying so.
void warnAboutTheModel(const RunResult& run, std::vector<Warning>& warnings) {
    const BarrierParams& barrier = run.search.barrier;
    // The else-if means at most one of no-barrier and hw-not-positive appears, because hw is not
    // checked when no barrier lies within the grid.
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
    // Checked apart from the inner edge, so this warning can appear together with no-barrier.
    if (run.search.atOuterEdge) {
        warnings.push_back({"barrier-at-outer-edge",
                            "the potential is highest at the outermost grid point, R0 = " + fixed(barrier.R0, 1) +
                                " fm, and only falls inwards: B0 = " + brief(barrier.B0) +
                                " MeV is no barrier, and Bm, Bmp and the cross sections are not physical"});
    }
    const PotentialBarriers& reference = run.potentials.barriers;
    // All six barriers are checked together so that one warning lists every failing one, e.g. "Bm
    // = 0, Bbs = -1.2".
    const std::pair<const char*, double> barriers[] = {
        {"B0", barrier.B0},     {"Bm", run.excitation.Bm}, {"Bmp", run.excitation.Bmp},
        {"Bbs", reference.Bbs}, {"Bprox", reference.Bprox}, {"Bws", reference.Bws},
    };
    std::string notPositive;
    // !(value > 0) is also true for NaN, which a test of value <= 0 would let through.
    for (const auto& [name, value] : barriers) {
        if (!(value > 0)) notPositive += (notPositive.empty() ? "" : ", ") + std::string(name) + " = " + brief(value);
    }
    if (!notPositive.empty()) {
        warnings.push_back({"barrier-not-positive", notPositive +
                                                        " MeV: not positive, so no Coulomb barrier; printed as "
                                                        "computed, not physical"});
    }
    std::string bass;
    for (const auto& [name, value] : {std::pair{"Bfu", reference.Bfu}, std::pair{"Bint", reference.Bint}}) {
        // isfinite is added because an infinite Bfu or Bint would pass value > 0.
        if (!(std::isfinite(value) && value > 0)) {
            bass += (bass.empty() ? "" : ", ") + std::string(name) + " = " + brief(value);
        }
    }
    if (!bass.empty()) {
        warnings.push_back({"bass1974-not-physical", "the Bass 1974 formula gives " + bass +
                                                         " MeV, not a finite positive barrier: it does not hold "
                                                         "for this system"});
    }
    // e.g. 16O+16O gives 8*8 = 64, which is then compared against the light-system bound.
    const double chargeProduct = run.reaction.Z1 * run.reaction.Z2;
    if (chargeProduct < model::kLightSystemChargeProduct) {
        warnings.push_back({"light-system",
                            "Z1*Z2 = " + shortest(chargeProduct) + " is below " +
                                shortest(model::kLightSystemChargeProduct) +
                                ": the fusion cross sections below the barrier use hw (MeV/fm^2) in place of "
                                "hbar*omega and are not reliable for so light a system (16O+16O: 2.5e-4 of the "
                                "measured values); hifus-cc computes them by coupled channels"});
    }
    // Counts energies, not values: a row with both cross sections negative counts once. A NaN
    // never counts, because comparisons with NaN are false.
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

// Runs the barrier search itself and hands the result to the other overload.
RunResult computeRun(const Reaction& reaction, const MassTable& table, const RunOptions& options) {
    return computeRun(reaction, barrierSearch(reaction), table, options);
}

RunResult computeRun(const Reaction& reaction, const BarrierSearchResult& search, const MassTable& table,
                     const RunOptions& options) {
    RunResult run;
    run.reaction = reaction;
    run.search = search;
    // Only the file name of the table's path is quoted. This warning and no-fit come before every
    // warning added later.
    if (table.missing()) {
        run.warnings.push_back({"mass-table-missing",
                                std::filesystem::path(table.name()).filename().string() +
                                    " not found; every mass excess is taken as 0 and Q-values are meaningless"});
    }
    if (!search.fitted) {
        run.warnings.push_back({"no-fit", "no parabola could be fitted to the barrier top; hw is not a number"});
    }

    // MassLookup appends to run.warnings, so mass warnings follow the two above and come before
    // those of excitationFunctions.
    MassLookup masses(table, run.warnings);
    const BarrierParams& barrier = search.barrier;
    const QValue Q = fusionQValue(masses, reaction.A1, reaction.Z1, reaction.A2, reaction.Z2);
    run.Q = Q.Q;
    run.Qunc = Q.Uncertainty;
    run.QuncSource = Q.UncertaintySource;
    run.masses = massTableLabel(table);
    run.massesHash = table.contentHash();
    run.reference = referenceOutcome(reaction, run.Q, masses);
    // gamma is 1.0 when no reference outcome exists. An explicit option wins over both and is
    // flagged, so outputs can tell which rule gave it.
    double gamma = run.reference ? run.reference->gamma : 1.0;
    if (options.gamma) {
        gamma = *options.gamma;
        run.gammaOverridden = true;
    }

    // The energy range is Emin = 0.65 B0 to Emax = 1.3 B0, e.g. B0 = 80 MeV gives about 52 to 104
    // MeV.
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
    run.potentials = potentialTable(reaction);
    run.nuclearMasses = reactionMasses(reaction, table);
    // energyRows receives the whole partly built run, so it is called only after Q, the excitation
    // and the masses are set.
    if (options.energies) run.chosenEnergies = energyRows(run, *options.energies);
    // Called last because it inspects the search, excitation, potentials and rows, so its warnings
    // follow all others.
    warnAboutTheModel(run, run.warnings);
    return run;
}

}  // namespace hifus
