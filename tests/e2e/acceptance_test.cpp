// Whole runs of the real binary on a small fixture mass table, checked line by
// line. Each reaction runs once; its outputs feed all of its assertions.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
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
        test::writeFile(dir.path() / "Mexcess95.dat",
                        test::readFile(test::sourceDir() / "tests" / "e2e" / "fixture_masses.dat"));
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

void expectXsecHeader(const RunOutputs& run, const std::string& reactionRecord, const std::string& parameters) {
    ASSERT_GE(run.xsecout.size(), 7u);
    EXPECT_EQ(run.xsecout[0], reactionRecord);
    EXPECT_EQ(run.xsecout[1], kRule);
    EXPECT_EQ(run.xsecout[2], "    R0,       B0,        hw,       f,        gamma");
    EXPECT_EQ(run.xsecout[3], parameters);
    EXPECT_EQ(run.xsecout[4], kRule);
    EXPECT_EQ(run.xsecout[5], "     Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel");
    for (std::size_t i = 6; i < run.xsecout.size(); ++i) EXPECT_EQ(run.xsecout[i].size(), 75u) << "row " << i;
}

void expectPotentialFile(const RunOutputs& run, const std::string& reactionRecord) {
    ASSERT_EQ(run.potential.size(), 162u);
    EXPECT_EQ(run.potential[0], reactionRecord);
    EXPECT_EQ(run.potential[1], "         R(fm),     Vprox,      Vmws,       Vbass");
    for (std::size_t i = 2; i < run.potential.size(); ++i) EXPECT_EQ(run.potential[i].size(), 48u) << "row " << i;
    EXPECT_EQ(run.potential[2].substr(0, 12), "        4.00");
    EXPECT_EQ(run.potential[161].substr(0, 12), "       19.90");
}

TEST(Acceptance, OxygenOnLead) {
    const RunOutputs& run = runOnce("16 8 208 82");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");

    const std::vector<std::string> console = {
        " INPUT REACTION: A1, Z1, A2, Z2",
        "FUSION BARRIER: B0, R0, hw0=     78.7201     11.0000      3.6539",
        "Q=    -46.4820",
        "The reference system is:      16      8.     208     82.",
        "Q0=    -46.4820",
        "Gamma=        1.50",
        "alpha=      0.7189",
        "Mean value of barrier by Deff: Bm =      75.4225",
        "Most probable barrier height : Bmp=      74.4316",
        "Excitation energy at Ecm=Bm:     28.9405",  // Bm + Q of the lines above: 75.4225 - 46.4820
        "  ",
        "BASS80:\t    Bbs,   Rbs =       74.99       11.10",
        "BASS74:            Bfu,   Bint=       77.22       75.36",
        "Proximity potential: Bprox, Rprox=       79.59       11.10",
        "Modified Woods-Saxon: Bws,   Rfus=       78.76       11.10",
        "Experimental data:   Bmean, Rfus =       74.18       10.92",
    };
    EXPECT_EQ(run.console, console);

    const std::string reactionRecord = "          16 O +         208 Pb";
    expectXsecHeader(run, reactionRecord, "   11.0000   78.7201    3.6539    0.9260    1.5000");
    // One row per energy from 0.65 B0 to 1.3 B0; the lowest sets Sigel = Sigqel = 1.
    EXPECT_EQ(run.xsecout.size(), 6u + 512u);
    EXPECT_EQ(run.xsecout[6], "   51.168039188    0.000000000    0.000000000    1.000000000    1.000000000");
    EXPECT_EQ(run.xsecout.back(), "  102.268039949 1010.602930649 1010.602930649    0.000000000    0.000000000");

    ASSERT_EQ(run.deff.size(), 1u + 350u + 3u);
    EXPECT_EQ(run.deff[0], " effective weight function: D_eff,   D_1,   D_2");
    for (std::size_t i = 1; i <= 350; ++i) EXPECT_EQ(run.deff[i].size(), 48u) << "row " << i;
    EXPECT_EQ(run.deff[351], kRule);
    EXPECT_EQ(run.deff[352], "Mean value of barrier by Deff: Bm =      75.4225");
    EXPECT_EQ(run.deff[353], "Most probable barrier height : Bmp=      74.4316");

    expectPotentialFile(run, reactionRecord);
    EXPECT_EQ(run.potential[2], "        4.00        0.00      164.76       -6.90");
    EXPECT_EQ(run.potential[53], "        9.10       64.45       62.10       55.67");
    EXPECT_EQ(run.potential[161], "       19.90       47.47       47.47       47.47");
}

TEST(Acceptance, OxygenOnOxygen) {
    const RunOutputs& run = runOnce("16 8 16 8");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");

    // No closed shell and no neutron-rich nucleus: no reference-system lines.
    const std::vector<std::string> console = {
        " INPUT REACTION: A1, Z1, A2, Z2",
        "FUSION BARRIER: B0, R0, hw0=     10.4796      8.0000      0.6891",
        "Q=     16.5420",
        "alpha=      0.8425",
        "Mean value of barrier by Deff: Bm =      10.0285",
        "Most probable barrier height : Bmp=       9.9654",
        "Excitation energy at Ecm=Bm:     26.5705",  // Bm + Q of the lines above: 10.0285 + 16.5420
        "  ",
        "BASS80:\t    Bbs,   Rbs =       10.20        7.90",
        "BASS74:            Bfu,   Bint=        8.21        7.73",
        "Proximity potential: Bprox, Rprox=       11.12        7.50",
        "Modified Woods-Saxon: Bws,   Rfus=       10.48        7.90",
        "Experimental data:   Bmean, Rfus =       10.34        8.51",
    };
    EXPECT_EQ(run.console, console);

    const std::string reactionRecord = "          16 O +          16 O ";
    expectXsecHeader(run, reactionRecord, "    8.0000   10.4796    0.6891    0.9260    1.0000");
    EXPECT_EQ(run.xsecout.size(), 6u + 69u);
    EXPECT_EQ(run.xsecout[6], "    6.811716465    0.000000000    0.000000000    1.000000000    1.000000000");
    for (std::size_t i = 6; i < run.xsecout.size(); ++i) {
        EXPECT_EQ(run.xsecout[i].substr(15, 15), run.xsecout[i].substr(30, 15)) << "gamma = 1, row " << i;
    }

    ASSERT_EQ(run.deff.size(), 1u + 47u + 3u);
    EXPECT_EQ(run.deff[48], kRule);

    expectPotentialFile(run, reactionRecord);
    EXPECT_EQ(run.potential[8].substr(0, 24), "        4.60       -7.98");
}

}  // namespace
}  // namespace hifus
