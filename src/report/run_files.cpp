/*
 * Renders a run's output files as text. XSECOUT.DAT gets the reaction record, a parameter block
 * and the cross-section rows. Deff.DAT gets a heading, the weight-function table and the mean and
 * most probable barriers. POTENTIAL.DAT gets the reaction record and the potential rows, and the
 * summary is the CSV header plus one row. Fixed-width records come from Fortran-style format
 * strings kept as function statics. outputFiles gathers the texts under their file names in a
 * fixed order.
 */
#include "report/run_files.hpp"

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "format/list_record.hpp"
#include "format/record_format.hpp"
#include "format/rule.hpp"
#include "masses/element_tables.hpp"
#include "report/barrier_lines.hpp"
#include "report/csv_row.hpp"

namespace hifus {
namespace {

// Truncated toward zero for an I12 field. Beyond twelve digits any value
// fills the field with asterisks, so the cast is kept in range.
long long truncated(double value) {
    const double whole = std::trunc(value);
    // The 1e15 bound keeps the cast inside long long's range. For example, 208.7 gives 208, while
    // 1e16 fails the test and maps to the largest long long. A NaN also fails both comparisons and
    // therefore gives the maximum.
    if (std::fabs(whole) < 1e15) return static_cast<long long>(whole);
    return whole < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
}

// The files print each symbol in two characters: "O ", "Pb".
std::string paddedSymbol(int Z) {
    std::string symbol(elementSymbol(Z));
    // A one-letter symbol gets a trailing blank and a two-letter one is left as it is; resize
    // would also cut a longer symbol to two characters.
    symbol.resize(2, ' ');
    return symbol;
}

void writeReactionRecord(std::ostream& out, const Reaction& reaction) {
    // Charges are truncated like the mass numbers before they select the symbol, so a charge of
    // 8.9 names element 8.
    const int Z1 = static_cast<int>(truncated(reaction.Z1));
    const int Z2 = static_cast<int>(truncated(reaction.Z2));
    fmt::writeListRecord(out, {truncated(reaction.A1), paddedSymbol(Z1), "+", truncated(reaction.A2),
                               paddedSymbol(Z2)});
}

}  // namespace

void writeExcitationFiles(const ExcitationInputs& in, const ExcitationResult& result, std::ostream& xsecout,
                          std::ostream& deff) {
    // These formats are function statics, so each one is built on the first call and reused by
    // every later run in the process.
    static const fmt::RecordFormat kParameterLine("(5F10.4)");
    static const fmt::RecordFormat kRow("(6F15.9)");
    static const fmt::RecordFormat kDeffRow("(4F12.6)");

    fmt::writeListRecord(xsecout, {fmt::kRule});
    fmt::writeListRecord(xsecout, {"   R0,       B0,        hw,       f,        gamma"});
    kParameterLine.write(xsecout, {in.R0, in.B0, in.hw, in.f, in.gamma});
    fmt::writeListRecord(xsecout, {fmt::kRule});
    fmt::writeListRecord(xsecout, {"    Ecm (MeV),       Sigfus,   Sigfus(gamma=1),      Sigel,      Sigqel"});
    for (const ExcitationRow& row : result.rows) {
        kRow.write(xsecout, {row.E, row.Sigfus, row.SigfusGamma1, row.Sigel, row.Sigqel});
    }

    for (const DeffRow& row : result.deffTable) kDeffRow.write(deff, {row.B, row.Deff, row.D1, row.D2});
    fmt::writeListRecord(deff, {fmt::kRule});
    report::meanBarrierLine().write(deff, {result.Bm});
    report::mostProbableBarrierLine().write(deff, {result.Bmp});
}

void writePotentialFile(const PotentialTable& table, std::ostream& potentialDat) {
    static const fmt::RecordFormat kRow("6F12.2");
    fmt::writeListRecord(potentialDat, {"        R(fm),     Vprox,      Vmws,       Vbass"});
    for (const PotentialRow& row : table.rows) kRow.write(potentialDat, {row.r, row.Vprox, row.Vmws, row.Vbass});
}

OutputTexts renderOutputFiles(const RunResult& run) {
    std::ostringstream xsecout, deff, potential;

    writeReactionRecord(xsecout, run.reaction);
    // writeExcitationFiles expects Deff.DAT's heading and XSECOUT.DAT's reaction record to be in
    // place already, so both are written before it is called.
    fmt::writeListRecord(deff, {"effective weight function: D_eff,   D_1,   D_2"});
    writeExcitationFiles(run.excitationInputs, run.excitation, xsecout, deff);

    writeReactionRecord(potential, run.reaction);
    writePotentialFile(run.potentials, potential);
    return {xsecout.str(), deff.str(), potential.str()};
}

std::string renderSummary(const RunResult& run) {
    std::string text = csvHeader();
    text += '\n';
    text += csvRow(1, run);
    return text;
}

std::vector<OutputFile> outputFiles(const RunResult& run) {
    OutputTexts texts = renderOutputFiles(run);
    std::vector<OutputFile> files;
    files.push_back({"XSECOUT.DAT", std::move(texts.xsecout)});
    files.push_back({"Deff.DAT", std::move(texts.deff)});
    files.push_back({"POTENTIAL.DAT", std::move(texts.potential)});
    files.push_back({kSummaryFileName, renderSummary(run)});
    return files;
}

}  // namespace hifus
