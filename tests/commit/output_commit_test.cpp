// A commit whose renames fail part way puts the earlier set back. The
// failures are made by replacing the commit's file-system calls, so every
// step of the way back runs on any machine; the end-to-end tests stage the
// real causes where the machine allows.
#include "commit/output_commit.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "test_support.hpp"

namespace hifus {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

const std::vector<std::string> kNames = {"XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT", "hifus-summary.csv"};

std::vector<OutputFile> newSet() {
    std::vector<OutputFile> files;
    for (const std::string& name : kNames) files.push_back({name, "new " + name + "\n"});
    return files;
}

// What a name holds: its kind, its inode (a file put back is the very file
// that was there) and its bytes or link target.
struct Entry {
    bool exists = false;
    bool link = false;
    ino_t inode = 0;
    std::string content;
    bool operator==(const Entry&) const = default;
};

Entry entryOf(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return {};
    const bool link = S_ISLNK(status.st_mode);
    return {true, link, status.st_ino, link ? fs::read_symlink(path).string() : readFile(path)};
}

std::vector<Entry> entriesOf(const fs::path& folder) {
    std::vector<Entry> entries;
    for (const std::string& name : kNames) entries.push_back(entryOf(folder / name));
    return entries;
}

std::vector<std::string> namesBeside(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        bool known = false;  // the lock file too: a commit removes it before it returns
        for (const std::string& output : kNames) known = known || name == output;
        if (!known) names.push_back(name);
    }
    return names;
}

// The earlier folders the rollback must restore: a whole set, a set with one
// name new to it, and a set whose first name is a symbolic link.
void stageEarlier(const fs::path& folder, int variant) {
    for (const std::string& name : kNames) writeFile(folder / name, "old " + name + "\n");
    if (variant == 1) fs::remove(folder / "POTENTIAL.DAT");
    if (variant == 2) {
        fs::remove(folder / "XSECOUT.DAT");
        fs::create_symlink("elsewhere/XSECOUT.DAT", folder / "XSECOUT.DAT");
    }
}

// The k-th call (from 1) fails with `error`; the others are the real calls.
CommitCalls failingRename(int k, int error) {
    CommitCalls calls;
    calls.rename = [k, error, count = 0](const char* from, const char* to) mutable {
        if (++count == k) {
            errno = error;
            return -1;
        }
        return ::rename(from, to);
    };
    return calls;
}

TEST(OutputCommit, AFailedRenamePutsBackEveryFileAlreadyReplaced) {
    for (int variant = 0; variant < 3; ++variant) {
        for (int k = 1; k <= static_cast<int>(kNames.size()); ++k) {
            SCOPED_TRACE("earlier folder " + std::to_string(variant) + ", rename " + std::to_string(k) + " fails");
            TempDir dir;
            stageEarlier(dir.path(), variant);
            const std::vector<Entry> earlier = entriesOf(dir.path());

            try {
                commitOutputs(dir.path(), newSet(), failingRename(k, EBUSY));
                ADD_FAILURE() << "the commit succeeded";
            } catch (const OutputError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "cannot write " + kNames[static_cast<std::size_t>(k - 1)] + ": Device or resource busy");
            }
            EXPECT_EQ(entriesOf(dir.path()), earlier);
            EXPECT_EQ(namesBeside(dir.path()), std::vector<std::string>{});
        }
    }
}

