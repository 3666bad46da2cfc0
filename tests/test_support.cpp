#include "test_support.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

int startHifusBinary(const std::filesystem::path& workDir, const std::string& input, const std::filesystem::path& io) {
    writeFile(io / "stdin", input);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
        const int in = ::open((io / "stdin").c_str(), O_RDONLY);
        const int out = ::open((io / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((io / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::chdir(workDir.c_str()) != 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execl(HIFUS_BINARY, HIFUS_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int waitFor(int pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return status;
}

std::vector<std::string> outputFileSet(const std::filesystem::path& folder) {
    std::vector<std::string> set;
    for (const char* name : kOutputFiles) {
        set.push_back(std::filesystem::exists(folder / name) ? readFile(folder / name) : std::string());
    }
    return set;
}

std::vector<std::string> strayFiles(const std::filesystem::path& folder) {
    std::vector<std::string> stray;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        bool known = name == "Mexcess95.dat" || name == ".hifus.lock";
        for (const char* output : kOutputFiles) known = known || name == output;
        if (!known) stray.push_back(name);
    }
    return stray;
}

std::filesystem::path sourceDir() { return HIFUS_SOURCE_DIR; }

}  // namespace hifus::test
