/*
 * Builds the CSV rows of a coupled-channels scan, one row per energy of a reaction or a single
 * error row. computeCcRows turns a parsed job into program input and converts laboratory energies.
 * It refuses a run whose work estimate the machine's memory cannot take, then runs it on one
 * thread. When filesDir is set it commits a per-reaction CSV, then wraps each energy's columns in
 * a head and a tail shared by all rows of the reaction. ccScanHeader, ccScanColumnCount and
 * ccScanErrorRow all derive from kColumns, so every row has the header's width.
 */
#include "scan/cc_rows.hpp"

#include <cmath>
#include <filesystem>
#include <vector>

#include "cc/cc_result.hpp"
#include "cc/run_cc.hpp"
#include "cc/work_estimate.hpp"
#include "cc_program/cc_main.hpp"
#include "cc_program/run_report.hpp"
#include "commit/output_commit.hpp"
#include "masses/bundled_tables.hpp"
#include "report/csv_row.hpp"
#include "scan/rows.hpp"
#include "version/version.hpp"

namespace hifus::scan {
namespace {

namespace fs = std::filesystem;

// The order here is the order of every row's fields. ccScanErrorRow relies on the first seven
// being line through status and the last being error.
constexpr const char* kColumns[] = {
    "line", "reaction", "A1", "Z1", "A2", "Z2", "status",
    "E_lab_MeV",            // the laboratory energy given (--lab), else empty
    "E_cm_MeV", "sigma_fus_mb", "sigma_bare_mb", "mean_l_hbar",
    "B_bare_MeV", "R_bare_fm", "hbar_omega_bare_MeV",  // s-wave barrier of the bare potential
    "potential", "V0_MeV", "r0_fm", "a_fm",             // Woods-Saxon, R = r0 (A1^1/3 + A2^1/3)
    "channels", "projectile_structure", "target_structure",
    "masses", "masses_hash", "version", "warnings", "error"};

// Non-finite values become empty cells; the barrier columns are passed NaN when no barrier was
// found.
std::string number(double v) { return std::isfinite(v) ? csvNumber(v) : ""; }

// What was coupled and by which rule, e.g. "rotor 0+..8+ + 3- phonon
// (measured 154Sm)", "vibration 2+ 3- (odd-A neighbour 96Zr)", "inert (light)".
std::string structureSummary(const cc::NucleusStructure& n, const cc::StructureLookup& look, bool given) {
    using Kind = cc::NucleusStructure::Kind;
    // The text names the coupling, then its origin in parentheses: "(input)" when given, else the
    // lookup's rule plus the nucleus it was taken from.
    std::string text;
    auto modes = [&] {
        std::string list;
        for (const cc::VibrationalMode& m : n.modes) {
            // Parity follows lambda: even gives "+", odd "-". A mode with lambda 3 and two phonons
            // adds " 3- x2".
            list += " " + std::to_string(m.lambda) + (m.lambda % 2 == 0 ? "+" : "-");
            if (m.phonons > 1) list += " x" + std::to_string(m.phonons);
        }
        return list;
    };
    switch (n.kind) {
    case Kind::Inert: text = "inert"; break;
    case Kind::Vibrational: text = "vibration" + modes() + (n.mutualExcitation ? " mutual" : ""); break;
    case Kind::Rotational:
        // A band of n levels is listed as 0+ up to (2n-2)+; 5 levels give "rotor 0+..8+".
        text = "rotor 0+.." + std::to_string(2 * n.band.levels - 2) + "+";
        if (!n.modes.empty()) text += " + phonon" + modes();
        break;
    }
    if (given) return text + " (input)";
    std::string origin = look.rule;
    // The source nucleus is named only when it differs from the nucleus itself, as for a
    // neighbour's data.
    if (!look.takenFrom.empty() && look.takenFrom != look.nucleus) origin += " " + look.takenFrom;
    return text + " (" + origin + ")";
}

}  // namespace

// Built once, on the first call, by joining kColumns with commas; it has no line end.
const std::string& ccScanHeader() {
    static const std::string header = [] {
        std::string text;
        for (const char* column : kColumns) text += (text.empty() ? "" : ",") + std::string(column);
        return text;
    }();
    return header;
}

std::size_t ccScanColumnCount() { return std::size(kColumns); }

std::string ccScanErrorRow(long line, std::string_view error, const Reaction* reaction) {
    // Without a reaction the six reaction columns stay empty. With one they are filled, so a
    // failed run still shows what it was for.
    std::string row = std::to_string(line) + ",,,,,,error";
    if (reaction) {
        const Reaction& r = *reaction;
        row = std::to_string(line) + "," + csvField(reactionText(r)) + "," + csvNumber(r.A1) + "," + csvNumber(r.Z1) +
              "," + csvNumber(r.A2) + "," + csvNumber(r.Z2) + ",error";
    }
    // Pads with empty fields so the message lands in the last column. With 7 fields written,
    // ccScanColumnCount() - 7 more commas leave error as the final field.
    row.append(ccScanColumnCount() - 7, ',');
    return row + csvField(error) + "\n";
}

Row computeCcRows(const Job& job, const MassTable& table, const ScanOptions& options) {
    // A line that did not parse yields one error row with empty reaction columns and no run.
    if (job.parsed.kind == ReactionLine::Kind::Error) return {ccScanErrorRow(job.line, job.parsed.error), true, {}};
    const Reaction& reaction = job.parsed.reaction;
    try {
        cc::ProgramInput input =
            cc::reactionInput(cc::reactionName(reaction), options.ccEnergies, options.ccLab, options.ccPotential);
        // Taken before convertLabEnergies gets the input, so E_lab_MeV shows the energies as
        // given. It stays empty when they were not laboratory energies.
        const std::vector<double> lab = input.labEnergies ? input.cc.energies : std::vector<double>{};
        std::vector<std::string> warnings = cc::convertLabEnergies(input, table);
        // The input's own warnings come first, then those of the conversion, then those of the
        // result.
        warnings.insert(warnings.begin(), input.warnings.begin(), input.warnings.end());
        // A non-empty refusal means the run is never started; the row carries the reason with the
        // reaction's columns.
        if (const std::string why = cc::refusal(cc::estimateWork(input.cc), cc::physicalMemory()); !why.empty()) {
            return {ccScanErrorRow(job.line, why, &reaction), true, {}};
        }
        // Reactions are the unit of parallel work: one thread inside a run.
        input.cc.numerics.threads = 1;
        const cc::CcResult result = cc::runCc(input.cc);
        for (const std::string& w : cc::resultWarnings(result)) warnings.push_back(w);

        std::string error;
        // Per-reaction output goes to a folder named A1_Z1_A2_Z2, for example 16_8_154_62.
        if (!options.filesDir.empty()) {
            try {
                const fs::path folder = fs::path(options.filesDir) /
                                        (csvNumber(reaction.A1) + "_" + csvNumber(reaction.Z1) + "_" +
                                         csvNumber(reaction.A2) + "_" + csvNumber(reaction.Z2));
                std::error_code made;
                fs::create_directories(folder, made);
                // A folder that cannot be made is turned into OutputError, so the catch below
                // treats it like a failed commit.
                if (made) throw OutputError("cannot create folder " + folder.string() + ": " + made.message());
                commitOutputs(folder, {{"hifus-cc.csv", cc::ccCsvOfRun(input, result)}});
            } catch (const OutputError& failure) {
                // A failed write does not drop the computed rows: they are still returned, with
                // status error and this message.
                error = failure.what();
            }
        }
        std::string joined;
        // Warnings are joined into one field with kWarningSeparator between them.
        for (const std::string& w : warnings) joined += (joined.empty() ? "" : std::string(kWarningSeparator)) + w;
        const cc::BarePotential& p = *input.cc.potential;
        const cc::BareBarrier& b = input.bareBarrier;
        // Inverts R = r0 (A1^1/3 + A2^1/3). For R = 9.46 fm, A1 = 16 and A2 = 154 the cube roots
        // sum to about 7.88, so r0 is about 1.20 fm.
        const double r0 = p.radius / (std::cbrt(input.cc.AP) + std::cbrt(input.cc.AT));
        // Status is error when the file output failed, else warning when any warning was
        // collected, else ok.
        const std::string head = std::to_string(job.line) + "," + csvField(reactionText(reaction)) + "," +
                                 csvNumber(reaction.A1) + "," + csvNumber(reaction.Z1) + "," + csvNumber(reaction.A2) +
                                 "," + csvNumber(reaction.Z2) + "," +
                                 (!error.empty() ? "error" : joined.empty() ? "ok" : "warning") + ",";
        // Everything after the per-energy columns is the same for each energy of the reaction, so
        // it is built once. A missing mass table shows "-" as its hash.
        const std::string tail =
            "," + number(b.found ? b.height : NAN) + "," + number(b.found ? b.radius : NAN) + "," +
            number(b.found ? b.hbarOmega : NAN) + "," + csvField(input.potentialName) + "," + number(p.depth) + "," +
            number(r0) + "," + number(p.diffuseness) + "," + std::to_string(result.channels) + "," +
            csvField(structureSummary(input.cc.projectile, input.projectileLookup, input.projectileGiven)) + "," +
            csvField(structureSummary(input.cc.target, input.targetLookup, input.targetGiven)) + "," +
            csvField(massTableLabel(table)) + "," + (table.missing() ? "-" : table.contentHash()) + "," +
            csvField(hifusVersion()) + "," + csvField(joined) + "," + csvField(error) + "\n";
        std::string rows;
        // One row per computed energy, each being head, the five energy columns, then tail.
        for (std::size_t i = 0; i < result.energies.size(); ++i) {
            const cc::CcEnergyResult& e = result.energies[i];
            rows += head + (lab.empty() ? "" : number(lab[i])) + "," + number(e.energy) + "," + number(e.sigmaFus) + "," +
                    number(e.sigmaBare) + "," + number(e.meanL) + tail;
        }
        // The second member is true when any row of this reaction has status error.
        return {rows, !error.empty(), {}};
    } catch (const std::exception& failure) {
        // Any exception from building the input or running it yields one error row, with the
        // reaction's columns.
        return {ccScanErrorRow(job.line, failure.what(), &reaction), true, {}};
    }
}

}  // namespace hifus::scan
