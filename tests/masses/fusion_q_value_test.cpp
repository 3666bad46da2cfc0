/*
 * Tests MassLookup and fusionQValue on small tables parsed from text, one nuclide per row as A, Z,
 * two mass-excess columns and an optional uncertainty. Each test builds a MassLookup over a table
 * and a warnings vector that the lookup appends to, then calls fusionQValue, which returns Q, both
 * binding energies, and the Q uncertainty with its source. The cases fix the column choice, the
 * exact order of the sums, the quadrature uncertainty and when it is missing, and the rule that a
 * missing nuclide is warned about once per lookup.
 */
#include "masses/fusion_q_value.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "masses/bundled_tables.hpp"
#include "test_support.hpp"
#include "warning_lines.hpp"

namespace hifus {
namespace {

// The binding-energy constants as the program holds them: single precision,
// widened.
double constituents(double A, double Z) {
    // Each constant is rounded to float before widening, so the product matches the program's
    // value bit for bit and the EXPECT_EQ checks below can be exact.
    return (A * static_cast<double>(0.008665f) - Z * static_cast<double>(0.00084f)) *
           static_cast<double>(931.4943f);
}

TEST(MassLookup, SelectsTheMassExcessOfTheFirstExactMatch) {
    // Rows are A, Z, column 3, column 4. The 20 10 pair and the 20 40 row test duplicates and
    // reversed order.
    const MassTable table = MassTable::parse(
        "16 8 -4.8 -4.7\n"
        "12 6 0 0\n"
        "100 50 -57.0 0\n"
        "30 15 -9.5 -0.0\n"
        "20 10 -7.0 -7.04\n"
        "20 10 -1.0 -1.0\n"
        "20 40 3.0 4.0\n"
        "7 7 1.5 2.5\n",
        "fixture.dat");
    const struct {
        const char* label;
        double A, Z;
        double expected;
        bool found;
    } cases[] = {
        {"column 4 when it is not 0", 16, 8, -4.7, true},
        {"column 3 when column 4 is 0, both 0", 12, 6, 0.0, true},
        {"column 3 when column 4 is 0", 100, 50, -57.0, true},
        {"column 4 of -0 counts as 0", 30, 15, -9.5, true},
        {"first of two rows for the same nuclide", 20, 10, -7.04, true},
        {"non-integer mass number matches nothing", 16.5, 8, 0.0, false},
        {"row written Z, A does not match (A, Z)", 40, 20, 0.0, false},
        {"the same row read in its own order", 20, 40, 4.0, true},
        {"A = Z matches in either order", 7, 7, 2.5, true},
        {"absent nuclide", 208, 82, 0.0, false},
    };
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);
    for (const auto& c : cases) {
        // table.massExcess only reports whether a row matches; lookup.massExcess applies the
        // column choice and gives 0 for an absent nuclide.
        EXPECT_EQ(table.massExcess(c.A, c.Z).has_value(), c.found) << c.label;
        EXPECT_EQ(lookup.massExcess(c.A, c.Z), c.expected) << c.label;
    }
}

TEST(FusionQValue, IsTheMassExcessBalanceAndLeavesBothBindingEnergies) {
    const MassTable table = MassTable::parse("16 8 0 -5.0\n208 82 0 -20.0\n224 90 0 20.0\n", "fixture.dat");
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);

    const QValue result = fusionQValue(lookup, 16, 8, 208, 82);

    EXPECT_NEAR(result.Q, -45.0, 1e-9);
    EXPECT_EQ(result.BindingEnergy1, constituents(16, 8) + 5.0);
    EXPECT_EQ(result.BindingEnergy2, constituents(208, 82) + 20.0);
    // Floating-point sums depend on their order, so exact equality pins it. Here -5 + -20 - 20
    // gives the -45 above.
    EXPECT_EQ(result.Q, ((constituents(224, 90) - 20.0) - result.BindingEnergy2) - result.BindingEnergy1)
        << "Q = (BC - BindingEnergy2) - BindingEnergy1, in this order";
    EXPECT_EQ(test::warningLines(warnings), "");

    // Every call overwrites both binding energies.
    const QValue swapped = fusionQValue(lookup, 208, 82, 16, 8);
    EXPECT_EQ(swapped.BindingEnergy1, result.BindingEnergy2);
    EXPECT_EQ(swapped.BindingEnergy2, result.BindingEnergy1);
}

