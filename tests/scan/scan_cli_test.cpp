// The command line: exit codes, standard input, the mass table, and resuming
// an interrupted scan.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scan_test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;

// Each row pairs the arguments of a run that must stop before scanning with the first line it
// writes to standard error. All rows run in one folder that holds a readable r.txt, so the only
// fault in each run is the one its own arguments bring.
TEST(ScanCommand, ScanThatCannotRunExitsTwoWithOneLine) {
    test::TempDir dir;
    test::writeFile(dir.path() / "r.txt", "16O 208Pb\n");
    const std::pair<std::vector<std::string>, std::string> rows[] = {
        {{"missing.txt"}, "hifus-scan: cannot read missing.txt: No such file or directory"},
        {{"."}, "hifus-scan: cannot read .: it is a folder"},
        {{"-j", "0", "r.txt"}, "hifus-scan: -j wants a number of threads from 1 to 4096, not '0'"},
        {{"--shard", "3/3", "r.txt"}, "hifus-scan: --shard wants I/N with 0 <= I < N, not '3/3'"},
        {{"--shard", "1/x", "r.txt"}, "hifus-scan: --shard wants I/N with 0 <= I < N, not '1/x'"},
        {{"--bogus", "r.txt"}, "hifus-scan: unknown option '--bogus'"},
        {{}, "hifus-scan: no reaction list given (a file, or - for standard input)"},
        {{"r.txt", "r.txt"}, "hifus-scan: one reaction list at a time, not 2"},
        {{"--resume", "r.txt"}, "hifus-scan: --resume needs -o OUT.csv"},
        {{"--masses", "none.dat", "r.txt"}, "hifus-scan: cannot read mass table none.dat: no such file"},
        {{"-o", "no/such/folder.csv", "r.txt"}, "hifus-scan: cannot write no/such/folder.csv: No such file or directory"},
        {{"--merge"}, "hifus-scan: --merge needs the part files"},
        {{"--merge", "-j", "2", "a.csv"}, "hifus-scan: --merge takes only -o and the part files"},
    };
    for (const auto& [args, message] : rows) {
        const test::ProcessResult run = test::runScanBinary(dir.path(), args);
        // Exit code 2 marks a scan that cannot run; the expected message is streamed with a
        // failure so the report names the row.
        EXPECT_EQ(run.exitCode, 2) << message;
        // Only the first line of standard error is compared, so any lines after it are not
        // checked.
        EXPECT_EQ(test::splitLines(run.err).front(), message);
    }
}

// No Mexcess95.dat in the working folder: the bundled table is used, as
// --masses names it; with one there, that one.
TEST(ScanCommand, MassTableDefaultsToTheWorkingFolderThenTheBundledOne) {
    // bare holds no mass table; withTable gets a copy of the bundled one.
    test::TempDir bare, withTable;
    test::copyMassTable(withTable.path());
    // This is the same file that copyMassTable copies, taken from the source tree's data folder.
    const std::string bundled = (test::sourceDir() / "data" / "Mexcess95.dat").string();
    const std::string input = "16O 208Pb\n";
    // "-" makes the scan read its reaction list from standard input, here the single reaction in
    // input.
    const test::ProcessResult fallback = test::runScanBinary(bare.path(), {"-"}, input);
    const test::ProcessResult named = test::runScanBinary(bare.path(), {"--masses", bundled, "-"}, input);
    const test::ProcessResult local = test::runScanBinary(withTable.path(), {"-"}, input);
    // The three outputs must be equal, so the fallback, the table named by --masses and the local
    // copy all give the same rows.
    EXPECT_EQ(fallback.exitCode, 0) << fallback.err;
    EXPECT_EQ(fallback.out, named.out);
    EXPECT_EQ(fallback.out, local.out);

    // An empty table in the working folder takes precedence: every mass
    // excess then falls back to 0, with a warning naming it.
    test::writeFile(bare.path() / "Mexcess95.dat", "");
    // The empty table is written only after the first three runs, so it cannot affect the fallback
    // compared above.
    const test::ProcessResult empty = test::runScanBinary(bare.path(), {"-"}, input);
    // The status column sits between two commas, so this finds a row whose status is warning.
    EXPECT_NE(empty.out.find(",warning,"), std::string::npos);
    EXPECT_NE(empty.out.find("in Mexcess95.dat; it is taken as 0"), std::string::npos);
}

