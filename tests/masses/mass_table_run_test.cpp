// The mass table as a run meets it: the real binary in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace hifus {
namespace {

using test::readFile;
using test::runHifusBinary;
using test::TempDir;
using test::writeFile;

using test::kOutputFiles;
using test::kPrompt;

TEST(MassTableRun, MalformedTableStopsTheRunBeforeAnyOutputFileChanges) {
    const struct {
        const char* table;
        const char* message;
    } cases[] = {
        {"16 8 -4.8 -4.7\n208 82 abc 0\n", "hifus: Mexcess95.dat, line 2: 'abc' is not a number\n"},
        {"16 8 -4.8 -4.7\r\n208 82\r\n",
         "hifus: Mexcess95.dat, line 2: the table ends inside a record: '82' is value 2 of 4\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.path() / "Mexcess95.dat", c.table);
        // Each output file gets a line with its own name, so a later read shows whether the run
        // touched it and whether files were swapped.
        for (const char* name : kOutputFiles) writeFile(dir.path() / name, std::string("old ") + name + "\n");

        const test::ProcessResult result = runHifusBinary(dir.path(), "16 8 208 82\n");

        EXPECT_EQ(result.exitCode, 1) << c.table;
        EXPECT_EQ(result.err, c.message);
        // Standard output holds the prompt and nothing after it: the table error ends the run
        // before any result is printed.
        EXPECT_EQ(result.out, kPrompt);
        for (const char* name : kOutputFiles) {
            EXPECT_EQ(readFile(dir.path() / name), std::string("old ") + name + "\n") << name;
        }
        // A failed read leaves the table on disk exactly as it was written.
        EXPECT_EQ(readFile(dir.path() / "Mexcess95.dat"), c.table);

        TempDir fresh;
        writeFile(fresh.path() / "Mexcess95.dat", c.table);
        EXPECT_EQ(runHifusBinary(fresh.path(), "16 8 208 82\n").exitCode, 1);
        for (const char* name : kOutputFiles) EXPECT_FALSE(std::filesystem::exists(fresh.path() / name)) << name;
    }
}

TEST(MassTableRun, BlankLinesAfterTheLastRecordAreFine) {
    TempDir dir;
    // One empty line and one line of spaces follow the last record; they end the table and are not
    // read as a record cut short.
    writeFile(dir.path() / "Mexcess95.dat", "16 8 0 -4.737\n208 82 0 -21.763\n224 90 0 19.989\n\n  \n");
    const test::ProcessResult result = runHifusBinary(dir.path(), "16 8 208 82\n");
    // No message naming the table with a comma after it, the form every table error takes, so the
    // trailing blank lines raised no error.
    EXPECT_EQ(result.err.find("Mexcess95.dat,"), std::string::npos) << result.err;
    // The three column-4 excesses give -4.737 + (-21.763) - 19.989 = -46.489, the Q printed to
    // four places.
    EXPECT_NE(result.out.find("\nQ=    -46.4890\n"), std::string::npos) << result.out;
}

TEST(MassTableRun, BundledTableGivesTheQValueAndNamesAbsentNuclidesOnce) {
    TempDir dir;
    std::filesystem::copy_file(test::sourceDir() / "data" / "Mexcess95.dat", dir.path() / "Mexcess95.dat");

    const test::ProcessResult result = runHifusBinary(dir.path(), "16.5 8 208 82\n");
    // 16.5 is in no table; the driver and the excitation functions ask for it
    // four times in all.
    const std::string warning =
        "hifus: warning: no mass excess for A = 16.5, Z = 8 in Mexcess95.dat; it is taken as 0\n";
    // The warning is found once, and a second search from the byte after it must fail. This holds
    // although the absent nuclide is asked for four times.
    const std::size_t at = result.err.find(warning);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(warning, at + 1), std::string::npos) << result.err;
    // Q counts only 208Pb (16.5 and 224.5 are absent); the reference system
    // 16O + 208Pb -> 224Th is all in the table.
    EXPECT_NE(result.out.find("\nQ=    -21.7634\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nQ0=    -46.4894\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace hifus
