// The results of a run replace the previous ones whole, or not at all: under
// interruption, concurrent runs, symbolic links and full disks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;
using test::outputFileSet;
using test::readFile;
using test::strayFiles;
using test::TempDir;
using test::writeFile;

void useBundledTable(const fs::path& folder) {
    writeFile(folder / "Mexcess95.dat", readFile(test::sourceDir() / "data" / "Mexcess95.dat"));
}

// The three files a reaction gives when run alone.
std::vector<std::string> filesOfLoneRun(const std::string& reaction) {
    TempDir dir;
    useBundledTable(dir.path());
    const test::ProcessResult run = test::runHifusBinary(dir.path(), reaction + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return outputFileSet(dir.path());
}

TEST(OutputSafety, InterruptedRunsLeaveTheEarlierResultsWhole) {
    const std::vector<std::string> earlier = filesOfLoneRun("16 8 208 82");
    const std::vector<std::string> heavy = filesOfLoneRun("238 92 238 92");

    // Signals at increasing delays land in the computation, the commit, or
    // after the end; in every case the folder holds one whole set.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        for (const int delayMs : {0, 50, 150, 300, 450, 600, 800}) {
            SCOPED_TRACE("signal " + std::to_string(signal) + " after " + std::to_string(delayMs) + " ms");
            TempDir dir, io;
            useBundledTable(dir.path());
            for (std::size_t i = 0; i < earlier.size(); ++i) writeFile(dir.path() / test::kOutputFiles[i], earlier[i]);

            const int pid = test::startHifusBinary(dir.path(), "238 92 238 92\n", io.path());
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid, signal);
            const int status = test::waitFor(pid);

            const std::vector<std::string> now = outputFileSet(dir.path());
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), signal);
                EXPECT_TRUE(now == earlier || now == heavy) << "a mixed or damaged set";
                if (signal != SIGKILL) {
                    EXPECT_EQ(strayFiles(dir.path()), std::vector<std::string>{});
                }
            } else {
                EXPECT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), 0) << readFile(io.path() / "stderr");
                EXPECT_TRUE(now == heavy) << "the run ended before the signal and committed its files";
            }
            for (const std::string& name : strayFiles(dir.path())) {
                EXPECT_NE(name.find(".hifus-partial-"), std::string::npos) << "a leftover says what it is: " << name;
            }
        }
    }
}

TEST(OutputSafety, ConcurrentRunsInOneFolderLeaveOneRunsSet) {
    const std::vector<std::string> oxygen = filesOfLoneRun("16 8 208 82");
    const std::vector<std::string> calcium = filesOfLoneRun("48 20 208 82");
    TempDir dir;
    useBundledTable(dir.path());
    for (int round = 0; round < 30; ++round) {
        TempDir io1, io2;
        const int first = test::startHifusBinary(dir.path(), "16 8 208 82\n", io1.path());
        const int second = test::startHifusBinary(dir.path(), "48 20 208 82\n", io2.path());
        const int status1 = test::waitFor(first);
        const int status2 = test::waitFor(second);
        EXPECT_TRUE(WIFEXITED(status1) && WEXITSTATUS(status1) == 0) << readFile(io1.path() / "stderr");
        EXPECT_TRUE(WIFEXITED(status2) && WEXITSTATUS(status2) == 0) << readFile(io2.path() / "stderr");
        const std::vector<std::string> now = outputFileSet(dir.path());
        EXPECT_TRUE(now == oxygen || now == calcium) << "round " << round << ": files of two runs mixed";
        EXPECT_EQ(strayFiles(dir.path()), std::vector<std::string>{}) << "round " << round;
    }
}

TEST(OutputSafety, ASymlinkedOutputNameIsReplacedNotWrittenThrough) {
    TempDir dir, elsewhere;
    useBundledTable(dir.path());
    writeFile(elsewhere.path() / "precious", "not hifus output\n");
    fs::create_symlink(elsewhere.path() / "precious", dir.path() / "XSECOUT.DAT");

    const test::ProcessResult run = test::runHifusBinary(dir.path(), "16 8 208 82\n");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readFile(elsewhere.path() / "precious"), "not hifus output\n");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "XSECOUT.DAT"));
    EXPECT_EQ(outputFileSet(dir.path()), filesOfLoneRun("16 8 208 82"));
}

// A run that cannot write its files says which and why, exits 1, and leaves
// the earlier set whole and no temporary file behind.
void expectWriteFailureKeepsEarlierSet(const test::ProcessResult& run, const test::EarlierOutputs& earlier,
                                       const std::string& reason) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("hifus: cannot write ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(".DAT: " + reason), std::string::npos) << run.err;
    earlier.expectUntouched();
}

TEST(OutputSafety, FullDiskKeepsTheEarlierSet) {
    TempDir dir;
    // A 64 KiB file system holds the earlier files and the small fixture
    // table, but not the run's own set (over 70 KiB) beside them.
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here; the file-size limit case covers the failure path";
    }
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{dir.path()};
    writeFile(dir.path() / "Mexcess95.dat", readFile(test::fixtureMassTable()));
    const test::EarlierOutputs earlier(dir.path());

    const test::ProcessResult run = test::runHifusBinary(dir.path(), "16 8 208 82\n");
    expectWriteFailureKeepsEarlierSet(run, earlier, "No space left on device");
}

TEST(OutputSafety, FileSizeLimitKeepsTheEarlierSet) {
    TempDir dir;
    useBundledTable(dir.path());
    const test::EarlierOutputs earlier(dir.path());

    // With SIGXFSZ ignored, a write beyond the limit fails with EFBIG.
    TempDir io;
    writeFile(io.path() / "stdin", "16 8 208 82\n");
    const std::string command = "cd '" + dir.path().string() + "' && trap '' XFSZ && ulimit -f 16 && '" +
                                HIFUS_BINARY + "' < '" + (io.path() / "stdin").string() + "' > /dev/null 2> '" +
                                (io.path() / "stderr").string() + "'";
    const int status = std::system(("/bin/sh -c \"" + command + "\"").c_str());
    test::ProcessResult run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(io.path() / "stderr");
    expectWriteFailureKeepsEarlierSet(run, earlier, "File too large");
}

TEST(OutputSafety, AConsoleThatCannotBeWrittenFailsTheRun) {
    TempDir dir, io;
    useBundledTable(dir.path());
    writeFile(io.path() / "stdin", "16 8 208 82\n");
    const std::string command = "cd '" + dir.path().string() + "' && '" + HIFUS_BINARY + "' < '" +
                                (io.path() / "stdin").string() + "' > /dev/full 2> '" +
                                (io.path() / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(io.path() / "stderr"), "hifus: cannot write standard output: No space left on device\n");
    for (const char* name : test::kOutputFiles) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
}

}  // namespace
}  // namespace hifus
