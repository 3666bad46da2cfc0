#include "format/fixed_field.hpp"

#include <cmath>
#include <array>
#include <charconv>
#include <string_view>

namespace hifus::fmt {
namespace {

std::string rightJustified(std::string_view text, int width) {
    if (static_cast<int>(text.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    std::string field(static_cast<std::size_t>(width) - text.size(), ' ');
    field += text;
    return field;
}

std::string nonFinite(double value, int width) {
    if (std::isnan(value)) return rightJustified("NaN", width);
    const bool negative = value < 0;
    const std::string_view longForm = negative ? "-Infinity" : "Infinity";
    const std::string_view shortForm = negative ? "-Inf" : "Inf";
    if (static_cast<int>(longForm.size()) <= width) return rightJustified(longForm, width);
    return rightJustified(shortForm, width);
}

}  // namespace

std::string fixedField(double value, int width, int decimals) {
    if (width < 1) return {};
    if (!std::isfinite(value)) return nonFinite(value, width);

    // Nearest rounding of the exact binary value, as the run-time does; with
    // no decimals the point stays ("16." under F8.0).
    std::array<char, 400> buffer;  // any finite double in fixed notation, with a few decimals
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc()) return std::string(static_cast<std::size_t>(width), '*');
    std::string text(buffer.data(), end);
    if (decimals == 0) text += '.';

    if (static_cast<int>(text.size()) > width) {
        // The leading zero of "0.xx" is optional and goes first.
        const std::size_t zero = text[0] == '-' ? 1 : 0;
        if (text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
    }
    return rightJustified(text, width);
}

std::string integerField(long long value, int width) {
    if (width < 1) return {};
    return rightJustified(std::to_string(value), width);
}

}  // namespace hifus::fmt
