/*
 * Builds the CSV text of a batch run. The header is fixed by resultFields: the line and reaction
 * columns, then the Reaction-part columns, then status, then the Result-part columns, then
 * warnings and error. Fields with an empty column name are skipped in both csvHeader and csvRow,
 * so every row has as many cells as the header. csvErrorRow takes its cell count from the header
 * and leaves every cell empty except line, status and error. Text cells pass through csvField, so
 * commas, quotes and line breaks stay inside one cell.
 */
#include "report/csv_row.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "masses/element_tables.hpp"
#include "report/fields.hpp"

namespace hifus {
namespace {

// Truncated toward zero; kept in range because the charge of a validated
// reaction is, and the mass number is only printed.
std::string truncatedText(double value) {
    const double whole = std::trunc(value);
    // Any magnitude below 1e15 fits a long long and prints as a plain integer, so 16.7 prints as
    // "16". Larger values, infinities and NaN fail this test and go through csvNumber instead.
    if (std::fabs(whole) < 1e15) return std::to_string(static_cast<long long>(whole));
    return csvNumber(whole);
}

std::string symbol(double Z) { return std::string(elementSymbol(static_cast<int>(std::trunc(Z)))); }

}  // namespace

std::string csvNumber(double value) {
    char buffer[32];
    // std::to_chars with no format gives the shortest text that reads back as the same double, so
    // 0.1 prints as "0.1".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // 32 characters hold any double
    return std::string(buffer, end);
}

std::string csvField(std::string_view text) {
    // Text with no comma, quote, CR or LF stays bare. Otherwise the text is wrapped in quotes and
    // each quote is doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string reactionText(const Reaction& reaction) {
    return truncatedText(reaction.A1) + symbol(reaction.Z1) + "+" + truncatedText(reaction.A2) + symbol(reaction.Z2);
}

const std::string& csvHeader() {
    // The lambda runs once, on the first call. Every later call returns the same string.
    static const std::string header = [] {
        std::string text = "line,reaction";
        for (const ResultField::Part part : {ResultField::Part::Reaction, ResultField::Part::Result}) {
            if (part == ResultField::Part::Result) text += ",status";
            for (const ResultField& field : resultFields()) {
                if (field.part != part || field.column.empty()) continue;
                text += ',';
                text += field.column;
            }
        }
        return text + ",warnings,error";
    }();
    return header;
}

// The header's commas plus one. csvErrorRow relies on this count to pad its row.
std::size_t csvColumnCount() { return 1 + static_cast<std::size_t>(std::count(csvHeader().begin(), csvHeader().end(), ',')); }

std::string csvRow(long line, const RunResult& run, std::string_view error) {
    std::string row = std::to_string(line);
    row += ',';
    row += csvField(reactionText(run.reaction));
    for (const ResultField::Part part : {ResultField::Part::Reaction, ResultField::Part::Result}) {
        // An error takes precedence over warnings, and warnings over ok.
        if (part == ResultField::Part::Result) row += !error.empty() ? ",error" : run.warnings.empty() ? ",ok" : ",warning";
        for (const ResultField& field : resultFields()) {
            if (field.part != part || field.column.empty()) continue;
            row += ',';
            // A field with a text callback is quoted as needed. Otherwise its number is printed.
            // An empty optional leaves the cell empty.
            if (field.text) {
                if (const std::optional<std::string> text = field.text(run)) row += csvField(*text);
            } else if (const std::optional<double> value = field.value(run)) {
                row += csvNumber(*value);
            }
        }
    }

    std::string warnings;
    for (const Warning& warning : run.warnings) {
        if (!warnings.empty()) warnings += "; ";
        // All warnings share one cell, joined by "; ".
        warnings += warning.text;
    }
    row += ',';
    row += csvField(warnings);
    row += ',';
    row += csvField(error);
    row += '\n';
    return row;
}

std::string csvErrorRow(long line, std::string_view error) {
    // Only the line, the status and the message: every other column empty.
    const std::size_t columns = csvColumnCount();
    std::size_t beforeStatus = 1;  // the reaction
    for (const ResultField& field : resultFields()) {
        if (field.part == ResultField::Part::Reaction && !field.column.empty()) ++beforeStatus;
    }
    std::string row = std::to_string(line);
    row.append(beforeStatus, ',');
    row += ",error";
    // Worked example: 2 Reaction and 3 Result columns give 10 header columns and beforeStatus = 3.
    // The row "7,,," closes line, reaction and the two Reaction cells, ",error" adds status, and
    // 10 - 3 - 3 = 4 commas close the three Result cells and warnings, leaving the last cell for
    // the error.
    row.append(columns - beforeStatus - 3, ',');  // line, status and error have their text
    row += ',';
    row += csvField(error);
    row += '\n';
    return row;
}

}  // namespace hifus
