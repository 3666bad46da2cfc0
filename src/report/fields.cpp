/*
 * Holds the single table of result fields that the CSV, JSON, --explain and Python writers all
 * iterate. Each entry names one scalar of a RunResult and gives its CSV column, unit and one-line
 * meaning, an accessor that reads it, whether a run may lack it, and whether a CSV row places it
 * before or after the status. It also gives an optional text accessor and the console line that
 * prints it. resultFields() exposes the table in declaration order, so adding a field here changes
 * the CSV columns, the JSON keys and the explanation together. Fields without a console line
 * appear only in the files and the JSON.
 */
#include "report/fields.hpp"

#include <array>

namespace hifus {
namespace {

using Part = ResultField::Part;
using Value = std::optional<double>;
using Text = std::optional<std::string>;

// This is the `value` of the three text fields and always returns no number. A writer that checks
// `text` first, as the JSON writer does, never calls it. A writer that reads `value` alone sees an
// absent number for these fields, not a misleading zero.
Value noNumber(const RunResult&) { return std::nullopt; }

// A new field is one line here and, where the run does not hold it as one
// double, its accessor.
constexpr std::array kFields = {
    ResultField{"A1", "A1", "", "projectile mass number, as given",
                [](const RunResult& r) -> Value { return r.reaction.A1; }, false, Part::Reaction, nullptr, "INPUT REACTION"},
    ResultField{"Z1", "Z1", "", "projectile charge number, as given",
                [](const RunResult& r) -> Value { return r.reaction.Z1; }, false, Part::Reaction, nullptr, "INPUT REACTION"},
    ResultField{"A2", "A2", "", "target mass number, as given",
                [](const RunResult& r) -> Value { return r.reaction.A2; }, false, Part::Reaction, nullptr, "INPUT REACTION"},
    ResultField{"Z2", "Z2", "", "target charge number, as given",
                [](const RunResult& r) -> Value { return r.reaction.Z2; }, false, Part::Reaction, nullptr, "INPUT REACTION"},
    ResultField{"B0", "B0", "MeV", "height of the Coulomb barrier",
                [](const RunResult& r) -> Value { return r.search.barrier.B0; }, false, Part::Result, nullptr, "FUSION BARRIER"},
    ResultField{"R0", "R0", "fm", "radius of the Coulomb barrier",
                [](const RunResult& r) -> Value { return r.search.barrier.R0; }, false, Part::Result, nullptr, "FUSION BARRIER"},
    ResultField{"hw", "hw", "MeV/fm^2", "curvature of the barrier top (printed as hw0), used in place of hbar*omega",
                [](const RunResult& r) -> Value { return r.search.barrier.hw; }, false, Part::Result, nullptr, "FUSION BARRIER"},
    ResultField{"Q", "Q", "MeV", "Q-value of compound-nucleus formation, from the mass table",
                [](const RunResult& r) -> Value { return r.Q; }, false, Part::Result, nullptr, "Q="},
    ResultField{"f", "", "", "Bf = f * B0, below which D_eff may switch to D_1",
                [](const RunResult& r) -> Value { return r.excitationInputs.f; }, false, Part::Result},
    ResultField{"gamma", "", "", "width parameter of D_1 the run used",
                [](const RunResult& r) -> Value { return r.excitationInputs.gamma; }, false, Part::Result},
    ResultField{"T1", "", "", "reference mass number of the projectile's element, where the rule applies",
                [](const RunResult& r) -> Value { return r.reference ? Value(r.reference->T1) : Value(); }, true,
                Part::Result, nullptr, "The reference system is"},
    ResultField{"T2", "", "", "reference mass number of the target's element, where the rule applies",
                [](const RunResult& r) -> Value { return r.reference ? Value(r.reference->T2) : Value(); }, true,
                Part::Result, nullptr, "The reference system is"},
    ResultField{"Q0", "Q0", "MeV", "Q-value of the reference system (same charges, mass numbers T1, T2), where the rule applies",
                [](const RunResult& r) -> Value { return r.reference ? Value(r.reference->Q0) : Value(); }, true,
                Part::Result, nullptr, "Q0="},
    ResultField{"reference_gamma", "gamma", "", "width parameter of D_1 the reference-system rule gives, where it applies",
                [](const RunResult& r) -> Value { return r.reference ? Value(r.reference->gamma) : Value(); },
                true, Part::Result, nullptr, "Gamma="},
    ResultField{"alpha", "alpha", "1/fm", "decay constant of the neutron-transfer term",
                [](const RunResult& r) -> Value { return r.excitation.alpha; }, false, Part::Result, nullptr, "alpha="},
    ResultField{"Bm", "Bm", "MeV", "mean barrier of D_eff (0 when no energy row was formed)",
                [](const RunResult& r) -> Value { return r.excitation.Bm; }, false, Part::Result, nullptr, "Mean value of barrier"},
    ResultField{"Bmp", "Bmp", "MeV", "most probable barrier of D_eff (0 when no energy row was formed)",
                [](const RunResult& r) -> Value { return r.excitation.Bmp; }, false, Part::Result, nullptr, "Most probable barrier"},
    ResultField{"Estar", "Estar", "MeV", "excitation energy of the compound nucleus at Ecm = Bm: Bm + Q",
                [](const RunResult& r) -> Value { return r.Estar; }, false, Part::Result, nullptr, "Excitation energy"},
    ResultField{"Bbs", "Bbs", "MeV", "Bass 1980 barrier",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Bbs; }, false, Part::Result, nullptr, "BASS80"},
    ResultField{"Rbs", "Rbs", "fm", "Bass 1980 barrier radius",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Rbs; }, false, Part::Result, nullptr, "BASS80"},
    ResultField{"Bfu", "Bfu", "MeV", "Bass 1974 fusion barrier",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Bfu; }, false, Part::Result, nullptr, "BASS74"},
    ResultField{"Bint", "Bint", "MeV", "Bass 1974 interaction barrier",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Bint; }, false, Part::Result, nullptr, "BASS74"},
    ResultField{"Bprox", "Bprox", "MeV", "barrier of the proximity potential",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Bprox; }, false, Part::Result, nullptr, "Proximity potential"},
    ResultField{"Rprox", "Rprox", "fm", "radius of the proximity-potential barrier",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Rprox; }, false, Part::Result, nullptr, "Proximity potential"},
    ResultField{"Bws", "Bws", "MeV", "barrier of the modified Woods-Saxon potential",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Bws; }, false, Part::Result, nullptr, "Modified Woods-Saxon"},
    ResultField{"Rfus", "Rfus", "fm", "radius of the modified Woods-Saxon barrier",
                [](const RunResult& r) -> Value { return r.potentials.barriers.Rfus; }, false, Part::Result, nullptr, "Modified Woods-Saxon"},
    ResultField{"Bmean_exp", "Bmean_exp", "MeV", "measured mean barrier, for a listed reaction",
                [](const RunResult& r) -> Value { return r.potentials.measured ? Value(r.potentials.measured->Bmean)
                                                                               : Value(); },
                true, Part::Result, nullptr, "Experimental data"},
    ResultField{"Rfus_exp", "Rfus_exp", "fm", "measured barrier radius, for a listed reaction",
                [](const RunResult& r) -> Value { return r.potentials.measured ? Value(r.potentials.measured->Rfus)
                                                                               : Value(); },
                true, Part::Result, nullptr, "Experimental data"},
    ResultField{"Q_unc", "Q_unc", "MeV",
                "uncertainty of Q: the evaluated masses' in quadrature, the model's rms for a model mass",
                [](const RunResult& r) -> Value {
                    // Q_unc is absent only when its source is None, not when Qunc is zero. An
                    // evaluated mass with zero uncertainty still reports 0, whereas a run with no
                    // source gets no value, which the JSON writes as null. This is why mayBeAbsent
                    // is true here. The Q_unc_source field that follows reads the same QuncSource
                    // through toString, so the number and its label are derived from one member
                    // and cannot disagree about whether a source exists.
                    return r.QuncSource != QUncertaintySource::None ? Value(r.Qunc) : Value();
                },
                true, Part::Result},
    ResultField{"Q_unc_source", "Q_unc_source", "", "what Q_unc comes from: evaluated, model or none", noNumber,
                false, Part::Result, [](const RunResult& r) -> Text { return toString(r.QuncSource); }},
    ResultField{"masses", "masses", "", "the mass table: ame1995 or ame2020 for a bundled table's bytes, else its file",
                noNumber, false, Part::Result, [](const RunResult& r) -> Text { return r.masses; }},
    ResultField{"masses_hash", "masses_hash", "", "FNV-1a 64-bit hash of the mass table's bytes (hexadecimal)",
                noNumber, false, Part::Result, [](const RunResult& r) -> Text { return r.massesHash; }},
};

}  // namespace

// The span views a namespace-scope constant array, so it stays valid for the whole program and
// callers may keep it. Its order is the one every writer uses. The four Part::Reaction fields (A1,
// Z1, A2, Z2) come first, matching the CSV's placing of the reaction's numbers before the status.
// Fields with an empty column, such as f, gamma, T1 and T2, keep their place in the JSON and the
// explanation but take no CSV column.
std::span<const ResultField> resultFields() { return kFields; }

}  // namespace hifus
