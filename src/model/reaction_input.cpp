/*
 * Turns text into a validated Reaction, accepting either two nuclide words or four list-directed
 * numbers. parseReaction and readReaction look at the first word. If opensNuclides says it starts
 * nuclides, parseNuclides splits the text and maps each word to A and Z through the element
 * symbols. Otherwise the numbers are read with fmt's list scanner, and throwInputError rewords any
 * scanner failure as an InputError. Both paths end in the checks of validated, which parseNuclides
 * reaches through validateReaction.
 */
#include "model/reaction_input.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "format/fd_input_buffer.hpp"
#include "format/list_input.hpp"
#include "format/printable_text.hpp"
#include "format/shortest.hpp"
#include "format/real_token.hpp"
#include "masses/element_tables.hpp"

namespace hifus {
namespace {

constexpr std::array<const char*, 4> kNames = {"A1", "Z1", "A2", "Z2"};
constexpr const char* kExpected = "expected four numbers A1, Z1, A2, Z2 (projectile, then target)";
constexpr const char* kSource = "standard input";

// Four numbers fit in a few lines; a flood of blank lines must still end.
fmt::ListLimits consoleLimits() {
    fmt::ListLimits limits;
    // Only maxInput is set here. maxValue and maxLine keep the ListLimits defaults, and the
    // messages in throwInputError quote those values.
    limits.maxInput = 1024 * 1024;
    return limits;
}

// A value as typed, fit for a one-line message.
std::string shown(std::string_view text) { return fmt::printableText(text); }

void checkNucleus(const fmt::ListValue& mass, const char* massName, const fmt::ListValue& charge,
                  const char* chargeName) {
    // A NaN would pass this test, but validated rejects non-finite values before it calls
    // checkNucleus.
    if (mass.value < 1.0) {
        throw InputError(std::string("mass number ") + massName + " = " + shown(mass.text) + " is below 1");
    }
    // Compared in double: the integer part indexes the element tables.
    const double element = std::trunc(charge.value);
    // e.g. a charge of 82.7 truncates to 82 and passes, while 0.5 truncates to 0 and fails.
    if (element < 1.0 || element > kHeaviestElement) {
        throw InputError(std::string("charge number ") + chargeName + " = " + shown(charge.text) +
                         " is outside 1 to 110 (its integer part names the element)");
    }
    // Compares the untruncated values, so a charge of 8.5 with mass 8 is rejected.
    if (charge.value > mass.value) {
        throw InputError(std::string("charge number ") + chargeName + " = " + shown(charge.text) +
                         " is above mass number " + massName + " = " + shown(mass.text));
    }
}

// The values of a reaction, each with the text its messages quote.
Reaction validated(const std::vector<fmt::ListValue>& values) {
    // Expects exactly four values, since kNames has four names and indices 0 to 3 are read.
    // Finiteness is checked for all four before any nucleus check, so an infinite A2 is reported
    // ahead of an A1 below 1.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i].value)) {
            throw InputError(std::string(kNames[i]) + " = " + shown(values[i].text) + " is not a finite number");
        }
    }
    checkNucleus(values[0], "A1", values[1], "Z1");
    checkNucleus(values[2], "A2", values[3], "Z2");
    return Reaction{values[0].value, values[1].value, values[2].value, values[3].value};
}

using fmt::shortest;

// The message of a list-directed read that failed; `source` prefixes the
// messages that point at a line ("standard input, line 2: "), empty for a
// single line.
[[noreturn]] void throwInputError(const fmt::ListInputError& error, const std::string& source) {
    const std::string where = source.empty() ? "" : source + ", line " + std::to_string(error.line) + ": ";
    // valuesRead is clamped to 3 so that the name is that of the value being read, e.g. 1 names
    // Z1, and 4 or more names Z2.
    const char* name = kNames[static_cast<std::size_t>(std::min(error.valuesRead, 3))];
    switch (error.kind) {
        case fmt::ListInputError::Kind::EndOfInput:
            throw InputError("input ended after " + std::to_string(error.valuesRead) + " of 4 numbers; " + kExpected);
        case fmt::ListInputError::Kind::NotANumber:
            throw InputError(std::string(name) + " = '" + shown(error.token) + "' is not a number; " + kExpected);
        case fmt::ListInputError::Kind::EmptyValue:
            throw InputError(std::string(name) + " is empty (two commas in a row); " + kExpected);
        case fmt::ListInputError::Kind::ValueTooLong:
            throw InputError(where + name + " is longer than " + std::to_string(consoleLimits().maxValue) +
                             " characters: '" + shown(error.token) + "'; " + kExpected);
        case fmt::ListInputError::Kind::LineTooLong:
            throw InputError(where + "the line is longer than " + std::to_string(consoleLimits().maxLine) +
                             " characters; " + kExpected);
        case fmt::ListInputError::Kind::InputTooLong:
            throw InputError((source.empty() ? std::string("the input") : source) + ": no four numbers in its first " +
                             std::to_string(consoleLimits().maxInput) + " bytes; " + kExpected);
    }
    // Reached only for a kind the switch does not handle; the error's own text is used.
    throw InputError(error.what());
}

