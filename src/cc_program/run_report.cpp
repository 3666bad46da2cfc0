/*
 * Formats a run for people and for programs. It builds the header lines shared by the summary and
 * the CSV, the JSON of the input alone (describeJson) or with the result arrays (runJson), and a
 * TOML that reruns the same input. Each nucleus is shown through modesOf, which lists a
 * vibrational nucleus's modes, or a rotor's beta2 and beta4 followed by its phonons. modesOf
 * credits a mode to its table row only while the mode's numbers still match that row. Numbers
 * meant to be read back use exact, with null for values that are not finite, and display numbers
 * use fixed decimals.
 */
#include "cc_program/run_report.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "cc/channel_space.hpp"
#include "cc/input/cc_csv.hpp"
#include "nuclear_radii.hpp"
#include "version/version.hpp"

namespace hifus::cc {
namespace {

// Display text with a given number of decimals; 40 bytes hold any %f text of the magnitudes
// printed here.
std::string fixed(double v, int decimals) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The shortest text that reads back as v.
std::string exact(double v) {
    // NaN and infinities become JSON null. Otherwise to_chars with no format writes the shortest
    // text that parses back to the same double, e.g. 0.1 as "0.1".
    if (!std::isfinite(v)) return "null";
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The table row that supplied a mode's numbers, if the numbers are still
// those of the table (the input may have replaced them).
const CollectiveRow* rowFor(const StructureLookup& look, int lambda, double energy, double beta) {
    // The comparison is exact. A mode is credited to a row only when its lambda, energy and beta
    // are exactly that row's numbers, so any value changed by the input makes the mode's source
    // "input".
    for (const CollectiveRow& row : look.rows)
        if (row.lambda == lambda && row.energy == energy && row.beta == beta) return &row;
    return nullptr;
}

// A flattened view of one coupled mode, shared by the text line and the JSON so that both list the
// same modes in the same order.
struct ModeView {
    int lambda;
    double energy, beta, betaCoulomb;
    int count;  // phonons, or band levels
    std::string source, flags;
    bool phonon = false;  // a vibration built on a rotor's band
};

std::vector<ModeView> modesOf(const NucleusStructure& n, const StructureLookup& look) {
    // An inert nucleus matches neither branch and gives no modes.
    std::vector<ModeView> modes;
    auto add = [&](int lambda, double energy, double beta, double betaC, int count) {
        const CollectiveRow* row = rowFor(look, lambda, energy, beta);
        // Modes without a matching row get the source "input" and no flags.
        modes.push_back({lambda, energy, beta, betaC, count, row ? row->source : "input", row ? row->flags : "", false});
    };
    if (n.kind == NucleusStructure::Kind::Vibrational) {
        for (const VibrationalMode& m : n.modes) add(m.lambda, m.energy, m.betaNuclear, m.betaCoulomb, m.phonons);
    } else if (n.kind == NucleusStructure::Kind::Rotational) {
        // Both band entries take E(2+) as their energy, as the table's rows of a band do, so that
        // rowFor can match them. Their count is the band's levels.
        add(2, n.band.e2, n.band.beta2Nuclear, n.band.beta2Coulomb, n.band.levels);
        add(4, n.band.e2, n.band.beta4Nuclear, n.band.beta4Coulomb, n.band.levels);
        for (const VibrationalMode& m : n.modes) add(m.lambda, m.energy, m.betaNuclear, m.betaCoulomb, m.phonons);
        // For a rotor, the first two entries are always the band's lambda 2 and 4, and every later
        // one is a vibration built on the band.
        for (std::size_t i = 2; i < modes.size(); ++i) modes[i].phonon = true;
    }
    return modes;
}

std::string kindName(const NucleusStructure& n) {
    switch (n.kind) {
    case NucleusStructure::Kind::Vibrational: return "vibration";
    case NucleusStructure::Kind::Rotational: return "rotation";
    case NucleusStructure::Kind::Inert: break;
    }
    // Reached only for Inert.
    return "inert";
}

std::string nucleusLine(const char* role, const NucleusStructure& n, const StructureLookup& look, bool given) {
    std::string line = std::string(role) + " " + look.nucleus + ": ";
    // An inert nucleus set in the input shows "(input)" in place of the lookup's warning.
    if (n.kind == NucleusStructure::Kind::Inert) {
        line += "inert";
        if (given) return line + " (input)";
        return line + (look.warning.empty() ? "" : " (" + look.warning + ")");
    }
    // The borrowed nucleus is named only when it differs from the one asked. Example: 155Gd by the
    // odd-A rule reads "the states of 154Gd (odd-A neighbour), ".
    if (!look.takenFrom.empty() && look.takenFrom != look.nucleus) {
        line += "the states of " + look.takenFrom + " (" + look.rule + "), ";
    }
    const std::vector<ModeView> modes = modesOf(n, look);
    if (n.kind == NucleusStructure::Kind::Rotational) {
        // levels counts the band's states from 0+, so the highest spin is 2 (levels - 1). Example:
        // 5 levels give 0+ ... 8+.
        line += "rotor band 0+ ... " + std::to_string(2 * n.band.levels - 2) + "+ (" + std::to_string(n.band.levels) +
                " levels), E(2+) = " + fixed(n.band.e2, 4) + " MeV";
        for (const ModeView& m : modes) {
            if (m.phonon) {
                line += "; with a lambda = " + std::to_string(m.lambda) + " vibration on every band member, " +
                        std::to_string(m.count) + " phonon" + (m.count > 1 ? "s" : "") + ", E = " + fixed(m.energy, 4) +
                        " MeV, beta = " + fixed(m.beta, 4) + " (" + m.source + ")";
            } else {
                // Band entries print only their deformation and source; E(2+) is already given
                // once for the band.
                line += ", beta" + std::to_string(m.lambda) + " = " + fixed(m.beta, 4) + " (" + m.source + ")";
            }
            if (!m.flags.empty()) line += " [" + m.flags + "]";
        }
    } else {
        bool first = true;
        for (const ModeView& m : modes) {
            line += (first ? "" : "; ") + std::string("lambda = ") + std::to_string(m.lambda) + " vibration, " +
                    std::to_string(m.count) + " phonon" + (m.count > 1 ? "s" : "") + ", E = " + fixed(m.energy, 4) +
                    " MeV, beta = " + fixed(m.beta, 4) + " (" + m.source + ")";
            if (!m.flags.empty()) line += " [" + m.flags + "]";
            first = false;
        }
        // Mutual excitation is printed only for vibrational nuclei.
        if (n.mutualExcitation) line += "; with mutual excitation";
    }
    line += ", r_c = " + fixed(n.radiusParameter, 3) + " fm";
    // Notes on rows listed but not coupled end the line.
    for (const std::string& note : look.notes) line += "; " + note;
    return line;
}

std::string nucleusJson(const NucleusStructure& n, const StructureLookup& look, bool given) {
    // taken_from is null when nothing was looked up or found.
    std::string out = "{\"nucleus\": " + quoted(look.nucleus) + ", \"kind\": " + quoted(kindName(n)) +
                      ", \"taken_from\": " + (look.takenFrom.empty() ? "null" : quoted(look.takenFrom)) +
                      ", \"rule\": " + quoted(look.rule) + ", \"given_in_input\": " + (given ? "true" : "false") +
                      ", \"radius\": " + exact(n.radiusParameter) + ", \"modes\": [";
    bool first = true;
    for (const ModeView& m : modesOf(n, look)) {
        out += (first ? "" : ", ") + std::string("{\"lambda\": ") + std::to_string(m.lambda) +
               ", \"energy\": " + exact(m.energy) + ", \"beta\": " + exact(m.beta) +
               ", \"beta_coulomb\": " + exact(m.betaCoulomb) + ", " +
               (n.kind == NucleusStructure::Kind::Rotational && !m.phonon ? "\"levels\": " : "\"phonons\": ") +
               std::to_string(m.count) + ", \"source\": " + quoted(m.source) + ", \"flags\": " + quoted(m.flags) + "}";
        first = false;
    }
    // The warning is null for a structure given in the input, because the lookup's warning no
    // longer applies to it.
    out += "], \"warning\": " + (look.warning.empty() || given ? std::string("null") : quoted(look.warning)) + "}";
    return out;
}

// Writes the nucleus as a [projectile] or [target] table for the TOML reader. An inert nucleus is
// only inert = true, with no radius.
toml::table nucleusToml(const NucleusStructure& n) {
    toml::table t;
    if (n.kind == NucleusStructure::Kind::Inert) {
        t.insert("inert", true);
        return t;
    }
    t.insert("radius", n.radiusParameter);
    if (n.kind == NucleusStructure::Kind::Rotational) {
        const RotationalBand& b = n.band;
        t.insert("rotation", toml::table{{"e2", b.e2}, {"beta2", b.beta2Nuclear}, {"beta4", b.beta4Nuclear},
                                         {"beta2_coulomb", b.beta2Coulomb}, {"beta4_coulomb", b.beta4Coulomb},
                                         {"levels", b.levels}});
    }
    // A rotor's vibration is written even when there is none ([]): read
    // back, the band alone would take the looked-up rotor's phonon.
    toml::array modes;
    for (const VibrationalMode& m : n.modes) {
        modes.push_back(toml::table{{"energy", m.energy}, {"beta", m.betaNuclear}, {"beta_coulomb", m.betaCoulomb},
                                    {"lambda", m.lambda}, {"phonons", m.phonons}});
    }
    t.insert("vibration", modes);
    // mutual is written only for a vibrational nucleus; a rotor's flag is not written.
    if (n.mutualExcitation && n.kind == NucleusStructure::Kind::Vibrational) t.insert("mutual", true);
    return t;
}

}  // namespace

// Declared before runJson and describeJson, which call it; a null run means the input alone.
std::string jsonOfRun(const ProgramInput& input, const CcResult* run);

std::vector<std::string> structureLines(const ProgramInput& input) {
    // Projectile first, then target, in both the summary and the CSV header.
    return {nucleusLine("projectile", input.cc.projectile, input.projectileLookup, input.projectileGiven),
            nucleusLine("target", input.cc.target, input.targetLookup, input.targetGiven)};
}

std::vector<std::string> potentialLines(const ProgramInput& input) {
    const BarePotential& p = *input.cc.potential;
    // r0 is shown beside R: the radius divided by radii::cubeRootSum of the two mass numbers.
    const double r0 = p.radius / radii::cubeRootSum(input.cc.AP, input.cc.AT);
    std::string name = input.potentialName;
    // A known potential name gets its description, and the parameters the input overrode are
    // listed after it.
    if (const auto named = potentialByName(name)) name += ": " + std::string(potentialDescription(*named));
    if (!input.potentialChanged.empty()) name += "; " + input.potentialChanged + " from the input";
    std::vector<std::string> lines;
    lines.push_back("bare potential (" + name + "): V0 = " + fixed(p.depth, 3) + " MeV, R = " + fixed(p.radius, 4) +
                    " fm (r0 = " + fixed(r0, 4) + " fm), a = " + fixed(p.diffuseness, 4) + " fm");
    const BareBarrier& b = input.bareBarrier;
    // When the potential has no maximum there is no barrier, and the line says so instead of
    // printing numbers.
    lines.push_back(b.found ? "bare s-wave barrier: B = " + fixed(b.height, 3) + " MeV at R = " + fixed(b.radius, 3) +
                                  " fm, hbar omega = " + fixed(b.hbarOmega, 3) + " MeV"
                            : "bare s-wave barrier: none (the potential has no maximum)");
    return lines;
}

std::vector<std::string> resultWarnings(const CcResult& result) {
    std::vector<std::string> below;
    // Collects every energy with a positive belowPocket count, so that a scan gives one warning
    // rather than one per energy.
    for (const CcEnergyResult& row : result.energies)
        if (row.belowPocket > 0) below.push_back(fixed(row.energy, 3));
    // No such energy gives no warning at all.
    if (below.empty()) return {};
    std::string list;
    for (std::size_t i = 0; i < below.size(); ++i) list += (i ? ", " : "") + below[i];
    return {"at E = " + list + " MeV some partial waves lie at or below the bottom of their pocket (" +
            fixed(result.pocketBottom, 3) + " MeV for J = 0): they are absorbed inside it, with the bare potential "
            "continued inward from r = " + fixed(result.rAbsorption, 3) + " fm and the incoming-wave condition at r = " +
            fixed(result.rInner, 3) + " fm (docs/coupled-channels.md)"};
}

std::string runJson(const ProgramInput& input, const CcResult& result) { return jsonOfRun(input, &result); }

std::string describeJson(const ProgramInput& input) { return jsonOfRun(input, nullptr); }

std::string jsonOfRun(const ProgramInput& input, const CcResult* run) {
    // The channel count is recomputed from both structures, so that --describe, which solves
    // nothing, reports it too.
    const int channels = static_cast<int>(
        productSpace(nucleusSpace(input.cc.projectile, input.cc.AP), nucleusSpace(input.cc.target, input.cc.AT))
            .thresholds.size());
    const BarePotential& p = *input.cc.potential;
    const BareBarrier& b = input.bareBarrier;
    std::ostringstream out;
    out << "{\n  \"reaction\": " << quoted(input.reaction) << ",\n  \"channels\": " << channels
        << ",\n  \"structure\": {\"projectile\": "
        << nucleusJson(input.cc.projectile, input.projectileLookup, input.projectileGiven)
        << ",\n                \"target\": " << nucleusJson(input.cc.target, input.targetLookup, input.targetGiven)
        << "},\n  \"potential\": {\"name\": " << quoted(input.potentialName) << ", \"changed\": "
        << quoted(input.potentialChanged) << ", \"V0\": " << exact(p.depth)
        << ", \"r0\": " << exact(p.radius / radii::cubeRootSum(input.cc.AP, input.cc.AT))
        << ", \"R\": " << exact(p.radius) << ", \"a\": " << exact(p.diffuseness) << "},\n  \"bare_barrier\": {\"B\": "
        << exact(b.found ? b.height : NAN) << ", \"R\": " << exact(b.found ? b.radius : NAN)
        << ", \"hbar_omega\": " << exact(b.found ? b.hbarOmega : NAN) << "},\n  \"units\": {\"E\": \"MeV (c.m.)\", "
        << "\"sigma\": \"mb\", \"mean_l\": \"hbar\", \"D\": \"mb/MeV\", \"V0\": \"MeV\", \"R\": \"fm\", \"a\": \"fm\", "
        << "\"Q\": \"MeV\", \"F\": \"fm\", \"angle\": \"deg (c.m.)\", \"dr\": \"fm\", \"r_max\": \"fm\"},\n";
    // Every setting of the run besides the structure and the potential, so
    // that the JSON alone says which calculation it was.
    const CcInput& cc = input.cc;
    out << "  \"masses\": ";
    // masses is null when no table was loaded; lab_to_cm tells whether that table converted the
    // energies.
    if (input.masses.empty()) {
        out << "null";
    } else {
        out << "{\"table\": " << quoted(input.masses) << ", \"lab_to_cm\": " << (input.massesUsed ? "true" : "false") << "}";
    }
    out << ",\n  \"transfer\": ";
    if (cc.transfer) {
        out << "{\"Q\": " << exact(cc.transfer->q) << ", \"F\": " << exact(cc.transfer->strength) << "}";
    } else {
        out << "null";
    }
    out << ",\n  \"quasi_elastic\": ";
    if (cc.quasiElastic.enabled) {
        out << "{\"angle\": " << exact(cc.quasiElastic.angle) << "}";
    } else {
        out << "null";
    }
    const CcNumerics& n = cc.numerics;
    out << ",\n  \"numerics\": {\"dr\": " << exact(n.dr) << ", \"r_max\": " << exact(n.rMax)
        << ", \"j_max\": " << n.jMax << ", \"d_step\": " << exact(n.dStep) << ", \"incoming\": "
        << quoted(n.incoming == IncomingBasis::Channels ? "channels" : "eigenchannels") << "},\n  \"output\": {\"sigma_j\": "
        << (input.sigmaJ ? "true" : "false") << ", \"barrier_distribution\": " << (cc.barrierDistribution ? "true" : "false")
        << "},\n";
    // The input's warnings come first, followed by the result's when there is a run.
    std::vector<std::string> warnings = input.warnings;
    if (run)
        for (const std::string& w : resultWarnings(*run)) warnings.push_back(w);
    out << "  \"warnings\": [";
    for (std::size_t i = 0; i < warnings.size(); ++i) out << (i ? ", " : "") << quoted(warnings[i]);
    out << "],\n  \"energies_default\": " << (input.energiesDefault ? "true" : "false");
    // Without a run, only the energies to be solved are listed and the object ends here.
    if (!run) {
        out << ",\n  \"E\": [";
        for (std::size_t i = 0; i < input.cc.energies.size(); ++i) out << (i ? ", " : "") << exact(input.cc.energies[i]);
        out << "]\n}\n";
        return out.str();
    }
    const CcResult& result = *run;
    const bool qel = cc.quasiElastic.enabled;
    // Writes one array per quantity, with one entry per energy result in the results' order; get
    // picks the field.
    auto array = [&](const char* name, auto get) {
        out << ",\n  \"" << name << "\": [";
        for (std::size_t i = 0; i < result.energies.size(); ++i) out << (i ? ", " : "") << exact(get(result.energies[i]));
        out << "]";
    };
    array("E", [](const CcEnergyResult& r) { return r.energy; });
    array("sigma_fus", [](const CcEnergyResult& r) { return r.sigmaFus; });
    array("sigma_bare", [](const CcEnergyResult& r) { return r.sigmaBare; });
    array("mean_l", [](const CcEnergyResult& r) { return r.meanL; });
    array("D_fus", [](const CcEnergyResult& r) { return r.dFus; });
    array("D_bare", [](const CcEnergyResult& r) { return r.dBare; });
    // The quasi-elastic arrays appear only when quasi-elastic output is enabled.
    if (qel) {
        array("sigma_el_ratio", [](const CcEnergyResult& r) { return r.ratioEl; });
        array("sigma_qel_ratio", [](const CcEnergyResult& r) { return r.ratioQel; });
        array("E_eff", [](const CcEnergyResult& r) { return r.eEff; });
        array("D_qel", [](const CcEnergyResult& r) { return r.dQel; });
    }
    out << "\n}\n";
    return out.str();
}

toml::table resolvedToml(const ProgramInput& input) {
    const CcInput& cc = input.cc;
    toml::table root;
    root.insert("reaction", input.reaction);
    const BarePotential& p = *cc.potential;
    // A named potential unchanged by the input is written by name. A given or altered one is
    // written as V0, r0 and a, so that reading it back rebuilds the same numbers.
    if (input.potentialName != "given" && input.potentialChanged.empty()) {
        root.insert("potential", toml::table{{"name", input.potentialName}});
    } else {
        root.insert("potential", toml::table{{"V0", p.depth},
                                             {"r0", p.radius / radii::cubeRootSum(cc.AP, cc.AT)},
                                             {"a", p.diffuseness}});
    }
    root.insert("projectile", nucleusToml(cc.projectile));
    root.insert("target", nucleusToml(cc.target));
    toml::array energies;
    // The energies are written as an explicit list, so a rerun does not rebuild the default grid.
    for (double e : cc.energies) energies.push_back(e);
    root.insert("energies", toml::table{{"list", energies}});
    const CcNumerics& n = cc.numerics;
    // Every numerics setting is written, so the rerun does not depend on the reader's defaults.
    root.insert("numerics", toml::table{{"dr", n.dr}, {"r_max", n.rMax}, {"j_max", n.jMax}, {"d_step", n.dStep},
                                        {"incoming", n.incoming == IncomingBasis::Channels ? "channels" : "eigenchannels"}});
    if (cc.transfer) root.insert("transfer", toml::table{{"q", cc.transfer->q}, {"strength", cc.transfer->strength}});
    toml::table output{{"sigma_j", input.sigmaJ}, {"barrier_distribution", cc.barrierDistribution}};
    // The angle is written only together with quasi_elastic = true.
    if (cc.quasiElastic.enabled) {
        output.insert("quasi_elastic", true);
        output.insert("angle", cc.quasiElastic.angle);
    }
    root.insert("output", std::move(output));
    return root;
}

std::string ccCsvOfRun(const ProgramInput& input, const CcResult& result) {
    // The CSV header repeats the summary's lines but omits its table, numerics and energy notes.
    // Unlike the summary, it writes the transfer numbers with exact.
    std::vector<std::string> header{"hifus-cc " + std::string(hifusVersion()) + ": " + input.reaction};
    for (const std::string& line : potentialLines(input)) header.push_back(line);
    for (const std::string& line : structureLines(input)) header.push_back(line);
    header.push_back("channels: " + std::to_string(result.channels));
    if (input.cc.transfer) {
        header.push_back("transfer channel: Q = " + exact(input.cc.transfer->q) + " MeV, F = " +
                         exact(input.cc.transfer->strength) + " fm");
    }
    // d_step is passed because the CSV's barrier distribution columns are derived with it.
    return ccCsv(result, input.cc.numerics.dStep, header, input.cc.quasiElastic);
}

}  // namespace hifus::cc
