// What hifus-scan does with an output that is not a new or regular file, and
// with the file-size limit: a device or FIFO is written like a shell
// redirection and never replaced; a write past the limit is a write error
// that leaves no temporary file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "scan_test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

class OutputTargets : public testing::Test {
protected:
    void SetUp() override {
        test::copyMassTable(dir.path());
        writeFile(dir.path() / "reactions.txt", "16O 208Pb\n12C 12C\n48Ca 238U\n");
        for (const char* part : {"p0.csv", "p1.csv"}) {
            const std::string shard = part == std::string("p0.csv") ? "0/2" : "1/2";
            ASSERT_EQ(test::runScanBinary(dir.path(), {"--shard", shard, "-o", part, "reactions.txt"}).exitCode, 0);
        }
        const test::ProcessResult merged =
            test::runScanBinary(dir.path(), {"--merge", "-o", "merged.csv", "p0.csv", "p1.csv"});
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        expected = readFile(dir.path() / "merged.csv");
    }

    test::ProcessResult mergeInto(const std::string& output) {
        return test::runScanBinary(dir.path(), {"--merge", "-o", output, "p0.csv", "p1.csv"});
    }

    TempDir dir;
    std::string expected;  // the merge into a new file
};

// Runs hifus-scan in the folder through the shell, after `setup` (a limit,
// a time-out), with `arguments` as shell words and no standard input.
test::ProcessResult runScanAfter(const fs::path& folder, const std::string& setup, const std::string& arguments) {
    TempDir io;
    const std::string command = "cd '" + folder.string() + "' && " + setup + " '" + HIFUS_SCAN_BINARY + "' " +
                                arguments + " < /dev/null > '" + (io.path() / "stdout").string() + "' 2> '" +
                                (io.path() / "stderr").string() + "'";
    const int status = std::system(("/bin/sh -c \"" + command + "\"").c_str());
    test::ProcessResult run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;  // -1: ended by a signal (SIGXFSZ)
    run.out = readFile(io.path() / "stdout");
    run.err = readFile(io.path() / "stderr");
    return run;
}

TEST_F(OutputTargets, MergeWritesADeviceOrFifoInPlace) {
    // A copy of /dev/null (character device 1, 3) in the scratch folder, never the machine's.
    if (::mknod((dir.path() / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod of a character device needs root";
    }
    const test::ProcessResult toDevice = mergeInto("null");
    EXPECT_EQ(toDevice.exitCode, 0) << toDevice.err;
    EXPECT_TRUE(fs::is_character_file(dir.path() / "null"));

    const fs::path fifo = dir.path() / "fifo";
    test::FifoReader reader(fifo);
    const test::ProcessResult toFifo = mergeInto("fifo");
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(reader.finish(), expected);

    // A link to the process's standard output, as /dev/stdout is: made in
    // the scratch folder so that a fault replaces no name of the machine.
    fs::create_symlink("/proc/self/fd/1", dir.path() / "stdout");
    const test::ProcessResult toStdout = mergeInto("stdout");
    EXPECT_EQ(toStdout.exitCode, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, expected);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "stdout"));

    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".merging."), std::string::npos) << entry.path();
    }
}

TEST_F(OutputTargets, ResumeRefusesADeviceOrFifo) {
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
    const bool device = ::mknod((dir.path() / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    for (const std::string name : {"fifo", "null"}) {
        if (name == "null" && !device) {
            std::cout << "[ SKIPPED  ] a character device: mknod needs root\n";
            continue;
        }
        // A time-out, for a FIFO read with no writer would wait for ever.
        const test::ProcessResult run =
            runScanAfter(dir.path(), "timeout 60", "--resume -o " + name + " reactions.txt");
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "hifus-scan: cannot resume " + name + ": it is " +
                               (name == "fifo" ? "a FIFO" : "a character device") + ", not a regular file\n");
        EXPECT_EQ(fs::status(dir.path() / name).type(),
                  name == "fifo" ? fs::file_type::fifo : fs::file_type::character);
    }
}

std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    return names;
}

TEST_F(OutputTargets, FileSizeLimitIsAWriteError) {
    // 1 KiB holds the header and a row or two of out.csv but not three rows.
    const test::ProcessResult csv = runScanAfter(dir.path(), "ulimit -f 1 &&", "-o out.csv reactions.txt");
    EXPECT_EQ(csv.exitCode, 2);
    EXPECT_EQ(csv.err, "hifus-scan: cannot write out.csv: File too large\n");

    // 16 KiB holds the CSV and the small files of each reaction but not the
    // XSECOUT.DAT of these two (0.65 to 1.3 times barriers of 79 and 201 MeV
    // in 0.1 MeV rows of 65 bytes: 33 and 85 kB): each row says so, and no
    // temporary file is left.
    writeFile(dir.path() / "heavy.txt", "16O 208Pb\n48Ca 238U\n");
    const test::ProcessResult files =
        runScanAfter(dir.path(), "ulimit -f 16 &&", "--files runs -o files.csv heavy.txt");
    EXPECT_EQ(files.exitCode, 1) << files.err;
    const std::vector<std::string> rows = test::splitLines(readFile(dir.path() / "files.csv"));
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_NE(rows[i].find("cannot write XSECOUT.DAT: File too large"), std::string::npos) << rows[i];
    }
    for (const std::string& name : filesBelow(dir.path() / "runs")) {
        EXPECT_EQ(name.find(".hifus-"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace hifus
