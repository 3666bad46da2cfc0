/*
 * Tests the list-directed input path. parseRealToken decides which tokens count as reals.
 * readListValues reads a requested number of values separated by blanks, commas and line ends, and
 * throws ListInputError with the kind, the values read so far, the offending token and the line.
 * ListLimits caps the length of a value, of a line and of the whole input. printableText makes raw
 * input fit for a message, and FdInputBuffer reads a file descriptor as a stream buffer, turning a
 * failed read into ReadError.
 */
#include "format/list_input.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "format/fd_input_buffer.hpp"
#include "format/printable_text.hpp"
#include "format/real_token.hpp"

namespace hifus::fmt {
namespace {

using testing::AllOf;
using testing::Field;
using testing::Throws;

// Accepts the Fortran D exponent in either case, a leading sign, and a point at either end of the
// digits.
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

// Non-finite spellings and overflow parse successfully, so checking finiteness is left to the
// caller.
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

// Every text must yield 16, 8, 208 and 82. Reading stops once the fourth value is read, which is
// why trailing junk, or a megabyte of NUL bytes, does not matter.
TEST(ListInput, SeparatorsAreBlanksCommasAndLineEnds) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"one line", "16 8 208 82\n"},
        {"commas", "16,8,208,82\n"},
        {"commas and blanks", "16 , 8,\t208 ,82\n"},
        {"several lines", "16\n8\n\n208 82\n"},
        {"crlf", "16 8\r\n208 82\r\n"},
        {"no final line end", "16 8 208 82"},
        {"rest of the last line ignored", "16 8 208 82 junk\n"},
        {"rest of the last line not even read", "16 8 208 82 " + std::string(1 << 20, '\0')},
        {"mixed spellings", "1.6e1 8. 2.08D2 82\n"},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        const auto values = readListValues(in, 4);
        EXPECT_EQ(values.size(), 4u) << c.name;
        // Skips the indexing below when too few values came back, so a failure reports instead of
        // reading past the end.
        if (values.size() != 4) continue;
        EXPECT_EQ(values[0].value, 16.0) << c.name;
        EXPECT_EQ(values[1].value, 8.0) << c.name;
        EXPECT_EQ(values[2].value, 208.0) << c.name;
        EXPECT_EQ(values[3].value, 82.0) << c.name;
    }
}

// valuesRead counts the values read before the failure. Two commas with nothing between them make
// an empty value even across a line end: in "16\n8,\n,208" the error comes after 2 values.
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
        {"16\n8,\n,208 82\n", ListInputError::Kind::EmptyValue, 2, ""},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        // The lambda must throw ListInputError whose kind, valuesRead and token all match the row.
        EXPECT_THAT([&] { readListValues(in, 4); },
                    Throws<ListInputError>(AllOf(Field(&ListInputError::kind, c.kind),
                                                 Field(&ListInputError::valuesRead, c.valuesRead),
                                                 Field(&ListInputError::token, c.token))))
            << "'" << c.text << "'";
    }
}

// The limits are small so each one can be crossed with short texts.
TEST(ListInput, LimitsEndEndlessInputWithTheLineWhereItHappened) {
    ListLimits limits;
    limits.maxValue = 8;
    limits.maxLine = 20;
    limits.maxInput = 100;
    const struct {
        const char* name;
        std::string text;
        ListInputError::Kind kind;
        long line;
        int valuesRead;
    } cases[] = {
        {"value of 9 characters", "16 8\n123456789 82\n", ListInputError::Kind::ValueTooLong, 2, 2},
        {"NUL bytes make one long value", "16 " + std::string(50, '\0'), ListInputError::Kind::ValueTooLong, 1, 1},
        {"21 blanks", "16\n8\n" + std::string(21, ' ') + "208 82\n", ListInputError::Kind::LineTooLong, 3, 2},
        // Byte 101 is the line end of line 99: bytes 1 to 3 are "16\n", byte k the end of line k - 2.
        {"endless empty lines", "16\n" + std::string(200, '\n'), ListInputError::Kind::InputTooLong, 99, 1},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.text);
        try {
            readListValues(in, 4, limits);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "no error for " << c.name;
        } catch (const ListInputError& error) {
            EXPECT_EQ(error.kind, c.kind) << c.name;
            EXPECT_EQ(error.line, c.line) << c.name;
            EXPECT_EQ(error.valuesRead, c.valuesRead) << c.name;
        }
    }

    // Exactly at every limit is fine.
    std::istringstream in("12345678 8\n" + std::string(16, ' ') + "1 2\n");
    // The 8-character value fills maxValue exactly, and the second line stays within maxLine, so
    // no error is raised.
    EXPECT_EQ(readListValues(in, 4, limits)[0].value, 12345678.0);
}

// Non-printable bytes become \xNN and a backslash is doubled. Text longer than the limit is cut
// and "..." is added. In "123\x1b" with limit 6, the four-character escape would end at 7, so it
// is dropped whole rather than split.
TEST(PrintableText, EscapesWhatIsNotPrintableAndShortens) {
    const struct {
        std::string text;
        std::size_t limit;
        const char* shown;
    } cases[] = {
        {"16", 40, "16"},
        {std::string("16\0", 3), 40, "16\\x00"},
        {"\x1b[31mred\x7f\xc3\xa9", 40, "\\x1b[31mred\\x7f\\xc3\\xa9"},
        {"a\\b\n", 40, "a\\\\b\\x0a"},
        {std::string(50, '7'), 40, "7777777777777777777777777777777777777777..."},
        {std::string(40, '7'), 40, "7777777777777777777777777777777777777777"},
        // An escape is never cut in half.
        {"123\x1b", 6, "123..."},
    };
    for (const auto& c : cases) EXPECT_EQ(printableText(c.text, c.limit), c.shown) << c.shown;
}

// Reading from a directory descriptor fails with EISDIR. That must surface as ReadError naming the
// source, not as an ordinary end of input.
TEST(FdInputBuffer, AFailedReadIsAnErrorNotTheEnd) {
    const int fd = ::open("/", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    FdInputBuffer buffer(fd, "standard input");
    try {
        buffer.sgetc();
        ADD_FAILURE() << "reading a directory succeeded";
    } catch (const ReadError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot read standard input: Is a directory");
    }
    ::close(fd);

    // A pipe read to its end returns the written text and sets eof without throwing.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_EQ(::write(pipeEnds[1], "16 8", 4), 4);
    ::close(pipeEnds[1]);
    FdInputBuffer piped(pipeEnds[0], "pipe");
    std::istream in(&piped);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "16 8");
    EXPECT_TRUE(in.eof());
    ::close(pipeEnds[0]);
}

}  // namespace
}  // namespace hifus::fmt
