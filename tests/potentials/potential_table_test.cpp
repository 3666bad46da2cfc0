/*
 * Runs potentialTable for a reaction and checks both outputs it feeds: the file written by
 * writePotentialFile and the summary lines written by writePotentialConsole. runTable points each
 * writer at a string stream and splits the text into lines, so the tests compare whole rows and
 * 12-character fields. The oxygen-lead case pins the row layout, the zero proximity rows where the
 * surfaces overlap, and the five barrier summaries. A reaction typed target first gets no measured
 * line.
 */
#include "potentials/potential_table.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "report/console.hpp"
#include "report/run_files.hpp"

#include "test_support.hpp"

namespace hifus {
namespace {

using test::splitLines;

struct TableRun {
    std::vector<std::string> file;     // header, then the rows
    std::vector<std::string> console;
};

// Both writers read the one table object, so the file and the console report the same computation.
TableRun runTable(const Reaction& reaction) {
    std::ostringstream potentialDat;
    std::ostringstream console;
    const PotentialTable table = potentialTable(reaction);
    writePotentialFile(table, potentialDat);
    writePotentialConsole(table, console);
    return {splitLines(potentialDat.str()), splitLines(console.str())};
}

// The F12.2 field of a row: 0 = r, 1 = Vprox, 2 = Vmws, 3 = Vbass.
double field(const std::string& row, int index) { return std::stod(row.substr(12 * index, 12)); }

const std::string kHeader = "         R(fm),     Vprox,      Vmws,       Vbass";

TEST(PotentialTable, OxygenOnLead) {
    const TableRun result = runTable({16, 8, 208, 82});

    // 161 lines are the header and 160 rows, r from 4.00 to 19.90 fm in 0.1 fm steps; row i holds
    // 3.9 + 0.1 i, so row 52 is 9.10 and row 160 is 19.90.
    ASSERT_EQ(result.file.size(), 161u);
    EXPECT_EQ(result.file[0], kHeader);
    // Each row is four F12.2 fields: 4 × 12 = 48 characters.
    for (std::size_t i = 1; i < result.file.size(); ++i) EXPECT_EQ(result.file[i].size(), 48u) << "row " << i;
    EXPECT_EQ(result.file[1], "        4.00        0.00      164.76       -6.90");
    EXPECT_EQ(result.file[52], "        9.10       64.45       62.10       55.67");
    EXPECT_EQ(result.file[160], "       19.90       47.47       47.47       47.47");
    // r = 4.0 to 9.0: surfaces overlap.
    for (std::size_t i = 1; i <= 51; ++i) EXPECT_EQ(result.file[i].substr(12, 12), "        0.00") << "row " << i;

    // Vbass climbs on to 11.60 fm, but its record moves only with the
    // Woods-Saxon one, which stops at 11.10 fm.
    EXPECT_EQ(result.file[77].substr(0, 12), "       11.60");
    // substr(36) is the fourth field, Vbass.
    EXPECT_EQ(result.file[77].substr(36), "       75.94");
    // From 9.10 fm outward no Vbass value exceeds the one at 11.60 fm, so 75.94 is the largest
    // value in that part of the column.
    for (std::size_t i = 52; i < result.file.size(); ++i) {
        EXPECT_LE(field(result.file[i], 3), field(result.file[77], 3)) << "row " << i;
    }

    // Five lines in a fixed order: BASS80, BASS74, proximity, Woods-Saxon, then the measured row
    // for 16O + 208Pb. The tab after "BASS80:" is part of the expected text.
    const std::vector<std::string> expected = {
        "BASS80:\t    Bbs,   Rbs =       74.99       11.10",
        "BASS74:            Bfu,   Bint=       77.22       75.36",
        "Proximity potential: Bprox, Rprox=       79.59       11.10",
        "Modified Woods-Saxon: Bws,   Rfus=       78.76       11.10",
        "Experimental data:   Bmean, Rfus =       74.18       10.92",
    };
    EXPECT_EQ(result.console, expected);
}

TEST(PotentialTable, OxygenOnOxygenTakesNegativeProximityRows) {
    const TableRun result = runTable({16, 8, 16, 8});

    ASSERT_EQ(result.file.size(), 161u);
    // Row 6 is r = 4.50 fm, where the proximity field is still exactly 0.00.
    EXPECT_EQ(result.file[6].substr(0, 24), "        4.50        0.00");
    // Just outside contact the nuclear attraction wins; only an exact zero
    // keeps a row out of the records.
    EXPECT_EQ(result.file[7].substr(0, 12), "        4.60");
    EXPECT_LT(field(result.file[7], 1), 0.0);

    const std::vector<std::string> expected = {
        "BASS80:\t    Bbs,   Rbs =       10.20        7.90",
        "BASS74:            Bfu,   Bint=        8.21        7.73",
        "Proximity potential: Bprox, Rprox=       11.12        7.50",
        "Modified Woods-Saxon: Bws,   Rfus=       10.48        7.90",
        "Experimental data:   Bmean, Rfus =       10.34        8.51",
    };
    EXPECT_EQ(result.console, expected);
}

TEST(PotentialTable, UnlistedReactionEndsWithTheFourSummaryLines) {
    // With the target typed first the lookup finds no row, so the measured line is missing and the
    // Woods-Saxon line comes last.
    const TableRun result = runTable({208, 82, 16, 8});
    ASSERT_EQ(result.console.size(), 4u);
    // rfind from position 0 tests whether the line starts with the prefix.
    EXPECT_EQ(result.console[3].rfind("Modified Woods-Saxon: Bws,   Rfus=", 0), 0u);
}

}  // namespace
}  // namespace hifus
