/*
 * Checks BarrierDistribution against worked distributions for B0 = 75 and B0 = 10: its grid
 * parameters, the grid walk, the summary statistics (Dnorm, first moment, Bm, Bmp), the printed
 * table rows, and how D_1, D_2 and D_eff combine. The statistics are also re-summed here with the
 * same operations in grid order, so they can be compared exactly rather than within a tolerance.
 */
#include "xsec/barrier_distribution.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace hifus {
namespace {

// Widened from float, so this is the single-precision 0.926, the same value as double(0.926f) used
// by the other tests.
constexpr double kF = 0.926f;

using test::splitLines;

// Expected values are the documented worked distributions for B0 = 75 and
// B0 = 10 (f = 0.926, gamma = 1), to the digits given there, unless a comment
// derives them.
TEST(BarrierDistribution, GridCountTruncatesAQuotientJustBelowAnInteger) {
    const BarrierDistribution distribution(75, kF, 1.0);
    const BarrierDistribution::Parameters& p = distribution.parameters();
    EXPECT_NEAR(p.W, 5.55, 1e-6);
    EXPECT_NEAR(p.Bc1, 70.8375, 1e-6);
    EXPECT_NEAR(p.Bc2, 72.225, 1e-6);
    EXPECT_NEAR(p.Blo, 55.575, 1e-6);
    EXPECT_EQ(p.nB, 333) << "the quotient 333.9999993 truncates, it is not rounded to 334";

    int visited = 0;
    double last = 0.0;
    distribution.walkGrid([&](double B) {
        ++visited;
        last = B;
    });
    EXPECT_EQ(visited, 333);
    // The walk starts at Blo and steps 0.1, so its 333rd and last point is 55.575 + 332 * 0.1 =
    // 88.775.
    EXPECT_NEAR(last, 55.575 + 332 * 0.1, 1e-6);
}

TEST(BarrierDistribution, StatisticsOfAnUnnormalisedWeight) {
    const BarrierDistribution distribution(75, kF, 1.0);
    EXPECT_NEAR(distribution.Dnorm(), 0.965, 5e-4);
    EXPECT_NEAR(distribution.DeffFirstMoment(), 69.26, 5e-3);
    EXPECT_NEAR(distribution.Bm(), 71.77, 5e-3);
    // Exact equality: Bm must be the quotient of the two stored sums, not a separately accumulated
    // value.
    EXPECT_EQ(distribution.Bm(), distribution.DeffFirstMoment() / distribution.Dnorm());
}

// Built whole: the statistics are those of one walk over the grid, summed
// here again in grid order with the same operations, so bit for bit.
TEST(BarrierDistribution, StatisticsAreTheSumsOfOneWalkOverTheGrid) {
    // A gamma other than 1 also covers the narrowed D_1.
    for (const double gamma : {1.0, 1.7}) {
        const BarrierDistribution distribution(10, kF, gamma);
        const double dB = BarrierDistribution::kBarrierStep;
        double norm = 0.0, moment = 0.0, peak = 0.0, peakAt = 0.0;
        distribution.walkGrid([&](double B) {
            const double d = distribution.D_eff(B);
            // The products are grouped as (B * d) * dB and d * dB and added in walk order; any
            // other grouping or order could change the last bits and break the exact comparisons
            // below.
            moment = moment + (B * d) * dB;
            norm = norm + d * dB;
            // The strict comparison keeps the first grid point of a tied maximum, which is what
            // Bmp is expected to report.
            if (d > peak) {
                peak = d;
                peakAt = B;
            }
        });
        EXPECT_EQ(distribution.Dnorm(), norm);
        EXPECT_EQ(distribution.DeffFirstMoment(), moment);
        EXPECT_EQ(distribution.Bm(), moment / norm);
        EXPECT_EQ(distribution.Bmp(), peakAt);
    }
}

TEST(BarrierDistribution, TableAndSummaryForB0Of10) {
    BarrierDistribution distribution(10, kF, 1.0);
    EXPECT_EQ(distribution.parameters().nB, 45);
    EXPECT_NEAR(distribution.parameters().Blo, 7.41, 1e-6);
    EXPECT_NEAR(distribution.Dnorm(), 0.96561, 5e-6);

    // Expected digits: the table rows as Deff.DAT prints them (F12.6), from
    // the worked distribution for B0 = 10.
    const std::vector<DeffRow> rows = distribution.table();
    ASSERT_EQ(rows.size(), 45u);
    const struct {
        std::size_t index;
        DeffRow printed;
    } cases[] = {
        {0, {7.41, 0.0, 0.0, 0.000094}},
        {21, {9.51, 1.150117, 1.478496, 0.742631}},  // the maximum of D_eff
        {44, {11.81, 0.000067, 0.0, 0.000130}},
    };
    for (const auto& c : cases) {
        const DeffRow& row = rows[c.index];
        EXPECT_NEAR(row.B, c.printed.B, 5e-7) << "row " << c.index;
        EXPECT_NEAR(row.Deff, c.printed.Deff, 5e-7) << "row " << c.index;
        EXPECT_NEAR(row.D1, c.printed.D1, 5e-7) << "row " << c.index;
        EXPECT_NEAR(row.D2, c.printed.D2, 5e-7) << "row " << c.index;
    }
    EXPECT_NEAR(distribution.Bm(), 9.5692, 5e-5);
    // Bmp is the grid point itself, so it equals row 21's B (printed 9.51) exactly.
    EXPECT_EQ(distribution.Bmp(), rows[21].B);
}

TEST(BarrierDistribution, EffectiveWeightSwitchesToD1OnlyBelowBf) {
    const BarrierDistribution distribution(10, kF, 1.0);
    const double Bf = distribution.parameters().Bf;
    const double below = Bf - 0.5;  // far on the low side, where D_1 <= D_2
    ASSERT_LE(distribution.D_1(below), distribution.D_2(below));
    EXPECT_EQ(distribution.D_eff(below), distribution.D_1(below));
    EXPECT_EQ(distribution.D_eff(Bf), (distribution.D_1(Bf) + distribution.D_2(Bf)) * 0.5) << "Bf itself is not below";
    // Well above Bc2 the effective weight is again the mean of the two components.
    const double above = distribution.parameters().Bc2 + 1.0;
    EXPECT_EQ(distribution.D_eff(above), (distribution.D_1(above) + distribution.D_2(above)) * 0.5);
}

TEST(BarrierDistribution, GammaNarrowsD1Only) {
    const BarrierDistribution plain(10, kF, 1.0);
    const BarrierDistribution narrow(10, kF, 4.0);
    const double Bc1 = plain.parameters().Bc1;
    // With gamma = 4, sqrt(gamma) = 2, so at Bc1 the narrowed D_1 is exactly twice its gamma = 1
    // form.
    EXPECT_EQ(narrow.D_1(Bc1), 2 * narrow.D_1g1(Bc1)) << "peak raised by sqrt(gamma)";
    // 0.3 above the peak, the narrower D_1 has already fallen below the plain one.
    EXPECT_LT(narrow.D_1(Bc1 + 0.3), plain.D_1(Bc1 + 0.3));
    for (double B : {8.0, Bc1, 10.5}) {
        // D_1g1 and D_2 do not depend on gamma, and at gamma = 1 D_1 is identical to D_1g1.
        EXPECT_EQ(narrow.D_1g1(B), plain.D_1g1(B));
        EXPECT_EQ(narrow.D_2(B), plain.D_2(B));
        EXPECT_EQ(plain.D_1(B), plain.D_1g1(B));
    }
}

}  // namespace
}  // namespace hifus
