/*
 * Writes the text of hifus --explain from the result-field table. It runs in three passes: first
 * the fields the console prints, each group under the start of the console line that shows it, in
 * table order; then the fields that only the files and the JSON carry; then a fixed note on cross
 * sections and the output formats. Each entry is the console name, its unit in parentheses,
 * padding to a fixed column, and the field's meaning.
 */
#include "report/explanation.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "report/fields.hpp"

namespace hifus {

void writeConsoleExplanation(std::ostream& out) {
    out << "What hifus prints, line by line (energies in the centre-of-mass frame):\n";
    const auto entry = [&](const ResultField& field) {
        // The console's names where they differ from the fields'.
        const std::string_view shown = field.name == "hw" ? "hw0" : field.name == "reference_gamma" ? "Gamma" : field.name;
        std::string text = "  " + std::string(shown);
        if (!field.unit.empty()) text += " (" + std::string(field.unit) + ")";
        // Pads every label to at least 22 characters so the meanings line up, and always leaves
        // one blank. For example, "  B0 (MeV)" is 10 characters and is padded to 22, while a
        // 25-character label gets one blank and becomes 26.
        text.resize(std::max<std::size_t>(text.size() + 1, 22), ' ');
        out << text << field.meaning << '\n';
    };
    std::string_view line;
    for (const ResultField& field : resultFields()) {
        if (field.consoleLine.empty()) continue;
        // A heading is printed only when the console line changes from the previous field's.
        // Fields that share a console line must therefore stay adjacent in the table, or the
        // heading is printed again.
        if (field.consoleLine != line) {
            line = field.consoleLine;
            out << '\n' << line << "...\n";
        }
        entry(field);
    }
    out << "\nNot on the console, in hifus-summary.csv (where it has a column) and hifus --json:\n";
    for (const ResultField& field : resultFields()) {
        if (field.consoleLine.empty()) entry(field);
    }
    out << "\nThe reference-system lines are printed only where its rule applies, the\n"
           "experimental line only for reactions with a measured barrier.\n"
           "Cross sections (XSECOUT.DAT, hifus-energies.csv): Sigfus, Sigfus_gamma1 in\n"
           "  mb; Sigel, Sigqel dimensionless (XSECOUT.DAT scales both to 1 at its\n"
           "  lowest energy).\n"
           "hifus --json prints all of these with their units; hifus-summary.csv holds\n"
           "them at full precision under the names of its header.\n";
}

}  // namespace hifus