TEST(OutputCommit, AFileThatCannotBePutBackIsNamedAndKept) {
    TempDir dir;
    stageEarlier(dir.path(), 0);
    // Rename 1 and 2 commit XSECOUT.DAT and Deff.DAT, 3 fails; the way back
    // renames Deff.DAT's (4, fails too) and XSECOUT.DAT's (5) second names.
    CommitCalls calls;
    calls.rename = [count = 0](const char* from, const char* to) mutable {
        if (++count == 3 || count == 4) {
            errno = EIO;
            return -1;
        }
        return ::rename(from, to);
    };
    try {
        commitOutputs(dir.path(), newSet(), calls);
        ADD_FAILURE() << "the commit succeeded";
    } catch (const OutputError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("cannot write POTENTIAL.DAT: Input/output error; the earlier Deff.DAT could not be "
                                "put back (Input/output error) and is kept as Deff.DAT.hifus-backup-",
                                0),
                  0u)
            << message;
        const std::vector<std::string> kept = namesBeside(dir.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(message.find(kept[0]), std::string::npos);
        EXPECT_EQ(readFile(dir.path() / kept[0]), "old Deff.DAT\n");
    }
    EXPECT_EQ(readFile(dir.path() / "XSECOUT.DAT"), "old XSECOUT.DAT\n");
    EXPECT_EQ(readFile(dir.path() / "Deff.DAT"), "new Deff.DAT\n");
    EXPECT_EQ(readFile(dir.path() / "POTENTIAL.DAT"), "old POTENTIAL.DAT\n");
}

TEST(OutputCommit, AFileThatCannotBeKeptStopsTheCommitBeforeAnyRename) {
    TempDir dir;
    stageEarlier(dir.path(), 0);
    const std::vector<Entry> earlier = entriesOf(dir.path());
    // What an immutable or append-only file meets.
    CommitCalls calls;
    calls.link = [count = 0](const char* existing, const char* alias) mutable {
        if (++count == 3) {
            errno = EPERM;
            return -1;
        }
        return ::link(existing, alias);
    };
    int renames = 0;
    calls.rename = [&renames](const char* from, const char* to) {
        ++renames;
        return ::rename(from, to);
    };
    EXPECT_THROW(
        {
            try {
                commitOutputs(dir.path(), newSet(), calls);
            } catch (const OutputError& error) {
                EXPECT_STREQ(error.what(), "cannot write POTENTIAL.DAT: Operation not permitted");
                throw;
            }
        },
        OutputError);
    EXPECT_EQ(renames, 0);
    EXPECT_EQ(entriesOf(dir.path()), earlier);
    EXPECT_EQ(namesBeside(dir.path()), std::vector<std::string>{});
}

TEST(OutputCommit, ASuccessfulCommitLeavesNoSecondNames) {
    TempDir dir;
    stageEarlier(dir.path(), 2);
    commitOutputs(dir.path(), newSet());
    for (const std::string& name : kNames) EXPECT_EQ(readFile(dir.path() / name), "new " + name + "\n");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "XSECOUT.DAT"));
    EXPECT_EQ(namesBeside(dir.path()), std::vector<std::string>{});
}

// The lock file is removed by each commit while others wait on it: whoever
// waited on a removed file must not go on beside the newcomer that locked the
// new one. Four threads commit to one folder (flock excludes separate opens
// in one process as it does processes); the renames of one commit, from its
// first to its last, never overlap another's, and no lock file is left.
TEST(OutputCommit, CommitsThatRemoveTheLockFileStillExcludeEachOther) {
    TempDir dir;
    std::atomic<int> renaming{0};
    std::atomic<int> overlaps{0};
    constexpr int kThreads = 4, kCommits = 40;
    const auto commits = [&](int thread) {
        for (int round = 0; round < kCommits; ++round) {
            CommitCalls calls;
            calls.rename = [&, count = 0](const char* from, const char* to) mutable {
                if (++count == 1 && renaming.fetch_add(1) != 0) overlaps.fetch_add(1);
                std::this_thread::yield();
                const int done = ::rename(from, to);
                if (count == static_cast<int>(kNames.size())) renaming.fetch_sub(1);
                return done;
            };
            std::vector<OutputFile> files;
            const std::string tag = std::to_string(thread) + "." + std::to_string(round);
            for (const std::string& name : kNames) files.push_back({name, tag + "\n"});
            commitOutputs(dir.path(), files, calls);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(commits, t);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    const std::string last = readFile(dir.path() / kNames.front());
    for (const std::string& name : kNames) EXPECT_EQ(readFile(dir.path() / name), last);
    EXPECT_EQ(namesBeside(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace hifus
