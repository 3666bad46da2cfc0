/*
 * Checks RecordFormat, which parses a Fortran-style format string once and then writes values with
 * it. The cases cover quoted literals placed directly against Iw and Fw.d fields, restarting the
 * format when items remain, ending a record after its last filled field, and rejecting input it
 * cannot render.
 */
#include "format/record_format.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace hifus::fmt {
namespace {

std::string render(const char* format, std::initializer_list<Value> items) {
    std::ostringstream out;
    RecordFormat(format).write(out, items);
    return out.str();
}

TEST(RecordFormat, LiteralFollowedDirectlyByFields) {
    EXPECT_EQ(render("('FUSION BARRIER: B0, R0, hw0=',3F12.4)", {78.7241, 11.0, 3.6539}),
              "FUSION BARRIER: B0, R0, hw0=     78.7241     11.0000      3.6539\n");
    EXPECT_EQ(render("('The reference system is:',I8,F8.0,I8,F8.0)", {16, 8.0, 208, 82.0}),
              "The reference system is:      16      8.     208     82.\n");
}

TEST(RecordFormat, LiteralMayHoldATab) {
    EXPECT_EQ(render("('BASS80:\t    Bbs,   Rbs =',2F12.2)", {74.99, 11.1}),
              "BASS80:\t    Bbs,   Rbs =       74.99       11.10\n");
}

TEST(RecordFormat, ReusedFromItsStartWhenItemsRemain) {
    EXPECT_EQ(render("(5F10.4)", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              "    1.0000    2.0000    3.0000    4.0000    5.0000\n"
              "    6.0000    7.0000    8.0000    9.0000   10.0000\n");
    // With one field and two values the format restarts, so the literal is written again and each
    // pass ends its own line.
    EXPECT_EQ(render("('x=',F4.1)", {1.0, 2.0}), "x= 1.0\nx= 2.0\n");
}

TEST(RecordFormat, RecordEndsAfterTheLastFieldThatReceivedAValue) {
    const std::string row = render("6F12.2", {4.0, 0.0, 164.76, -6.9});
    EXPECT_EQ(row, "        4.00        0.00      164.76       -6.90\n");
    // Four of the six fields receive values: 4 × 12 columns plus the newline make 49, and the
    // unfilled fields leave no blanks.
    EXPECT_EQ(row.size(), 49u);
    EXPECT_EQ(render("(6F15.9)", {1.0}), "    1.000000000\n");
}

TEST(RecordFormat, NoItemsWritesTheLeadingLiteralOnly) { EXPECT_EQ(render("('alpha=',F12.4)", {}), "alpha=\n"); }

TEST(RecordFormat, RejectsWhatItCannotRender) {
    EXPECT_THROW(RecordFormat("(A10)"), std::invalid_argument);
    EXPECT_THROW(RecordFormat("('open"), std::invalid_argument);
    EXPECT_THROW(render("(I8)", {1.5}), std::invalid_argument);
}

}  // namespace
}  // namespace hifus::fmt
