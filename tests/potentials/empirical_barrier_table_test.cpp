#include "potentials/empirical_barrier_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "format/fixed_field.hpp"

namespace hifus {
namespace {

TEST(EmpiricalBarrierTable, IsSortedWithoutRepeatsAndPrintsAsTabulated) {
    ASSERT_EQ(EmpiricalBarrierTable.size(), 122u);
    const auto key = [](const EmpiricalBarrier& row) { return std::tuple(row.A1, row.Z1, row.Z2, row.A2); };
    for (std::size_t i = 0; i < EmpiricalBarrierTable.size(); ++i) {
        const EmpiricalBarrier& row = EmpiricalBarrierTable[i];
        const std::string where = "row " + std::to_string(i + 1);
        // Strictly ascending, so no two rows share a key either.
        if (i > 0) {
            EXPECT_LT(key(EmpiricalBarrierTable[i - 1]), key(row)) << where;
        }
        EXPECT_GT(row.A1, 0) << where;
        EXPECT_LE(row.Z1, row.A1) << where;
        EXPECT_LE(row.Z2, row.A2) << where;

        // Each value is a two-decimal number at single precision: what F12.2
        // prints reads back as the very same float.
        for (const double value : {row.Rfus, row.Bmean}) {
            const std::string field = fmt::fixedField(value, 12, 2);
            EXPECT_EQ(field.size(), 12u) << where;
            EXPECT_EQ(field.find('*'), std::string::npos) << where;
            EXPECT_EQ(field[field.size() - 3], '.') << where;
            const float printed = std::strtof(field.c_str(), nullptr);
            EXPECT_EQ(static_cast<double>(printed), value) << where << ": " << field;
        }
    }
}

}  // namespace
}  // namespace hifus
