#include "xsec/excitation_functions.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "masses/mass_table.hpp"
#include "report/console.hpp"
#include "report/run_files.hpp"
#include "xsec/barrier_distribution.hpp"
#include "xsec/excitation_terms.hpp"

#include "test_support.hpp"
#include "warning_lines.hpp"

namespace hifus {
namespace {

constexpr Reaction kOxygenPair{16, 8, 16, 8};

using test::splitLines;

struct Outputs {
    std::vector<std::string> xsecout, deff, console;
    std::string warnings;
    double DeffFirstMoment = 0.0;
};

Outputs run(const ExcitationInputs& inputs, const Reaction& reaction = kOxygenPair) {
    const MassTable table = MassTable::load(test::fixtureMassTable());
    std::ostringstream xsecout, deff, console;
    std::vector<Warning> warnings;
    MassLookup masses(table, warnings);
    Outputs result;
    const ExcitationResult computed = excitationFunctions(reaction, masses, inputs, warnings);
    writeExcitationFiles(inputs, computed, xsecout, deff);
    writeExcitationConsole(computed, console);
    result.DeffFirstMoment = computed.DeffFirstMoment;
    result.xsecout = splitLines(xsecout.str());
    result.deff = splitLines(deff.str());
    result.console = splitLines(console.str());
    result.warnings = test::warningLines(warnings);
    return result;
}

// The worked barrier: R0 = 8.5, B0 = 10, hw = 3, energies from 0.65 B0 to
// 1.3 B0 as the driver forms them.
ExcitationInputs workedInputs(double gamma = 1.0) {
    const double B0 = 10;
    return {8.5, B0, 3, double(0.65f) * B0, double(1.3f) * B0, double(0.926f), gamma};
}

std::string fixed(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%12.4f", value);
    return buffer;
}

std::string field(const std::string& row, int index) { return row.substr(15 * index, 15); }
double number(const std::string& row, int index) { return std::stod(field(row, index)); }

constexpr int kHeaderRecords = 5;

// The documented worked case of these formulas (16O + 16O on the worked
// barrier): nE, nB, the printed energies, Sigfus and Sigel to the digits
// given there, Bm, Bmp and the first moment.
TEST(ExcitationFunctions, WorkedCaseOfTwoOxygenNuclei) {
    const Outputs r = run(workedInputs());
    EXPECT_EQ(r.warnings, "");

    ASSERT_EQ(r.xsecout.size(), kHeaderRecords + 65u) << "nE = 65";
    EXPECT_EQ(r.xsecout[0], " ======================================================");
    EXPECT_EQ(r.xsecout[1], "    R0,       B0,        hw,       f,        gamma");
    EXPECT_EQ(r.xsecout[2], "    8.5000   10.0000    3.0000    0.9260    1.0000");
    EXPECT_EQ(r.xsecout[3], r.xsecout[0]);
    EXPECT_EQ(r.xsecout[4], "     Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel");

    const std::string& first = r.xsecout[kHeaderRecords];
    EXPECT_EQ(first.size(), 75u);
    EXPECT_EQ(field(first, 0), "    6.499999762");
    EXPECT_NEAR(number(first, 1), 0.4053007, 5e-8);
    EXPECT_EQ(field(first, 3), "    1.000000000");
    EXPECT_EQ(field(first, 4), "    1.000000000");

    const std::string& row36 = r.xsecout[kHeaderRecords + 35];
    EXPECT_EQ(field(row36, 0), "    9.999999814");
    EXPECT_NEAR(number(row36, 1), 148.19666, 5e-6);
    EXPECT_NEAR(number(row36, 3), 0.2296161, 5e-8);

    const std::string& last = r.xsecout.back();
    EXPECT_EQ(field(last, 0), "   12.899999857");
    EXPECT_NEAR(number(last, 1), 591.69706, 5e-6);
    EXPECT_NEAR(number(last, 3), -0.0014648, 5e-8);

    // Sigqel - Sigel is the transfer term at each energy (below Bm, between
    // Bm and Bup = 2 B0 - Bm, above Bup), formed here from the distribution
    // and the alpha of the fixture masses; both columns are printed to 9
    // decimals.
    const double alpha = test::fixtureTransferDecayConstant(16, 8, 16, 8);
    BarrierDistribution distribution(10, double(0.926f), 1.0);
    const std::size_t checked[] = {kHeaderRecords + 1, kHeaderRecords + 35, r.xsecout.size() - 1};
    for (const std::size_t k : checked) {
        const double E = number(r.xsecout[k], 0);
        EXPECT_NEAR(number(r.xsecout[k], 4) - number(r.xsecout[k], 3),
                    qTransfer(E, alpha, kOxygenPair, 10, distribution), 2e-9)
            << "E = " << E;
    }

    ASSERT_EQ(r.console.size(), 3u);
    EXPECT_EQ(r.console[0], "alpha=" + fixed(alpha));
    EXPECT_EQ(r.console[1], "Mean value of barrier by Deff: Bm =       9.5692");
    EXPECT_EQ(r.console[2], "Most probable barrier height : Bmp=       9.5100");

    ASSERT_EQ(r.deff.size(), 45u + 3u) << "nB = 45 table rows, then the summary";
    EXPECT_EQ(r.deff[21], "    9.510000    1.150117    1.478496    0.742631");
    EXPECT_EQ(r.deff[45], " ======================================================");
    EXPECT_EQ(r.deff[46], r.console[1]);
    EXPECT_EQ(r.deff[47], r.console[2]);

    EXPECT_NEAR(r.DeffFirstMoment, 9.2401414, 5e-8);
}

TEST(ExcitationFunctions, GammaOfOneGivesEqualFusionColumns) {
    const Outputs plain = run(workedInputs(1.0));
    for (std::size_t k = kHeaderRecords; k < plain.xsecout.size(); ++k) {
        EXPECT_EQ(field(plain.xsecout[k], 1), field(plain.xsecout[k], 2)) << plain.xsecout[k];
    }
    const Outputs narrow = run(workedInputs(1.5));
    EXPECT_NE(field(narrow.xsecout[kHeaderRecords + 35], 1), field(narrow.xsecout[kHeaderRecords + 35], 2));
    EXPECT_EQ(field(narrow.xsecout[kHeaderRecords + 35], 2), field(plain.xsecout[kHeaderRecords + 35], 2))
        << "the gamma = 1 column does not depend on gamma";
}

TEST(ExcitationFunctions, EmptyEnergyGridWritesHeadersAndZeroSummary) {
    ExcitationInputs inputs = workedInputs();
    inputs.Emin = 10;
    inputs.Emax = 9.8;
    const Outputs r = run(inputs);
    EXPECT_EQ(r.xsecout.size(), std::size_t(kHeaderRecords));
    ASSERT_EQ(r.console.size(), 3u);
    EXPECT_EQ(r.console[0], "alpha=" + fixed(test::fixtureTransferDecayConstant(16, 8, 16, 8)));
    EXPECT_EQ(r.console[1], "Mean value of barrier by Deff: Bm =       0.0000");
    EXPECT_EQ(r.console[2], "Most probable barrier height : Bmp=       0.0000");
    ASSERT_EQ(r.deff.size(), 3u) << "no table rows";
    EXPECT_EQ(r.deff[1], r.console[1]);
    EXPECT_EQ(r.DeffFirstMoment, 0.0);
}

TEST(ExcitationFunctions, SingleEnergyTakesStatisticsButWritesNoTable) {
    ExcitationInputs inputs = workedInputs();
    inputs.Emax = inputs.Emin + 0.05;
    const Outputs r = run(inputs);
    ASSERT_EQ(r.xsecout.size(), kHeaderRecords + 1u);
    EXPECT_EQ(r.xsecout.back(), run(workedInputs()).xsecout[kHeaderRecords]) << "the first row of the full grid";
    ASSERT_EQ(r.deff.size(), 3u);
    EXPECT_EQ(r.deff[1], "Mean value of barrier by Deff: Bm =       9.5692");
    EXPECT_EQ(r.deff[2], "Most probable barrier height : Bmp=       9.5100");
    EXPECT_NEAR(r.DeffFirstMoment, 9.2401414, 5e-8);
}

// Projectile and target differ: the transfer decay constant takes the reduced
// mass of a neutron and the rest of the target (A2 - 1)/A2, and reads the
// separation energies of each nucleus from its own neighbours.
TEST(ExcitationFunctions, AsymmetricReactionTakesTheTargetsReducedMass) {
    ExcitationInputs inputs = workedInputs();
    inputs.Emax = inputs.Emin + 0.05;
    const Reaction oxygenOnLead{16, 8, 208, 82};
    const MassTable table = MassTable::load(test::fixtureMassTable());
    std::vector<Warning> warnings;
    MassLookup masses(table, warnings);
    const ExcitationResult result = excitationFunctions(oxygenOnLead, masses, inputs, warnings);
    EXPECT_EQ(test::warningLines(warnings), "");
    // The independent evaluation takes the neutron's mass excess in double
    // precision where the code widens single-precision constants: they agree
    // to about 1e-8. (A1 - 1)/A1 in place of (A2 - 1)/A2 moves alpha by 3 %.
    const double expected = test::fixtureTransferDecayConstant(16, 8, 208, 82);
    EXPECT_NEAR(result.alpha, expected, 1e-6 * expected);
}

TEST(ExcitationFunctions, EnergiesDriftFromExactTenths) {
    // B0 = 50: the driver's Emin is 32.5; two energies write the table.
    ExcitationInputs inputs{10.5, 50, 4, 32.5, 32.65, double(0.926f), 1.0};
    const Outputs r = run(inputs);
    ASSERT_EQ(r.xsecout.size(), kHeaderRecords + 2u);
    EXPECT_EQ(field(r.xsecout[kHeaderRecords], 0), "   32.500000000");
    EXPECT_EQ(field(r.xsecout[kHeaderRecords + 1], 0), "   32.600000001");
    const int nB = BarrierDistribution(50, double(0.926f), 1.0).parameters().nB;
    EXPECT_EQ(r.deff.size(), std::size_t(nB) + 3u);
}

}  // namespace
}  // namespace hifus
