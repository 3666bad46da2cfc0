/*
 * Checks readReaction, which takes four numbers A1, Z1, A2, Z2 from a stream, separated by spaces,
 * commas or line ends, and keeps fractional values as typed. Input that cannot be a reaction
 * throws InputError, whose message names the field and the broken rule: a missing, empty,
 * non-numeric or non-finite value, a mass number below 1, a charge number outside 1 to 110, or a
 * charge number above its mass number.
 */
#include "driver/reaction_input.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

namespace hifus {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(ReactionInput, ReadsFourValuesAsTyped) {
    // A comma and a line break both separate values, and 16.7 stays fractional rather than being
    // rounded.
    std::istringstream in("16.7, 8\n208 82\n");
    const Reaction reaction = readReaction(in);
    EXPECT_EQ(reaction.A1, 16.7);
    EXPECT_EQ(reaction.Z1, 8.0);
    EXPECT_EQ(reaction.A2, 208.0);
    EXPECT_EQ(reaction.Z2, 82.0);
}

TEST(ReactionInput, AcceptsTheEdgesOfTheElementTables) {
    // Z2 = 110.9 is accepted while 111 is rejected below, so the upper limit is checked on the
    // value as typed.
    std::istringstream in("1 1 269 110.9\n");
    const Reaction reaction = readReaction(in);
    EXPECT_EQ(reaction.Z2, 110.9);
}

TEST(ReactionInput, RejectsWhatCannotBeAReaction) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"16 8 208\n", "input ended after 3 of 4 numbers; expected four numbers A1, Z1, A2, Z2"},
        {"16 8 foo 82\n", "A2 = 'foo' is not a number"},
        {"16 8 ,, 82\n", "A2 is empty"},
        {"16 nan 208 82\n", "Z1 = nan is not a finite number"},
        {"16 8 1e999 82\n", "A2 = 1e999 is not a finite number"},
        {"0.5 0.5 208 82\n", "mass number A1 = 0.5 is below 1"},
        {"16 0 208 82\n", "charge number Z1 = 0 is outside 1 to 110"},
        {"16 8 208 0.9\n", "charge number Z2 = 0.9 is outside 1 to 110"},
        {"16 8 300 111\n", "charge number Z2 = 111 is outside 1 to 110"},
        {"16 -8 208 82\n", "charge number Z1 = -8 is outside 1 to 110"},
        {"8 9 208 82\n", "charge number Z1 = 9 is above mass number A1 = 8"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        // HasSubstr is used because a message may carry more text around the listed part.
        EXPECT_THAT([&] { readReaction(in); }, ThrowsMessage<InputError>(HasSubstr(c.message))) << c.text;
    }
}

}  // namespace
}  // namespace hifus
