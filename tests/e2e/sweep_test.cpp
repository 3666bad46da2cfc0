// Runs hifus across the chart, from 4He + 4He to 238U + 238U: every run must
// complete, quickly, with output files of the stated shape. The 122 measured
// reactions must each print their own empirical barrier.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "format/fixed_field.hpp"
#include "masses/element_tables.hpp"
#include "potentials/empirical_barrier_table.hpp"
#include "test_support.hpp"

namespace hifus {
namespace {

// One reaction run. measured points at its row of EmpiricalBarrierTable and is null for the extra
// cases. It decides whether stderr must be empty and whether the console ends with an extra
// experimental line.
struct SweepCase {
    int A1, Z1, A2, Z2;
    const EmpiricalBarrier* measured = nullptr;  // the listed row, if any
};

// A case in gtest's messages: the input line of the run.
void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.A1 << ' ' << c.Z1 << ' ' << c.A2 << ' ' << c.Z2; }

// Every row of the empirical table becomes a case that keeps a pointer to its own row. The fifteen
// extreme systems are appended after them with measured left null.
std::vector<SweepCase> sweepCases() {
    std::vector<SweepCase> cases;
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) cases.push_back({row.A1, row.Z1, row.A2, row.Z2, &row});
    // The light end, superheavy-element reactions and the heaviest systems.
    const SweepCase extremes[] = {
        {4, 2, 4, 2},     {6, 3, 6, 3},     {12, 6, 12, 6},    {20, 10, 20, 10},  {48, 20, 248, 96},
        {48, 20, 249, 98}, {50, 22, 249, 97}, {54, 24, 238, 92}, {58, 26, 208, 82}, {64, 28, 208, 82},
        {70, 30, 208, 82}, {86, 36, 208, 82}, {136, 54, 208, 82}, {208, 82, 208, 82}, {238, 92, 238, 92},
    };
    cases.insert(cases.end(), std::begin(extremes), std::end(extremes));
    return cases;
}

// Gives each instance a test name of the form symbol plus mass number for each nucleus, joined by
// an underscore, built with elementSymbol.
std::string caseName(const testing::TestParamInfo<SweepCase>& info) {
    auto nucleus = [](int A, int Z) {
        return std::string(elementSymbol(Z)) + std::to_string(A);
    };
    return nucleus(info.param.A1, info.param.Z1) + "_" + nucleus(info.param.A2, info.param.Z2);
}

using test::splitLines;

class Sweep : public testing::TestWithParam<SweepCase> {};

TEST_P(Sweep, RunCompletesWithWellFormedOutputs) {
    const SweepCase& c = GetParam();
    test::TempDir dir;
    test::writeFile(dir.path() / "Mexcess95.dat", test::readFile(test::sourceDir() / "data" / "Mexcess95.dat"));

    const auto start = std::chrono::steady_clock::now();
    const test::ProcessResult run = test::runHifusBinary(
        dir.path(), std::to_string(c.A1) + " " + std::to_string(c.Z1) + " " + std::to_string(c.A2) + " " +
                        std::to_string(c.Z2) + "\n");
    // The time covers the whole child process, from start to exit, not only the computation.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (c.measured) {
        EXPECT_EQ(run.err, "") << "every nuclide of the measured reactions is in the bundled table";
    }
    const bool barrierAtInnerEdge = splitLines(run.out).at(1).find("      7.0000") == 40;
    // Each stderr line must be one of the allowed warnings. The missing-mass warning is allowed in
    // any run. The rising-potential and negative-cross-section lines are allowed only when R0 is
    // on the grid edge.
    for (const std::string& line : splitLines(run.err)) {
        // Compound nuclei beyond Z = 130 are not in the bundled table; where
        // the grid holds no barrier, the run says its numbers mean nothing.
        const bool expected = line.rfind("hifus: warning: no mass excess for ", 0) == 0 ||
                              (barrierAtInnerEdge && (line.rfind("hifus: warning: the potential still rises", 0) == 0 ||
                                                      line.find("negative fusion cross section") != std::string::npos));
        EXPECT_TRUE(expected) << line;
    }
    // This check runs both ways: a barrier at the edge must produce the warning, and the warning
    // must not appear otherwise.
    EXPECT_EQ(barrierAtInnerEdge, run.err.find("the potential still rises at 7.0 fm") != std::string::npos)
        << "R0 = 7.0 fm is the innermost grid point: " << run.err;
    EXPECT_LT(seconds, 60.0) << "a run, even under the sanitizers, takes seconds";

    const std::vector<std::string> console = splitLines(run.out);
    ASSERT_GE(console.size(), 12u);
    EXPECT_EQ(console[1].rfind("FUSION BARRIER: B0, R0, hw0=", 0), 0u);
    EXPECT_EQ(console[2].rfind("Q=", 0), 0u);
    // The summary block is the last four console lines, five with the experimental line. For
    // example, 14 lines without a measurement put BASS80 at index 10, Modified Woods-Saxon at 13
    // and the blank "  " line at 9.
    const std::size_t summary = console.size() - (c.measured ? 5 : 4);
    EXPECT_EQ(console[summary - 1], "  ");
    EXPECT_EQ(console[summary].rfind("BASS80:\t", 0), 0u);
    EXPECT_EQ(console[summary + 3].rfind("Modified Woods-Saxon:", 0), 0u);
    if (c.measured) {
        EXPECT_EQ(console.back(), "Experimental data:   Bmean, Rfus =" + fmt::fixedField(c.measured->Bmean, 12, 2) +
                                      fmt::fixedField(c.measured->Rfus, 12, 2));
    }

    // XSECOUT.DAT has six header lines before the data rows, and each row is 75 characters wide.
    // From byte 45 the first row holds two 15-wide fields, each reading 1.000000000 (45 + 30 =
    // 75).
    const std::vector<std::string> xsecout = splitLines(test::readFile(dir.path() / "XSECOUT.DAT"));
    ASSERT_GT(xsecout.size(), 6u) << "header and at least one energy";
    for (std::size_t i = 6; i < xsecout.size(); ++i) ASSERT_EQ(xsecout[i].size(), 75u) << "XSECOUT.DAT row " << i;
    EXPECT_EQ(xsecout[6].substr(45), "    1.000000000    1.000000000");

    const std::vector<std::string> deff = splitLines(test::readFile(dir.path() / "Deff.DAT"));
    ASSERT_GT(deff.size(), 4u);
    // Only rows 1 through size-4 are fixed 48-wide rows. The last three lines are trailer lines,
    // and the one before last carries the Bm line.
    for (std::size_t i = 1; i + 3 < deff.size(); ++i) ASSERT_EQ(deff[i].size(), 48u) << "Deff.DAT row " << i;
    EXPECT_EQ(deff[deff.size() - 2].rfind("Mean value of barrier by Deff: Bm = ", 0), 0u);

    const std::vector<std::string> potential = splitLines(test::readFile(dir.path() / "POTENTIAL.DAT"));
    // POTENTIAL.DAT has a fixed length for every system: two header lines and 160 rows of 48
    // characters.
    ASSERT_EQ(potential.size(), 162u);
    for (std::size_t i = 2; i < potential.size(); ++i) ASSERT_EQ(potential[i].size(), 48u) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(AcrossTheChart, Sweep, testing::ValuesIn(sweepCases()), caseName);

}  // namespace
}  // namespace hifus
