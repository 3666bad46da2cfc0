/*
 * Tests reading a reaction as A1, Z1, A2, Z2 from a stream with readReaction, and from one text or
 * a list of words with parseReaction and parseReactionWords. Numbers and nuclide notation such as
 * 16O+208Pb, with element symbols and p, d, t, a, must name the same nuclei. A byte-order mark is
 * skipped only at the start. Every refusal is an InputError with a short, printable message.
 */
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

// 16.7 is kept as typed, not rounded to a mass number. A comma and a line end both separate
// values.
TEST(ReactionInput, ReadsFourValuesAsTyped) {
    std::istringstream in("16.7, 8\n208 82\n");
    const Reaction reaction = readReaction(in);
    EXPECT_EQ(reaction.A1, 16.7);
    EXPECT_EQ(reaction.Z1, 8.0);
    EXPECT_EQ(reaction.A2, 208.0);
    EXPECT_EQ(reaction.Z2, 82.0);
}

// Z = 110.9 is accepted, while 111 and 0.9 are refused in the cases below.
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
    // Each message must contain the expected text, stay under 200 bytes, and hold only printable
    // ASCII. The escaping of NUL and ESC and the 40-character cut keep it one line.
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        try {
            readReaction(in);
            // Reached only when readReaction returns, so any accepted case fails the test.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const InputError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << "for " << c.message << " got: " << message;
            EXPECT_LT(message.size(), 200u) << message;
            // The 10 MiB run of zeros trips the 1024-character value limit. The 2 MiB of newlines
            // trips the 1048576-byte search limit before the input ends.
            for (const char byte : message) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << message;
        }
    }
}

// Every notation of the one reader; the expected numbers are the mass numbers
// as written and the elements' charge numbers (O 8, Pb 82, Si 14, Zr 40, Ca 20,
// Cm 96, Ds 110, H 1, He 2).
TEST(ParseReaction, EveryNotationNamesTheSameNuclei) {
    const struct {
        std::string text;
        Reaction expected;
    } cases[] = {
        {"16O+208Pb", {16, 8, 208, 82}},       {"16O 208Pb", {16, 8, 208, 82}},
        {" 16o + 208PB ", {16, 8, 208, 82}},   {"28Si,92Zr", {28, 14, 92, 40}},
        {"28si , 92zr", {28, 14, 92, 40}},     {"48Ca\t248Cm", {48, 20, 248, 96}},
        {"p 208Pb", {1, 1, 208, 82}},          {"D+T", {2, 1, 3, 1}},
        {"a a", {4, 2, 4, 2}},                 {"270Ds 4He", {270, 110, 4, 2}},
        {"16 8 208 82", {16, 8, 208, 82}},     {"16.5, 8, 208, 82,", {16.5, 8, 208, 82}},
        {"\xEF\xBB\xBF" "16O+208Pb", {16, 8, 208, 82}}, {"\xEF\xBB\xBF" "16 8 208 82", {16, 8, 208, 82}},
    };
    for (const auto& c : cases) {
        Reaction r;
        // The result is assigned inside ASSERT_NO_THROW, so a throw stops this case before the
        // comparisons read a default Reaction.
        ASSERT_NO_THROW(r = parseReaction(c.text)) << c.text;
        EXPECT_EQ(r.A1, c.expected.A1) << c.text;
        EXPECT_EQ(r.Z1, c.expected.Z1) << c.text;
        EXPECT_EQ(r.A2, c.expected.A2) << c.text;
        EXPECT_EQ(r.Z2, c.expected.Z2) << c.text;
    }
    const std::vector<std::string> words = {"16O", "208Pb"};
    // The words come already split, as they would from separate arguments, and give the same
    // nuclei.
    EXPECT_EQ(parseReactionWords(words).Z2, 82.0);
}

TEST(ParseReaction, WhatIsNoReactionIsNamed) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"16 8 208 82 5", "a fifth value '5' follows Z2 = 82; expected four numbers A1, Z1, A2, Z2"},
        {"16,8,208,82,,x", "a fifth value 'x' follows Z2 = 82"},
        {"16 8 208", "input ended after 3 of 4 numbers"},
        {"", "input ended after 0 of 4 numbers"},
        {"16 8 208Pb 82", "A2 = '208Pb' is not a number"},
        {"16O", "'16O' is one nuclide; a reaction is two, such as 16O+208Pb"},
        {"16O+208Pb+4He", "'16O+208Pb+4He' is not two nuclides such as 16O+208Pb"},
        {"16O 208Pb 5", "'16O 208Pb 5' is not two nuclides"},
        {"16O+82", "'82' is not a nuclide such as 16O, 208Pb or p, d, t, a"},
        {"16Xx 208Pb", "'16Xx' is not a nuclide: Xx is no element symbol of Z = 1 to 110"},
        {"7O+16O", "charge number Z1 = 8 is above mass number A1 = 7"},
        // A mark inside the text is no mark at the start of a file.
        {"16O \xEF\xBB\xBF" "208Pb", "is not a nuclide such as"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT([&] { parseReaction(c.text); }, ThrowsMessage<InputError>(HasSubstr(c.message))) << c.text;
    }
}

// The prompt reads nuclides too, and keeps Fortran's read of numbers: what
// follows the fourth on its line is not read.
TEST(ReactionInput, ThePromptReadsNuclidesAndPassesOverAByteOrderMark) {
    // At the prompt a fifth value on the line is passed over, unlike parseReaction, which refuses
    // "16 8 208 82 5" above.
    for (const std::string text : {"16O 208Pb\n", "16o+208pb\n16 8 208 82\n", "\xEF\xBB\xBF" "16 8\n208 82\n",
                                   "16 8 208 82 5\n", "\xEF\xBB\xBF" "16O,208Pb"}) {
        std::istringstream in(text);
        const Reaction r = readReaction(in);
        EXPECT_EQ(r.A1, 16.0) << text;
        EXPECT_EQ(r.Z2, 82.0) << text;
    }
    // A bad symbol in nuclide notation is still refused at the prompt.
    std::istringstream in("16O 208Xx\n");
    EXPECT_THAT([&] { readReaction(in); }, ThrowsMessage<InputError>(HasSubstr("'208Xx' is not a nuclide")));
}

}  // namespace
}  // namespace hifus
