#include "format/real_token.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <system_error>
#include <limits>
#include <string>

namespace hifus::fmt {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<double> parseRealToken(std::string_view token) {
    std::string_view body = token;
    bool negative = false;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    const bool spelledOut = !body.empty() && std::isalpha(static_cast<unsigned char>(body[0]));
    if (spelledOut && (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity"))) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (spelledOut && equalsIgnoringCase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Validate the shape strictly: digits, an optional point, digits, and an
    // optional exponent with its letter e or d.
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < body.size() && isDigit(body[i])) ++i, ++mantissaDigits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && isDigit(body[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    std::size_t exponentLetter = std::string_view::npos;
    if (i < body.size()) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(body[i])));
        if (letter != 'e' && letter != 'd') return std::nullopt;
        exponentLetter = i++;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < body.size() && isDigit(body[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0 || i != body.size()) return std::nullopt;
    }

    // Round to nearest as strtod does. Tokens are short, so the copy stays in
    // the string's own buffer.
    std::string spelled(body);
    if (exponentLetter != std::string_view::npos) spelled[exponentLetter] = 'e';
    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(spelled.data(), spelled.data() + spelled.size(), magnitude);
    if (error == std::errc::result_out_of_range || end != spelled.data() + spelled.size()) {
        // Overflow becomes an infinity and underflow a zero or subnormal, as
        // the run-time would read them.
        magnitude = std::strtod(spelled.c_str(), nullptr);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace hifus::fmt