TEST(FusionQValue, UncertaintyAddsTheThreeMassesInQuadrature) {
    // Not a bundled table, so a model mass counts with ame2020's rms.
    const double rms = bundledTable("ame2020")->modelRms;
    // Rows whose column 4 is 0 take column 3 and count as model masses. The name fixture.dat is
    // not a bundled table's, so ame2020's rms applies.
    const MassTable table = MassTable::parse(
        "16 8 0 -5.0 0.3\n"
        "208 82 0 -20.0 0.4\n"
        "224 90 0 20.0 1.2\n"
        "32 16 0 -26.0 0.4\n"
        "48 20 0 -44.0 0.5\n"
        "256 102 90.0 0\n"  // model only
        "84 36 0 -80.0\n"   // evaluated, no uncertainty given
        "292 118 150.0 0\n"
        "100 44 0 -70.0\n",
        "fixture.dat");
    // NaN marks cases where no uncertainty is expected; NaN never equals itself, so these are
    // checked with isnan.
    const double none = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* label;
        double Aa, Za, Ab, Zb;
        double uncertainty;
        QUncertaintySource source;
    } cases[] = {
        // sqrt(0.3^2 + 0.4^2 + 1.2^2) = sqrt(1.69)
        {"three evaluated", 16, 8, 208, 82, 1.3, QUncertaintySource::Evaluated},
        // 16O twice is one mass: (2 * 0.3)^2 + 0.4^2 = 0.52
        {"the same nuclide twice", 16, 8, 16, 8, std::sqrt(0.52), QUncertaintySource::Evaluated},
        {"a model compound nucleus", 48, 20, 208, 82, std::sqrt(0.25 + 0.16 + rms * rms), QUncertaintySource::Model},
        // 84Kr adds nothing next to the model's rms.
        {"a model mass beside one without uncertainty", 84, 36, 208, 82, std::sqrt(0.16 + rms * rms),
         QUncertaintySource::Model},
        {"evaluated masses without uncertainty", 16, 8, 84, 36, none, QUncertaintySource::None},
        {"a missing compound nucleus", 16, 8, 32, 16, none, QUncertaintySource::None},
        {"a missing nucleus beside a model one", 48, 20, 244, 100, none, QUncertaintySource::None},
    };
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);
    for (const auto& c : cases) {
        const QValue result = fusionQValue(lookup, c.Aa, c.Za, c.Ab, c.Zb);
        EXPECT_EQ(result.UncertaintySource, c.source) << c.label;
        if (std::isnan(c.uncertainty)) {
            EXPECT_TRUE(std::isnan(result.Uncertainty)) << c.label;
        } else {
            EXPECT_NEAR(result.Uncertainty, c.uncertainty, 1e-12) << c.label;
        }
    }
    EXPECT_STREQ(toString(QUncertaintySource::Evaluated), "evaluated");
    EXPECT_STREQ(toString(QUncertaintySource::Model), "model");
    EXPECT_STREQ(toString(QUncertaintySource::None), "none");
}

TEST(FusionQValue, MissingNuclidesCountAsZeroAndAreNamedOncePerRun) {
    // The file name given here is the one the warning text repeats, and 224Th is deliberately left
    // out.
    const MassTable table = MassTable::parse("16 8 0 -5.0\n208 82 0 -20.0\n", "Mexcess95.dat");
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);

    const QValue first = fusionQValue(lookup, 16, 8, 208, 82);  // 224Th absent
    EXPECT_EQ(first.BindingEnergy1, constituents(16, 8) + 5.0);
    // The absent compound nucleus counts as 0, so Q = -5 - 20 - 0 = -25.
    EXPECT_NEAR(first.Q, -5.0 - 20.0 - 0.0, 1e-9);
    fusionQValue(lookup, 16, 8, 208, 82);
    fusionQValue(lookup, 16.5, 8, 208, 82);  // 16.5 and 224.5 absent
    fusionQValue(lookup, 16.5, 8, 208, 82);

    // Each absent nuclide is named once, in the order first met; the repeated calls add nothing,
    // and 16.5 and 224.5 appear once each.
    EXPECT_EQ(test::warningLines(warnings),
              "no mass excess for A = 224, Z = 90 in Mexcess95.dat; it is taken as 0\n"
              "no mass excess for A = 16.5, Z = 8 in Mexcess95.dat; it is taken as 0\n"
              "no mass excess for A = 224.5, Z = 90 in Mexcess95.dat; it is taken as 0\n");

    std::vector<Warning> otherRun;
    // A fresh MassLookup keeps its own record of what it has warned about, so the same absence is
    // reported again.
    MassLookup nextRun(table, otherRun);
    fusionQValue(nextRun, 16, 8, 208, 82);
    EXPECT_EQ(otherRun.size(), 1u) << "a new run warns again";
}

TEST(FusionQValue, WithoutATableEveryMassExcessIsZeroAndNothingMoreIsSaid) {
    // The driver names the missing file once; the nuclides are not named again.
    std::vector<Warning> warnings;
    test::TempDir dir;
    // Loading a nonexistent path gives a table whose missing() is true, and it does not throw.
    const MassTable missing = MassTable::load(dir.path() / "Mexcess95.dat");
    ASSERT_TRUE(missing.missing());
    MassLookup lookup(missing, warnings);

    const QValue result = fusionQValue(lookup, 16, 8, 208, 82);

    // With every excess 0, Q is 0 and each binding energy is only the constituents term; no
    // warning names the nuclides.
    EXPECT_NEAR(result.Q, 0.0, 1e-9);
    EXPECT_EQ(result.BindingEnergy1, constituents(16, 8));
    EXPECT_EQ(result.BindingEnergy2, constituents(208, 82));
    EXPECT_EQ(test::warningLines(warnings), "");
}

}  // namespace
}  // namespace hifus
