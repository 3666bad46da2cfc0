#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace hifus::test {

// A fresh directory under the system's temporary folder, removed with the
// object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a run prints before it reads anything, and the files it writes.
inline constexpr const char* kPrompt = " INPUT REACTION: A1, Z1, A2, Z2\n";
inline constexpr const char* kOutputFiles[] = {"XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT", "hifus-summary.csv"};

std::string readFile(const std::filesystem::path& path);
std::vector<std::string> splitLines(const std::string& text);
void writeFile(const std::filesystem::path& path, const std::string& text);

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `binary` in `workDir` with `input` on its standard input and
// `arguments` on its command line, through the shell, every word quoted.
ProcessResult runBinary(const std::filesystem::path& binary, const std::filesystem::path& workDir,
                        const std::string& input, const std::vector<std::string>& arguments);

// Runs the real hifus binary in `workDir` with `input` on its standard input
// and `arguments` on its command line.
ProcessResult runHifusBinary(const std::filesystem::path& workDir, const std::string& input,
                             const std::vector<std::string>& arguments = {});

// Starts the real hifus binary in `workDir` without waiting: `input` on its
// standard input, its output into files of `io`. Returns its process id.
int startHifusBinary(const std::filesystem::path& workDir, const std::string& input, const std::filesystem::path& io);

// Runs the real hifus binary as user `uid` and group `gid` with no other
// groups; the test must run as root. Nothing is created for the user: the ids
// need no account (see unusedUserId).
ProcessResult runHifusBinaryAs(unsigned uid, unsigned gid, const std::filesystem::path& workDir,
                               const std::string& input);

// A user id from 61000 up that no account has, so that files owned by it and
// processes run as it belong to no one real; `skip` more such ids are passed over.
unsigned unusedUserId(int skip = 0);

// A FIFO made at `path` and read whole by a thread of its own. Both ends are
// opened here, before the program under test runs: the reader sees the end
// only when finish() closes the writing end this holds, even if the name was
// replaced meanwhile, so that the thread ends whatever the program did.
class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& path);
    ~FifoReader();
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // The bytes written to the FIFO; the first call ends the reading.
    std::string finish();

private:
    int readEnd_ = -1;
    int keeper_ = -1;
    std::string text_;
    std::thread reader_;
};

// Waits for the process and returns its wait status.
int waitFor(int pid);

// The output files of a folder, in kOutputFiles order ("" for a missing one).
std::vector<std::string> outputFileSet(const std::filesystem::path& folder);

// Names in the folder that are none of the output files, the mass table or
// the commit lock: what an interrupted commit could leave.
std::vector<std::string> strayFiles(const std::filesystem::path& folder);

// The bundled default mass table and the small fixture tables of the tests.
std::filesystem::path sourceDir();

// tests/fixture_masses.dat: atomic mass excesses (MeV) of the 1995 evaluation,
// rounded to keV, for 16O + 16O and 16O + 208Pb, their compound nuclei and the
// one-neutron neighbours the transfer term reads. Shared by the unit tests of
// the cross sections, the end-to-end tests and the golden runs.
std::filesystem::path fixtureMassTable();

// From the fixture's mass excesses D (MeV), by the textbook definitions
// rather than through the code under test: the Q-value of compound-nucleus
// formation D(1) + D(2) - D(C), and the transfer decay constant
// sqrt(2 mu eps) / hbar c, with eps the geometric mean of the one-neutron
// separation energies S_n = D(A-1) + D_n - D(A) of the two nuclei and mu the
// reduced mass of a neutron and the rest of the target, 938 (A2 - 1)/A2 MeV
// (D_n = 0.008665 u at 931.4943 MeV/u, hbar c = 197 MeV fm).
double fixtureFusionQ(int A1, int Z1, int A2, int Z2);
double fixtureTransferDecayConstant(int A1, int Z1, int A2, int Z2);

// Output files with known contents, put in a folder before a run that must
// leave them alone.
class EarlierOutputs {
public:
    explicit EarlierOutputs(const std::filesystem::path& folder);
    // Adds a failure for each file the run replaced, changed or removed.
    void expectUntouched(const std::string& context = "") const;

private:
    std::filesystem::path folder_;
};

}  // namespace hifus::test
