// The arguments of the real binary: a run takes the reaction or reads it at
// the prompt; --help and --version answer without reading input or touching
// a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace hifus {
namespace {

using test::kOutputFiles;

// Puts "old <name>" plus a line end into each output file, so a run that replaced any of them
// afterwards shows up as changed content.
void writeEarlierResults(const std::filesystem::path& dir) {
    for (const char* name : kOutputFiles) test::writeFile(dir / name, std::string("old ") + name + "\n");
}

// Checks that each output file still holds the exact text from writeEarlierResults; `context` is
// streamed with any failure to name the case that broke it.
void expectEarlierResults(const std::filesystem::path& dir, const std::string& context) {
    for (const char* name : kOutputFiles) {
        EXPECT_EQ(test::readFile(dir / name), std::string("old ") + name + "\n") << context;
    }
}

// For each malformed argument list the binary must exit 2, print nothing on stdout, write a single
// stderr line that begins with "hifus: " and the listed message, and leave every earlier output
// file as it was.
TEST(CommandLine, WrongArgumentsExitTwoNamingTheArgument) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--verbose"}, "unknown option '--verbose'; see hifus --help"},
        {{"-"}, "unknown option '-'; see hifus --help"},
        {{"16O", "--lab=x"}, "unknown option '--lab=x'; see hifus --help"},
        {{"--help", "x"}, "--help stands alone; hifus --help takes no other argument"},
        {{"x", "--version"}, "--version stands alone; hifus --version takes no other argument"},
        {{"16"}, "reaction '16' on the command line: input ended after 1 of 4 numbers; expected four numbers"},
        {{""}, "reaction '' on the command line: input ended after 0 of 4 numbers"},
        {{"16O+208Xx"}, "reaction '16O+208Xx' on the command line: '208Xx' is not a nuclide: Xx is no element"},
        {{"16", "8", "208", "82", "5"}, "reaction '16 8 208 82 5' on the command line: a fifth value '5' follows"},
        {{"-16", "8", "208", "82"}, "reaction '-16 8 208 82' on the command line: mass number A1 = -16 is below 1"},
        {{"--masses", "ame2020", "--help"}, "--help stands alone; hifus --help takes no other argument"},
        {{"--masses"}, "--masses needs a table: ame1995, ame2020 or a file"},
        {{"16O+208Pb", "--masses="}, "--masses needs a table: ame1995, ame2020 or a file"},
    };
    for (const auto& c : cases) {
        // A fresh folder per case, so the files written or kept by one case cannot affect the
        // next.
        test::TempDir dir;
        writeEarlierResults(dir.path());
        // Standard input carries a valid reaction, so a rejection here can only come from the
        // arguments.
        const test::ProcessResult result = test::runHifusBinary(dir.path(), "16 8 208 82\n", c.arguments);
        EXPECT_EQ(result.exitCode, 2) << c.message;
        EXPECT_EQ(result.out, "") << c.message;
        // rfind starting at position 0 matches only at the start, so this is a prefix test: the
        // listed message may be the leading part of a longer line, as with "expected four numbers"
        // cases.
        EXPECT_EQ(result.err.rfind("hifus: " + c.message, 0), 0u) << result.err;
        // Exactly one line end means the whole complaint is one line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        expectEarlierResults(dir.path(), c.message);
    }
}

// The reaction on the command line runs without the prompt: the transcript is
// the prompt run's without its first line, the files are the same bytes.
TEST(CommandLine, TheReactionAsArgumentsRunsAsThePromptDoes) {
    test::TempDir prompted;
    // The reference run reads the reaction at the prompt; its stdout, stderr and files are what
    // every argument form below must reproduce.
    const test::ProcessResult reference = test::runHifusBinary(prompted.path(), "16 8 208 82\n");
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    // The prompt must open the reference transcript, because the comparison below cuts off exactly
    // that many characters.
    ASSERT_EQ(reference.out.rfind(test::kPrompt, 0), 0u);
    const std::vector<std::string> reactionFiles = test::outputFileSet(prompted.path());

    // Four spellings of one reaction: joined by '+', as two tokens, as four numbers, and lower
    // case with a comma, which must all be read alike.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"16O+208Pb"}, {"16O", "208Pb"}, {"16", "8", "208", "82"}, {"16o,208pb"}}) {
        test::TempDir dir;
        // Standard input is empty; were the binary to read it, the run would fail with "input
        // ended after 0 of 4 numbers" instead of succeeding.
        const test::ProcessResult run = test::runHifusBinary(dir.path(), "", arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments[0];
        // For example, a reference transcript of kPrompt followed by the results compares equal to
        // the results alone.
        EXPECT_EQ(run.out, reference.out.substr(std::string(test::kPrompt).size())) << arguments[0];
        EXPECT_EQ(run.err, reference.err) << arguments[0];
        EXPECT_EQ(test::outputFileSet(dir.path()), reactionFiles) << arguments[0];
    }
}

