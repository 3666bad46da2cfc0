#pragma once

#include <array>
#include <string>
#include <string_view>

#include "masses/mass_table.hpp"

namespace hifus {

// The tables shipped with hifus (data/, installed to share/hifus/), both made
// by tools/make_mass_table.py with the Duflo-Zuker formula as model column.
struct BundledTable {
    std::string_view name;         // as chosen by --masses
    std::string_view file;         // its file name in data/ and share/hifus/
    std::string_view contentHash;  // MassTable::contentHash() of the committed file
    // rms deviation (MeV) of the model column from the evaluation's measured
    // masses with A >= 16, as the script prints it: the uncertainty given to a
    // mass that only the model supplies.
    double modelRms;
};

inline constexpr std::array<BundledTable, 2> kBundledTables = {{
    {"ame1995", "Mexcess95.dat", "0b7dc1aeb35e7a04", 0.515},  // 1785 measured masses
    {"ame2020", "ame2020.dat", "f179cc53013c58e1", 0.622},    // 2484 measured masses
}};

// The default table of a run, by name.
inline constexpr std::string_view kDefaultTableName = "ame1995";

// The bundled table of this name, or nullptr.
const BundledTable* bundledTable(std::string_view name);

// The bundled table with exactly these bytes, or nullptr.
const BundledTable* bundledTableWithContent(const MassTable& table);

// How a run names its table: the bundled table's name when the bytes are
// that table's (wherever the file lies), else the file as read.
std::string massTableLabel(const MassTable& table);

// The model's rms for a table: that of the bundled table with the same bytes;
// for any other table ame2020's, the formula measured against today's masses.
double modelRms(const MassTable& table);

}  // namespace hifus
