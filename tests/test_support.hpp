#pragma once

#include <filesystem>
#include <string>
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
inline constexpr const char* kOutputFiles[] = {"XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT"};

std::string readFile(const std::filesystem::path& path);
std::vector<std::string> splitLines(const std::string& text);
void writeFile(const std::filesystem::path& path, const std::string& text);

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real hifus binary in `workDir` with `input` on its standard input
// and `arguments` on its command line.
ProcessResult runHifusBinary(const std::filesystem::path& workDir, const std::string& input,
                             const std::vector<std::string>& arguments = {});

// Starts the real hifus binary in `workDir` without waiting: `input` on its
// standard input, its output into files of `io`. Returns its process id.
int startHifusBinary(const std::filesystem::path& workDir, const std::string& input, const std::filesystem::path& io);

// Waits for the process and returns its wait status.
int waitFor(int pid);

// The three output files of a folder, in kOutputFiles order ("" for a missing one).
std::vector<std::string> outputFileSet(const std::filesystem::path& folder);

// Names in the folder that are none of the output files, the mass table or
// the commit lock: what an interrupted commit could leave.
std::vector<std::string> strayFiles(const std::filesystem::path& folder);

// The bundled default mass table and the small fixture tables of the tests.
std::filesystem::path sourceDir();

}  // namespace hifus::test
