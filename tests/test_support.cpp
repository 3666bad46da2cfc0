/*
 * Process and file helpers shared by the tests: temporary folders, whole-file reading and writing,
 * running hifus or hifus-scan through the shell or by fork and exec, a FIFO that gathers what is
 * written into it, and expected values built from the fixture mass table. runBinary and
 * runHifusBinaryAs both send the child's three standard streams to files in a TempDir and read
 * them back once it has exited. startHifusBinary leaves the waiting to its caller, who reaps the
 * pid with waitFor. EarlierOutputs and strayFiles check that a run left a folder's output files as
 * they were.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hifus::test {
namespace {

// Wraps the path in single quotes for the shell and writes each quote inside it as '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

}  // namespace

TempDir::TempDir() {
    // The process id together with a static atomic counter gives each folder a distinct name,
    // within one test process and across processes.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("hifus-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // remove_all clears any folder left behind under the same name before it is created afresh.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps CR bytes and every other byte exactly as written.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline splits only at '\n': a last line without an end is still returned, '\r' stays in the
    // line, and empty text gives no lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // The stream is checked after the write, so a failed open or a failed write both throw.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

ProcessResult runBinary(const std::filesystem::path& binary, const std::filesystem::path& workDir,
                        const std::string& input, const std::vector<std::string>& arguments) {
    TempDir io;
    writeFile(io.path() / "stdin", input);
    std::string commandLine = quoted(binary);
    for (const std::string& argument : arguments) {
        commandLine += ' ';
        commandLine += quoted(std::filesystem::path(argument));
    }
    // Because of the &&, the binary runs only if the cd into workDir succeeds; its three streams
    // go to files in io.
    const std::string command = "cd " + quoted(workDir) + " && " + commandLine + " < " +
                                quoted(io.path() / "stdin") + " > " + quoted(io.path() / "stdout") + " 2> " +
                                quoted(io.path() / "stderr");
    const int status = std::system(command.c_str());
    ProcessResult result;
    // A child that did not exit normally, for example one killed by a signal, gets exit code -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(io.path() / "stdout");
    result.err = readFile(io.path() / "stderr");
    return result;
}

ProcessResult runHifusBinary(const std::filesystem::path& workDir, const std::string& input,
                             const std::vector<std::string>& arguments) {
    return runBinary(HIFUS_BINARY, workDir, input, arguments);
}

// The caller supplies the io folder and must reap the returned pid with waitFor before reading the
// stdout and stderr files there.
int startHifusBinary(const std::filesystem::path& workDir, const std::string& input, const std::filesystem::path& io) {
    writeFile(io / "stdin", input);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        const int in = ::open((io / "stdin").c_str(), O_RDONLY);
        const int out = ::open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child exits with 127 if any file cannot be opened or the chdir fails, before
        // anything is redirected.
        if (in < 0 || out < 0 || err < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(HIFUS_BINARY, HIFUS_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

ProcessResult runHifusBinaryAs(unsigned uid, unsigned gid, const std::filesystem::path& workDir,
                               const std::string& input) {
    TempDir io;
    writeFile(io.path() / "stdin", input);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        // The files are opened before the privileges are dropped.
        const int in = ::open((io.path() / "stdin").c_str(), O_RDONLY);
        const int out = ::open((io.path() / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((io.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The order matters: supplementary groups and the group are dropped while the process
        // still has the rights to change them, and only then the user, after which they could no
        // longer be changed.
        if (in < 0 || out < 0 || err < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 ||
            ::setuid(uid) != 0 || ::chdir(workDir.c_str()) != 0) {
            ::_exit(127);
        }
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(HIFUS_BINARY, HIFUS_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int status = waitFor(pid);
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(io.path() / "stdout");
    result.err = readFile(io.path() / "stderr");
    return result;
}

FifoReader::FifoReader(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("cannot make the FIFO " + path.string());
    // Without O_NONBLOCK the reading end would wait for a writer.
    readEnd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The write end kept open by the helper itself means the reader sees no end of file between
    // writers; opening it does not block because a read end is already open.
    keeper_ = readEnd_ < 0 ? -1 : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Clearing the flags removes O_NONBLOCK, so the thread's reads wait for data instead of
    // failing with no data yet.
    if (readEnd_ < 0 || keeper_ < 0 || ::fcntl(readEnd_, F_SETFL, 0) != 0) {
        throw std::runtime_error("cannot open the FIFO " + path.string());
    }
    // The thread appends all it reads and stops when read returns 0, meaning every writer
    // including keeper_ has closed, or on any error other than EINTR.
    reader_ = std::thread([this] {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(readEnd_, buffer, sizeof buffer);
            if (got > 0) {
                text_.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
    });
}

FifoReader::~FifoReader() { finish(); }

std::string FifoReader::finish() {
    // Closing keeper_ lets the reader reach end of file once other writers have closed; setting it
    // to -1 makes a second call, as from the destructor, just return text_.
    if (keeper_ >= 0) {
        ::close(keeper_);
        keeper_ = -1;
        reader_.join();
        ::close(readEnd_);
    }
    return text_;
}

unsigned unusedUserId(int skip) {
    // skip is the number of free ids to pass over: skip 1 returns the second id from 61000 to
    // 61999 that has neither a user nor a group.
    for (unsigned uid = 61000; uid < 62000; ++uid) {
        if (::getpwuid(uid) == nullptr && ::getgrgid(uid) == nullptr && skip-- == 0) return uid;
    }
    throw std::runtime_error("no unused user id from 61000 to 61999");
}

int waitFor(int pid) {
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other failure throws.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return status;
}

std::vector<std::string> outputFileSet(const std::filesystem::path& folder) {
    std::vector<std::string> set;
    for (const char* name : kOutputFiles) {
        // A missing file is recorded as an empty string, so a missing file and an empty one
        // compare equal.
        set.push_back(std::filesystem::exists(folder / name) ? readFile(folder / name) : std::string());
    }
    return set;
}

std::vector<std::string> strayFiles(const std::filesystem::path& folder) {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Only Mexcess95.dat and the output files count as known; any other entry is reported as
        // stray.
        bool known = name == "Mexcess95.dat";  // a run removes its lock file before it ends
        for (const char* output : kOutputFiles) known = known || name == output;
        if (!known) stray.push_back(name);
    }
    return stray;
}

std::filesystem::path sourceDir() { return HIFUS_SOURCE_DIR; }

std::filesystem::path fixtureMassTable() { return sourceDir() / "tests" / "fixture_masses.dat"; }

namespace {

// Measured mass excesses (fourth column) of the fixture table.
std::map<std::pair<int, int>, double> fixtureMasses() {
    std::map<std::pair<int, int>, double> masses;
    for (const std::string& line : splitLines(readFile(fixtureMassTable()))) {
        int A = 0, Z = 0;
        double model = 0, measured = 0;
        // Only lines that give all four numbers are kept; any other line is skipped.
        if (std::sscanf(line.c_str(), "%d %d %lf %lf", &A, &Z, &model, &measured) == 4) masses[{A, Z}] = measured;
    }
    return masses;
}

}  // namespace

double fixtureFusionQ(int A1, int Z1, int A2, int Z2) {
    const auto D = fixtureMasses();
    // The fusion Q value is the two mass excesses minus that of the compound with A1 + A2 and Z1 +
    // Z2; at() throws for a nuclide missing from the table.
    return D.at({A1, Z1}) + D.at({A2, Z2}) - D.at({A1 + A2, Z1 + Z2});
}

double fixtureTransferDecayConstant(int A1, int Z1, int A2, int Z2) {
    const auto D = fixtureMasses();
    // Dn is 0.008665 u expressed in MeV at 931.4943 MeV per u.
    const double Dn = 0.008665 * 931.4943;
    // Each Sn is D(A - 1, Z) + Dn - D(A, Z), so both the nuclide and its one-neutron-lighter
    // neighbour must be in the table.
    const double Sn1 = D.at({A1 - 1, Z1}) + Dn - D.at({A1, Z1});
    const double Sn2 = D.at({A2 - 1, Z2}) + Dn - D.at({A2, Z2});
    // The result is sqrt(2 · 938 · (A2 - 1) / A2 · sqrt(Sn1 · Sn2)) / 197, built from the
    // geometric mean of the two Sn values.
    return std::sqrt(std::sqrt(Sn1 * Sn2) * 2 * 938.0 * (A2 - 1) / A2) / 197;
}

namespace {
std::string earlierContent(const char* name) { return std::string("earlier ") + name + "\n"; }
}  // namespace

EarlierOutputs::EarlierOutputs(const std::filesystem::path& folder) : folder_(folder) {
    // Each output file gets the text "earlier <name>\n", which expectUntouched later compares
    // against.
    for (const char* name : kOutputFiles) writeFile(folder / name, earlierContent(name));
}

// The folder must still hold exactly the earlier contents and no other files; the context is added
// to every failure message.
void EarlierOutputs::expectUntouched(const std::string& context) const {
    std::vector<std::string> expected;
    for (const char* name : kOutputFiles) expected.push_back(earlierContent(name));
    EXPECT_EQ(outputFileSet(folder_), expected) << context;
    EXPECT_EQ(strayFiles(folder_), std::vector<std::string>{}) << context << ": a temporary file is left";
}

}  // namespace hifus::test
