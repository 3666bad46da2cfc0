#include "format/list_input.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "format/real_token.hpp"

namespace hifus::fmt {
namespace {

using testing::AllOf;
using testing::Field;
using testing::Throws;

TEST(RealToken, AcceptsTheSpellingsOfAReal) {
    const struct {
        const char* token;
        double value;
    } cases[] = {
        {"16", 16.0},       {"16.", 16.0},  {"1.6e1", 16.0}, {"1.6E+01", 16.0}, {"1.6d1", 16.0},
        {"1.6D1", 16.0},    {"+16", 16.0},  {"-2.5", -2.5},  {".5", 0.5},       {"16.7", 16.7},
        {"0.100", 0.1},     {"2e-1", 0.2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseRealToken(c.token), std::optional<double>(c.value)) << c.token;
    }
}

TEST(RealToken, NonFiniteSpellingsAndOverflowParseButAreNotFinite) {
    for (const char* token : {"inf", "-Infinity", "NaN", "1e999"}) {
        const auto value = parseRealToken(token);
        ASSERT_TRUE(value.has_value()) << token;
        EXPECT_FALSE(std::isfinite(*value)) << token;
    }
}

TEST(RealToken, RejectsEverythingElse) {
    for (const char* token : {"", "foo", "16O", "1.6e", "e5", ".", "+", "1..2", "0x10", "1,6", "1.6f1", "16/"}) {
        EXPECT_FALSE(parseRealToken(token).has_value()) << "'" << token << "'";
    }
}

TEST(ListInput, SeparatorsAreBlanksCommasAndLineEnds) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"one line", "16 8 208 82\n"},
        {"commas", "16,8,208,82\n"},
        {"commas and blanks", "16 , 8,\t208 ,82\n"},
        {"several lines", "16\n8\n\n208 82\n"},
        {"crlf", "16 8\r\n208 82\r\n"},
        {"no final line end", "16 8 208 82"},
        {"rest of the last line ignored", "16 8 208 82 junk\n"},
        {"mixed spellings", "1.6e1 8. 2.08D2 82\n"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        const auto values = readListValues(in, 4);
        EXPECT_EQ(values.size(), 4u) << c.name;
        if (values.size() != 4) continue;
        EXPECT_EQ(values[0].value, 16.0) << c.name;
        EXPECT_EQ(values[1].value, 8.0) << c.name;
        EXPECT_EQ(values[2].value, 208.0) << c.name;
        EXPECT_EQ(values[3].value, 82.0) << c.name;
    }
}

TEST(ListInput, ReportsWhatWentWrongAndWhere) {
    const struct {
        const char* text;
        ListInputError::Kind kind;
        int valuesRead;
        const char* token;
    } cases[] = {
        {"16 8 208\n", ListInputError::Kind::EndOfInput, 3, ""},
        {"", ListInputError::Kind::EndOfInput, 0, ""},
        {"16 8 foo 82\n", ListInputError::Kind::NotANumber, 2, "foo"},
        {"16,,208,82\n", ListInputError::Kind::EmptyValue, 1, ""},
        {",16 8 208 82\n", ListInputError::Kind::EmptyValue, 0, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        EXPECT_THAT([&] { readListValues(in, 4); },
                    Throws<ListInputError>(AllOf(Field(&ListInputError::kind, c.kind),
                                                 Field(&ListInputError::valuesRead, c.valuesRead),
                                                 Field(&ListInputError::token, c.token))))
            << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace hifus::fmt
