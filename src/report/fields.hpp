#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/run_result.hpp"

namespace hifus {

// One scalar of a run's result, described once for every writer: the CSV
// header and rows, the error rows' widths, the JSON keys, hifus --explain
// and the Python module's field list all come from resultFields().
struct ResultField {
    // The reaction's own numbers come before a CSV row's status, the computed
    // values after it.
    enum class Part { Reaction, Result };

    std::string_view name;     // JSON key and Python attribute
    std::string_view column;   // CSV column; empty when the CSV does not carry it
    std::string_view unit;     // empty for a number without a unit
    std::string_view meaning;  // one line
    std::optional<double> (*value)(const RunResult&);  // no value where the run has none
    bool mayBeAbsent;          // whether any run can lack it
    Part part;
    // A field whose value is text (a name, a label): `value` gives nothing and
    // this gives the text; null for the numbers.
    std::optional<std::string> (*text)(const RunResult&) = nullptr;
    // The start of the console line that prints it; empty for a value only
    // the files and the JSON carry.
    std::string_view consoleLine = {};
};

// In CSV column order for the fields the CSV carries.
std::span<const ResultField> resultFields();

}  // namespace hifus
