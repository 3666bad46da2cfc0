#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hifus {

// The default table's file name, in the working directory and beside the program.
inline constexpr const char* kMassTableName = "Mexcess95.dat";

// Where a default table may lie besides the working directory.
struct MassTablePlaces {
    // The installed table, relative to the folder of the executable
    // (`../share/hifus` for an installed `bin/hifus`).
    std::filesystem::path installedRelativeToExecutable;
    // The folder the executable is built into and the table of the source
    // tree: that table serves only an executable still in its build folder.
    std::filesystem::path buildDir;
    std::filesystem::path sourceTable;
};

// The places this build was configured with.
MassTablePlaces configuredMassTablePlaces();

// Given: a file the user named.
enum class MassTableSource { WorkingDirectory, Installed, SourceTree, Given, None };

struct MassTableLocation {
    MassTableSource source = MassTableSource::None;
    // The file to read. For None it is the working directory's name, so that
    // the run reports the table as missing there.
    std::filesystem::path path;
    // Named by the user (--masses), not found by the default search.
    bool chosen = false;
};

// The working directory's Mexcess95.dat wins, so a user's own table is used;
// then the installed table beside the executable; then, for an executable in
// its build folder, the source tree's. `executable` is empty when the running
// program's path is unknown.
MassTableLocation locateMassTable(const std::filesystem::path& workDir, const std::filesystem::path& executable,
                                  const MassTablePlaces& places);

// The same, for the running program with the configured places.
MassTableLocation locateMassTable(const std::filesystem::path& workDir);

// A table chosen by NAME or FILE (--masses): the name of a bundled table
// (ame1995, ame2020; masses/bundled_tables.hpp) is looked up as the default
// table is, beside the executable and then, for an executable in its build
// folder, in the source tree, but never in the working directory; anything
// else is the path of a table, relative to `workDir`. A bundled table that is
// in neither place throws MassTableError.
MassTableLocation chooseMassTable(const std::string& choice, const std::filesystem::path& workDir,
                                  const std::filesystem::path& executable, const MassTablePlaces& places);

// The same, for the running program with the configured places.
MassTableLocation chooseMassTable(const std::string& choice, const std::filesystem::path& workDir);

// The table that comes with the program or module at `executable`, by the
// same rule without the working directory: installed beside it, else, for
// one still in its build folder, the source tree's; None when neither is
// there.
MassTableLocation locateBundledMassTable(const std::filesystem::path& executable, const MassTablePlaces& places);

}  // namespace hifus
