#include "potentials/lookup_empirical_barrier.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>

#include "format/fixed_field.hpp"
#include "potentials/empirical_barrier_table.hpp"

namespace hifus {
namespace {

constexpr double kUntouched = -1.0;

struct LookupCase {
    const char* name;
    Reaction reaction;
    const char* line;  // "" when the reaction is not listed
    double Rfus;
    double Bmean;
};

TEST(LookupEmpiricalBarrier, MatchesTruncatedNumbersProjectileFirst) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const LookupCase cases[] = {
        {"16O + 208Pb, row 34", {16, 8, 208, 82}, "Experimental data:   Bmean, Rfus =       74.18       10.92\n",
         10.92f, 74.18f},
        {"target typed first", {208, 82, 16, 8}, "", kUntouched, kUntouched},
        {"A1 16.7 truncates to 16", {16.7, 8, 208, 82},
         "Experimental data:   Bmean, Rfus =       74.18       10.92\n", 10.92f, 74.18f},
        {"A1 15.999 truncates to 15", {15.999, 8, 208, 82}, "", kUntouched, kUntouched},
        {"other numbers truncate too", {16, 8.9, 208.5, 82.99},
         "Experimental data:   Bmean, Rfus =       74.18       10.92\n", 10.92f, 74.18f},
        {"4He + 154Sm, first row", {4, 2, 154, 62}, "Experimental data:   Bmean, Rfus =       15.31        9.82\n",
         9.82f, 15.31f},
        {"16O + 16O, row 12", {16, 8, 16, 8}, "Experimental data:   Bmean, Rfus =       10.34        8.51\n", 8.51f,
         10.34f},
        {"238U + 32S, last row", {238, 92, 32, 16},
         "Experimental data:   Bmean, Rfus =      158.92       11.06\n", 11.06f, 158.92f},
        {"projectile beyond the int range", {1e10, 8, 208, 82}, "", kUntouched, kUntouched},
        {"target beyond the int range", {16, 8, 4294967504.0, 82}, "", kUntouched, kUntouched},
        {"NaN projectile", {kNaN, 8, 208, 82}, "", kUntouched, kUntouched},
        {"NaN target charge", {16, 8, 208, kNaN}, "", kUntouched, kUntouched},
        {"minus infinity", {-std::numeric_limits<double>::infinity(), 8, 208, 82}, "", kUntouched, kUntouched},
    };
    for (const LookupCase& c : cases) {
        double Rfus = kUntouched;
        double Bmean = kUntouched;
        std::ostringstream console;
        lookupEmpiricalBarrier(c.reaction, Rfus, Bmean, console);
        EXPECT_EQ(console.str(), c.line) << c.name;
        EXPECT_EQ(Rfus, c.Rfus) << c.name;
        EXPECT_EQ(Bmean, c.Bmean) << c.name;
    }
}

TEST(LookupEmpiricalBarrier, EveryListedReactionFindsItsOwnRow) {
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) {
        const Reaction reaction{static_cast<double>(row.A1), static_cast<double>(row.Z1),
                                static_cast<double>(row.A2), static_cast<double>(row.Z2)};
        double Rfus = kUntouched;
        double Bmean = kUntouched;
        std::ostringstream console;
        lookupEmpiricalBarrier(reaction, Rfus, Bmean, console);
        const std::string where = std::to_string(row.A1) + "," + std::to_string(row.Z1) + " + " +
                                  std::to_string(row.A2) + "," + std::to_string(row.Z2);
        EXPECT_EQ(console.str(), "Experimental data:   Bmean, Rfus =" + fmt::fixedField(row.Bmean, 12, 2) +
                                     fmt::fixedField(row.Rfus, 12, 2) + "\n")
            << where;
        EXPECT_EQ(Rfus, row.Rfus) << where;
        EXPECT_EQ(Bmean, row.Bmean) << where;
    }
}

}  // namespace
}  // namespace hifus
