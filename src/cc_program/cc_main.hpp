#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cc/input/program_input.hpp"
#include "reaction.hpp"

namespace hifus::cc {

inline constexpr int kExitBadInput = 2;
inline constexpr int kExitFailed = 1;

// hifus-cc FILE.toml | hifus-cc --classic FILE | --help | --version. Writes
// hifus-cc.csv (and hifus-cc-sigmaJ.csv when asked) into the working folder.
int ccMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The energies of --energies FROM:TO:STEP | E1,E2,... | @FILE (MeV);
// InputError on anything else.
std::vector<double> parseCcEnergies(const std::string& given);

// "40Ca + 96Zr" of a reaction with whole mass and charge numbers; InputError
// otherwise.
std::string reactionName(const Reaction& reaction);

// The input of a run of a reaction alone, as `hifus-cc REACTION [--energies]
// [--lab] [--potential]` makes it: the structure of both nuclei looked up,
// no energies the grid around the bare barrier. Laboratory energies are left
// to convertLabEnergies. InputError on a bad reaction or potential.
ProgramInput reactionInput(const std::string& reaction, const std::optional<std::vector<double>>& energies, bool lab,
                           const std::optional<std::string>& potential);

}  // namespace hifus::cc
