#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

#include "model/run_result.hpp"

namespace hifus {

// One scalar of a run as programs read it: the name of its CSV column, its
// unit, one line of meaning, and the console line that prints it. The value
// is absent where the run has none (no reference system, no measured barrier).
struct RunScalar {
    std::string_view name;
    std::string_view unit;  // "" for a pure number
    std::string_view meaning;
    std::string_view consoleLine;  // the start of the console line, "" for a value the console does not print
    std::function<std::optional<double>(const RunResult&)> value;
};

// Every number of the CSV row, in its order, then f and the gamma used.
std::span<const RunScalar> runScalars();

// The run as one JSON object: the reaction, the mass table (name and hash)
// and the source of Q_unc, every scalar {value, unit,
// meaning} (null where absent or not finite), the three tables (and the chosen
// energies) as arrays of rows with their column names and units, and the
// warnings {code, text}. Numbers are the shortest text that reads back to the
// same double.
void writeRunJson(std::ostream& out, const RunResult& run);

// What each console line says, with units: the text of hifus --explain.
void writeConsoleExplanation(std::ostream& out);

}  // namespace hifus
