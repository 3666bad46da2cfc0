// Every row of a scan must be what hifus prints and writes for that reaction
// alone: formatted with the console's formats, a row's numbers give the
// console's text; its warnings are hifus's warnings; with --files, the three
// files are byte for byte those of a single run; a bad line carries hifus's
// message. Checked for one worker and for two.
#include <gtest/gtest.h>

#include <charconv>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "format/record_format.hpp"
#include "report/csv_row.hpp"
#include "scan_test_support.hpp"
#include "test_support.hpp"

namespace hifus {
namespace {

struct Case {
    std::string line;        // as the scan reads it
    std::string hifusInput;  // what a single run reads at its prompt; empty for a line only the list rejects
    std::string error;       // the expected message when hifus cannot take the line
};

// Light and heavy systems, swapped pairs, non-integer numbers, nuclide
// notation, comments, and lines that are not reactions.
std::vector<Case> sweepCases() {
    std::vector<Case> cases;
    auto numbers = [&](const std::string& text) { cases.push_back({text, text + "\n", ""}); };
    const char* projectiles[] = {"12 6", "16 8", "28 14", "40 18", "48 20", "64 28", "86 36"};
    const char* targets[] = {"90 40", "120 50", "144 62", "197 79", "208 82", "238 92"};
    for (const char* p : projectiles) {
        for (const char* t : targets) numbers(std::string(p) + " " + t);
    }
    for (const char* p : {"1 1", "2 1", "4 2", "6 3", "7 3", "9 4", "10 5"}) {
        for (const char* t : {"12 6", "27 13", "58 28", "208 82"}) numbers(std::string(p) + " " + t);
    }
    for (const char* line : {"208 82 16 8", "238 92 48 20", "58 28 58 28", "4 2 4 2", "12 6 12 6",
                             "238 92 238 92", "16.5 8 208 82", "16 8.7 208 82.2", "48, 20, 248, 96",
                             "40.0,18.0,  120.0, 50.0", "1.6e1 8 2.08e2 82",
                             "50 22 249 97", "70 30 208 82"}) {
        numbers(line);
    }
    cases.push_back({"16O 208Pb", "16 8 208 82\n", ""});
    cases.push_back({"  48ca+248cm  # hot fusion", "48 20 248 96\n", ""});
    cases.push_back({"p 208PB", "1 1 208 82\n", ""});
    cases.push_back({"a+a", "4 2 4 2\n", ""});
    cases.push_back({"d t", "2 1 3 1\n", ""});
    cases.push_back({"16 8 208 82 # trailing comment", "16 8 208 82\n", ""});
    // Bad lines: hifus's own messages, or the nuclide reader's.
    for (const char* line : {"16 8 208", "16 x 208 82", "0 0 208 82", "16 8 208 111", "4 5 208 82", "nan 8 208 82",
                             "16,,208,82", "16 -1 208 82"}) {
        numbers(line);
    }
    cases.push_back({"16Xx 208Pb", "", "'16Xx' is not a nuclide: Xx is no element symbol of Z = 1 to 110"});
    cases.push_back({"1He+4He", "", "charge number Z1 = 2 is above mass number A1 = 1"});
    // The prompt's Fortran read passes over what follows the fourth number; a
    // list line holds one reaction and nothing else.
    cases.push_back({"136 54 208 82  7 7", "",
                     "a fifth value '7' follows Z2 = 82; expected four numbers A1, Z1, A2, Z2 (projectile, then target)"});
    return cases;
}

std::string scanInput(const std::vector<Case>& cases) {
    std::string text = "# a reaction list\n\n";
    for (const Case& c : cases) text += c.line + "\n   \n";
    return text;
}

double number(const std::string& field) {
    double value = 0.0;
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == field.data() + field.size()) << "'" << field << "'";
    return value;
}

// The console transcript of a row, with the console's own formats, except the
// reference-system line, whose mass numbers are no column.
std::string consoleOf(const std::vector<std::string>& f, const std::map<std::string, int>& column) {
    auto v = [&](const char* name) { return number(f[static_cast<std::size_t>(column.at(name))]); };
    auto given = [&](const char* name) { return !f[static_cast<std::size_t>(column.at(name))].empty(); };
    std::ostringstream out;
    fmt::RecordFormat("('FUSION BARRIER: B0, R0, hw0=',3F12.4)").write(out, {v("B0"), v("R0"), v("hw")});
    fmt::RecordFormat("('Q=',F12.4)").write(out, {v("Q")});
    EXPECT_EQ(given("Q0"), given("gamma"));
    if (given("Q0")) {
        fmt::RecordFormat("('Q0=',F12.4)").write(out, {v("Q0")});
        fmt::RecordFormat("('Gamma=',F12.2)").write(out, {v("gamma")});
    }
    fmt::RecordFormat("('alpha=',F12.4)").write(out, {v("alpha")});
    fmt::RecordFormat("('Mean value of barrier by Deff: Bm = ',F12.4)").write(out, {v("Bm")});
    fmt::RecordFormat("('Most probable barrier height : Bmp= ',F12.4)").write(out, {v("Bmp")});
    fmt::RecordFormat("('Excitation energy at Ecm=Bm:',F12.4)").write(out, {v("Estar")});
    out << "  \n";
    fmt::RecordFormat("('BASS80:\t    Bbs,   Rbs =',2F12.2)").write(out, {v("Bbs"), v("Rbs")});
    fmt::RecordFormat("('BASS74:            Bfu,   Bint=',2F12.2)").write(out, {v("Bfu"), v("Bint")});
    fmt::RecordFormat("('Proximity potential: Bprox, Rprox=',2F12.2)").write(out, {v("Bprox"), v("Rprox")});
    fmt::RecordFormat("('Modified Woods-Saxon: Bws,   Rfus=',2F12.2)").write(out, {v("Bws"), v("Rfus")});
    EXPECT_EQ(given("Bmean_exp"), given("Rfus_exp"));
    if (given("Bmean_exp")) {
        fmt::RecordFormat("('Experimental data:   Bmean, Rfus =',2F12.2)").write(out, {v("Bmean_exp"), v("Rfus_exp")});
    }
    return out.str();
}

// hifus's transcript after the prompt, without the reference-system line.
std::string consoleOfRun(const std::string& out) {
    std::string kept;
    for (const std::string& line : test::splitLines(out.substr(std::string(test::kPrompt).size()))) {
        if (line.rfind("The reference system is:", 0) != 0) kept += line + "\n";
    }
    return kept;
}

std::string warningsOfRun(const std::string& err) {
    std::string joined;
    for (const std::string& line : test::splitLines(err)) {
        EXPECT_EQ(line.rfind("hifus: warning: ", 0), 0u) << line;
        if (!joined.empty()) joined += " | ";
        joined += line.substr(16);
    }
    return csvField(joined);
}

struct SingleRun {
    test::ProcessResult result;
    std::vector<std::string> files;
};

TEST(ScanSweep, EveryRowIsTheSingleRun) {
    const std::vector<Case> cases = sweepCases();
    ASSERT_GE(cases.size(), 100u);

    std::vector<SingleRun> single;
    for (const Case& c : cases) {
        SingleRun run;
        if (!c.hifusInput.empty()) {
            test::TempDir dir;
            test::copyMassTable(dir.path());
            run.result = test::runHifusBinary(dir.path(), c.hifusInput);
            run.files = test::outputFileSet(dir.path());
        }
        single.push_back(std::move(run));
    }

    test::TempDir work;
    test::copyMassTable(work.path());
    test::writeFile(work.path() / "reactions.txt", scanInput(cases));
    std::string firstCsv;
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string filesDir = std::string("files") + jobs;
        const test::ProcessResult scan =
            test::runScanBinary(work.path(), {"-j", jobs, "--files", filesDir, "-o", "out.csv", "reactions.txt"});
        const std::string csv = test::readFile(work.path() / "out.csv");
        if (firstCsv.empty()) firstCsv = csv;
        EXPECT_EQ(csv, firstCsv);

        const std::vector<std::string> lines = test::splitLines(csv);
        ASSERT_EQ(lines.size(), cases.size() + 1);
        const std::vector<std::string> header = test::fields(lines[0]);
        std::map<std::string, int> column;
        for (std::size_t i = 0; i < header.size(); ++i) column[header[i]] = static_cast<int>(i);

        long errorRows = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.line);
            const std::vector<std::string> f = test::fields(lines[i + 1]);
            ASSERT_EQ(f.size(), header.size());
            // Line numbers count the comment, the blank lines and the blank line after each reaction.
            EXPECT_EQ(f[0], std::to_string(3 + 2 * i));
            const std::string& status = f[static_cast<std::size_t>(column["status"])];
            const std::string& error = f[static_cast<std::size_t>(column["error"])];
            const test::ProcessResult& run = single[i].result;
            if (c.hifusInput.empty()) {
                EXPECT_EQ(status, "error");
                EXPECT_EQ(error, csvField(c.error));
                ++errorRows;
                continue;
            }
            if (run.exitCode != 0) {
                EXPECT_EQ(run.exitCode, 2);
                EXPECT_EQ(status, "error");
                EXPECT_EQ(error, csvField(run.err.substr(7, run.err.size() - 8))) << run.err;
                ++errorRows;
                continue;
            }
            EXPECT_EQ(status, run.err.empty() ? "ok" : "warning");
            EXPECT_EQ(error, "");
            EXPECT_EQ(f[static_cast<std::size_t>(column["warnings"])], warningsOfRun(run.err));
            EXPECT_EQ(consoleOf(f, column), consoleOfRun(run.out));
            const std::string folder = f[2] + "_" + f[3] + "_" + f[4] + "_" + f[5];
            EXPECT_EQ(test::outputFileSet(work.path() / filesDir / folder), single[i].files);
        }
        EXPECT_GE(errorRows, 10);
        EXPECT_EQ(scan.exitCode, 1);
        EXPECT_EQ(scan.err, "hifus-scan: " + std::to_string(errorRows) + " of " + std::to_string(cases.size()) +
                                " rows have status error\n");
    }
}

}  // namespace
}  // namespace hifus
