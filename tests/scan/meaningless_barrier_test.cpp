// A barrier that means nothing is printed as computed, never without a
// warning: the rows of hifus-scan carry the status and the warnings a single
// run prints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "scan_test_support.hpp"

namespace hifus {
namespace {

using Row = std::map<std::string, std::string>;

// hifus-scan's rows of `input`, each by its header's column names.
std::vector<Row> scanRows(const std::string& input) {
    test::TempDir dir;
    test::copyMassTable(dir.path());
    test::writeFile(dir.path() / "in.txt", input);
    const test::ProcessResult run = test::runScanBinary(dir.path(), {"-j", "2", "in.txt"});
    EXPECT_LE(run.exitCode, 1) << run.err;
    const std::vector<std::string> lines = test::splitLines(run.out);
    const std::vector<std::string> header = test::fields(lines.at(0));
    std::vector<Row> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> values = test::fields(lines[i]);
        Row row;
        for (std::size_t k = 0; k < header.size() && k < values.size(); ++k) row[header[k]] = values[k];
        rows.push_back(row);
    }
    return rows;
}

double value(const Row& row, const std::string& column) {
    const std::string& text = row.at(column);
    return text.empty() ? std::nan("") : std::stod(text);
}

bool warns(const Row& row, const std::string& text) { return row.at("warnings").find(text) != std::string::npos; }

// What each warning is for, decided from the printed values alone: R0 at
// 16.0 fm, the outermost point of the 16.0 ... 7.0 fm grid; a barrier that is
// not positive; a Bass 1974 barrier that is not finite and positive; Z1*Z2
// below 200 (16O+16O, 12C+12C and 28Si+28Si in the validation).
void expectWarnings(const Row& row) {
    SCOPED_TRACE(row.at("line") + ": " + row.at("reaction"));
    if (row.at("status") == "error") return;
    EXPECT_EQ(warns(row, "outermost grid point"), value(row, "R0") == 16.0);
    bool notPositive = false;
    for (const char* column : {"B0", "Bm", "Bmp", "Bbs", "Bprox", "Bws"}) notPositive |= !(value(row, column) > 0);
    EXPECT_EQ(warns(row, "so no Coulomb barrier"), notPositive);
    bool bass = false;
    for (const char* column : {"Bfu", "Bint"}) bass |= !(std::isfinite(value(row, column)) && value(row, column) > 0);
    EXPECT_EQ(warns(row, "the Bass 1974 formula gives"), bass);
    EXPECT_EQ(warns(row, "hifus-cc"), value(row, "Z1") * value(row, "Z2") < 200);
    EXPECT_EQ(row.at("status"), row.at("warnings").empty() ? "ok" : "warning");
}

// The reactions found printing a meaningless barrier with no warning.
TEST(MeaninglessBarrier, TheReportedReactionsWarn) {
    const std::vector<Row> rows =
        scanRows("4 2 4 2\n2 1 16 8\n1 1 1 1\n1 1 2 1\n1.5 1 1.5 1\n3 1 1 1\n250 1 250 1\n80 1 250 1\n"
                 "16 8 16 8\n16 8 208 82\n");
    ASSERT_EQ(rows.size(), 10u);
    for (const Row& row : rows) expectWarnings(row);
    EXPECT_TRUE(warns(rows[0], "Bint = -1.3"));            // printed as Bint = -1.36
    EXPECT_EQ(rows[1].at("status"), "warning");            // 2H+16O: Bint -0.73, "ok" before
    EXPECT_TRUE(warns(rows[2], "Bfu = -2.45428e+06"));     // printed as Bfu = -2454279.91
    EXPECT_TRUE(warns(rows[6], "R0 = 16.0 fm"));           // 250 1 250 1: B0 < 0 at the outer edge
    EXPECT_TRUE(warns(rows[8], "Z1*Z2 = 64 is below 200"));  // 16O+16O
    EXPECT_EQ(rows[9].at("status"), "ok");                  // 16O+208Pb: a barrier that means what it says
}

// Across the chart and beyond it (A 1 to 397, Z 1 to 110 on seven targets):
// no meaningless barrier without its warning. The suite takes four mass
// numbers, the light edge, the middle and the superheavy end (84 reactions,
// the costly heavy ones few); bench/sweep-warnings sets HIFUS_SWEEP_ALL for
// every 33rd mass number (273 reactions, a minute of CPU).
TEST(MeaninglessBarrier, SweepOfTheChart) {
    std::vector<int> masses = {1, 34, 133, 397};
    if (std::getenv("HIFUS_SWEEP_ALL") != nullptr) {
        masses.clear();
        for (int A = 1; A <= 400; A += 33) masses.push_back(A);
    }
    std::string input;
    const int targets[][2] = {{1, 1}, {4, 2}, {16, 8}, {58, 28}, {120, 50}, {208, 82}, {400, 110}};
    int count = 0;
    for (const int A : masses) {
        for (const int Z : {1, (A + 1) / 2 > 110 ? 110 : (A + 1) / 2, A > 110 ? 110 : A}) {
            for (const auto& target : targets) {
                input += std::to_string(A) + " " + std::to_string(Z) + " " + std::to_string(target[0]) + " " +
                         std::to_string(target[1]) + "\n";
                ++count;
            }
        }
    }
    const std::vector<Row> rows = scanRows(input);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
    int warned = 0;
    for (const Row& row : rows) {
        expectWarnings(row);
        warned += row.at("status") == "warning";
    }
    EXPECT_GT(warned, 0);
}

}  // namespace
}  // namespace hifus
