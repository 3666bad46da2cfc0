#pragma once

#include <string>
#include <string_view>

#include "reaction.hpp"

namespace hifus::scan {

// One line of a reaction list. `#` starts a comment; a line with nothing else
// is skipped. A reaction is four numbers read as hifus reads them, or two
// nuclides such as "16O 208Pb" or "16O+208Pb" (p, d, t, a for 1H, 2H, 3H,
// 4He); anything else is an error with hifus's message.
struct ReactionLine {
    enum class Kind { Skip, Reaction, Error };
    Kind kind = Kind::Skip;
    Reaction reaction;
    std::string error;
};

ReactionLine parseReactionLine(std::string_view line);

// Whether the line holds anything but blanks and a comment, without parsing it.
bool isReactionLine(std::string_view line);

}  // namespace hifus::scan
