#include "masses/mass_table_location.hpp"

#include <system_error>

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

}  // namespace

MassTablePlaces configuredMassTablePlaces() {
    return {HIFUS_INSTALLED_DATA_RELATIVE, HIFUS_BUILD_DIR, HIFUS_SOURCE_TABLE};
}

MassTableLocation locateMassTable(const fs::path& workDir, const fs::path& executable,
                                  const MassTablePlaces& places) {
    const fs::path own = workDir / kMassTableName;
    if (present(own)) return {MassTableSource::WorkingDirectory, own};
    if (!executable.empty()) {
        const fs::path folder = executable.parent_path();
        const fs::path installed = (folder / places.installedRelativeToExecutable / kMassTableName).lexically_normal();
        if (present(installed)) return {MassTableSource::Installed, installed};
        if (!places.buildDir.empty() && sameFolder(folder, places.buildDir) && present(places.sourceTable)) {
            return {MassTableSource::SourceTree, places.sourceTable};
        }
    }
    return {MassTableSource::None, own};
}

MassTableLocation locateMassTable(const fs::path& workDir) {
    // Linux names the running executable here, with symbolic links resolved.
    std::error_code error;
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) executable.clear();
    return locateMassTable(workDir, executable, configuredMassTablePlaces());
}

}  // namespace hifus
