/*
 * Checks lookupEmpiricalBarrier against the empirical barrier table. Named cases pin which inputs
 * find a row and which find none, and a sweep over every table row checks that each row's own
 * numbers find it again. Inputs are doubles; the cases show they are truncated toward zero before
 * matching, with the projectile first. NaN, infinite and out-of-range numbers find no row.
 */
#include "potentials/lookup_empirical_barrier.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "potentials/empirical_barrier_table.hpp"

namespace hifus {
namespace {

using testing::AllOf;
using testing::Field;
using testing::Optional;

// A case whose Rfus is this sentinel expects no row; its Bmean is then not looked at.
constexpr double kNotListed = -1.0;

struct LookupCase {
    const char* name;
    Reaction reaction;
    double Rfus;  // the listed row's values (single precision, as in the table), kNotListed when not listed
    double Bmean;
};

TEST(LookupEmpiricalBarrier, MatchesTruncatedNumbersProjectileFirst) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // 4294967504 is 2^32 + 208, so a conversion that wrapped modulo 2^32 would land on 208 and
    // match lead; the case expects no row.
    const LookupCase cases[] = {
        {"16O + 208Pb, row 34", {16, 8, 208, 82}, 10.92f, 74.18f},
        {"target typed first", {208, 82, 16, 8}, kNotListed, kNotListed},
        {"A1 16.7 truncates to 16", {16.7, 8, 208, 82},
         10.92f, 74.18f},
        {"A1 15.999 truncates to 15", {15.999, 8, 208, 82}, kNotListed, kNotListed},
        {"other numbers truncate too", {16, 8.9, 208.5, 82.99},
         10.92f, 74.18f},
        {"4He + 154Sm, first row", {4, 2, 154, 62}, 9.82f, 15.31f},
        {"16O + 16O, row 12", {16, 8, 16, 8}, 8.51f,
         10.34f},
        {"238U + 32S, last row", {238, 92, 32, 16},
         11.06f, 158.92f},
        {"projectile beyond the int range", {1e10, 8, 208, 82}, kNotListed, kNotListed},
        {"target beyond the int range", {16, 8, 4294967504.0, 82}, kNotListed, kNotListed},
        {"NaN projectile", {kNaN, 8, 208, 82}, kNotListed, kNotListed},
        {"NaN target charge", {16, 8, 208, kNaN}, kNotListed, kNotListed},
        {"minus infinity", {-std::numeric_limits<double>::infinity(), 8, 208, 82}, kNotListed, kNotListed},
    };
    for (const LookupCase& c : cases) {
        const std::optional<EmpiricalBarrier> row = lookupEmpiricalBarrier(c.reaction);
        // Comparing with the same constant it was set from is exact, so == is enough here.
        if (c.Rfus == kNotListed) {
            EXPECT_FALSE(row) << c.name;
            continue;
        }
        // Field compares the doubles exactly; the expected values are float literals widened to
        // double, the same as the single-precision values held in the table.
        EXPECT_THAT(row, Optional(AllOf(Field(&EmpiricalBarrier::Rfus, c.Rfus),
                                        Field(&EmpiricalBarrier::Bmean, c.Bmean))))
            << c.name;
    }
}

TEST(LookupEmpiricalBarrier, EveryListedReactionFindsItsOwnRow) {
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) {
        // Integer keys convert to double exactly, so truncation gives back the same numbers and
        // each row must find itself.
        const Reaction reaction{static_cast<double>(row.A1), static_cast<double>(row.Z1),
                                static_cast<double>(row.A2), static_cast<double>(row.Z2)};
        const std::optional<EmpiricalBarrier> found = lookupEmpiricalBarrier(reaction);
        // The label names the failing row as A1,Z1 + A2,Z2.
        const std::string where = std::to_string(row.A1) + "," + std::to_string(row.Z1) + " + " +
                                  std::to_string(row.A2) + "," + std::to_string(row.Z2);
        EXPECT_THAT(found, Optional(AllOf(Field(&EmpiricalBarrier::Rfus, row.Rfus),
                                          Field(&EmpiricalBarrier::Bmean, row.Bmean))))
            << where;
    }
}

}  // namespace
}  // namespace hifus
