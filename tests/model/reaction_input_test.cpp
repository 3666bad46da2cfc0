#include "model/reaction_input.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace hifus {
namespace {

using namespace std::string_literals;
using testing::HasSubstr;
using testing::ThrowsMessage;

TEST(ReactionInput, ReadsFourValuesAsTyped) {
    std::istringstream in("16.7, 8\n208 82\n");
    const Reaction reaction = readReaction(in);
    EXPECT_EQ(reaction.A1, 16.7);
    EXPECT_EQ(reaction.Z1, 8.0);
    EXPECT_EQ(reaction.A2, 208.0);
    EXPECT_EQ(reaction.Z2, 82.0);
}

TEST(ReactionInput, AcceptsTheEdgesOfTheElementTables) {
    std::istringstream in("1 1 269 110.9\n");
    const Reaction reaction = readReaction(in);
    EXPECT_EQ(reaction.Z2, 110.9);
}

TEST(ReactionInput, RejectsWhatCannotBeAReaction) {
    const struct {
        std::string text;
        std::string message;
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
        // Outside bytes are escaped and long tokens shortened, so the message
        // stays one readable line.
        {"16\0 8 208 82\n"s, "A1 = '16\\x00' is not a number"},
        {"16 8 \x1b[31m208 82\n", "A2 = '\\x1b[31m208' is not a number"},
        {"16 8 208 82" + std::string(500, 'x'), "Z2 = '82xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not"},
        {"0." + std::string(1000, '0') + "1 8 208 82\n",
         "mass number A1 = 0.00000000000000000000000000000000000000... is below 1"},
        {"16 8\n" + std::string(10 << 20, '0'),
         "standard input, line 2: A2 is longer than 1024 characters: '" + std::string(40, '0') + "...'"},
        {std::string(2 << 20, '\n'), "standard input: no four numbers in its first 1048576 bytes"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        try {
            readReaction(in);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << "for " << c.message << " got: " << message;
            EXPECT_LT(message.size(), 200u) << message;
            for (const char byte : message) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << message;
        }
    }
}

}  // namespace
}  // namespace hifus
