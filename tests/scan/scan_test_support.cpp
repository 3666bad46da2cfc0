#include "scan_test_support.hpp"

#include <sys/wait.h>

#include <cstdlib>

#include "format/csv_fields.hpp"

namespace hifus::test {
namespace {

std::string quoted(const std::string& word) {
    std::string text = "'";
    for (const char c : word) {
        if (c == '\'') {
            text += "'\\''";
        } else {
            text += c;
        }
    }
    text += '\'';
    return text;
}

}  // namespace

ProcessResult runScanBinary(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                            const std::string& input) {
    TempDir io;
    writeFile(io.path() / "stdin", input);
    std::string command = "cd " + quoted(workDir.string()) + " && " + quoted(HIFUS_SCAN_BINARY);
    for (const std::string& arg : args) {
        command += ' ';
        command += quoted(arg);
    }
    command += " < " + quoted((io.path() / "stdin").string()) + " > " + quoted((io.path() / "stdout").string()) +
               " 2> " + quoted((io.path() / "stderr").string());
    const int status = std::system(command.c_str());
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(io.path() / "stdout");
    result.err = readFile(io.path() / "stderr");
    return result;
}

void copyMassTable(const std::filesystem::path& dir) {
    std::filesystem::copy_file(sourceDir() / "data" / "Mexcess95.dat", dir / "Mexcess95.dat",
                               std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> fields(const std::string& row) { return csvFields(row); }

}  // namespace hifus::test

namespace hifus::test {

std::string sampleReactions(int count) {
    const char* lines[] = {"16O 208Pb", "12 6 90 40", "4 2 58 28", "48Ca+238U", "28 14 144 62",
                           "p 27Al",    "86 36 197 79", "7 3 12 6", "64Ni 120Sn", "not a reaction"};
    std::string text = "# sample\n\n";
    for (int i = 0; i < count; ++i) text += std::string(lines[i % 10]) + "\n";
    return text;
}

}  // namespace hifus::test
