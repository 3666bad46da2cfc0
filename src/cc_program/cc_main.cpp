/*
 * Runs the hifus-cc command. It reads the options and builds a ProgramInput from reaction words, a
 * TOML file or a classic positional file, and converts laboratory energies with a mass table when
 * needed. It then applies --qel, writes the resolved TOML when asked, and either describes the
 * input or checks the estimated work and runs runCc. The result is committed as hifus-cc.csv, with
 * the sigma-J file when asked, and printed as a summary or JSON. Failures are typed exceptions
 * that runProgram maps to exit status 2 for a bad input and 1 for a failed run, and ccMain adds
 * running out of memory.
 */
#include "cc_program/cc_main.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cc/constants.hpp"
#include "cc/input/limits.hpp"
#include "cc/run_cc.hpp"
#include "cc/work_estimate.hpp"
#include "cc/input/cc_csv.hpp"
#include "cc/input/program_input.hpp"
#include "cc_program/run_report.hpp"
#include "format/energy_grid.hpp"
#include "model/reaction_input.hpp"
#include "commit/output_commit.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/mass_table.hpp"
#include "masses/mass_table_location.hpp"
#include "version/version.hpp"

namespace hifus::cc {
namespace {

// Printed alone to out with status 0 for --help, and after the error message to err with status 2
// for an option or argument error.
constexpr const char* kUsage =
    "usage: hifus-cc REACTION [--energies FROM:TO:STEP|E1,E2,...|@FILE] [--lab] [--masses NAME|FILE]\n"
    "                [--potential NAME] [--qel [--angle DEG]] [--json | --describe] [--write-toml FILE]\n"
    "       hifus-cc FILE.toml [--masses NAME|FILE] [--qel [--angle DEG]] [--json | --describe] [--write-toml FILE]\n"
    "       hifus-cc --classic FILE [--qel [--angle DEG]] [--json]\n"
    "Coupled-channels fusion: sigma with and without the couplings, mean l and the barrier\n"
    "distribution, written to hifus-cc.csv (E MeV c.m., sigma mb, mean_l hbar, D mb/MeV) in the\n"
    "working folder, with hifus-cc-sigmaJ.csv when [output] sigma_j = true; the files are\n"
    "replaced as a set.\n"
    "REACTION: 40Ca+96Zr, \"40Ca 96Zr\" or \"40 20 96 40\" (A1 Z1 A2 Z2), projectile first. The\n"
    "collective states of both nuclei come from hifus's table (data/collective-states.csv; odd\n"
    "nuclei take an even-even neighbour's), a TOML's [projectile] and [target] override any part.\n"
    "--energies: c.m. energies in MeV (laboratory with --lab); without them, a grid from 0.9 to\n"
    "1.25 times the bare barrier. --masses: the mass table of the laboratory to c.m. conversion,\n"
    "ame1995 (the default), ame2020 or a file, as hifus's --masses. --potential: aw (Akyuz-Winther,\n"
    "the default), bw (Broglia-Winther), calibrated (its s-wave barrier is a formula fitted to 122\n"
    "measured barriers) or hifus (hifus's own, ~4 MeV high). --json prints the run (structure with\n"
    "sources, potential, bare barrier, arrays) instead of the table; --describe prints it before\n"
    "the run (no arrays) and solves nothing.\n"
    "--write-toml writes the input with every number explicit; it reruns the same.\n"
    "--classic reads the nine-line positional format of published coupled-channels fusion inputs\n"
    "(its N_rot counts the band's levels ABOVE the ground state; TOML's rotation.levels counts the\n"
    "states of the band, ground state included); a tenth line may give Coulomb deformations.\n"
    "--qel (or [output] quasi_elastic = true) adds the elastic and quasi-elastic cross\n"
    "sections relative to Rutherford at the c.m. angle DEG (default 180) and D_qel (1/MeV).\n"
    "Exit status 2 on a bad input or one whose work or memory could not be met, 1 when the\n"
    "run fails.\n";

// Why what cannot finish is refused (empty when it may run); warns on what runs long.
std::string checkWork(const CcInput& input, std::ostream& err) {
    // The estimate reads input.cc as it stands, so the energies must already be c.m. and the
    // structures final when this is called.
    const WorkEstimate work = estimateWork(input);
    // A refusal wins over the warning, so a refused run prints no warning. physicalMemory() gives
    // 0 when the size cannot be known, and refusal then caps memory at kMaxMemoryBytes alone.
    if (std::string why = refusal(work, physicalMemory()); !why.empty()) return why;
    // Between the warning threshold and the refusal threshold, the run goes ahead with only this
    // message on err.
    if (work.coreSeconds > kWarnCoreSeconds) {
        // hardware_concurrency may return 0, so taking the max with 1 keeps the core count at
        // least 1.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // Threads are capped by the energies solved, so the wall-time figure spreads work over
        // energies. A numerics.threads of 0 or less means one per core. Example: 4 energies on 16
        // cores gives 4 threads, a quarter of the core seconds.
        const double threads = std::min(work.energiesSolved,
                                        static_cast<double>(input.numerics.threads > 0 ? input.numerics.threads : cores));
        err << "hifus-cc: warning: a long calculation, about " << durationText(work.coreSeconds) << " on one core ("
            << durationText(work.coreSeconds / std::max(1.0, threads)) << " on " << threads << " threads) and "
            << bytesText(work.memoryBytes) << ": " << work.channels << " channels, " << work.gridPoints
            << " grid points, " << work.energiesSolved << " energies solved, " << work.partialWaves
            << " partial waves in all\n";
    }
    // Empty means the run may go ahead.
    return "";
}


// Five significant digits for the summary's dr, r_max, Q, F and angle. 32 bytes hold any %.5g text
// of a double.
std::string general(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", v);
    return text;
}

// Fixed decimals, used for the absorption radius in the summary.
std::string fixedNumber(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// The human-readable report printed when --json is not given. It repeats the CSV's header lines,
// then gives one table row per energy result.
void summary(std::ostream& out, const ProgramInput& input, const CcResult& result) {
    out << "hifus-cc " << hifusVersion() << ": " << input.reaction << "\n";
    for (const std::string& line : potentialLines(input)) out << line << "\n";
    for (const std::string& line : structureLines(input)) out << line << "\n";
    // The notes on default energies and on the lab to c.m. conversion are appended only when they
    // apply.
    out << "channels: " << result.channels << "; absorption at r = " << fixedNumber(result.rAbsorption, 3)
        << " fm; dr = " << general(input.cc.numerics.dr) << " fm, r_max = " << general(input.cc.numerics.rMax) << " fm"
        << (input.energiesDefault ? "; energies: around the bare barrier (none given)" : "")
        << (input.massesUsed ? "; laboratory energies converted to c.m. with the masses of " + input.masses : "") << "\n";
    // Printed only when the input has a transfer channel.
    if (input.cc.transfer) {
        out << "transfer channel: Q = " << general(input.cc.transfer->q) << " MeV, F = "
            << general(input.cc.transfer->strength) << " fm (coupling F dV_N/dr to the entrance channel)\n";
    }
    const bool qel = input.cc.quasiElastic.enabled;
    if (qel) out << "quasi-elastic at theta = " << general(input.cc.quasiElastic.angle) << " deg (c.m.)\n";
    // The column titles line up with the snprintf widths below: 11, 16, 16 and 11 characters, plus
    // two of 10 for the quasi-elastic ratios.
    out << "    E (MeV)   sigma_fus (mb)  sigma_bare (mb)  <l> (hbar)" << (qel ? "   el/Ruth   qel/Ruth" : "") << "\n";
    for (const CcEnergyResult& row : result.energies) {
        // 160 bytes hold one row. The buffer is reused for the quasi-elastic part after the first
        // part has been written.
        char line[160];
        std::snprintf(line, sizeof line, "%11.3f %16.6g %16.6g %11.3f", row.energy, row.sigmaFus, row.sigmaBare,
                      row.meanL);
        out << line;
        if (qel) {
            std::snprintf(line, sizeof line, " %10.6f %10.6f", row.ratioEl, row.ratioQel);
            out << line;
        }
        out << "\n";
    }
}

// Numbers separated by commas or blanks; '#' starts a comment.
std::vector<double> numberList(const std::string& text, const std::string& what) {
    std::vector<double> values;
    // Commas, whitespace and everything from '#' to the end of its line become blanks. Example:
    // "1, 2 # x\n3" reads as 1 2 3.
    std::string clean;
    bool comment = false;
    for (char c : text) {
        if (c == '#') comment = true;
        if (c == '\n') comment = false;
        clean += comment || c == ',' || std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    }
    std::istringstream in(clean);
    std::string token;
    while (in >> token) {
        char* end = nullptr;
        // strtod must consume the whole token, and the value must be finite and above zero; !(v >
        // 0) also rejects NaN. Example: "5MeV" stops at 'M' and is refused.
        const double v = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size() || !std::isfinite(v) || !(v > 0))
            throw InputError(what + ": '" + token + "' is not a positive energy (MeV)");
        values.push_back(v);
    }
    // A text with no numbers, such as a file of comments only, is an error rather than a run with
    // no energies.
    if (values.empty()) throw InputError(what + ": no energies");
    return values;
}

}  // namespace

// The three forms are told apart by a leading '@' (a file), then any ':' (a grid), else a list.
std::vector<double> parseCcEnergies(const std::string& given) {
    if (given.starts_with("@")) {
        // The file is named by the text after '@'. Its content follows numberList's rules, so
        // comments, commas and newlines are allowed.
        std::ifstream file(given.substr(1), std::ios::binary);
        if (!file) throw InputError("--energies: cannot read " + given.substr(1));
        std::stringstream text;
        text << file.rdbuf();
        return numberList(text.str(), "--energies " + given);
    }
    if (given.find(':') != std::string::npos) {
        std::string parts = given;
        // Colons become blanks, so numberList parses FROM, TO and STEP, and each of them must be
        // positive.
        for (char& c : parts) c = c == ':' ? ' ' : c;
        const std::vector<double> v = numberList(parts, "--energies " + given);
        // Exactly three numbers are accepted. TO equal to FROM is allowed and TO below FROM is
        // refused.
        if (v.size() != 3) throw InputError("--energies " + given + ": FROM:TO:STEP takes three numbers");
        if (v[1] < v[0]) throw InputError("--energies " + given + ": TO is below FROM");
        // The grid's size is checked before the grid is built, so a tiny STEP is refused instead
        // of producing more than kMaxEnergies values.
        if (fmt::energyGridSize(v[0], v[1], v[2]) > static_cast<double>(fmt::kMaxEnergies))
            throw InputError("--energies " + given + ": more than " + std::to_string(fmt::kMaxEnergies) + " energies");
        return fmt::energyGrid(v[0], v[1], v[2]);
    }
    // Anything without '@' or ':' is a comma- or blank-separated list.
    return numberList(given, "--energies " + given);
}

// Mass and charge numbers arrive as doubles. Any fractional one is refused before the int casts
// below, which would otherwise truncate it.
std::string reactionName(const Reaction& r) {
    if (r.A1 != std::floor(r.A1) || r.A2 != std::floor(r.A2) || r.Z1 != std::floor(r.Z1) || r.Z2 != std::floor(r.Z2))
        throw InputError("coupled channels need whole mass and charge numbers");
    return nuclideName(static_cast<int>(r.A1), static_cast<int>(r.Z1)) + " + " +
           nuclideName(static_cast<int>(r.A2), static_cast<int>(r.Z2));
}

ProgramInput reactionInput(const std::string& reaction, const std::optional<std::vector<double>>& energies, bool lab,
                           const std::optional<std::string>& potential) {
    // The options become a TOML table read by the same reader as a TOML file, so both paths share
    // its checks and its structure lookup.
    toml::table table;
    table.insert("reaction", reaction);
    if (energies) {
        toml::array list;
        for (double e : *energies) list.push_back(e);
        table.insert("energies", toml::table{{"list", list}, {"lab", lab}});
    } else if (lab) {
        throw InputError("--lab needs --energies");
    }
    if (potential) table.insert("potential", toml::table{{"name", *potential}});
    // "the command line" names the source in the reader's error messages.
    return readTomlTable(table, "the command line");
}

namespace {

// The command line's words by hifus's own reader ("40Ca+96Zr", "40Ca 96Zr",
// "40 20 96 40"), as "40Ca + 96Zr".
std::string reactionOfWords(const std::vector<std::string>& words) {
    Reaction r;
    try {
        // Errors of hifus's general reader are rethrown as this program's InputError, with the
        // accepted forms appended.
        r = parseReactionWords(words);
    } catch (const hifus::InputError& e) {
        throw InputError(std::string(e.what()) + "; give 40Ca+96Zr, \"40Ca 96Zr\" or \"40 20 96 40\"");
    }
    try {
        // Fractional mass or charge numbers get the same hint.
        return reactionName(r);
    } catch (const InputError& e) {
        throw InputError(std::string(e.what()) + "; give 40Ca+96Zr, \"40Ca 96Zr\" or \"40 20 96 40\"");
    }
}

// Declared here so that ccMain, defined before it, can call it.
int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace

int ccMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    try {
        // Only std::bad_alloc is caught here; every other failure is handled inside runProgram.
        return runProgram(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        err << "hifus-cc: not enough memory for this calculation; no file was written\n";
        // Running out of memory counts as a failed run (status 1), not a bad input.
        return kExitFailed;
    }
}

namespace {

int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --help, -h and --version count only as the sole argument. Mixed with other words, they fall
    // into the unknown-option branch below.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "hifus-cc " << hifusVersion() << " (" << hifusCommit() << ")\n";
        return 0;
    }
    bool classic = false, json = false, lab = false, describe = false, qel = false;
    std::optional<std::string> energies, potential, writeToml, masses;
    std::optional<double> angle;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value. It fails when there is none or when the
        // option already has a value, which is reported below as given twice or without its value.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= args.size() || into) return false;
            into = args[++i];
            return true;
        };
        bool ok = true;
        // --classic and --qel may be given once; --json, --describe and --lab may repeat.
        if (a == "--classic") {
            ok = !classic;
            classic = true;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--describe") {
            describe = true;
        } else if (a == "--qel") {
            ok = !qel;
            qel = true;
        } else if (a == "--angle") {
            // The angle is parsed at once with from_chars, which must consume the whole text, and
            // it must lie in (0, 180]. Example: "90deg" stops after "90" and is refused.
            ok = !angle && i + 1 < args.size();
            if (ok) {
                const std::string& text = args[++i];
                double value = 0;
                const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
                if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !(value > 0 && value <= 180)) {
                    err << "hifus-cc: --angle " << text
                        << ": the c.m. angle must be a number above 0, at most 180 (degrees)\n";
                    return kExitBadInput;
                }
                angle = value;
            }
        } else if (a == "--lab") {
            lab = true;
        } else if (a == "--energies") {
            ok = value(energies);
        } else if (a == "--masses") {
            // An empty --masses value is refused like a missing one.
            ok = value(masses) && !masses->empty();
        } else if (a == "--potential") {
            ok = value(potential);
        } else if (a == "--write-toml") {
            ok = value(writeToml);
        } else if (a.starts_with("--") || (a.starts_with("-") && a.size() > 1 && !std::isdigit(static_cast<unsigned char>(a[1])))) {
            err << "hifus-cc: unknown option " << a << "\n" << kUsage;
            return kExitBadInput;
        } else {
            // Other arguments are the reaction's words or the input file's name.
            words.push_back(a);
        }
        if (!ok) {
            err << "hifus-cc: " << a << " given twice or without its value\n" << kUsage;
            return kExitBadInput;
        }
    }
    // --angle alone is refused rather than ignored.
    if (angle && !qel) {
        err << "hifus-cc: --angle needs --qel\n" << kUsage;
        return kExitBadInput;
    }
    // --classic always reads a file. Otherwise a single word is a file when it ends in .toml or
    // names an existing regular file. Example: 40Ca+96Zr is a reaction unless a file of that name
    // exists.
    const bool file = classic || (words.size() == 1 && (words[0].ends_with(".toml") || std::filesystem::is_regular_file(words[0])));
    // The refused cases are: no words at all, --energies, --potential or --lab with a file (files
    // carry their own), and --write-toml with --classic. With no words, only the usage is printed.
    if (words.empty() || (file && (energies || potential || lab)) || (classic && writeToml)) {
        err << (words.empty() ? "" : "hifus-cc: --energies, --lab and --potential go with a reaction; "
                                     "--write-toml with a reaction or a TOML file\n")
            << kUsage;
        return kExitBadInput;
    }
    // The source named in error messages: the file's path, or "the command line".
    const std::string source = file ? words[0] : "the command line";
    // Declared outside the try so that the output steps after it can use them.
    ProgramInput input;
    CcResult result;
    try {
        if (file) {
            std::ifstream in(words[0], std::ios::binary);
            if (!in) {
                err << "hifus-cc: cannot read " << words[0] << "\n";
                return kExitBadInput;
            }
            std::stringstream text;
            text << in.rdbuf();
            // readTomlInput also gets the path for its messages; readClassicInput gets only the
            // text.
            input = classic ? readClassicInput(text.str()) : readTomlInput(text.str(), words[0]);
        } else {
            // The reaction is read before --energies is parsed, so a bad reaction is reported
            // first.
            const std::string reaction = reactionOfWords(words);
            input = reactionInput(reaction, energies ? std::optional(parseCcEnergies(*energies)) : std::nullopt, lab,
                                  potential);
        }
        // A table is loaded when the input holds laboratory energies or one was named. massesUsed
        // records only whether a conversion applied, so a table named for c.m. energies is just a
        // label.
        if (input.labEnergies || masses) {
            // A table the user named must be there; the default one is found by
            // hifus's rule: the working folder's, else the installed one.
            const std::filesystem::path here = std::filesystem::current_path();
            const MassTableLocation where = masses ? chooseMassTable(*masses, here) : locateMassTable(here);
            std::error_code ignored;
            // exists with an error_code does not throw, and a path it cannot check counts as
            // missing.
            if (masses && !std::filesystem::exists(where.path, ignored))
                throw MassTableError("cannot read mass table " + where.path.lexically_normal().string() + ": no such file");
            // Loaded only after the existence check above, so a missing named table is reported
            // with its normalized path.
            const MassTable table = MassTable::load(where.path);
            input.masses = massTableLabel(table);
            input.massesUsed = input.labEnergies;
            for (const std::string& warning : convertLabEnergies(input, table)) err << "hifus-cc: warning: " << warning << "\n";
        }
        // --qel turns quasi-elastic output on over the input's setting. The input's angle is
        // replaced only when --angle was given.
        if (qel) {
            input.cc.quasiElastic.enabled = true;
            if (angle) input.cc.quasiElastic.angle = *angle;
        }
        // Input warnings are printed before any file is written or any work begins.
        for (const std::string& w : input.warnings) err << "hifus-cc: warning: " << w << "\n";
        // The TOML is written before --describe and before the work check, so it exists even when
        // the calculation is then refused.
        if (writeToml) {
            std::ostringstream text;
            text << "# hifus-cc " << hifusVersion() << ": the input of this run with every number explicit\n"
                 << toml::toml_formatter(resolvedToml(input)) << "\n";
            const std::filesystem::path path(*writeToml);
            // A bare file name goes into the working folder.
            commitOutputs(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."),
                          {{path.filename().string(), text.str()}});
        }
        // --describe prints the input's JSON and stops before the work check, so even a
        // calculation that would be refused can be described.
        if (describe) {
            out << describeJson(input);
            return 0;
        }
        // The work is estimated on the c.m. energies that will be solved.
        if (const std::string why = checkWork(input.cc, err); !why.empty()) {
            // A calculation too large for the machine or the time limit is treated as a bad input
            // (status 2).
            err << "hifus-cc: " << source << ": " << why << "\n";
            return kExitBadInput;
        }
        result = runCc(input.cc);
    } catch (const InputError& e) {
        // InputError names the file only for classic input; CcError always names the source; mass
        // table errors carry their own text.
        err << "hifus-cc: " << (classic ? source + ": " : "") << e.what() << "\n";
        return kExitBadInput;
    } catch (const CcError& e) {
        err << "hifus-cc: " << source << ": " << e.what() << "\n";
        return kExitBadInput;
    } catch (const MassTableError& e) {
        err << "hifus-cc: " << e.what() << "\n";
        return kExitBadInput;
    } catch (const OutputError& e) {
        // An OutputError here can only come from writing the TOML, and it is a run failure (status
        // 1).
        err << "hifus-cc: " << e.what() << "\n";
        return kExitFailed;
    }
    // Result warnings, such as partial waves below the pocket, go to err before the files are
    // written.
    for (const std::string& w : resultWarnings(result)) err << "hifus-cc: warning: " << w << "\n";
    std::vector<OutputFile> files{{"hifus-cc.csv", ccCsvOfRun(input, result)}};
    // The sigma-J file is added only when the input asks for it, and it gets 2 mu / hbar^2 of the
    // two masses.
    if (input.sigmaJ) files.push_back({"hifus-cc-sigmaJ.csv", sigmaJCsv(result, twoMuOverHbar2(input.cc.AP, input.cc.AT))});
    try {
        // All files are committed as one set into the working folder. On failure nothing is
        // printed to out and the status is 1.
        commitOutputs(".", files);
    } catch (const OutputError& e) {
        err << "hifus-cc: " << e.what() << "\n";
        return kExitFailed;
    }
    // The summary or JSON goes to out only after the files are in place.
    if (json) {
        out << runJson(input, result);
    } else {
        summary(out, input, result);
    }
    return 0;
}

}  // namespace
}  // namespace hifus::cc
