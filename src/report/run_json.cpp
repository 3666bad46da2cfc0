/*
 * Serializes a RunResult as one JSON object by hand. Three small helpers handle string escaping,
 * number formatting and nulls. The field table is walked three times, for the values, the units
 * and the meanings, so all three objects share its order. Every member after the first is preceded
 * by ",\n  ", which is why "reaction" is written first without one. writeTable follows the same
 * rule, so tables can be appended in any order after the fixed members.
 */
#include "report/run_json.hpp"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "report/csv_row.hpp"
#include "report/fields.hpp"

namespace hifus {
namespace {

void writeString(std::ostream& out, std::string_view text) {
    out << '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out << escaped;
        } else {
            out << c;
        }
    }
    out << '"';
}

void writeNumber(std::ostream& out, std::optional<double> value) {
    // JSON has no form for infinity or NaN, so these and a missing value all become null. Finite
    // values use the CSV's shortest round-trip text, so the two formats agree digit for digit.
    if (value && std::isfinite(*value)) {
        out << csvNumber(*value);
    } else {
        out << "null";
    }
}

void writeStrings(std::ostream& out, std::initializer_list<std::string_view> texts) {
    out << '[';
    const char* separator = "";
    for (const std::string_view text : texts) {
        out << separator;
        writeString(out, text);
        separator = ", ";
    }
    out << ']';
}

template <class Row>
void writeTable(std::ostream& out, std::string_view name, std::initializer_list<std::string_view> columns,
                std::initializer_list<std::string_view> units, const std::vector<Row>& rows,
                std::vector<double> (*values)(const Row&)) {
    // A table is always a further member, so it opens with the separator. Rows are written one per
    // line, and the comma goes before each row after the first, never after the last.
    out << ",\n  ";
    writeString(out, name);
    out << ": {\"columns\": ";
    writeStrings(out, columns);
    out << ", \"units\": ";
    writeStrings(out, units);
    out << ", \"rows\": [";
    const char* separator = "";
    for (const Row& row : rows) {
        out << separator << "\n    [";
        const char* inner = "";
        for (const double value : values(row)) {
            out << inner;
            writeNumber(out, value);
            inner = ", ";
        }
        out << ']';
        separator = ",";
    }
    // An empty table closes on the same line as "rows": []}, while a filled one closes on its own
    // indented line.
    out << (rows.empty() ? "]}" : "\n  ]}");
}

}  // namespace

void writeRunJson(std::ostream& out, const RunResult& run) {
    out << "{\n  \"reaction\": ";
    writeString(out, reactionText(run.reaction));
    for (const ResultField& field : resultFields()) {
        out << ",\n  ";
        writeString(out, field.name);
        out << ": ";
        // A numeric field reads `value`. A text field reads `text`, and an empty optional from it
        // becomes null, just as an absent number does.
        if (!field.text) {
            writeNumber(out, field.value(run));
        } else if (const std::optional<std::string> text = field.text(run)) {
            writeString(out, *text);
        } else {
            out << "null";
        }
    }
    out << ",\n  \"units\": {";
    const char* separator = "";
    for (const ResultField& field : resultFields()) {
        out << separator;
        writeString(out, field.name);
        out << ": ";
        writeString(out, field.unit);
        separator = ", ";
    }
    out << "},\n  \"meanings\": {";
    separator = "";
    for (const ResultField& field : resultFields()) {
        out << separator;
        writeString(out, field.name);
        out << ": ";
        writeString(out, field.meaning);
        separator = ", ";
    }
    out << "},\n  \"gamma_overridden\": " << (run.gammaOverridden ? "true" : "false");
    out << ",\n  \"warnings\": [";
    separator = "";
    for (const Warning& warning : run.warnings) {
        out << separator << "{\"code\": ";
        writeString(out, warning.code);
        out << ", \"text\": ";
        writeString(out, warning.text);
        out << '}';
        separator = ", ";
    }
    out << ']';
    writeTable<ExcitationRow>(out, "xsec", {"E", "sigfus", "sigfus_gamma1", "sigel", "sigqel"},
                              {"MeV", "mb", "mb", "", ""}, run.excitation.rows,
                              [](const ExcitationRow& r) -> std::vector<double> {
                                  return {r.E, r.Sigfus, r.SigfusGamma1, r.Sigel, r.Sigqel};
                              });
    writeTable<DeffRow>(out, "deff", {"B", "D_eff", "D_1", "D_2"}, {"MeV", "1/MeV", "1/MeV", "1/MeV"},
                        run.excitation.deffTable,
                        [](const DeffRow& r) -> std::vector<double> { return {r.B, r.Deff, r.D1, r.D2}; });
    writeTable<PotentialRow>(out, "potential", {"r", "Vprox", "Vmws", "Vbass"}, {"fm", "MeV", "MeV", "MeV"},
                             run.potentials.rows,
                             [](const PotentialRow& r) -> std::vector<double> {
                                 return {r.r, r.Vprox, r.Vmws, r.Vbass};
                             });
    // The energies table and its notes exist only when energies were chosen. The notes are written
    // as a parallel array, one string per row in the same order, because a table's rows hold only
    // numbers.
    if (run.chosenEnergies) {
        writeTable<EnergyRow>(out, "energies", {"Elab", "Ecm", "Estar", "sigfus", "sigfus_gamma1", "sigel", "sigqel"},
                              {"MeV", "MeV", "MeV", "mb", "mb", "", ""}, *run.chosenEnergies,
                              [](const EnergyRow& r) -> std::vector<double> {
                                  return {r.Elab, r.Ecm, r.Estar, r.sigma.Sigfus, r.sigma.SigfusGamma1,
                                          r.sigma.Sigel, r.sigma.Sigqel};
                              });
        out << ",\n  \"energies_notes\": [";
        const char* separator = "";
        for (const EnergyRow& row : *run.chosenEnergies) {
            out << separator;
            writeString(out, row.note);
            separator = ", ";
        }
        out << ']';
    }
    out << "\n}\n";
}

std::string runJson(const RunResult& run) {
    std::ostringstream out;
    writeRunJson(out, run);
    return out.str();
}

}  // namespace hifus
