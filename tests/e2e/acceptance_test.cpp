// Whole runs of the real binary on the fixture mass table, checked against
// what can be known without this program: values computed here from the
// fixture masses and the model's constants, documented worked values of the
// reference potentials, the measured barrier table, and the shape of every
// record. Every byte these runs print is also compared with the golden files
// of tests/golden/ (this program's own captured output, a regression guard).
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace hifus {
namespace {

struct RunOutputs {
    int exitCode = -1;
    std::vector<std::string> console;
    std::string errors;
    std::vector<std::string> xsecout;
    std::vector<std::string> deff;
    std::vector<std::string> potential;
};

using test::splitLines;

const RunOutputs& runOnce(const std::string& reaction) {
    static std::map<std::string, RunOutputs> runs;
    auto [it, fresh] = runs.try_emplace(reaction);
    if (fresh) {
        test::TempDir dir;
        test::writeFile(dir.path() / "Mexcess95.dat", test::readFile(test::fixtureMassTable()));
        const test::ProcessResult result = test::runHifusBinary(dir.path(), reaction + "\n");
        it->second.exitCode = result.exitCode;
        it->second.console = splitLines(result.out);
        it->second.errors = result.err;
        it->second.xsecout = splitLines(test::readFile(dir.path() / "XSECOUT.DAT"));
        it->second.deff = splitLines(test::readFile(dir.path() / "Deff.DAT"));
        it->second.potential = splitLines(test::readFile(dir.path() / "POTENTIAL.DAT"));
    }
    return it->second;
}

const std::string kRule = " ======================================================";

std::string fixed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The console line that starts with `label`, "" when there is none.
std::string consoleLine(const RunOutputs& run, const std::string& label) {
    for (const std::string& line : run.console) {
        if (line.rfind(label, 0) == 0) return line;
    }
    return "";
}

// The F12.4 fields after `label` on its console line.
std::vector<double> consoleValues(const RunOutputs& run, const std::string& label) {
    const std::string line = consoleLine(run, label);
    std::vector<double> values;
    for (std::size_t at = label.size(); at + 12 <= line.size(); at += 12) values.push_back(std::stod(line.substr(at, 12)));
    return values;
}

// Checks that hold for any run on the fixture table: the values the console
// derives from the fixture masses, the records that restate console values,
// and the count and width of every table row.
void expectConsistentRun(const RunOutputs& run, int A1, int Z1, int A2, int Z2, const std::string& reactionRecord) {
    EXPECT_EQ(run.exitCode, 0);
    // The one warning of a sound run: a light system's sub-barrier cross
    // sections (Z1*Z2 below 200).
    if (Z1 * Z2 < 200) {
        EXPECT_EQ(run.errors.rfind("hifus: warning: Z1*Z2 = " + std::to_string(Z1 * Z2) + " is below 200: ", 0), 0u);
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
    } else {
        EXPECT_EQ(run.errors, "");
    }
    ASSERT_FALSE(run.console.empty());
    EXPECT_EQ(run.console[0], " INPUT REACTION: A1, Z1, A2, Z2");

    const double Q = test::fixtureFusionQ(A1, Z1, A2, Z2);
    EXPECT_EQ(consoleLine(run, "Q="), "Q=" + fixed("%12.4f", Q));
    EXPECT_EQ(consoleLine(run, "alpha="), "alpha=" + fixed("%12.4f", test::fixtureTransferDecayConstant(A1, Z1, A2, Z2)));

    const std::vector<double> barrier = consoleValues(run, "FUSION BARRIER: B0, R0, hw0=");
    const std::vector<double> Bm = consoleValues(run, "Mean value of barrier by Deff: Bm = ");
    ASSERT_EQ(barrier.size(), 3u);
    ASSERT_EQ(Bm.size(), 1u);
    const double B0 = barrier[0];
    // Printed to four decimals, so the sum may differ from the printed excitation energy in the last digit.
    EXPECT_NEAR(consoleValues(run, "Excitation energy at Ecm=Bm:").at(0), Bm[0] + Q, 1.5e-4);

    ASSERT_GE(run.xsecout.size(), 6u);
    EXPECT_EQ(run.xsecout[0], reactionRecord);
    EXPECT_EQ(run.xsecout[1], kRule);
    EXPECT_EQ(run.xsecout[2], "    R0,       B0,        hw,       f,        gamma");
    EXPECT_EQ(std::stod(run.xsecout[3].substr(0, 10)), barrier[1]) << "R0 as on the console";
    EXPECT_EQ(std::stod(run.xsecout[3].substr(10, 10)), B0);
    EXPECT_EQ(run.xsecout[3].substr(30, 10), "    0.9260");
    EXPECT_EQ(run.xsecout[4], kRule);
    EXPECT_EQ(run.xsecout[5], "     Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel");
    // One row per 0.1 MeV from 0.65 B0 to 1.3 B0: about 6.5 B0 + 1 (B0 printed
    // to 4 decimals, so the count is known to one row).
    const double rows = 6.5 * B0 + 1;
    EXPECT_NEAR(double(run.xsecout.size() - 6), rows, 1.0);
    for (std::size_t i = 6; i < run.xsecout.size(); ++i) EXPECT_EQ(run.xsecout[i].size(), 75u) << "row " << i;
    ASSERT_GT(run.xsecout.size(), 6u);
    EXPECT_EQ(run.xsecout[6].substr(45), "    1.000000000    1.000000000") << "Sigel = Sigqel = 1 at Emin";
    EXPECT_NEAR(std::stod(run.xsecout[6].substr(0, 15)), 0.65 * B0, 1e-4);

    // Deff.DAT: the heading, a row per barrier grid point, the summary.
    ASSERT_GE(run.deff.size(), 4u);
    EXPECT_EQ(run.deff[0], " effective weight function: D_eff,   D_1,   D_2");
    const std::size_t tableRows = run.deff.size() - 4;
    for (std::size_t i = 1; i <= tableRows; ++i) EXPECT_EQ(run.deff[i].size(), 48u) << "row " << i;
    EXPECT_EQ(run.deff[tableRows + 1], kRule);
    EXPECT_EQ(run.deff[tableRows + 2], consoleLine(run, "Mean value of barrier by Deff: Bm ="));
    EXPECT_EQ(run.deff[tableRows + 3], consoleLine(run, "Most probable barrier height : Bmp="));

    // POTENTIAL.DAT: 160 rows from 4.00 fm in steps of 0.1 fm; at 19.9 fm the
    // three potentials are all the Coulomb energy 1.44 Z1 Z2 / r.
    ASSERT_EQ(run.potential.size(), 162u);
    EXPECT_EQ(run.potential[0], reactionRecord);
    EXPECT_EQ(run.potential[1], "         R(fm),     Vprox,      Vmws,       Vbass");
    for (std::size_t i = 2; i < run.potential.size(); ++i) EXPECT_EQ(run.potential[i].size(), 48u) << "row " << i;
    EXPECT_EQ(run.potential[2].substr(0, 12), "        4.00");
    const std::string coulomb = fixed("%12.2f", 1.44 * Z1 * Z2 / 19.9);
    EXPECT_EQ(run.potential[161], "       19.90" + coulomb + coulomb + coulomb);
}

TEST(Acceptance, OxygenOnLead) {
    const RunOutputs& run = runOnce("16 8 208 82");
    expectConsistentRun(run, 16, 8, 208, 82, "          16 O +         208 Pb");

    // N2 = 126 is a closed shell (N1 = 8 is not among 20, 28, 50, 82, 126):
    // 16O + 208Pb is its own reference system, so Q0 = Q, d = 0 and
    // gamma = 1 + 0.5 (s1 + s2) = 1.5.
    EXPECT_EQ(consoleLine(run, "The reference system is:"), "The reference system is:      16      8.     208     82.");
    EXPECT_EQ(consoleLine(run, "Q0="), "Q0=" + fixed("%12.4f", test::fixtureFusionQ(16, 8, 208, 82)));
    EXPECT_EQ(consoleLine(run, "Gamma="), "Gamma=        1.50");
    EXPECT_EQ(run.xsecout[3].substr(40, 10), "    1.5000");

    // Documented worked values of the reference potentials for this system,
    // and its row of the measured barrier table.
    EXPECT_EQ(consoleLine(run, "BASS80:"), "BASS80:\t    Bbs,   Rbs =       74.99       11.10");
    EXPECT_EQ(consoleLine(run, "BASS74:"), "BASS74:            Bfu,   Bint=       77.22       75.36");
    EXPECT_EQ(consoleLine(run, "Proximity potential:"), "Proximity potential: Bprox, Rprox=       79.59       11.10");
    EXPECT_EQ(consoleLine(run, "Modified Woods-Saxon:"), "Modified Woods-Saxon: Bws,   Rfus=       78.76       11.10");
    EXPECT_EQ(run.console.back(), "Experimental data:   Bmean, Rfus =       74.18       10.92");
    EXPECT_EQ(run.potential[2], "        4.00        0.00      164.76       -6.90");
    EXPECT_EQ(run.potential[53], "        9.10       64.45       62.10       55.67");
}

TEST(Acceptance, OxygenOnOxygen) {
    const RunOutputs& run = runOnce("16 8 16 8");
    expectConsistentRun(run, 16, 8, 16, 8, "          16 O +          16 O ");

    // No closed shell and no neutron-rich nucleus: no reference-system lines,
    // gamma = 1, and then both fusion columns are the same in every row.
    EXPECT_EQ(consoleLine(run, "The reference system is:"), "");
    EXPECT_EQ(consoleLine(run, "Q0="), "");
    EXPECT_EQ(run.xsecout[3].substr(40, 10), "    1.0000");
    for (std::size_t i = 6; i < run.xsecout.size(); ++i) {
        EXPECT_EQ(run.xsecout[i].substr(15, 15), run.xsecout[i].substr(30, 15)) << "gamma = 1, row " << i;
    }

    EXPECT_EQ(consoleLine(run, "BASS80:"), "BASS80:\t    Bbs,   Rbs =       10.20        7.90");
    EXPECT_EQ(consoleLine(run, "BASS74:"), "BASS74:            Bfu,   Bint=        8.21        7.73");
    EXPECT_EQ(consoleLine(run, "Proximity potential:"), "Proximity potential: Bprox, Rprox=       11.12        7.50");
    EXPECT_EQ(consoleLine(run, "Modified Woods-Saxon:"), "Modified Woods-Saxon: Bws,   Rfus=       10.48        7.90");
    EXPECT_EQ(run.console.back(), "Experimental data:   Bmean, Rfus =       10.34        8.51");
    // Vprox is negative on the first rows after the overlap, from 4.60 fm.
    EXPECT_EQ(run.potential[8].substr(0, 14), "        4.60  ");
    EXPECT_LT(std::stod(run.potential[8].substr(12, 12)), 0.0);
}

}  // namespace
}  // namespace hifus
