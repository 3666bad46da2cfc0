/*
 * Checks fmt::fixedField and fmt::integerField by comparing each whole returned string with the
 * expected text. Both right-justify a number in a field of the given width and fill the field with
 * asterisks when it cannot fit. fixedField also keeps the point when there are no decimals and
 * drops the leading zero when the field is tight. It spells NaN and the infinities out, shortening
 * them to Inf when the field is narrow.
 */
#include "format/fixed_field.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace hifus::fmt {
namespace {

// Non-finite inputs, so the cases can check that they are spelled out rather than formatted as
// digits.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One row of the table: a label for failure messages, the value, the field width and the number of
// decimals, and the exact text expected.
struct FixedCase {
    const char* name;
    double value;
    int width;
    int decimals;
    const char* expected;
};

TEST(FixedField, RendersEveryCase) {
    // Worked cases: 0.5 with 4 decimals is "0.5000", six characters, so in width 5 the zero goes
    // and ".5000" fits. 1.0e9 needs 15 characters and width 10 gives ten asterisks. Infinity in
    // width 6 becomes "Inf" with three blanks before it.
    const FixedCase cases[] = {
        {"half under F12.4", 0.5, 12, 4, "      0.5000"},
        {"negative rounds last digit", -1.23456, 12, 4, "     -1.2346"},
        {"no decimals keeps the point", 208.0, 8, 0, "    208."},
        {"charge number under F8.0", 8.0, 8, 0, "      8."},
        {"too wide gives asterisks", 1.0e9, 10, 4, "**********"},
        {"exactly fills the field", 12345.6789, 10, 4, "12345.6789"},
        {"leading zero dropped when tight", 0.5, 5, 4, ".5000"},
        {"negative leading zero dropped", -0.5, 6, 4, "-.5000"},
        {"single-precision energy drift", 32.600000001490116, 15, 9, "   32.600000001"},
        {"energy in nine decimals", 6.499999761581421, 15, 9, "    6.499999762"},
        {"barrier column", 9.51, 12, 6, "    9.510000"},
        {"small negative keeps its sign", -0.00001, 12, 4, "     -0.0000"},
        {"Gamma under F12.2", 1.5, 12, 2, "        1.50"},
        {"NaN", kNaN, 12, 4, "         NaN"},
        {"infinity", kInf, 12, 4, "    Infinity"},
        {"minus infinity", -kInf, 12, 4, "   -Infinity"},
        {"infinity in a narrow field", kInf, 6, 2, "   Inf"},
        {"minus infinity in a narrow field", -kInf, 8, 2, "    -Inf"},
        {"NaN that cannot fit", kNaN, 2, 0, "**"},
        {"minus infinity that cannot fit", -kInf, 3, 0, "***"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(fixedField(c.value, c.width, c.decimals), c.expected) << c.name;
    }
}

TEST(IntegerField, RightJustifiesOrFillsWithAsterisks) {
    EXPECT_EQ(integerField(16, 8), "      16");
    EXPECT_EQ(integerField(-208, 12), "        -208");
    // 123456789 has nine digits for a width of 8, so the field is all asterisks; the next line's
    // eight digits fill it exactly.
    EXPECT_EQ(integerField(123456789, 8), "********");
    EXPECT_EQ(integerField(12345678, 8), "12345678");
}

}  // namespace
}  // namespace hifus::fmt
