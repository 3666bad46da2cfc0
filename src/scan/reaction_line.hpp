#pragma once

#include <string>
#include <string_view>

#include "reaction.hpp"

namespace hifus::scan {

// One line of a reaction list. `#` starts a comment; a line with nothing else
// is skipped. The rest is read by parseReaction, as hifus reads its
// arguments; anything that is no reaction is an error with its message.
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
