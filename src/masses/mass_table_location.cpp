#include "masses/mass_table_location.hpp"

#include <system_error>

#include "masses/bundled_tables.hpp"
#include "masses/mass_table.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;

// Any name there counts, the link itself and not what it points to, so that a
// table that cannot be read (a dangling or looping link, a file without read
// permission) is reported, not passed over for another.
bool present(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return fs::exists(status) || (error && error != std::errc::no_such_file_or_directory &&
                                  error != std::errc::not_a_directory);
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

// A bundled table's file, installed beside the executable or, for an
// executable in its build folder, in the source tree.
std::optional<MassTableLocation> bundled(const fs::path& file, const fs::path& executable,
                                         const MassTablePlaces& places) {
    if (executable.empty()) return std::nullopt;
    const fs::path folder = executable.parent_path();
    const fs::path installed = (folder / places.installedRelativeToExecutable / file).lexically_normal();
    if (present(installed)) return MassTableLocation{MassTableSource::Installed, installed};
    const fs::path source = places.sourceTable.parent_path() / file;
    if (!places.buildDir.empty() && sameFolder(folder, places.buildDir) && present(source)) {
        return MassTableLocation{MassTableSource::SourceTree, source};
    }
    return std::nullopt;
}

fs::path runningExecutable() {
    // Linux names the running executable here, with symbolic links resolved.
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) executable.clear();
    return executable;
}

}  // namespace

MassTablePlaces configuredMassTablePlaces() {
    return {HIFUS_INSTALLED_DATA_RELATIVE, HIFUS_BUILD_DIR, HIFUS_SOURCE_TABLE};
}

MassTableLocation locateBundledMassTable(const fs::path& executable, const MassTablePlaces& places) {
    return bundled(kMassTableName, executable, places).value_or(MassTableLocation{});
}

MassTableLocation locateMassTable(const fs::path& workDir, const fs::path& executable,
                                  const MassTablePlaces& places) {
    const fs::path own = workDir / kMassTableName;
    if (present(own)) return {MassTableSource::WorkingDirectory, own};
    if (std::optional<MassTableLocation> found = bundled(kMassTableName, executable, places)) return *found;
    return {MassTableSource::None, own};
}

MassTableLocation locateMassTable(const fs::path& workDir) {
    return locateMassTable(workDir, runningExecutable(), configuredMassTablePlaces());
}

MassTableLocation chooseMassTable(const std::string& choice, const fs::path& workDir, const fs::path& executable,
                                  const MassTablePlaces& places) {
    if (const BundledTable* table = bundledTable(choice)) {
        std::optional<MassTableLocation> found = bundled(table->file, executable, places);
        if (!found) {
            throw MassTableError("the bundled mass table " + choice + " (" + std::string(table->file) +
                                 ") is neither installed beside this program nor in the source tree it was built from");
        }
        found->chosen = true;
        return *found;
    }
    return {MassTableSource::Given, workDir / choice, true};
}

MassTableLocation chooseMassTable(const std::string& choice, const fs::path& workDir) {
    return chooseMassTable(choice, workDir, runningExecutable(), configuredMassTablePlaces());
}

}  // namespace hifus
