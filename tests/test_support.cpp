#include "test_support.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hifus::test {
namespace {

std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    for (const char c : path.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("hifus-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

ProcessResult runHifusBinary(const std::filesystem::path& workDir, const std::string& input,
                             const std::vector<std::string>& arguments) {
    TempDir io;
    writeFile(io.path() / "stdin", input);
    std::string commandLine = quoted(HIFUS_BINARY);
    for (const std::string& argument : arguments) {
        commandLine += ' ';
        commandLine += quoted(std::filesystem::path(argument));
    }
    const std::string command = "cd " + quoted(workDir) + " && " + commandLine + " < " +
                                quoted(io.path() / "stdin") + " > " + quoted(io.path() / "stdout") + " 2> " +
                                quoted(io.path() / "stderr");
    const int status = std::system(command.c_str());
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(io.path() / "stdout");
    result.err = readFile(io.path() / "stderr");
    return result;
}

std::filesystem::path sourceDir() { return HIFUS_SOURCE_DIR; }

}  // namespace hifus::test
