#pragma once

#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "reaction.hpp"

namespace hifus {

// Input that cannot be a reaction; what() names the offending value and says
// what is expected.
class InputError : public Error {
public:
    using Error::Error;
};

// The one reader of reactions, shared by hifus, hifus-scan and Python. A
// reaction is written either as two nuclides, a mass number and an element
// symbol in any case ("16O+208Pb", "16o 208PB", "28Si,92Zr"; p, d, t, a for
// 1H, 2H, 3H, 4He), or as four numbers A1, Z1, A2, Z2 separated by blanks or
// commas. Every reaction is checked as validateReaction checks it.

// One line or argument: nothing may follow the reaction, so a fifth number
// is an error naming it. A UTF-8 byte-order mark in front is passed over.
Reaction parseReaction(std::string_view text);

// Command-line words: one word holding the whole reaction, two nuclides, or
// four numbers.
Reaction parseReactionWords(std::span<const std::string> words);

// The prompt's read: four numbers with one list-directed read (they may span
// lines; what follows the fourth on its line is not read), or two nuclides
// on the first line that holds anything.
Reaction readReaction(std::istream& in);

// Checks that the values name two nuclei: finite, mass numbers of at least 1,
// charge numbers whose integer part is an element 1..110, and no charge above
// its mass number. Messages quote each value in its shortest form.
void validateReaction(const Reaction& reaction);

// A UTF-8 byte-order mark, which some editors put at the start of a text file.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace hifus
