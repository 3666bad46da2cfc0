#include "format/real_token.hpp"

#include <cctype>
#include <cstdlib>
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
    if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equalsIgnoringCase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // Validate the shape strictly, then let strtod (C locale) round it.
    std::string normalised(token.substr(0, token.size() - body.size()));
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < body.size() && isDigit(body[i])) normalised += body[i++], ++mantissaDigits;
    if (i < body.size() && body[i] == '.') {
        normalised += body[i++];
        while (i < body.size() && isDigit(body[i])) normalised += body[i++], ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < body.size()) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(body[i])));
        if (letter != 'e' && letter != 'd') return std::nullopt;
        normalised += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) normalised += body[i++];
        std::size_t exponentDigits = 0;
        while (i < body.size() && isDigit(body[i])) normalised += body[i++], ++exponentDigits;
        if (exponentDigits == 0 || i != body.size()) return std::nullopt;
    }
    return std::strtod(normalised.c_str(), nullptr);
}

}  // namespace hifus::fmt
