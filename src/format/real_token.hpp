#pragma once

#include <optional>
#include <string_view>

namespace hifus::fmt {

// A real value as list-directed input spells it: "16", "16.", ".5", "1.6e1",
// "1.6E+01", "1.6d1" (Fortran's double-precision exponent letter), with an
// optional sign; also "Inf", "Infinity" and "NaN" in any case. Returns nothing
// for anything else. Overflow gives an infinity, as the run-time would.
std::optional<double> parseRealToken(std::string_view token);

}  // namespace hifus::fmt
