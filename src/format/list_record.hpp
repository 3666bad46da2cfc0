#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string_view>
#include <variant>

namespace hifus::fmt {

// An item of a list-directed record: an integer or a character string.
using ListItem = std::variant<long long, std::string_view>;

// One list-directed record: an integer fills an I12 field; a character item
// is written verbatim, after one blank unless it follows another character
// item. writeListRecord(out, {" "}) is the empty line (two blanks).
void writeListRecord(std::ostream& out, std::initializer_list<ListItem> items);

}  // namespace hifus::fmt
