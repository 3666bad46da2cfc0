/*
 * Reads a table of collective excitations in a fixed nine-column CSV layout and turns the rows for
 * one nucleus into the structure from which the coupled-channels space is built. parse checks
 * every row strictly and keeps the rows in file order. lookup takes the rows of the nucleus itself
 * or, for an odd nucleus, those of the first even-even neighbour that has any. It sorts them into
 * a rotational band with at most one octupole vibration on top, or into at most two vibrational
 * modes. It leaves a warning on each substitution and notes on the vibrations a rotor drops.
 */
#include "cc/structure/collective_states.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "format/csv_fields.hpp"
#include "masses/element_tables.hpp"

namespace hifus::cc {
namespace {

// A field counts only if strtod consumes all of it, so trailing blanks or units fail; an empty
// field is rejected before strtod.
bool toNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool toInteger(const std::string& text, int& value) {
    double v = 0;
    // Integral values written as decimals, such as 2.0, pass; 2.5 fails.
    if (!toNumber(text, v) || v != static_cast<int>(v)) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

std::string nuclideName(int A, int Z) {
    // Symbols from the element table may carry trailing blanks, which are stripped; a Z outside
    // 1..kHeaviestElement gives ? as the symbol, so A = 12 with Z = 0 gives 12?.
    std::string symbol(Z >= 1 && Z <= kHeaviestElement ? elementSymbol(Z) : "?");
    while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
    return std::to_string(A) + symbol;
}

CollectiveStates CollectiveStates::parse(std::string_view text, const std::string& name) {
    static const std::array<const char*, 9> kColumns = {"nucleus", "A",    "Z",      "mode", "lambda",
                                                        "energy_MeV", "beta", "source", "flags"};
    CollectiveStates table;
    bool header = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // lineNumber counts every physical line, comments and blanks included, so messages point
        // to the line in the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string> f = csvFields(line);
        auto fail = [&](const std::string& why) {
            throw CcError(name + ":" + std::to_string(lineNumber) + ": " + why);
        };
        // The first line that is neither blank nor a comment must be exactly the header, with the
        // columns in this order.
        if (!header) {
            if (f.size() != kColumns.size()) fail("the header must be nucleus,A,Z,mode,lambda,energy_MeV,beta,source,flags");
            for (std::size_t i = 0; i < f.size(); ++i)
                if (f[i] != kColumns[i]) fail("column " + std::to_string(i + 1) + " must be " + kColumns[i]);
            header = true;
            continue;
        }
        if (f.size() != kColumns.size()) fail("expected 9 fields, found " + std::to_string(f.size()));
        CollectiveRow row;
        row.nucleus = f[0];
        if (!toInteger(f[1], row.A) || !toInteger(f[2], row.Z) || row.Z < 1 || row.Z > kHeaviestElement || row.A < row.Z)
            fail("A and Z must be whole numbers with 1 <= Z <= A");
        if (f[3] != "rotation" && f[3] != "vibration") fail("mode must be rotation or vibration");
        row.rotation = f[3] == "rotation";
        if (!toInteger(f[4], row.lambda) || row.lambda < 2 || row.lambda > 4) fail("lambda must be 2, 3 or 4");
        if (!toNumber(f[5], row.energy) || !(row.energy > 0)) fail("energy_MeV must be a positive number");
        if (!toNumber(f[6], row.beta) || !(row.beta > -1 && row.beta < 2)) fail("beta must be a number from -1 to 2");
        row.source = f[7];
        row.flags = f[8];
        table.rows_.push_back(std::move(row));
    }
    // Text with no header, including empty text, is an error rather than an empty table.
    if (!header) throw CcError(name + ": no header line");
    return table;
}

StructureLookup CollectiveStates::lookup(int A, int Z) const {
    StructureLookup found;
    found.nucleus = nuclideName(A, Z);
    if (A < kLightestCollective) {
        found.rule = "light";
        found.warning = found.nucleus + " is inert: nuclei with A < " + std::to_string(kLightestCollective) +
                        " have no collective states in the table";
        return found;
    }
    auto rowsOf = [&](int a, int z) {
        std::vector<CollectiveRow> rows;
        for (const CollectiveRow& row : rows_)
            if (row.A == a && row.Z == z) rows.push_back(row);
        return rows;
    };
    const int N = A - Z;
    std::vector<std::pair<int, int>> candidates;
    // Even-even nuclei use only their own rows; odd nuclei try their neighbours in the listed
    // order and take the first that has rows. Example: Z = 63, N = 90 tries A = 152, Z = 62, then
    // A = 154, Z = 64, both even-even.
    if (Z % 2 == 0 && N % 2 == 0) {
        found.rule = "measured";
        candidates = {{A, Z}};
    } else if (Z % 2 == 1 && N % 2 == 1) {
        found.rule = "odd-odd neighbour";
        // The first two candidates move both Z and N by one in the same direction; the last two
        // keep A and move Z and N by one in opposite directions.
        candidates = {{A - 2, Z - 1}, {A + 2, Z + 1}, {A, Z - 1}, {A, Z + 1}};
    } else if (Z % 2 == 1) {
        found.rule = "odd-A neighbour";
        candidates = {{A - 1, Z - 1}, {A + 1, Z + 1}};
    } else {
        found.rule = "odd-A neighbour";
        candidates = {{A - 1, Z}, {A + 1, Z}};
    }
    std::vector<CollectiveRow> rows;
    for (auto [a, z] : candidates) {
        rows = rowsOf(a, z);
        if (!rows.empty()) break;
    }
    if (rows.empty()) {
        found.rule = "no data";
        found.warning = found.nucleus + " is inert: no collective states in the table for it" +
                        (candidates.size() > 1 ? std::string(" or its even-even neighbours") : std::string());
        return found;
    }
    // takenFrom is the nucleus text as written in the table, and it is compared as a string with
    // nuclideName, so a differing spelling also raises the neighbour warning.
    found.takenFrom = rows.front().nucleus;
    if (found.takenFrom != found.nucleus) {
        found.warning = found.nucleus + " takes the collective states of its even-even neighbour " + found.takenFrom +
                        " (" + found.rule + " rule)";
    }
    NucleusStructure& s = found.structure;
    s.radiusParameter = kTableRadius;
    bool rotor = false;
    // A nucleus counts as a rotor if any of the chosen rows is a rotation, whatever the order of
    // the rows.
    for (const CollectiveRow& row : rows) rotor = rotor || row.rotation;
    for (const CollectiveRow& row : rows) {
        // A rotor's octupole vibration is built on every member of its band
        // (channel_space.cpp); any other vibration of a rotor is listed only.
        if (rotor && !row.rotation && (row.lambda != 3 || !s.modes.empty())) {
            found.notes.push_back(found.takenFrom + " lambda = " + std::to_string(row.lambda) + " at " +
                                  std::to_string(row.energy) + " MeV not coupled: a band carries its octupole alone");
            continue;
        }
        if (rotor && !row.rotation) {
            s.modes.push_back(VibrationalMode{row.lambda, row.energy, row.beta, row.beta, 1});
            found.rows.push_back(row);
            continue;
        }
        if (rotor) {
            s.kind = NucleusStructure::Kind::Rotational;
            // With several rotation rows, the last one sets e2. Rows with lambda = 2 or 4 set the
            // nuclear and Coulomb deformations to the same beta, and a rotation row with lambda =
            // 3 sets only e2.
            s.band.e2 = row.energy;
            s.band.levels = kTableBandLevels;
            if (row.lambda == 2) s.band.beta2Nuclear = s.band.beta2Coulomb = row.beta;
            if (row.lambda == 4) s.band.beta4Nuclear = s.band.beta4Coulomb = row.beta;
        } else {
            // A vibrator keeps its first two modes in file order; later rows are skipped without a
            // note and are not listed in rows.
            if (s.modes.size() == 2) continue;
            s.kind = NucleusStructure::Kind::Vibrational;
            s.modes.push_back(VibrationalMode{row.lambda, row.energy, row.beta, row.beta, 1});
        }
        found.rows.push_back(row);
    }
    return found;
}

}  // namespace hifus::cc
