// The arguments of the real binary: a run takes none; --help and --version
// answer without reading input or touching a file.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace hifus {
namespace {

using test::kOutputFiles;

void writeEarlierResults(const std::filesystem::path& dir) {
    for (const char* name : kOutputFiles) test::writeFile(dir / name, std::string("old ") + name + "\n");
}

void expectEarlierResults(const std::filesystem::path& dir, const std::string& context) {
    for (const char* name : kOutputFiles) {
        EXPECT_EQ(test::readFile(dir / name), std::string("old ") + name + "\n") << context;
    }
}

TEST(CommandLine, WrongArgumentsExitTwoBeforeThePrompt) {
    const struct {
        std::vector<std::string> arguments;
        const char* named;
    } cases[] = {
        {{"16"}, "16"},           {{"--verbose"}, "--verbose"}, {{"-"}, "-"},
        {{""}, ""},               {{"--help", "x"}, "x"},       {{"x", "--help"}, "x"},
        {{"--version", "--help"}, "--help"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        writeEarlierResults(dir.path());
        const test::ProcessResult result = test::runHifusBinary(dir.path(), "16 8 208 82\n", c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.named;
        EXPECT_EQ(result.out, "") << c.named;
        EXPECT_EQ(result.err, std::string("hifus: unexpected argument '") + c.named +
                                  "'; hifus takes none, or one of --help and --version\n");
        expectEarlierResults(dir.path(), c.named);
    }
}

TEST(CommandLine, HelpNamesInputFilesExitCodesAndTheTableARunWouldRead) {
    for (const char* option : {"--help", "-h"}) {
        test::TempDir dir;
        writeEarlierResults(dir.path());
        const test::ProcessResult result = test::runHifusBinary(dir.path(), "16 8 208 82\n", {option});
        EXPECT_EQ(result.exitCode, 0) << option;
        EXPECT_EQ(result.err, "") << option;
        EXPECT_EQ(result.out.rfind("Usage: hifus [--help | --version]\n", 0), 0u) << result.out;
        for (const char* topic : {"INPUT REACTION: A1, Z1, A2, Z2", "XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT",
                                  "Exit status:", "  2  the input is not a reaction"}) {
            EXPECT_NE(result.out.find(topic), std::string::npos) << topic;
        }
        // Run from a scratch folder, the build-folder binary would read the
        // source tree's table.
        EXPECT_NE(result.out.find("A run started here would read: " +
                                  (test::sourceDir() / "data" / "Mexcess95.dat").string() + "\n"),
                  std::string::npos)
            << result.out;
        expectEarlierResults(dir.path(), option);
    }

    test::TempDir own;
    test::writeFile(own.path() / "Mexcess95.dat", "16 8 0 -4.737\n");
    EXPECT_NE(test::runHifusBinary(own.path(), "", {"--help"}).out.find("would read: ./Mexcess95.dat\n"),
              std::string::npos);
}

TEST(CommandLine, VersionIsTheProjectVersionAndACommit) {
    test::TempDir dir;
    const test::ProcessResult result = test::runHifusBinary(dir.path(), "", {"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The commit itself is checked against git by the install test.
    const std::regex line(std::string("hifus ") + HIFUS_PROJECT_VERSION + R"( \(commit [0-9A-Za-z._-]+\)\n)");
    EXPECT_TRUE(std::regex_match(result.out, line)) << result.out;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace hifus