TEST(ScanCommand, VersionIsThatOfHifus) {
    test::TempDir dir;
    const test::ProcessResult scan = test::runScanBinary(dir.path(), {"--version"});
    const test::ProcessResult hifus = test::runHifusBinary(dir.path(), "", {"--version"});
    EXPECT_EQ(scan.exitCode, 0);
    // The scan's version text is hifus's, with the leading word "hifus" replaced: "hifus X\n" must
    // come out as "hifus-scan X\n".
    EXPECT_EQ(scan.out, "hifus-scan" + hifus.out.substr(std::string("hifus").size()));
}

// A list saved by any editor reads the same: LF, CR LF or a lone CR ends a
// line, a byte-order mark may open the file. Line numbers count those ends.
TEST(ScanCommand, LineEndsAndAByteOrderMarkOfAnyEditorReadTheSame) {
    test::TempDir dir;
    test::copyMassTable(dir.path());
    // The LF-only list is the reference; it must succeed, and each variant below must match its
    // output byte for byte.
    const test::ProcessResult unix = test::runScanBinary(dir.path(), {"-"}, "16 8 208 82\n12 6 208 82\n28Si,92Zr\n");
    ASSERT_EQ(unix.exitCode, 0) << unix.err;
    // The variants are lone CR ends, CR LF ends with no end on the last line, and a byte-order
    // mark followed by LF, CR and CR LF ends with lowercase symbols and '+' or ',' separators.
    for (const std::string input : {"16 8 208 82\r12 6 208 82\r28Si,92Zr\r", "16 8 208 82\r\n12 6 208 82\r\n28Si,92Zr",
                                    "\xEF\xBB\xBF" "16 8 208 82\n12c 208pb\r28si+92zr\r\n"}) {
        const test::ProcessResult run = test::runScanBinary(dir.path(), {"-"}, input);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // splitLines breaks only at LF, so for the lone-CR variant the trace shows the whole
        // input.
        EXPECT_EQ(run.out, unix.out) << test::splitLines(input).front();
    }
    // Four numbers and one more: an error row naming the extra value.
    const test::ProcessResult extra = test::runScanBinary(dir.path(), {"-"}, "16 8 208 82 5\n");
    EXPECT_EQ(extra.exitCode, 1);
    const std::vector<std::string> row = test::fields(test::splitLines(extra.out).at(1));
    EXPECT_EQ(row.at(6), "error");
    // (in the CSV, the message's commas are semicolons)
    EXPECT_EQ(row.back(), "a fifth value '5' follows Z2 = 82; expected four numbers A1; Z1; A2; Z2 (projectile; then target)");
}

class Resume : public testing::Test {
protected:
    // SetUp scans 30 sample lines into clean.csv as the reference for every resume test.
    void SetUp() override {
        test::copyMassTable(dir.path());
        test::writeFile(dir.path() / "r.txt", test::sampleReactions(30));
        // clean stays empty unless the run exits 1, which the three "not a reaction" lines among
        // 30 sample lines cause; the assertion then stops the test.
        clean = test::runScanBinary(dir.path(), {"-o", "clean.csv", "r.txt"}).exitCode == 1
                    ? test::readFile(dir.path() / "clean.csv")
                    : "";
        ASSERT_FALSE(clean.empty());
    }

    test::TempDir dir;
    std::string clean;
};

