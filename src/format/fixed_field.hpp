#pragma once

#include <string>

namespace hifus::fmt {

// Fw.d: the value rounded to d decimals, right-justified in w columns; a
// leading "0" only where it fits; w asterisks when even that does not fit.
// Values that are not finite read NaN, Infinity or Inf, as Fortran run-times
// print them.
std::string fixedField(double value, int width, int decimals);

// Iw: right-justified integer, w asterisks when it does not fit.
std::string integerField(long long value, int width);

}  // namespace hifus::fmt
