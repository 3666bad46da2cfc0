/*
 * Tests locateMassTable and chooseMassTable, which pick the mass-table file and report where it
 * came from. Each case builds a fresh scratch tree with work, install, build and source folders,
 * writes only the tables it needs, then calls the function and checks both the source and the
 * path. MassTablePlaces supplies three things: the install folder relative to the executable's
 * folder, the build folder, and the source tree's default table. These let a run from the build
 * folder reach the source tree.
 */
#include "masses/mass_table_location.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "masses/mass_table.hpp"
#include "test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;

// An installed tree, a build folder and a source tree side by side; each case
// puts tables where it needs them and runs "hifus" from one folder.
TEST(MassTableLocation, WorkingDirectoryThenInstalledThenSourceTree) {
    // Bit flags, combined with | in the cases and tested with &, that say which copies of the
    // table exist.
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
        // Only the user's own table has content; the others are empty, and they are still found
        // when present.
        if (c.tables & kOwn) test::writeFile(root.path() / "work/Mexcess95.dat", "16 8 0 -4.737\n");
        if (c.tables & kInstalled) test::writeFile(root.path() / "prefix/share/hifus/Mexcess95.dat", "");
        if (c.tables & kSource) test::writeFile(root.path() / "source/data/Mexcess95.dat", "");
        // "../share/hifus" is taken from the executable's folder, so prefix/bin/hifus looks in
        // prefix/share/hifus.
        const MassTablePlaces places{"../share/hifus", root.path() / "build",
                                     root.path() / "source/data/Mexcess95.dat"};
        // An empty executable string becomes an empty path, which stands for an unknown program
        // location.
        const fs::path executable = *c.executable ? root.path() / c.executable : fs::path();

        const MassTableLocation location = locateMassTable(root.path() / "work", executable, places);

        EXPECT_EQ(location.source, c.source) << c.what;
        // When nothing is found, the expected path is the working directory's default name and the
        // source is None.
        EXPECT_EQ(location.path, root.path() / c.path) << c.what;
    }
}

TEST(MassTableLocation, AnUnreadableOwnTableIsStillTheOneChosen) {
    // Each makes the run fail on it (exit 1) instead of quietly computing
    // with another table.
    const struct {
        const char* what;
        // Each maker puts something at the table's name that is not a readable regular file.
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
        // A working-directory entry that cannot be read still wins over the installed table; the
        // build folder and source path are empty.
        const MassTableLocation location =
            locateMassTable(root.path() / "work", root.path() / "bin/hifus", {"../share/hifus", {}, {}});
        EXPECT_EQ(location.source, MassTableSource::WorkingDirectory) << c.what;
    }
}

TEST(MassTableLocation, ANameIsABundledTableAnythingElseAPath) {
    const struct {
        const char* what;
        const char* choice;
        const char* installed;  // files in prefix/share/hifus
        const char* executable;
        MassTableSource source;
        const char* path;
    } cases[] = {
        {"a name, installed", "ame2020", "ame2020.dat", "prefix/bin/hifus", MassTableSource::Installed,
         "prefix/share/hifus/ame2020.dat"},
        {"the default's name, never the working directory's copy", "ame1995", "Mexcess95.dat", "prefix/bin/hifus",
         MassTableSource::Installed, "prefix/share/hifus/Mexcess95.dat"},
        {"a name, from the build folder", "ame2020", "", "build/hifus", MassTableSource::SourceTree,
         "source/data/ame2020.dat"},
        {"a relative path", "own.dat", "", "prefix/bin/hifus", MassTableSource::Given, "work/own.dat"},
        {"a file named like a table's file is a path", "ame2020.dat", "ame2020.dat", "prefix/bin/hifus",
         MassTableSource::Given, "work/ame2020.dat"},
        {"another spelling of a name is a path", "AME2020", "ame2020.dat", "prefix/bin/hifus",
         MassTableSource::Given, "work/AME2020"},
    };
    for (const auto& c : cases) {
        test::TempDir root;
        for (const char* folder : {"work", "prefix/bin", "prefix/share/hifus", "build", "source/data"}) {
            fs::create_directories(root.path() / folder);
        }
        // A copy in the working directory shows that naming ame1995 bypasses it for the installed
        // file.
        test::writeFile(root.path() / "work/Mexcess95.dat", "");
        for (const char* file : {"Mexcess95.dat", "ame2020.dat"}) test::writeFile(root.path() / "source/data" / file, "");
        // Only an exact bundled name maps to a table file, ame2020 to ame2020.dat and ame1995 to
        // Mexcess95.dat; a file name or another spelling is treated as a path under the working
        // directory.
        if (*c.installed) test::writeFile(root.path() / "prefix/share/hifus" / c.installed, "");
        const MassTablePlaces places{"../share/hifus", root.path() / "build",
                                     root.path() / "source/data/Mexcess95.dat"};

        const MassTableLocation location =
            chooseMassTable(c.choice, root.path() / "work", root.path() / c.executable, places);

        EXPECT_EQ(location.source, c.source) << c.what;
        EXPECT_EQ(location.path, root.path() / c.path) << c.what;
        // chosen is set in every case here, because a choice was given.
        EXPECT_TRUE(location.chosen) << c.what;
    }

    // An absolute path comes back unchanged even though the places are empty and the file was
    // never written.
    EXPECT_EQ(chooseMassTable("/abs/t.dat", "work", "prefix/bin/hifus", {}).path, "/abs/t.dat");

    test::TempDir empty;
    // A bundled name found in neither the install folder nor a source tree throws MassTableError
    // with this exact message.
    EXPECT_THAT([&] { chooseMassTable("ame2020", empty.path(), empty.path() / "bin/hifus", {"../share/hifus", {}, {}}); },
                testing::ThrowsMessage<MassTableError>(testing::StrEq(
                    "the bundled mass table ame2020 (ame2020.dat) is neither installed beside this program nor in "
                    "the source tree it was built from")));
}

}  // namespace
}  // namespace hifus
