/*
 * Renders item lists through writeListRecord into a string and compares the exact text, covering
 * integer field width, the blank placed before text, and the newline that closes each record.
 */
#include "format/list_record.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace hifus::fmt {
namespace {

std::string render(std::initializer_list<ListItem> items) {
    std::ostringstream out;
    writeListRecord(out, items);
    return out.str();
}

TEST(ListRecord, ReactionRecord) {
    const std::string record = render({16LL, "O ", "+", 208LL, "Pb"});
    // Each integer fills twelve columns, and text after a number gets one blank: 12 + 3 + 1 + 12 +
    // 3 = 31 characters, and the newline makes 32.
    EXPECT_EQ(record, "          16 O +         208 Pb\n");
    EXPECT_EQ(record.size(), 32u);
}

TEST(ListRecord, TextFirstGetsOneLeadingBlank) {
    EXPECT_EQ(render({"INPUT REACTION: A1, Z1, A2, Z2"}), " INPUT REACTION: A1, Z1, A2, Z2\n");
    EXPECT_EQ(render({"a", "b", 3LL, "c"}), " ab           3 c\n");
}

TEST(ListRecord, SingleBlankIsTheEmptyLine) { EXPECT_EQ(render({" "}), "  \n"); }

TEST(ListRecord, TrailingBlanksOfTextAreKept) { EXPECT_EQ(render({4LL, "U "}), "           4 U \n"); }

}  // namespace
}  // namespace hifus::fmt
