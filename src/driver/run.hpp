#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "masses/mass_table_location.hpp"

namespace hifus {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFileError = 1;  // an output file or the mass table
inline constexpr int kExitBadInput = 2;

// The stderr line that names a default table in use; empty when the working
// directory's own table is read or none was found.
std::string massTableNote(const MassTableLocation& location);

// One whole run: prompt, read the reaction, write the console summary and the
// three output files into `workDir`, reading the mass table `masses` names
// (by default Mexcess95.dat of `workDir`). Returns the process exit code;
// errors go to `errors` as one line each.
int runHifus(std::istream& input, std::ostream& console, std::ostream& errors, const std::filesystem::path& workDir,
             const MassTableLocation& masses = {});

}  // namespace hifus
