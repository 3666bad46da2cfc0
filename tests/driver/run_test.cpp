// The driver end to end, against the real binary in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <streambuf>


#include "driver/run.hpp"
#include "test_support.hpp"

namespace hifus {
namespace {

using test::readFile;
using test::runHifusBinary;
using test::TempDir;
using test::writeFile;

using test::kPrompt;

// Each rejected input exits 2, prints only the prompt, writes one stderr line, leaves the earlier
// outputs alone and creates no mass table.
TEST(RunDriver, BadInputLeavesEarlierResultsUntouched) {
    const struct {
        const char* input;
        const char* complaint;
    } cases[] = {
        {"16 8 foo 82\n", "'foo' is not a number"},
        {"16 8 208\n", "input ended after 3 of 4 numbers"},
        {"", "input ended after 0 of 4 numbers"},
        {"16 8 inf 82\n", "A2 = inf is not a finite number"},
        {"0 0 208 82\n", "A1 = 0 is below 1"},
        {"16 8 208 120\n", "Z2 = 120 is outside 1 to 110"},
        {"16 17 208 82\n", "Z1 = 17 is above mass number A1 = 16"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Writes earlier output files and remembers them for expectUntouched.
        const test::EarlierOutputs earlier(dir.path());

        const test::ProcessResult result = runHifusBinary(dir.path(), c.input);

        EXPECT_EQ(result.exitCode, 2) << c.input;
        // Stdout is exactly the prompt: nothing after the rejection reaches it.
        EXPECT_EQ(result.out, kPrompt) << c.input;
        EXPECT_NE(result.err.find(c.complaint), std::string::npos) << c.input << " gave: " << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        earlier.expectUntouched(c.input);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "Mexcess95.dat")) << "no mass table created";
    }
}

// Deff.DAT is a folder, so it cannot be written; XSECOUT.DAT must still hold "old" and no
// temporary file may remain.
TEST(RunDriver, AnOutputNameThatIsAFolderFailsTheRunBeforeAnyFileIsReplaced) {
    TempDir dir;
    writeFile(dir.path() / "XSECOUT.DAT", "old\n");
    std::filesystem::create_directory(dir.path() / "Deff.DAT");
    const test::ProcessResult result = runHifusBinary(dir.path(), "16 8 208 82\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("hifus: cannot write Deff.DAT: Is a directory\n"), std::string::npos) << result.err;
    EXPECT_EQ(readFile(dir.path() / "XSECOUT.DAT"), "old\n");
    EXPECT_EQ(test::strayFiles(dir.path()), std::vector<std::string>{}) << "no temporary file left";
}

// A console that takes the prompt and then fails: the run must stop before
// its files replace the earlier ones, since the user never saw its results.
class FailingAfter : public std::streambuf {
public:
    // `bytes` is the count of characters the buffer accepts before failing.
    explicit FailingAfter(std::size_t bytes) : left_(bytes) {}

protected:
    // With no put area set, each character written reaches overflow, so the count below covers
    // every byte.
    int_type overflow(int_type c) override {
        // Returning eof makes the stream report a failed write once the count is spent.
        if (left_ == 0) return traits_type::eof();
        --left_;
        return c;
    }

private:
    // Characters still accepted; it falls by one per write and stays at 0 after that.
    std::size_t left_;
};

TEST(RunDriver, AConsoleThatFailsAfterThePromptReplacesNoFile) {
    TempDir dir;
    // With a table in the run's folder, the run reads that one instead of looking for a default
    // one.
    writeFile(dir.path() / "Mexcess95.dat", readFile(test::fixtureMassTable()));
    const test::EarlierOutputs earlier(dir.path());
    // Exactly the prompt fits, so the first write after it fails.
    FailingAfter buffer(std::string(kPrompt).size());
    std::ostream console(&buffer);
    std::istringstream input("16 8 208 82\n");
    std::ostringstream errors;

    // runHifus runs in this process on the given streams and folder; a console write failure is a
    // file error.
    EXPECT_EQ(runHifus(input, console, errors, dir.path()), kExitFileError);
    EXPECT_EQ(errors.str(), "hifus: cannot write standard output: write failed\n");
    earlier.expectUntouched();
}

// Where the barrier search has no parabola (two A = 1000 neon nuclei: the
// potential has no barrier on the grid), hw and what follows from it are not
// numbers; the run prints them as they are, but says so on stderr.
TEST(RunDriver, ABarrierWithoutParabolaIsReportedNotHidden) {
    TempDir dir;
    writeFile(dir.path() / "Mexcess95.dat", readFile(test::fixtureMassTable()));
    std::istringstream input("1000 10 1000 10\n");
    std::ostringstream console, errors;

    // The run still succeeds although hw is not a number.
    EXPECT_EQ(runHifus(input, console, errors, dir.path()), kExitSuccess);
    const std::vector<std::string> warnings = test::splitLines(errors.str());
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], "hifus: warning: no parabola could be fitted to the barrier top; hw is not a number");
    // B0 and R0 print as 0.0000 and hw0 as NaN, unchanged from what the search gave.
    EXPECT_NE(console.str().find("FUSION BARRIER: B0, R0, hw0=      0.0000      0.0000         NaN\n"),
              std::string::npos)
        << console.str();
}

