/*
 * Parses the hifus-scan command line into ScanOptions and hands them to runMerge or runScan. Each
 * argument is split into a name and an inline value (--name=value, -jN, -oN), then matched against
 * the options or kept as a positional argument. After the loop, cross-option checks reject
 * combinations that do not go together and fill in defaults such as the energies output file. Any
 * ScanError raised while parsing or checking is printed with the usage text and returns
 * kExitFailed, so the merge or the scan starts only once every check has passed.
 */
#include <charconv>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cc/bare_potentials.hpp"
#include "cc_program/cc_main.hpp"
#include "model/reaction_input.hpp"
#include "scan/scan.hpp"
#include "version/version.hpp"

namespace hifus::scan {
namespace {

// Written to `errors` on --help and after every rejected command line.
constexpr const char* kUsage =
    "usage: hifus-scan [-o OUT.csv] [-j N] [--shard I/N] [--files DIR] [--resume] [--masses NAME|FILE] REACTIONS\n"
    "       hifus-scan [-o OUT.csv] [-j N] [--files DIR] [--masses NAME|FILE] --energies FROM:TO:STEP|E1,E2,...|@FILE\n"
    "                  [--lab] [--energies-output FILE] REACTIONS   (default FILE: OUT-energies.csv)\n"
    "       hifus-scan --cc [-o OUT.csv] [-j N] [--shard I/N] [--files DIR] [--resume] [--masses NAME|FILE]\n"
    "                  [--energies FROM:TO:STEP|E1,E2,...|@FILE [--lab]] [--potential NAME] REACTIONS\n"
    "                  coupled channels as hifus-cc runs a reaction: one row per reaction and energy\n"
    "                  (E MeV c.m., sigma mb, mean l hbar, the bare barrier, the potential, the number\n"
    "                  of channels and where each nucleus's structure came from); without --energies\n"
    "                  the grid around each reaction's bare barrier\n"
    "       hifus-scan --merge [-o OUT.csv] PART.csv...\n"
    "       hifus-scan --help | --version\n";

// Succeeds only when the whole text is one number within long: "12" gives 12, while "", "12x", "
// 12", "+12" and an overflowing value all fail, because ec must be clear and ptr must reach the
// end.
bool parseLong(std::string_view text, long& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// "2/5" gives index 2 of 5; "5/5", "-1/3", "1/0" and "3" all throw, and the thrown-away shard's
// `given` flag never reaches the options.
Shard parseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    Shard shard;
    shard.given = true;
    if (slash == std::string_view::npos || !parseLong(text.substr(0, slash), shard.index) ||
        !parseLong(text.substr(slash + 1), shard.count) || shard.count < 1 || shard.index < 0 ||
        shard.index >= shard.count) {
        throw ScanError("--shard wants I/N with 0 <= I < N, not '" + std::string(text) + "'");
    }
    return shard;
}

}  // namespace

// Returns the process exit code; messages and usage go to `errors`, and only --version writes to
// standard output.
int scanMain(int argc, const char* const* argv, std::ostream& errors) {
    ScanOptions options;
    bool merge = false;
    std::optional<std::string> energies;
    bool lab = false;
    std::vector<std::string> positional;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view arg = argv[i];
            std::string_view inlineValue;
            bool hasInline = false;
            // Only long options take "=value", split at the first '=': "--output=a=b.csv" gives
            // "--output" and "a=b.csv". A flag given an inline value, such as "--lab=1", fails its
            // !hasInline test and falls through to the unknown-option error.
            if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
                inlineValue = arg.substr(arg.find('=') + 1);
                arg = arg.substr(0, arg.find('='));
                hasInline = true;
            } else if ((arg.starts_with("-j") || arg.starts_with("-o")) && arg.size() > 2) {
                inlineValue = arg.substr(2);
                arg = arg.substr(0, 2);
                hasInline = true;
            }
            // Uses the inline value if there is one, otherwise consumes the next argument,
            // advancing i so that it is not read as an option. An inline value may be empty
            // ("--output="), which the empty-name checks below catch.
            auto value = [&]() -> std::string {
                if (hasInline) return std::string(inlineValue);
                if (i + 1 >= argc) throw ScanError(std::string(arg) + " needs a value");
                return argv[++i];
            };
            if (arg == "-h" || arg == "--help") {
                errors << kUsage;
                return kExitClean;
            } else if (arg == "--version" && !hasInline) {
                std::cout << "hifus-scan " << hifusVersion() << " (commit " << hifusCommit() << ")\n" << std::flush;
                // The exit status reflects whether the version line could actually be written.
                return std::cout ? kExitClean : kExitFailed;
            } else if (arg == "-o" || arg == "--output") {
                options.output = value();
                if (options.output.empty()) throw ScanError("-o needs a file name");
            } else if (arg == "-j" || arg == "--jobs") {
                const std::string text = value();
                long threads = 0;
                // -j can never set 0, so the --merge check below reads a nonzero thread count as
                // -j having been given.
                if (!parseLong(text, threads) || threads < 1 || threads > 4096) {
                    throw ScanError("-j wants a number of threads from 1 to 4096, not '" + text + "'");
                }
                options.threads = static_cast<int>(threads);
            } else if (arg == "--shard") {
                options.shard = parseShard(value());
            } else if (arg == "--files") {
                options.filesDir = value();
                if (options.filesDir.empty()) throw ScanError("--files needs a folder");
            } else if (arg == "--masses") {
                options.masses = value();
                if (options.masses.empty()) throw ScanError("--masses needs a table's name or a file name");
            } else if (arg == "--energies") {
                // Kept as text until the mode is known, because --cc and the plain scan parse
                // energies with different functions and errors.
                energies = value();
            } else if (arg == "--energies-output") {
                options.energiesOutput = value();
                if (options.energiesOutput.empty()) throw ScanError("--energies-output needs a file name");
            } else if (arg == "--lab" && !hasInline) {
                lab = true;
            } else if (arg == "--resume" && !hasInline) {
                options.resume = true;
            } else if (arg == "--cc" && !hasInline) {
                options.cc = true;
            } else if (arg == "--potential") {
                options.ccPotential = value();
            } else if (arg == "--merge" && !hasInline) {
                merge = true;
            } else if (arg.size() > 1 && arg.front() == '-') {
                throw ScanError("unknown option '" + std::string(argv[i]) + "'");
            } else {
                positional.emplace_back(argv[i]);
            }
        }
        // The cross-option checks run after the loop, so the order of the options on the line does
        // not matter.
        if (lab && !energies) throw ScanError("--lab reads the energies of --energies; give --energies too");
        if (!energies && !options.energiesOutput.empty()) throw ScanError("--energies-output needs --energies");
        if (options.ccPotential && !options.cc) throw ScanError("--potential goes with --cc");
        if (options.cc) {
            if (merge) throw ScanError("--merge reads the parts as they are; give it without --cc");
            if (!options.energiesOutput.empty()) throw ScanError("--energies-output does not go with --cc: its rows are per energy");
            // An unknown potential name fails here, before any reaction is read.
            if (options.ccPotential && !cc::potentialByName(*options.ccPotential)) {
                throw ScanError("--potential " + *options.ccPotential + ": no such potential (hifus-cc --help names them)");
            }
            try {
                // The coupled-channels InputError is rethrown as ScanError so that it, too, prints
                // the usage and gives kExitFailed.
                if (energies) options.ccEnergies = cc::parseCcEnergies(*energies);
            } catch (const cc::InputError& error) {
                throw ScanError(error.what());
            }
            options.ccLab = lab;
        } else if (energies) {
            if (merge || options.resume || options.shard.given) {
                throw ScanError("--energies does not combine with --merge, --resume or --shard");
            }
            try {
                options.energies = EnergyChoice{parseEnergies(*energies), lab};
            } catch (const InputError& error) {
                throw ScanError(error.what());
            }
            // Default name: "-o out.csv" gives "out-energies.csv", and "-o out" gives the same.
            // Without -o the rows go to standard output, so there is no name to derive it from.
            if (options.energiesOutput.empty()) {
                if (options.output.empty()) throw ScanError("--energies with the rows on standard output needs --energies-output FILE");
                std::string base = options.output;
                if (base.ends_with(".csv")) base.resize(base.size() - 4);
                options.energiesOutput = base + "-energies.csv";
            }
            if (options.energiesOutput == options.output) throw ScanError("--energies-output names the file of -o");
        }
        if (merge) {
            // A merge takes only the output name and the part files; any scan setting given
            // alongside it is an error.
            if (options.shard.given || options.resume || !options.filesDir.empty() || !options.masses.empty() ||
                options.threads != 0) {
                throw ScanError("--merge takes only -o and the part files");
            }
            if (positional.empty()) throw ScanError("--merge needs the part files");
        } else if (positional.size() != 1) {
            throw ScanError(positional.empty() ? "no reaction list given (a file, or - for standard input)"
                                               : "one reaction list at a time, not " +
                                                     std::to_string(positional.size()));
        }
    } catch (const ScanError& error) {
        errors << "hifus-scan: " << error.what() << '\n' << kUsage;
        return kExitFailed;
    }
    // The output name may be empty here, since -o is optional for a merge.
    if (merge) return runMerge(options.output, positional, errors);
    options.input = positional.front();
    return runScan(options, errors);
}

}  // namespace hifus::scan
