/*
 * Parses one line of a reaction list into a reaction or an error message. Text after `#` and
 * surrounding blanks are dropped first, and an empty rest gives a Skip line. A line of exactly two
 * nuclide-shaped tokens, such as `16O 208Pb` or `16O+208Pb`, is turned directly into mass and
 * charge numbers; any other text goes to readReaction. An InputError from either path becomes an
 * Error line carrying its message instead of propagating.
 */
#include "scan/reaction_line.hpp"

#include <cctype>
#include <charconv>
#include <limits>
#include <optional>
#include <sstream>

#include "masses/element_tables.hpp"
#include "model/reaction_input.hpp"

namespace hifus::scan {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view withoutComment(std::string_view line) {
    const std::size_t hash = line.find('#');
    return hash == std::string_view::npos ? line : line.substr(0, hash);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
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
    // A case-insensitive linear search over Z = 1 to kHeaviestElement; 0 means no symbol matched.
    for (int Z = 1; Z <= kHeaviestElement; ++Z) {
        if (sameLetters(elementSymbol(Z), letters)) return Z;
    }
    return 0;
}

// A token shaped as a nuclide: a mass number and one or two letters, or a
// single p, d, t or a.
struct NuclideToken {
    std::string_view digits;
    std::string_view letters;
};

std::optional<NuclideToken> nuclideShape(std::string_view token) {
    std::size_t split = 0;
    while (split < token.size() && std::isdigit(static_cast<unsigned char>(token[split]))) ++split;
    const std::string_view digits = token.substr(0, split);
    const std::string_view letters = token.substr(split);
    // `16O` splits into the digits 16 and the letter O, while `16` or `16Abc` are rejected.
    if (letters.empty() || letters.size() > 2) return std::nullopt;
    for (const char c : letters) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return std::nullopt;
    }
    // Without a mass number, only a single p, d, t or a in either case passes; `O` alone is no
    // nuclide shape.
    if (digits.empty() && !(letters.size() == 1 && std::string_view("pdtaPDTA").find(letters[0]) != std::string_view::npos)) {
        return std::nullopt;
    }
    return NuclideToken{digits, letters};
}

// Two nuclide-shaped tokens separated by blanks or a plus sign.
std::optional<std::pair<NuclideToken, NuclideToken>> nuclidePair(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end]) && text[end] != '+') ++end;
    const std::string_view first = text.substr(0, end);
    std::string_view rest = trimmed(text.substr(end));
    if (!rest.empty() && rest.front() == '+') rest = trimmed(rest.substr(1));
    for (const char c : rest) {
        if (isBlank(c) || c == '+') return std::nullopt;
    }
    const auto a = nuclideShape(first);
    const auto b = nuclideShape(rest);
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

// Mass number and charge number of a nuclide token; throws InputError for a
// symbol of no element.
std::pair<double, double> nuclide(const NuclideToken& token) {
    if (token.digits.empty()) {
        // Only p, d, t and a reach this point without digits, so the default is the alpha.
        switch (std::tolower(static_cast<unsigned char>(token.letters[0]))) {
            case 'p': return {1.0, 1.0};
            case 'd': return {2.0, 1.0};
            case 't': return {3.0, 1.0};
            default: return {4.0, 2.0};
        }
    }
    const int Z = elementNumber(token.letters);
    // The shape does not prove the symbol: `16Xx` passes nuclideShape and is rejected here.
    if (Z == 0) {
        throw InputError("'" + std::string(token.digits) + std::string(token.letters) + "' is not a nuclide: " +
                         std::string(token.letters) + " is no element symbol of Z = 1 to 110");
    }
    double A = 0.0;
    const auto read = std::from_chars(token.digits.data(), token.digits.data() + token.digits.size(), A);
    // The result is infinity rather than a wrong finite value, and validateReaction receives it.
    if (read.ec != std::errc()) A = std::numeric_limits<double>::infinity();  // too many digits for a double
    return {A, static_cast<double>(Z)};
}

}  // namespace

// Uses the same stripping as parseReactionLine, so this is true exactly when parseReactionLine
// would not return a Skip line.
bool isReactionLine(std::string_view line) { return !trimmed(withoutComment(line)).empty(); }

ReactionLine parseReactionLine(std::string_view line) {
    const std::string_view text = trimmed(withoutComment(line));
    if (text.empty()) return {};
    ReactionLine parsed;
    try {
        // A token pair is validated here; text of any other shape goes to readReaction, which
        // gives the message for text that is no reaction.
        if (const auto pair = nuclidePair(text)) {
            const auto [A1, Z1] = nuclide(pair->first);
            const auto [A2, Z2] = nuclide(pair->second);
            parsed.reaction = Reaction{A1, Z1, A2, Z2};
            validateReaction(parsed.reaction);
        } else {
            std::istringstream in{std::string(text)};
            parsed.reaction = readReaction(in);
        }
        // Set only after both paths succeed, so a throw leaves the kind for the catch to set.
        parsed.kind = ReactionLine::Kind::Reaction;
    } catch (const InputError& error) {
        parsed.kind = ReactionLine::Kind::Error;
        parsed.error = error.what();
    }
    return parsed;
}

}  // namespace hifus::scan