// The same six characters that isspace accepts in the C locale, without depending on the current
// locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

// A word shaped as a nuclide: a mass number and one or two letters, or a
// single p, d, t or a.
struct NuclideWord {
    std::string_view digits;
    std::string_view letters;
};

// e.g. "208Pb" splits into "208" and "Pb". "Pb208" fails because its letter part is longer than
// two. A lone letter is accepted only as p, d, t or a, in either case.
std::optional<NuclideWord> nuclideShape(std::string_view word) {
    std::size_t split = 0;
    while (split < word.size() && std::isdigit(static_cast<unsigned char>(word[split]))) ++split;
    const std::string_view digits = word.substr(0, split);
    const std::string_view letters = word.substr(split);
    if (letters.empty() || letters.size() > 2) return std::nullopt;
    for (const char c : letters) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    }
    if (digits.empty() &&
        !(letters.size() == 1 && std::string_view("pdtaPDTA").find(letters[0]) != std::string_view::npos)) {
        return std::nullopt;
    }
    return NuclideWord{digits, letters};
}

// Whether a first word that is no number opens two nuclides ("16O",
// "16O+208Pb", "O+208Pb"); anything else is read, and reported, as four
// numbers.
bool opensNuclides(std::string_view word) {
    // A first word that reads as a real number always goes to the numeric reader, whatever its
    // shape.
    if (fmt::parseRealToken(word)) return false;
    const std::size_t plus = word.find('+');
    // A plus after the first character marks nuclides even when the words are malformed, so that
    // parseNuclides reports them. A leading plus is left to the number reader.
    return (plus != std::string_view::npos && plus > 0) || nuclideShape(word).has_value();
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

int elementNumber(std::string_view letters) {
    for (int Z = 1; Z <= kHeaviestElement; ++Z) {
        std::string_view symbol = elementSymbol(Z);
        // A trailing blank in a table symbol is dropped before comparing. The first match wins,
        // and 0 means that no symbol matched.
        if (symbol.back() == ' ') symbol.remove_suffix(1);
        if (sameLetters(symbol, letters)) return Z;
    }
    return 0;
}

// Mass number and charge number of a nuclide word.
std::pair<double, double> nuclide(std::string_view word) {
    const auto shape = nuclideShape(word);
    if (!shape) throw InputError("'" + shown(word) + "' is not a nuclide such as 16O, 208Pb or p, d, t, a");
    if (shape->digits.empty()) {
        // Only p, d, t and a reach this switch, because nuclideShape rejects any other lone
        // letter, so the default case is a, 4He.
        switch (std::tolower(static_cast<unsigned char>(shape->letters[0]))) {
            case 'p': return {1.0, 1.0};
            case 'd': return {2.0, 1.0};
            case 't': return {3.0, 1.0};
            default: return {4.0, 2.0};
        }
    }
    const int Z = elementNumber(shape->letters);
    if (Z == 0) {
        throw InputError("'" + shown(word) + "' is not a nuclide: " + shown(shape->letters) +
                         " is no element symbol of Z = 1 to 110");
    }
    double A = 0.0;
    const auto read = std::from_chars(shape->digits.data(), shape->digits.data() + shape->digits.size(), A);
    // A digit string out of range for a double becomes infinity, which validateReaction then
    // rejects as not finite.
    if (read.ec != std::errc()) A = std::numeric_limits<double>::infinity();  // too many digits for a double
    return {A, static_cast<double>(Z)};
}

// Two nuclides separated by blanks, or by one plus sign or comma.
Reaction parseNuclides(std::string_view text) {
    text = trimmed(text);
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i])) ++i;
    };
    const auto word = [&] {
        skipBlanks();
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]) && text[i] != '+' && text[i] != ',') ++i;
        return text.substr(start, i - start);
    };
    const std::string_view first = word();
    skipBlanks();
    // At most one separator is consumed, so "16O++208Pb" leaves an empty second word and is
    // rejected as not two nuclides.
    if (i < text.size() && (text[i] == '+' || text[i] == ',')) ++i;
    const std::string_view second = word();
    skipBlanks();
    // Tells a lone nuclide apart from other malformed text: this holds only when nothing follows
    // the first word.
    if (second.empty() && i == text.size()) {
        throw InputError("'" + shown(text) + "' is one nuclide; a reaction is two, such as 16O+208Pb");
    }
    if (second.empty() || i != text.size()) {
        throw InputError("'" + shown(text) + "' is not two nuclides such as 16O+208Pb");
    }
    const auto [A1, Z1] = nuclide(first);
    const auto [A2, Z2] = nuclide(second);
    const Reaction reaction{A1, Z1, A2, Z2};
    // Nuclide values go through the same checks as typed numbers, e.g. "1Pb" gives Z = 82 above A
    // = 1 and is rejected.
    validateReaction(reaction);
    return reaction;
}

