#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cc/cc_input.hpp"
#include "nuclear_radii.hpp"

namespace hifus::cc {

// One row of data/collective-states.csv: a mode of an even-even nucleus.
struct CollectiveRow {
    int A = 0, Z = 0;
    std::string nucleus;  // "154Sm"
    bool rotation = false;
    int lambda = 0;
    double energy = 0.0;  // MeV: the state's, E(2+) for both rows of a band
    double beta = 0.0;    // with R = 1.2 A^(1/3)
    std::string source;
    std::string flags;    // space-separated, e.g. "beta4-frdm95"
};

// What the lookup of one nucleus found and why: the structure to couple, the
// even-even nucleus it was taken from, and one line per number with its source.
struct StructureLookup {
    NucleusStructure structure;    // Inert when nothing applies
    std::string nucleus;           // as asked, "155Gd"
    std::string takenFrom;         // the even-even nucleus of the rows, "" when inert
    std::string rule;              // "measured", "odd-A neighbour", "odd-odd neighbour", "light", "no data"
    std::vector<CollectiveRow> rows;  // the rows used
    std::vector<std::string> notes;   // rows listed but not coupled, and why
    std::string warning;              // non-empty for an inert nucleus or a borrowed structure
};

// The table read from CSV text (comment lines start with '#'); throws CcError
// naming the line of a malformed row.
class CollectiveStates {
public:
    static CollectiveStates parse(std::string_view text, const std::string& name);
    // The table built into the program (data/collective-states.csv at build time).
    static const CollectiveStates& builtIn();

    // Rules, in this order (docs/coupled-channels.md):
    //  - A < 12: inert (light nuclei have no collective low-lying states);
    //  - even-even: the nucleus's own rows: a rotor's band (0+ ... 8+, beta2
    //    and beta4) with its 3- as one octupole phonon on every band member,
    //    or its 2+ and 3- as one-phonon vibrations;
    //  - odd-A: the even-even core without the odd nucleon, else the
    //    even-even nucleus with one more (A+1);
    //  - odd-odd: the core without both odd nucleons (A-2, Z-1), else
    //    (A+2, Z+1), (A, Z-1), (A, Z+1);
    //  - nothing found: inert, with a warning.
    StructureLookup lookup(int A, int Z) const;
    const std::vector<CollectiveRow>& rows() const { return rows_; }

private:
    std::vector<CollectiveRow> rows_;
};

// Band members coupled for a rotor found in the table: 0+, 2+, ..., 8+.
inline constexpr int kTableBandLevels = 5;
// The radius parameter of the table's beta (fm).
inline constexpr double kTableRadius = radii::kSharpRadiusParameter;
// Lighter nuclei are inert.
inline constexpr int kLightestCollective = 12;

// "154Sm" from A and Z.
std::string nuclideName(int A, int Z);

}  // namespace hifus::cc