// An interrupted scan leaves a prefix of the clean output, possibly cut inside
// a row or inside the header.
TEST_F(Resume, AnyPrefixResumesToTheCleanScan) {
    // header is the offset just past the header's newline.
    const std::size_t header = clean.find('\n') + 1;
    // rowEnd is the end of the first row that ends at least 300 bytes past the header, giving a
    // cut on a row boundary well inside the file.
    const std::size_t rowEnd = clean.find('\n', header + 300) + 1;
    // The cuts are an empty file, inside the header, just after it, inside a row, on a row end,
    // one byte into the next row, three bytes before the end, and the whole file.
    for (const std::size_t cut : {std::size_t{0}, header - 5, header, header + 40, rowEnd, rowEnd + 1,
                                  clean.size() - 3, clean.size()}) {
        SCOPED_TRACE(cut);
        test::writeFile(dir.path() / "out.csv", clean.substr(0, cut));
        const test::ProcessResult run = test::runScanBinary(dir.path(), {"--resume", "-o", "out.csv", "r.txt"});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        // The count is of all 30 rows, including those already in the prefix, so rows kept from
        // the file are counted as well.
        EXPECT_EQ(run.err, "hifus-scan: 3 of 30 rows have status error\n");
        // However the file was cut, including mid-row, resuming must leave exactly the clean
        // output.
        EXPECT_EQ(test::readFile(dir.path() / "out.csv"), clean);
    }
}

TEST_F(Resume, KilledScanResumesToTheCleanScan) {
    // A longer list of heavy reactions, so that the kill lands midway.
    std::string heavy;
    // The list holds 150 reactions, alternating two heavy systems.
    for (int i = 0; i < 150; ++i) heavy += i % 2 ? "48Ca 238U\n" : "64Ni 208Pb\n";
    test::writeFile(dir.path() / "heavy.txt", heavy);
    // Without -o the reference CSV goes to standard output; it uses the same -j 2 as the killed
    // run.
    const std::string cleanHeavy = test::runScanBinary(dir.path(), {"-j", "2", "heavy.txt"}).out;

    // The scan is forked and exec'd directly rather than through runBinary, so that its pid is
    // known and it can be killed while it runs.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // _exit, not exit, so that the child does not run the test process's exit handlers; 127
        // marks a failed chdir or exec.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
        ::execl(HIFUS_SCAN_BINARY, HIFUS_SCAN_BINARY, "-j", "2", "-o", "out.csv", "heavy.txt",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const fs::path out = dir.path() / "out.csv";
    // The loop polls every 2 ms, for at most 60 s, until the output exists and holds at least 10
    // lines, that is the header and nine rows.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline &&
           (!fs::exists(out) || test::splitLines(test::readFile(out)).size() < 10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    // Reaping the child makes sure it is gone before the file is read and resumed.
    test::waitFor(pid);
    const std::size_t kept = test::splitLines(test::readFile(out)).size();
    // 151 lines would be the header plus all 150 rows; fewer shows that the kill landed before the
    // end.
    EXPECT_LT(kept, 151u) << "the scan finished before it was killed";

    // The resumed run completes the same file, and its result must equal the uninterrupted scan.
    const test::ProcessResult run = test::runScanBinary(dir.path(), {"-j", "2", "--resume", "-o", "out.csv", "heavy.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readFile(out), cleanHeavy);
}

TEST_F(Resume, RefusesTheOutputOfAnotherInputAndLeavesIt) {
    // The line put in front shifts every reaction of other.txt down by one line, so the rows of
    // the partial output no longer fit it.
    test::writeFile(dir.path() / "other.txt", "12C 12C\n" + test::sampleReactions(30));
    const std::string partial = clean.substr(0, clean.size() / 2);
    test::writeFile(dir.path() / "out.csv", partial);
    const test::ProcessResult run = test::runScanBinary(dir.path(), {"--resume", "-o", "out.csv", "other.txt"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "hifus-scan: out.csv is not a scan of this input: its row 1 is not the row of line 1; "
                       "scan again without --resume\n");
    // A refused resume must leave the partial output as it was.
    EXPECT_EQ(test::readFile(dir.path() / "out.csv"), partial);

    // A CSV whose first line is not a scan header is refused with its own message.
    test::writeFile(dir.path() / "out.csv", "a,b\n1,2\n");
    EXPECT_EQ(test::runScanBinary(dir.path(), {"--resume", "-o", "out.csv", "r.txt"}).err,
              "hifus-scan: out.csv is not a hifus-scan result: its first line is no header\n");
}

}  // namespace
}  // namespace hifus
