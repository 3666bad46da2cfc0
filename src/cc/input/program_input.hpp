#pragma once

#include <string>
#include <vector>

#include <toml++/toml.h>

#include "cc/bare_potentials.hpp"
#include "cc/cc_input.hpp"
#include "masses/mass_table.hpp"
#include "cc/structure/collective_states.hpp"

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
    // Where the numbers came from (the TOML form; the classic form gives all
    // of them, so its lookups stay empty and its potential is "given").
    std::string potentialName = "given";  // "aw", "bw", "calibrated", "hifus" or "given"
    std::string potentialChanged;         // the keys of [potential] that replaced the named one's, e.g. "a"
    StructureLookup projectileLookup, targetLookup;
    bool projectileGiven = false, targetGiven = false;  // the input's own table changed the lookup
    BareBarrier bareBarrier;              // of the bare potential used
    // The mass table of the run (its bundled name or file; empty when none was
    // read) and whether it converted laboratory energies.
    std::string masses;
    bool massesUsed = false;
    bool energiesDefault = false;         // the grid around the barrier, none given
    bool rMaxGiven = false;               // numerics.r_max in the input
    std::vector<std::string> warnings;    // printed as "hifus-cc: warning: ..."
};

// r_max when the input does not set it. The Coulomb coupling of a state at
// excitation E reaches out to about the distance where the collision time
// a/v matches hbar/E; for 154Sm (E(2+) = 82 keV) sigma moves by 2.5 % from 50
// to 150 fm and by 0.5 % more to 300 fm. So states below kLowExcitation get
// r_max = kRMaxPerInverseMeV / E (rounded up to 10 fm, at most kLongestRMax:
// 154Sm 190 fm, 238U 300 fm); otherwise the default 50 fm.
inline constexpr double kLowExcitation = 0.1;       // MeV
inline constexpr double kRMaxPerInverseMeV = 15.0;  // fm MeV
inline constexpr double kLongestRMax = 300.0;       // fm
// The lowest excitation energy of the states coupled (+inf when none).
double lowestExcitation(const NucleusStructure& projectile, const NucleusStructure& target);
double rMaxForExcitation(double lowestExcitation);

// The default energies when none are given: c.m. from 0.9 B to 1.25 B of the
// bare barrier B, in steps of 1, 2 or 3 MeV for B below 60, 150 and above.
std::vector<double> energiesAroundBarrier(double B);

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
