#pragma once

#include <string>
#include <vector>

#include <toml++/toml.h>

#include "cc/cc_input.hpp"
#include "masses/mass_table.hpp"

namespace hifus::cc {

// A bad input file: the message names the key and line (TOML) or the line and
// token (classic).
class InputError : public hifus::Error {
public:
    using hifus::Error::Error;
};

// What the program needs beyond the calculation.
struct ProgramInput {
    CcInput cc;
    std::string reaction;  // as printed, e.g. "16O + 154Sm"
    bool sigmaJ = false;   // also write hifus-cc-sigmaJ.csv
    // cc.energies are the projectile's laboratory energies, not yet converted
    // (convertLabEnergies): the reader does no I/O, the mass table is the
    // program's to choose.
    bool labEnergies = false;
};

// Laboratory to centre-of-mass energies by hifus's rule (labToCm, nuclear
// masses of `table`, masses/nuclear_masses.hpp); nothing unless labEnergies.
// Returns the warnings of the conversion: a table that is missing, or lacks
// a nucleus (its mass excess is then taken as 0).
std::vector<std::string> convertLabEnergies(ProgramInput& input, const MassTable& table);

ProgramInput readTomlInput(const std::string& text, const std::string& fileName);
// The same from a table already parsed or built (the Python module's keyword
// arguments); `source` stands for the file name in the messages.
ProgramInput readTomlTable(const toml::table& root, const std::string& source);
ProgramInput readClassicInput(const std::string& text);

}  // namespace hifus::cc