TEST(RunDriver, FirstRecordOfEachFile) {
    TempDir dir;
    runHifusBinary(dir.path(), "16 8 208 82\n");
    // A 12-wide mass number, a space, the two-character symbol and "+", then the same for the
    // target: 31 characters and a line end.
    const std::string reactionRecord = "          16 O +         208 Pb\n";
    EXPECT_EQ(readFile(dir.path() / "XSECOUT.DAT").substr(0, reactionRecord.size()), reactionRecord);
    EXPECT_EQ(readFile(dir.path() / "POTENTIAL.DAT").substr(0, reactionRecord.size()), reactionRecord);
    const std::string heading = " effective weight function: D_eff,   D_1,   D_2\n";
    EXPECT_EQ(readFile(dir.path() / "Deff.DAT").substr(0, heading.size()), heading);
}

TEST(RunDriver, NonIntegerMassNumberPrintsTruncated) {
    TempDir dir;
    // A1 = 16.7 prints as 16, A2 = 208.99 as 208, and Z1 = 8.9 still gives the symbol O, so Z is
    // cut to 8 as well.
    runHifusBinary(dir.path(), "16.7 8.9 208.99 82\n");
    EXPECT_EQ(readFile(dir.path() / "XSECOUT.DAT").substr(0, 32), "          16 O +         208 Pb\n");
}

TEST(RunDriver, WithoutATableHereTheBuildFolderReadsTheSourceTreeTableAndSaysSo) {
    TempDir dir;
    const test::ProcessResult result = runHifusBinary(dir.path(), "16 8 208 82\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "hifus: no Mexcess95.dat in the working directory; using " +
                              (test::sourceDir() / "data" / "Mexcess95.dat").string() + "\n");
    // The README's example run, made beside a copy of that table.
    EXPECT_NE(result.out.find("\nQ=    -46.4894\n"), std::string::npos) << result.out;
    // The fallback table is read in place, not copied into the working folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Mexcess95.dat"));
}

TEST(RunDriver, NoTableAnywhereIsNamedOnceAndNotCreated) {
    TempDir dir;
    std::istringstream input("16 8 208 82\n");
    std::ostringstream console, errors;
    const int exitCode = runHifus(input, console, errors, dir.path(),
                                  {MassTableSource::None, dir.path() / "Mexcess95.dat"});
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(errors.str(),
              "hifus: warning: Mexcess95.dat not found; every mass excess is taken as 0 and Q-values are meaningless\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Mexcess95.dat"));
}

// massTableNote gives a line only for an Installed or SourceTree table that was not chosen; the
// third field set to true marks a choice made with --masses, which gives "".
TEST(RunDriver, OnlyADefaultTableIsNoted) {
    EXPECT_EQ(massTableNote({MassTableSource::Installed, "/opt/hifus/share/hifus/Mexcess95.dat"}),
              "hifus: no Mexcess95.dat in the working directory; using /opt/hifus/share/hifus/Mexcess95.dat");
    EXPECT_EQ(massTableNote({MassTableSource::SourceTree, "/src/hifus/data/Mexcess95.dat"}),
              "hifus: no Mexcess95.dat in the working directory; using /src/hifus/data/Mexcess95.dat");
    EXPECT_EQ(massTableNote({MassTableSource::WorkingDirectory, "./Mexcess95.dat"}), "");
    EXPECT_EQ(massTableNote({MassTableSource::None, "./Mexcess95.dat"}), "");
    EXPECT_EQ(massTableNote({MassTableSource::Installed, "/opt/hifus/share/hifus/ame2020.dat", true}), "")
        << "chosen with --masses";
}


}  // namespace
}  // namespace hifus
