// Input an attacker or an accident might feed the real binary: endless
// streams, devices, FIFOs, binary bytes, huge tokens. Each must end quickly
// in one readable error line, in bounded memory, with the previous run's
// files untouched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support.hpp"

namespace hifus {
namespace {

using test::kOutputFiles;
using test::kPrompt;
using test::readFile;
using test::TempDir;
using test::writeFile;

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Address space for the run: a whole run fits in 32 MiB, so 128 MiB leaves
// room for thread stacks on larger machines, while the unbounded readers this
// replaces grew to a gigabyte on /dev/zero. AddressSanitizer reserves terabytes of shadow memory, so
// there the bound is left out.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kMemoryBound = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr const char* kMemoryBound = "";
#else
constexpr const char* kMemoryBound = "ulimit -v 131072 && ";
#endif
#else
constexpr const char* kMemoryBound = "ulimit -v 131072 && ";
#endif

// Runs hifus in `dir` with standard input from `stdinPath`, under the memory
// bound and a time limit (exit 124 means it hung).
test::ProcessResult runWithInput(const std::filesystem::path& dir, const std::string& stdinPath) {
    TempDir io;
    const std::string command = "cd " + quoted(dir.string()) + " && " + kMemoryBound + "timeout 60 " +
                                quoted(HIFUS_BINARY) + " < " + quoted(stdinPath) + " > " +
                                quoted((io.path() / "out").string()) + " 2> " + quoted((io.path() / "err").string());
    const int status = std::system(command.c_str());
    test::ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(io.path() / "out");
    result.err = readFile(io.path() / "err");
    return result;
}

struct Case {
    const char* name;
    int exitCode;
    std::string error;                                 // the one stderr line, without "hifus: " and line end
    void (*prepare)(const std::filesystem::path& dir);  // makes Mexcess95.dat and stdin in dir
};

void table(const std::filesystem::path& dir, const std::string& text) { writeFile(dir / "Mexcess95.dat", text); }
void input(const std::filesystem::path& dir, const std::string& text) { writeFile(dir / "stdin", text); }
const std::string kTable = "16 8 0 -4.737\n208 82 0 -21.763\n";

const std::string kExpected = "; expected four numbers A1, Z1, A2, Z2 (projectile, then target)";

TEST(HostileInput, EndsInOneClearLineInBoundedMemoryWithEarlierResultsKept) {
    const Case cases[] = {
        {"/dev/zero as standard input", 2,
         "standard input, line 1: A1 is longer than 1024 characters: '" +
             std::string("\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00") + "...'" + kExpected,
         [](const std::filesystem::path& dir) {
             table(dir, kTable);
             std::filesystem::create_symlink("/dev/zero", dir / "stdin");
         }},
        {"a directory as standard input", 2, "cannot read standard input: Is a directory",
         [](const std::filesystem::path& dir) {
             table(dir, kTable);
             std::filesystem::create_directory(dir / "stdin");
         }},
        {"NUL and escape bytes", 2, "Z1 = '8\\x00\\x1b]0;pwned\\x07' is not a number" + kExpected,
         [](const std::filesystem::path& dir) {
             table(dir, kTable);
             input(dir, std::string("16 8\0\x1b]0;pwned\x07 208 82\n", 23));
         }},
        {"a 10 MB token on standard input", 2,
         "standard input, line 1: A1 is longer than 1024 characters: '" + std::string(40, '1') + "...'" + kExpected,
         [](const std::filesystem::path& dir) {
             table(dir, kTable);
             input(dir, std::string(10 << 20, '1') + " 8 208 82\n");
         }},
        {"/dev/zero as mass table", 1, "cannot read Mexcess95.dat: it is a character device, not a regular file",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_symlink("/dev/zero", dir / "Mexcess95.dat");
             input(dir, "16 8 208 82\n");
         }},
        {"a FIFO as mass table", 1, "cannot read Mexcess95.dat: it is a FIFO, not a regular file",
         [](const std::filesystem::path& dir) {
             ASSERT_EQ(::mkfifo((dir / "Mexcess95.dat").c_str(), 0600), 0);
             input(dir, "16 8 208 82\n");
         }},
        // A table named in the working folder that cannot be read is never
        // passed over for the bundled one.
        {"a dangling link as mass table", 1,
         "cannot read Mexcess95.dat: it is a symbolic link to a file that does not exist",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_symlink("/nonexistent/x", dir / "Mexcess95.dat");
             input(dir, "16 8 208 82\n");
         }},
        {"a link to itself as mass table", 1, "cannot read Mexcess95.dat: Too many levels of symbolic links",
         [](const std::filesystem::path& dir) {
             std::filesystem::create_symlink("Mexcess95.dat", dir / "Mexcess95.dat");
             input(dir, "16 8 208 82\n");
         }},
        {"a 10 MB token in the mass table", 1,
         "Mexcess95.dat, line 2: a value longer than 1024 characters: '-" + std::string(39, '2') + "...'",
         [](const std::filesystem::path& dir) {
             table(dir, "16 8 0 -4.737\n208 82 0 -" + std::string(10 << 20, '2') + "\n");
             input(dir, "16 8 208 82\n");
         }},
        {"a NaN mass excess", 1, "Mexcess95.dat, line 2: 'nan' is not a finite number",
         [](const std::filesystem::path& dir) {
             table(dir, "16 8 0 -4.737\n208 82 0 nan\n224 90 0 19.989\n");
             input(dir, "16 8 208 82\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir.path());
        for (const char* name : kOutputFiles) writeFile(dir.path() / name, std::string("old ") + name + "\n");

        const test::ProcessResult result = runWithInput(dir.path(), (dir.path() / "stdin").string());

        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, "hifus: " + c.error + "\n");
        EXPECT_EQ(result.out, kPrompt);
        for (const char* name : kOutputFiles) {
            EXPECT_EQ(readFile(dir.path() / name), std::string("old ") + name + "\n") << name;
        }
    }
}

TEST(HostileInput, AnUnreadableTableInTheWorkingFolderIsAnError) {
    TempDir dir;
    writeFile(dir.path() / "Mexcess95.dat", kTable);
    std::filesystem::permissions(dir.path() / "Mexcess95.dat", std::filesystem::perms::none);
    for (const char* name : kOutputFiles) writeFile(dir.path() / name, std::string("old ") + name + "\n");

    // Root reads any file: then the run is made as a user with no account.
    const unsigned user = test::unusedUserId();
    const test::ProcessResult result = ::geteuid() == 0
                                           ? test::runHifusBinaryAs(user, user, dir.path(), "16 8 208 82\n")
                                           : test::runHifusBinary(dir.path(), "16 8 208 82\n");

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "hifus: cannot read Mexcess95.dat: Permission denied\n");
    EXPECT_EQ(result.out, kPrompt);
    for (const char* name : kOutputFiles) {
        EXPECT_EQ(readFile(dir.path() / name), std::string("old ") + name + "\n") << name;
    }
}

}  // namespace
}  // namespace hifus
