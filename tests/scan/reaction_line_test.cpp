/*
 * Tests parseReactionLine, which sorts one line of a reaction list into Skip, Reaction or Error.
 * Blank and comment lines are skipped, and nuclide notation gives the same four numbers as writing
 * them out. A bad line gives an Error carrying its message. For lines of numbers, the expected
 * message is taken from readReaction at run time, so the scan's error rows keep the single-run
 * reader's wording.
 */
#include "scan/reaction_line.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "model/reaction_input.hpp"

namespace hifus::scan {
namespace {

using Kind = ReactionLine::Kind;

TEST(ReactionLine, BlankAndCommentLinesAreSkipped) {
    // A lone "\r" counts as blank, so an empty line of a file with CRLF line ends is skipped
    // rather than reported.
    for (const char* line : {"", "   \t", "# 16 8 208 82", "   # note", "\r"}) {
        EXPECT_EQ(parseReactionLine(line).kind, Kind::Skip) << "'" << line << "'";
        EXPECT_FALSE(isReactionLine(line));
    }
}

TEST(ReactionLine, NuclideNotationNamesTheSameReactionAsFourNumbers) {
    struct Row {
        const char* line;
        Reaction expected;
    };
    // The rows cover symbols in any case, tabs, '+' or spaces between nuclides, the letters p, D,
    // T and a, a superheavy projectile (270Ds, Z 110), a trailing comment, and commas with a
    // fractional mass in a number line.
    const Row rows[] = {
        {"16O 208Pb", {16, 8, 208, 82}},      {"16O+208Pb", {16, 8, 208, 82}},
        {" 16o + 208PB # comment", {16, 8, 208, 82}}, {"48Ca\t248Cm", {48, 20, 248, 96}},
        {"p 208Pb", {1, 1, 208, 82}},         {"D+T", {2, 1, 3, 1}},
        {"a a", {4, 2, 4, 2}},                {"270Ds 4He", {270, 110, 4, 2}},
        {"16 8 208 82 # numbers", {16, 8, 208, 82}}, {"16.5, 8, 208, 82", {16.5, 8, 208, 82}},
    };
    for (const Row& row : rows) {
        const ReactionLine parsed = parseReactionLine(row.line);
        ASSERT_EQ(parsed.kind, Kind::Reaction) << row.line << ": " << parsed.error;
        EXPECT_EQ(parsed.reaction.A1, row.expected.A1) << row.line;
        EXPECT_EQ(parsed.reaction.Z1, row.expected.Z1) << row.line;
        EXPECT_EQ(parsed.reaction.A2, row.expected.A2) << row.line;
        EXPECT_EQ(parsed.reaction.Z2, row.expected.Z2) << row.line;
    }
}

// Lines of numbers fail exactly as hifus fails on them.
TEST(ReactionLine, NumberLinesFailWithHifusMessages) {
    for (const char* line : {"16 8 208", "16 x 208 82", "16 8 208 111", "nan 8 208 82", "16,,208,82"}) {
        std::istringstream in(line);
        std::string expected;
        try {
            readReaction(in);
        } catch (const InputError& error) {
            expected = error.what();
        }
        // Each line must make readReaction throw; if one were accepted, expected would stay empty
        // and nothing would be compared.
        ASSERT_FALSE(expected.empty()) << line;
        const ReactionLine parsed = parseReactionLine(line);
        EXPECT_EQ(parsed.kind, Kind::Error) << line;
        EXPECT_EQ(parsed.error, expected) << line;
    }
}

TEST(ReactionLine, NuclidesAreValidatedLikeNumbers) {
    // The overlong mass number reads as infinity, and the nuclide path refuses it with the number
    // reader's finiteness message.
    const std::pair<const char*, const char*> rows[] = {
        {"16Xx 208Pb", "'16Xx' is not a nuclide: Xx is no element symbol of Z = 1 to 110"},
        {"1He 4He", "charge number Z1 = 2 is above mass number A1 = 1"},
        {"0O 208Pb", "mass number A1 = 0 is below 1"},
        {"16O 99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999Pb",
         "A2 = inf is not a finite number"},
    };
    for (const auto& [line, message] : rows) {
        const ReactionLine parsed = parseReactionLine(line);
        EXPECT_EQ(parsed.kind, Kind::Error) << line;
        EXPECT_EQ(parsed.error, message) << line;
    }
}

}  // namespace
}  // namespace hifus::scan