// Four numbers and nothing after them.
Reaction parseNumbers(std::string_view text) {
    // The text is copied into a stream so that the same list scanner as the console reads it.
    std::istringstream in{std::string(text)};
    fmt::ListScanner scan(*in.rdbuf(), consoleLimits());
    std::vector<fmt::ListValue> values;
    try {
        values = fmt::readListValues(scan, 4, {});
        // Empty values after the fourth number are passed over; only a real fifth value is an
        // error.
        for (auto item = scan.next(); item != fmt::ListScanner::Item::End; item = scan.next()) {
            if (item == fmt::ListScanner::Item::Value) {
                throw InputError("a fifth value '" + shown(scan.text()) + "' follows Z2 = " + shown(values[3].text) +
                                 "; " + kExpected);
            }
        }
    } catch (const fmt::ListInputError& error) {
        // An empty source gives messages without a line prefix, as suits a single line.
        throwInputError(error, {});
    }
    return validated(values);
}

}  // namespace

// Each value's text is its shortest form, so messages quote values as they are printed elsewhere.
void validateReaction(const Reaction& reaction) {
    std::vector<fmt::ListValue> values;
    for (const double value : {reaction.A1, reaction.Z1, reaction.A2, reaction.Z2}) {
        values.push_back({shortest(value), value});
    }
    validated(values);
}

Reaction parseReaction(std::string_view text) {
    // The first word ends at a blank or comma, e.g. "16,8,208,82" tests "16", while "16O+208Pb"
    // tests the whole word, which opensNuclides recognises by its plus.
    text = trimmed(withoutByteOrderMark(text));
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end]) && text[end] != ',') ++end;
    return opensNuclides(text.substr(0, end)) ? parseNuclides(text) : parseNumbers(text);
}

Reaction parseReactionWords(std::span<const std::string> words) {
    // Joining the words with blanks lets ["16O", "208Pb"], ["16O+208Pb"] and four number words all
    // go through parseReaction.
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return parseReaction(text);
}

Reaction readReaction(std::istream& in) {
    fmt::ListScanner scan(*in.rdbuf(), consoleLimits());
    std::vector<fmt::ListValue> values;
    try {
        const fmt::ListScanner::Item item = scan.next();
        // Empty input and a leading empty value are raised as ListInputErrors so that
        // throwInputError words them like any later failure.
        if (item == fmt::ListScanner::Item::End) {
            throw fmt::ListInputError(fmt::ListInputError::Kind::EndOfInput, {}, scan.line(), 0, "no input");
        }
        if (item == fmt::ListScanner::Item::NullValue) {
            throw fmt::ListInputError(fmt::ListInputError::Kind::EmptyValue, {}, scan.line(), 0, "empty value");
        }
        std::string_view first = scan.text();
        if (scan.line() == 1) first = withoutByteOrderMark(first);
        if (opensNuclides(first)) {
            // The first token joined with the rest of its line gives the text parseNuclides
            // splits.
            const std::string line = std::string(first) + scan.takeRestOfLine();
            return parseNuclides(line);
        }
        const auto value = fmt::parseRealToken(first);
        if (!value) {
            throw fmt::ListInputError(fmt::ListInputError::Kind::NotANumber, std::string(first), scan.line(), 0,
                                      "not a number");
        }
        // The first value is already consumed, so it is handed in with its text as the first of
        // the four that readListValues returns.
        values = fmt::readListValues(scan, 4, {{std::string(first), *value}});
    } catch (const fmt::ReadError& error) {
        // A ReadError becomes an InputError with the same message, so callers catch a single type.
        throw InputError(error.what());
    } catch (const fmt::ListInputError& error) {
        throwInputError(error, kSource);
    }
    return validated(values);
}

}  // namespace hifus
