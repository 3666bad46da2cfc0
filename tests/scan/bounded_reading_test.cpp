// What hifus-scan reads besides the reaction list (a file being resumed, parts
// being merged) and the list itself are read in bounded memory and refused
// when they are no file of this program's, naming the file: no hang, no
// growth, no mixture of two mass tables or two versions, no two scans
// writing one file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "version/version.hpp"
#include "scan/output_lock.hpp"
#include "scan_test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;

// hifus-scan with its standard input from `input` (a path) under a time
// limit, so that a hang fails the test instead of stalling it.
test::ProcessResult scanWithTimeout(const fs::path& dir, const std::string& args, const std::string& input) {
    const std::string command = "cd '" + dir.string() + "' && timeout 60 '" + HIFUS_SCAN_BINARY + "' " + args +
                                " < '" + input + "' > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    test::ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = test::readFile(dir / "out.txt");
    result.err = test::readFile(dir / "err.txt");
    return result;
}

void expectOneError(const test::ProcessResult& run, const std::string& message) {
    EXPECT_EQ(run.exitCode, 2) << run.err;  // 124 would be the time limit
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(test::splitLines(run.err).size(), 1u) << run.err;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class BoundedReading : public testing::Test {
protected:
    void SetUp() override {
        test::copyMassTable(dir.path());
        test::writeFile(dir.path() / "two.txt", "16O 208Pb\n12C 12C\n");
    }
    test::ProcessResult scan(const std::vector<std::string>& args) { return test::runScanBinary(dir.path(), args); }
    std::string file(const std::string& name) { return test::readFile(dir.path() / name); }
    void write(const std::string& name, const std::string& text) { test::writeFile(dir.path() / name, text); }

    test::TempDir dir;
};

// Closing lines whose counts no set of parts given can satisfy: refused from
// the counts, before anything is allocated for them, with no overflow in
// the arithmetic on them (no negative count printed).
TEST_F(BoundedReading, MergeRefusesClosingLinesBeyondThePartsGiven) {
    ASSERT_EQ(scan({"--shard", "0/1", "-o", "p.csv", "two.txt"}).exitCode, 0);
    const std::string part = file("p.csv");
    const std::string max = "9223372036854775807";  // LONG_MAX
    struct Forgery {
        std::string from, to, message;
    };
    const Forgery forgeries[] = {
        {"part 0/1:", "part 0/1000000000:", "part 1/1000000000 is missing (p.csv is one of 1000000000 parts, 1 given)"},
        {"part 0/1:", "part 0/" + max + ":", "part 1/" + max + " is missing"},
        {": 2 reactions, 2 rows", ": " + max + " reactions, " + max + " rows", "p.csv ends before its " + max + " rows"},
        {": 2 reactions, 2 rows", ": " + max + " reactions, 2 rows", "part 0/1 of " + max + " reactions has " + max},
    };
    for (const Forgery& forgery : forgeries) {
        SCOPED_TRACE(forgery.to);
        write("p.csv", replaced(part, forgery.from, forgery.to));
        const auto start = std::chrono::steady_clock::now();
        const test::ProcessResult run = scan({"--merge", "-o", "merged.csv", "p.csv"});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        expectOneError(run, forgery.message);
        EXPECT_EQ(run.err.find(" -"), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir.path() / "merged.csv"));
    }
}

// Parts computed by another version are not merged; rows of another version
// are not resumed. The other version is made by editing the recorded one.
TEST_F(BoundedReading, MergeAndResumeRefuseAnotherVersion) {
    const std::string version = hifusVersion();
    ASSERT_EQ(scan({"--shard", "0/2", "-o", "p0.csv", "two.txt"}).exitCode, 0);
    ASSERT_EQ(scan({"--shard", "1/2", "-o", "p1.csv", "two.txt"}).exitCode, 0);
    write("p1.csv", replaced(file("p1.csv"), "version " + version + ",", "version 0.0.1,"));
    expectOneError(scan({"--merge", "-o", "merged.csv", "p0.csv", "p1.csv"}),
                   "p1.csv and p0.csv were computed by different versions (hifus 0.0.1 against hifus " + version + ")");

    ASSERT_EQ(scan({"-o", "whole.csv", "two.txt"}).exitCode, 0);
    const std::string whole = file("whole.csv");
    const std::string firstRow = test::splitLines(whole)[1];
    write("whole.csv", test::splitLines(whole)[0] + "\n" + replaced(firstRow, "," + version + ",", ",0.0.1,") + "\n");
    const std::string before = file("whole.csv");
    expectOneError(scan({"--resume", "-o", "whole.csv", "two.txt"}),
                   "whole.csv was computed by hifus 0.0.1, this is hifus " + version);
    EXPECT_EQ(file("whole.csv"), before);
}

