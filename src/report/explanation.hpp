#pragma once

#include <iosfwd>

namespace hifus {

// What each console line says, with units: the text of hifus --explain,
// from the table of result fields.
void writeConsoleExplanation(std::ostream& out);

}  // namespace hifus
