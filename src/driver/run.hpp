#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "masses/mass_table_location.hpp"
#include "model/chosen_energies.hpp"
#include "reaction.hpp"

namespace hifus {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;  // an output file or the mass table
inline constexpr int kExitBadInput = 2;

// The stderr line that names a default table in use; empty when the working
// directory's own table is read or none was found.
std::string massTableNote(const MassTableLocation& location);

// What the command line asks of a run.
struct RunRequest {
    std::optional<Reaction> reaction;  // given as arguments; none: the prompt asks for it
    std::optional<EnergyChoice> energies;  // --energies (and --lab): hifus-energies.csv
    bool json = false;  // --json: the run as JSON on the console, no prompt, no transcript
};

// One whole run: prompt and read the reaction (unless the request holds it),
// write the console summary and the output files into `workDir`, reading the
// mass table `masses` names (by default Mexcess95.dat of `workDir`). Returns
// the process exit code; errors go to `errors` as one line each.
int runHifus(std::istream& input, std::ostream& console, std::ostream& errors, const std::filesystem::path& workDir,
             const MassTableLocation& masses = {}, const RunRequest& request = {});

}  // namespace hifus
