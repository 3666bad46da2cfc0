#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/run_result.hpp"

namespace hifus {

// The columns of a result row, in order: the line, the reaction, the fields
// of report/fields.hpp that the CSV carries (the reaction's numbers, the
// status, the computed values), the warnings and the error.
const std::string& csvHeader();

// How many columns every row has.
std::size_t csvColumnCount();

// The shortest text that reads back to the same double.
std::string csvNumber(double value);

// A text field that no reader can split: commas become semicolons, double
// quotes single ones, line breaks blanks. No field is ever quoted, so that
// readers that know nothing of CSV quoting (numpy.genfromtxt) see the same
// columns in every row as the csv module and pandas do.
std::string csvField(std::string_view text);

// Between the warnings of one row; a warning itself never holds it.
inline constexpr std::string_view kWarningSeparator = " | ";

// The reaction as the output files name it: "16O+208Pb", mass numbers
// truncated toward zero.
std::string reactionText(const Reaction& reaction);

// One row, with its line end, for the reaction of input line `line`. Status
// is "warning" when the run warned; a non-empty `error` (a failure after the
// computation, such as an output file that could not be written) makes it
// "error" and keeps the values.
std::string csvRow(long line, const RunResult& run, std::string_view error = {});

// The row of a line that is not a reaction: only the line, the status and
// the message.
std::string csvErrorRow(long line, std::string_view error);

}  // namespace hifus