// Both spellings of help must print usage on stdout, exit 0 and write nothing to stderr, while the
// reaction on stdin and the earlier files stay unused and untouched.
TEST(CommandLine, HelpNamesInputFilesExitCodesAndTheTableARunWouldRead) {
    for (const char* option : {"--help", "-h"}) {
        test::TempDir dir;
        writeEarlierResults(dir.path());
        const test::ProcessResult result = test::runHifusBinary(dir.path(), "16 8 208 82\n", {option});
        EXPECT_EQ(result.exitCode, 0) << option;
        EXPECT_EQ(result.err, "") << option;
        EXPECT_EQ(result.out.rfind("Usage: hifus [REACTION]", 0), 0u) << result.out;
        // Each topic is a fixed piece of the help text: the input line, the three output files,
        // the exit status section, the --masses option and its advice.
        for (const char* topic : {"INPUT REACTION: A1, Z1, A2, Z2", "XSECOUT.DAT", "Deff.DAT", "POTENTIAL.DAT",
                                  "Exit status:", "  2  the input is not a reaction", "--masses NAME|FILE",
                                  "for new work choose the 2020 evaluation: hifus --masses ame2020."}) {
            EXPECT_NE(result.out.find(topic), std::string::npos) << topic;
        }
        // Run from a scratch folder, the build-folder binary would read the
        // source tree's table.
        EXPECT_NE(result.out.find("A run started here would read: " +
                                  (test::sourceDir() / "data" / "Mexcess95.dat").string() + "\n"),
                  std::string::npos)
            << result.out;
        // Help is checked not to replace any output file, even though a valid reaction waits on
        // stdin.
        expectEarlierResults(dir.path(), option);
    }

    // A table in the working folder takes the place of the source tree's one in the help text,
    // named by the relative path "./Mexcess95.dat".
    test::TempDir own;
    // The one row is enough: only the file's presence matters here.
    test::writeFile(own.path() / "Mexcess95.dat", "16 8 0 -4.737\n");
    EXPECT_NE(test::runHifusBinary(own.path(), "", {"--help"}).out.find("would read: ./Mexcess95.dat\n"),
              std::string::npos);
}

// Both "--masses ame2020" and "--masses=ame2020" must choose the 2020 evaluation; then a file of
// one's own, a missing file and a bare option are tried.
TEST(CommandLine, MassesChoosesTheTable) {
    // The 2020 evaluation: Q = -4.737002 - 21.748519 - 19.995581 = -46.481102 MeV
    // (16O, 208Pb, 224Th), printed to four decimals.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--masses", "ame2020"}, std::vector<std::string>{"--masses=ame2020"}}) {
        test::TempDir dir;
        const test::ProcessResult result = test::runHifusBinary(dir.path(), "16 8 208 82\n", arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Only a table the run falls back to is noted on stderr, as massTableNote's test shows, so
        // an explicit choice leaves stderr empty.
        EXPECT_EQ(result.err, "") << "a chosen table is not noted";
        EXPECT_NE(result.out.find("\nQ=    -46.4811\n"), std::string::npos) << result.out;
        const std::string summary = test::readFile(dir.path() / "hifus-summary.csv");
        // The summary row names the chosen table in the field after "evaluated".
        EXPECT_NE(summary.find(",evaluated,ame2020,f179cc53013c58e1,"), std::string::npos) << summary;
    }

    // A file of one's own, relative to the working directory; its name is
    // recorded as read.
    test::TempDir own;
    // Three rows, each ending in an uncertainty column, cover the two nuclei and the compound
    // nucleus 224Th.
    test::writeFile(own.path() / "t.dat", "16 8 0 -4.737 0.001\n208 82 0 -21.749 0.002\n224 90 0 19.996 0.002\n");
    const test::ProcessResult result = test::runHifusBinary(own.path(), "16 8 208 82\n", {"--masses", "t.dat"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\nQ=    -46.4820\n"), std::string::npos) << result.out;  // -4.737 - 21.749 - 19.996
    // sqrt(0.001^2 + 0.002^2 + 0.002^2) = 0.003
    const std::string summary = test::readFile(own.path() / "hifus-summary.csv");
    // The field just before ",evaluated,t.dat," holds the combined uncertainty of Q.
    const std::size_t source = summary.find(",evaluated,t.dat,");
    ASSERT_NE(source, std::string::npos) << summary;
    // rfind from source - 1 finds the comma that opens that field, and + 1 steps past it; in
    // "...,0.003,evaluated,t.dat," the slice is "0.003".
    const std::size_t start = summary.rfind(',', source - 1) + 1;
    // The tolerance of 1e-15 allows only rounding in the square root and in the printed digits.
    EXPECT_NEAR(std::stod(summary.substr(start, source - start)), 0.003, 1e-15) << summary;

    // A table named but absent stops the run before the prompt.
    test::TempDir dir;
    writeEarlierResults(dir.path());
    const test::ProcessResult missing = test::runHifusBinary(dir.path(), "16 8 208 82\n", {"--masses", "no.dat"});
    // A table that cannot be read is a file error, exit 1, unlike the argument errors, which exit
    // 2.
    EXPECT_EQ(missing.exitCode, 1);
    // Empty stdout means the run stopped before printing the prompt.
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "hifus: cannot read no.dat: no such file\n");
    expectEarlierResults(dir.path(), "missing table");

    // The same folder is reused: a bare --masses is an argument error, exit 2, found before any
    // table is looked for.
    const test::ProcessResult bare = test::runHifusBinary(dir.path(), "16 8 208 82\n", {"--masses"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.err, "hifus: --masses needs a table: ame1995, ame2020 or a file\n");
}

// --version must print a single line of the project version and a commit, exit 0, and leave the
// folder empty.
TEST(CommandLine, VersionIsTheProjectVersionAndACommit) {
    test::TempDir dir;
    const test::ProcessResult result = test::runHifusBinary(dir.path(), "", {"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    // The commit itself is checked against git by the install test.
    const std::regex line(std::string("hifus ") + HIFUS_PROJECT_VERSION + R"( \(commit [0-9A-Za-z._-]+\)\n)");
    EXPECT_TRUE(std::regex_match(result.out, line)) << result.out;
    // An empty folder shows that --version created no file, not even a temporary one.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace hifus
