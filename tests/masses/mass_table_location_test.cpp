#include "masses/mass_table_location.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;

// An installed tree, a build folder and a source tree side by side; each case
// puts tables where it needs them and runs "hifus" from one folder.
TEST(MassTableLocation, WorkingDirectoryThenInstalledThenSourceTree) {
    enum Tables { kOwn = 1, kInstalled = 2, kSource = 4 };
    const struct {
        const char* what;
        int tables;
        const char* executable;  // relative to the scratch root; "" for unknown
        MassTableSource source;
        const char* path;  // relative to the scratch root
    } cases[] = {
        {"the user's own table wins", kOwn | kInstalled | kSource, "prefix/bin/hifus",
         MassTableSource::WorkingDirectory, "work/Mexcess95.dat"},
        {"installed beside bin/", kInstalled | kSource, "prefix/bin/hifus", MassTableSource::Installed,
         "prefix/share/hifus/Mexcess95.dat"},
        {"build folder reads the source tree", kSource, "build/hifus", MassTableSource::SourceTree,
         "source/data/Mexcess95.dat"},
        {"an installed tree lacking its table does not fall back to the source tree", kSource, "prefix/bin/hifus",
         MassTableSource::None, "work/Mexcess95.dat"},
        {"a program path unknown", kInstalled | kSource, "", MassTableSource::None, "work/Mexcess95.dat"},
        {"nothing anywhere", 0, "build/hifus", MassTableSource::None, "work/Mexcess95.dat"},
    };
    for (const auto& c : cases) {
        test::TempDir root;
        for (const char* folder : {"work", "prefix/bin", "prefix/share/hifus", "build", "source/data"}) {
            fs::create_directories(root.path() / folder);
        }
        if (c.tables & kOwn) test::writeFile(root.path() / "work/Mexcess95.dat", "16 8 0 -4.737\n");
        if (c.tables & kInstalled) test::writeFile(root.path() / "prefix/share/hifus/Mexcess95.dat", "");
        if (c.tables & kSource) test::writeFile(root.path() / "source/data/Mexcess95.dat", "");
        const MassTablePlaces places{"../share/hifus", root.path() / "build",
                                     root.path() / "source/data/Mexcess95.dat"};
        const fs::path executable = *c.executable ? root.path() / c.executable : fs::path();

        const MassTableLocation location = locateMassTable(root.path() / "work", executable, places);

        EXPECT_EQ(location.source, c.source) << c.what;
        EXPECT_EQ(location.path, root.path() / c.path) << c.what;
    }
}

TEST(MassTableLocation, AnUnreadableOwnTableIsStillTheOneChosen) {
    // Each makes the run fail on it (exit 1) instead of quietly computing
    // with another table.
    const struct {
        const char* what;
        void (*make)(const fs::path& name);
    } cases[] = {
        {"a folder", [](const fs::path& name) { fs::create_directories(name); }},
        {"a dangling link", [](const fs::path& name) { fs::create_symlink("/nonexistent/x", name); }},
        {"a link to itself", [](const fs::path& name) { fs::create_symlink(name.filename(), name); }},
    };
    for (const auto& c : cases) {
        test::TempDir root;
        fs::create_directories(root.path() / "work");
        c.make(root.path() / "work/Mexcess95.dat");
        fs::create_directories(root.path() / "share/hifus");
        test::writeFile(root.path() / "share/hifus/Mexcess95.dat", "");
        const MassTableLocation location =
            locateMassTable(root.path() / "work", root.path() / "bin/hifus", {"../share/hifus", {}, {}});
        EXPECT_EQ(location.source, MassTableSource::WorkingDirectory) << c.what;
    }
}
}  // namespace
}  // namespace hifus
