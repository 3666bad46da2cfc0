/*
 * Turns an --energies argument into a list of positive energies and evaluates the run's excitation
 * function at them. parseEnergies() dispatches on the argument's form: '@FILE' reads a file parsed
 * as a list, a spec containing a colon is a FROM:TO:STEP range, and anything else is a list of
 * numbers. energyRows() converts laboratory energies to the centre-of-mass frame, gets all cross
 * sections in one call, and builds one row per energy.
 */
#include "model/chosen_energies.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "format/energy_grid.hpp"
#include "format/printable_text.hpp"
#include "model/reaction_input.hpp"
#include "model/run_result.hpp"
#include "xsec/excitation_at_energies.hpp"

namespace hifus {
namespace {

using fmt::kMaxEnergies;
constexpr std::uintmax_t kMaxFileBytes = 4 * 1024 * 1024;

std::string shown(std::string_view text) { return "'" + fmt::printableText(text) + "'"; }

double number(std::string_view text, std::string_view spec) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no leading blank or '+', and the whole token must be consumed, so "12MeV"
    // and "+5" are both refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw InputError("--energies " + shown(spec) + ": " + shown(text) + " is not a number");
    }
    if (!std::isfinite(value) || value <= 0) {
        throw InputError("--energies " + shown(spec) + ": " + shown(text) + " is not a positive energy (MeV)");
    }
    return value;
}

std::vector<double> range(std::string_view spec) {
    const std::size_t first = spec.find(':');
    // parseEnergies() calls this only when a colon is present, so first is set. Exactly two colons
    // are required, so "10:20" and "1:2:3:4" are refused.
    const std::size_t second = spec.find(':', first + 1);
    if (second == std::string_view::npos || spec.find(':', second + 1) != std::string_view::npos) {
        throw InputError("--energies " + shown(spec) + ": a range is FROM:TO:STEP");
    }
    const double from = number(spec.substr(0, first), spec);
    const double to = number(spec.substr(first + 1, second - first - 1), spec);
    const double step = number(spec.substr(second + 1), spec);
    if (to < from) throw InputError("--energies " + shown(spec) + ": the range ends below its start");
    // The count is checked before energyGrid builds the vector, so a tiny step is refused without
    // first allocating a huge grid.
    if (fmt::energyGridSize(from, to, step) > static_cast<double>(kMaxEnergies)) {
        throw InputError("--energies " + shown(spec) + ": more than " + std::to_string(kMaxEnergies) + " energies");
    }
    return fmt::energyGrid(from, to, step);
}

std::vector<double> list(std::string_view text, std::string_view spec) {
    std::vector<double> energies;
    std::size_t i = 0;
    // Commas and the common blanks all separate values, so a comma list and one energy per line
    // both work.
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        // '#' starts a comment that runs to the end of the line; it works straight after a number
        // too, because a token stops at '#'.
        if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (separator(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i]) && text[i] != '#') ++i;
        // Checked before the push, so at most kMaxEnergies are kept.
        if (energies.size() == kMaxEnergies) {
            throw InputError("--energies " + shown(spec) + ": more than " + std::to_string(kMaxEnergies) + " energies");
        }
        energies.push_back(number(text.substr(start, i - start), spec));
    }
    if (energies.empty()) throw InputError("--energies " + shown(spec) + ": no energy given");
    return energies;
}

std::string fileText(const std::string& path, std::string_view spec) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        throw InputError("--energies " + shown(spec) + ": cannot read " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) throw InputError("--energies " + shown(spec) + ": " + path + " is not a regular file");
    // The 4 MiB limit is checked before reading and again after, because the file may grow in
    // between.
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) {
        throw InputError("--energies " + shown(spec) + ": " + path + " is larger than 4 MiB");
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) throw InputError("--energies " + shown(spec) + ": cannot read " + path);
    std::string bytes = text.str();
    if (bytes.size() > kMaxFileBytes) throw InputError("--energies " + shown(spec) + ": " + path + " is larger than 4 MiB");
    // A leading byte-order mark is dropped so that the first number parses.
    if (bytes.starts_with(kByteOrderMark)) bytes.erase(0, kByteOrderMark.size());
    return bytes;
}

}  // namespace

std::vector<double> parseEnergies(std::string_view spec) {
    // A file's contents are always read as a list: a colon in them does not make a range and makes
    // its token fail as a number.
    if (spec.starts_with('@')) return list(fileText(std::string(spec.substr(1)), spec), spec);
    if (spec.find(':') != std::string_view::npos) return range(spec);
    return list(spec, spec);
}

std::vector<ExcitationRow> crossSectionsAt(const RunResult& run, std::span<const double> Ecm) {
    return excitationAtEnergies(run.reaction, run.excitationInputs, run.excitation.alpha, Ecm);
}

std::vector<EnergyRow> energyRows(const RunResult& run, const EnergyChoice& choice) {
    const ReactionMasses& masses = run.nuclearMasses;
    std::vector<double> Ecm;
    // Laboratory energies are converted with the run's nuclear masses; centre-of-mass energies are
    // used as given.
    for (const double E : choice.values) Ecm.push_back(choice.lab ? labToCm(E, masses) : E);
    const std::vector<ExcitationRow> sigma = crossSectionsAt(run, Ecm);
    const ExcitationInputs& inputs = run.excitationInputs;
    std::vector<EnergyRow> rows;
    for (std::size_t k = 0; k < Ecm.size(); ++k) {
        EnergyRow row;
        row.Ecm = Ecm[k];
        // The frame that was not given is derived, so every row carries both.
        row.Elab = choice.lab ? choice.values[k] : cmToLab(Ecm[k], masses);
        // Excitation energy of the compound nucleus, E* = Ecm + Q: Ecm = 90 MeV with Q = -70 MeV
        // gives 20 MeV.
        row.Estar = Ecm[k] + run.Q;
        row.sigma = sigma[k];
        // Energies outside inputs.Emin to inputs.Emax still get a cross section; the note only
        // flags them.
        if (Ecm[k] < inputs.Emin) {
            row.note = "below 0.65*B0: outside the range of the model's table";
        } else if (Ecm[k] > inputs.Emax) {
            row.note = "above 1.3*B0: outside the range of the model's table";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace hifus
