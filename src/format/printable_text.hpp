#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hifus::fmt {

// Outside text as it may appear in a one-line message: bytes outside printable
// ASCII and the backslash are escaped (\x00, \x1b, \\), so nothing from the
// input can end a message early or drive the terminal, and at most `limit`
// characters are kept, then "...".
std::string printableText(std::string_view text, std::size_t limit = 40);

}  // namespace hifus::fmt