// A file to resume that is no regular file, or holds a line no row can be,
// is refused before it is read on; a FIFO does not hang the scan.
TEST_F(BoundedReading, ResumeReadsOnlyRegularFilesOfBoundedLines) {
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.csv").c_str(), 0600), 0);
    ASSERT_EQ(scan({"-o", "long.csv", "two.txt"}).exitCode, 0);
    write("long.csv", test::splitLines(file("long.csv"))[0] + "\n" + std::string(2 << 20, '1') + "\n");
    struct Case {
        std::string output, message;
    };
    const Case cases[] = {
        {"/dev/zero", "cannot resume /dev/zero: it is a character device, not a regular file"},
        {"fifo.csv", "cannot resume fifo.csv: it is a FIFO, not a regular file"},
        {"long.csv", "long.csv holds a line longer than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        expectOneError(scanWithTimeout(dir.path(), "--resume -o " + c.output + " two.txt", "/dev/null"), c.message);
    }
}

// An endless line on standard input ends the scan with an error, not a spin.
TEST_F(BoundedReading, AnEndlessInputLineEndsTheScan) {
    const test::ProcessResult run = scanWithTimeout(dir.path(), "-", "/dev/zero");
    expectOneError(run, "line 1 of the input is longer than 1 MiB: it is no list of reactions");
}

// While one scan holds an output, a second scan, resume or merge to it stops
// at once with exit 2 and leaves the file as it was. The first scan is stood
// in for by this test holding the lock.
TEST_F(BoundedReading, ASecondScanToTheSameOutputStopsAtOnce) {
    ASSERT_EQ(scan({"--shard", "0/1", "-o", "p.csv", "two.txt"}).exitCode, 0);
    write("out.csv", "held\n");
    const std::string lock = scan::outputLockName((dir.path() / "out.csv").string());
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const std::vector<std::string> commands[] = {
        {"-o", "out.csv", "two.txt"}, {"--resume", "-o", "out.csv", "two.txt"}, {"--merge", "-o", "out.csv", "p.csv"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        expectOneError(scan(args), "out.csv is being written by another hifus-scan");
        EXPECT_EQ(file("out.csv"), "held\n");
    }
    ::close(fd);
    EXPECT_EQ(scan({"-o", "out.csv", "two.txt"}).exitCode, 0);
    EXPECT_NE(file("out.csv"), "held\n");
}

// The lock is of the file, not of the name: a scan to another name of a file
// being written (a symbolic link, one to a file not yet created, a hard link,
// a path through a linked folder) stops as a second scan to the same name.
TEST_F(BoundedReading, AScanToAnotherNameOfTheFileBeingWrittenStopsAtOnce) {
    write("two.csv", "held\n");
    fs::create_symlink("two.csv", dir.path() / "link.csv");
    fs::create_symlink("link.csv", dir.path() / "chain.csv");
    fs::create_hard_link(dir.path() / "two.csv", dir.path() / "hard.csv");
    fs::create_directory(dir.path() / "sub");
    fs::create_directory_symlink(dir.path(), dir.path() / "sub" / "up");
    fs::create_symlink("new.csv", dir.path() / "dangling.csv");
    const struct {
        const char* held;
        const char* output;
    } cases[] = {
        {"two.csv", "link.csv"},   {"link.csv", "two.csv"},     {"two.csv", "chain.csv"},
        {"two.csv", "hard.csv"},   {"hard.csv", "two.csv"},     {"two.csv", "sub/up/two.csv"},
        {"new.csv", "dangling.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " held, -o " + c.output);
        const scan::OutputLock held((dir.path() / c.held).string());
        expectOneError(scan({"-o", c.output, "two.txt"}), std::string(c.output) + " is being written by another hifus-scan");
        EXPECT_EQ(file("two.csv"), "held\n");
        EXPECT_FALSE(fs::exists(dir.path() / "new.csv"));
    }
    EXPECT_EQ(scan({"-o", "dangling.csv", "two.txt"}).exitCode, 0) << "the locks are released";
    EXPECT_TRUE(fs::exists(dir.path() / "new.csv"));
}

}  // namespace
}  // namespace hifus
