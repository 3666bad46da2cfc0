#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hifus {

// Splits one CSV row (without its line end) into its fields: a field may be
// quoted ("a, b"), with "" for a quote inside; commas outside quotes
// separate. Never fails: an unclosed quote runs to the end of the row, and
// an empty row is one empty field.
std::vector<std::string> csvFields(std::string_view row);

}  // namespace hifus
