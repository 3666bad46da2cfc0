// The results of a run replace the previous ones whole, or not at all: under
// interruption, concurrent runs, symbolic links, full disks, the file-size
// limit and files that cannot be replaced; a device or FIFO in place of an
// output file is written, never replaced.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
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

TEST(OutputSafety, FileSizeLimitIsAWriteErrorThatKeepsTheEarlierSet) {
    TempDir dir;
    useBundledTable(dir.path());
    const test::EarlierOutputs earlier(dir.path());

    // 16 blocks of 1 KiB hold the earlier files but not the run's
    // XSECOUT.DAT; the write past the limit must not end the run by SIGXFSZ.
    TempDir io;
    writeFile(io.path() / "stdin", "16 8 208 82\n");
    const std::string command = "cd '" + dir.path().string() + "' && ulimit -f 16 && '" + HIFUS_BINARY + "' < '" +
                                (io.path() / "stdin").string() + "' > /dev/null 2> '" +
                                (io.path() / "stderr").string() + "'";
    const int status = std::system(("/bin/sh -c \"" + command + "\"").c_str());
    test::ProcessResult run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = readFile(io.path() / "stderr");
    expectWriteFailureKeepsEarlierSet(run, earlier, "File too large");
}

// Undoes what a case staged (an immutable flag, a mount), even when the test fails.
struct Undo {
    std::function<void()> action;
    ~Undo() {
        if (action) action();
    }
};

bool setImmutable(const fs::path& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

// A file of the earlier set that a rename cannot replace, staged for real;
// the run must stop before it replaces any file. (Every rename failing part
// way, and the way back, is driven on any machine by the commit's own tests.)
TEST(OutputSafety, AFileThatCannotBeReplacedLeavesTheEarlierSetWhole) {
    const struct Case {
        const char* what;
        const char* file;
        const char* reason;
        bool asAnotherUser;
        // Stages the case in a folder holding the earlier set; returns why it
        // cannot be staged here, or "".
        std::string (*stage)(const fs::path& dir, Undo& undo);
    } cases[] = {
        {"another user's Deff.DAT in a sticky folder (EPERM)", "Deff.DAT", "Operation not permitted", true,
         [](const fs::path& dir, Undo&) -> std::string {
             if (::geteuid() != 0) return "running hifus as a second user needs root";
             // The run's user owns the folder's other files; a second user,
             // with no account, owns Deff.DAT, writable by all.
             const unsigned runner = test::unusedUserId(), other = test::unusedUserId(1);
             fs::permissions(dir, fs::perms::all | fs::perms::sticky_bit);
             for (const char* name : test::kOutputFiles) {
                 const unsigned owner = std::string(name) == "Deff.DAT" ? other : runner;
                 if (::chown((dir / name).c_str(), owner, owner) != 0) return "cannot chown";
             }
             fs::permissions(dir / "Deff.DAT", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                                   ~fs::perms::others_exec);
             return "";
         }},
        {"chattr +i Deff.DAT (EPERM)", "Deff.DAT", "Operation not permitted", false,
         [](const fs::path& dir, Undo& undo) -> std::string {
             if (!setImmutable(dir / "Deff.DAT", true)) return "this file system or user cannot set chattr +i";
             undo.action = [file = dir / "Deff.DAT"] { setImmutable(file, false); };
             return "";
         }},
        {"POTENTIAL.DAT the target of a bind mount (EBUSY)", "POTENTIAL.DAT", "Device or resource busy", false,
         [](const fs::path& dir, Undo& undo) -> std::string {
             // The mounted file holds the earlier bytes, so the set reads the same.
             const fs::path source = dir.parent_path() / (dir.filename().string() + "-mounted");
             fs::copy_file(dir / "POTENTIAL.DAT", source);
             if (::mount(source.c_str(), (dir / "POTENTIAL.DAT").c_str(), nullptr, MS_BIND, nullptr) != 0) {
                 fs::remove(source);
                 return "no bind mount can be made here";
             }
             undo.action = [target = dir / "POTENTIAL.DAT", source] {
                 ::umount2(target.c_str(), MNT_DETACH);
                 std::error_code ignored;
                 fs::remove(source, ignored);
             };
             return "";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        useBundledTable(dir.path());
        const test::EarlierOutputs earlier(dir.path());
        Undo undo;
        if (const std::string skip = c.stage(dir.path(), undo); !skip.empty()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": " << skip << "\n";
            continue;
        }
        const unsigned runner = c.asAnotherUser ? test::unusedUserId() : 0;
        const test::ProcessResult run = c.asAnotherUser
                                            ? test::runHifusBinaryAs(runner, runner, dir.path(), "16 8 208 82\n")
                                            : test::runHifusBinary(dir.path(), "16 8 208 82\n");
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, std::string("hifus: cannot write ") + c.file + ": " + c.reason + "\n");
        earlier.expectUntouched();
    }
}

TEST(OutputSafety, ADeviceOrFifoAtAnOutputNameIsWrittenInPlaceNotReplaced) {
    const std::vector<std::string> lone = filesOfLoneRun("16 8 208 82");
    TempDir dir;
    useBundledTable(dir.path());
    // A copy of /dev/null (character device 1, 3) made in the scratch folder.
    if (::mknod((dir.path() / "XSECOUT.DAT").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod of a character device needs root";
    }
    const fs::path fifo = dir.path() / "Deff.DAT";
    test::FifoReader reader(fifo);

    const test::ProcessResult run = test::runHifusBinary(dir.path(), "16 8 208 82\n");

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file(dir.path() / "XSECOUT.DAT"));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(reader.finish(), lone[1]);
    EXPECT_EQ(readFile(dir.path() / "POTENTIAL.DAT"), lone[2]);
    EXPECT_EQ(readFile(dir.path() / "hifus-summary.csv"), lone[3]);
    EXPECT_EQ(strayFiles(dir.path()), std::vector<std::string>{});
}

TEST(OutputSafety, ASocketAtAnOutputNameFailsTheRunAndStaysASocket) {
    TempDir dir;
    useBundledTable(dir.path());
    const test::EarlierOutputs earlier(dir.path());
    // A socket bound at the name: opening it to write fails as in a shell.
    const fs::path name = dir.path() / "POTENTIAL.DAT";
    fs::remove(name);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(name.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, name.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const test::ProcessResult run = test::runHifusBinary(dir.path(), "16 8 208 82\n");
    ::close(listener);

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "hifus: cannot write POTENTIAL.DAT: No such device or address\n");
    EXPECT_TRUE(fs::is_socket(name));
    fs::remove(name);
    test::writeFile(name, "earlier POTENTIAL.DAT\n");  // for the check of the rest of the set
    earlier.expectUntouched();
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
