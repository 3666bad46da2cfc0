/*
 * Reads a nuclide name into A and Z, ignoring blanks anywhere and letter case in the symbol. Two
 * forms are accepted: a mass number followed by an element symbol, or one of the light-particle
 * letters p, d, t or a. It returns false when the text fits neither form, or when A is below Z; in
 * that last case A and Z have already been written.
 */
#include <cctype>
#include <string>

#include "cc/input/program_input.hpp"
#include "masses/element_tables.hpp"

namespace hifus::cc {

bool parseNuclide(const std::string& raw, double& A, double& Z) {
    std::string text;
    for (char c : raw)
        if (!std::isspace(static_cast<unsigned char>(c))) text += c;
    if (text == "p" || text == "d" || text == "t" || text == "a") {
        A = text == "p" ? 1 : text == "d" ? 2 : text == "t" ? 3 : 4;
        Z = text == "a" ? 2 : 1;
        return true;
    }
    std::size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // One to three leading digits and a symbol after them are required: "16" alone, "O" alone and
    // "1000O" all fail.
    if (i == 0 || i > 3 || i == text.size()) return false;
    const std::string symbol = text.substr(i);
    for (int z = 1; z <= kHeaviestElement; ++z) {
        std::string known(elementSymbol(z));
        while (!known.empty() && known.back() == ' ') known.pop_back();
        if (known.size() != symbol.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < known.size(); ++k)
            same = same && std::tolower(static_cast<unsigned char>(known[k])) ==
                               std::tolower(static_cast<unsigned char>(symbol[k]));
        if (same) {
            A = std::stoi(text.substr(0, i));
            Z = z;
            // For example "2h" gives A = 2, Z = 1 and true, while "1he" gives A = 1, Z = 2 and
            // false.
            return A >= Z;
        }
    }
    return false;
}

}  // namespace hifus::cc
