/*
 * Formats a computed run without touching the disk. writeConsole prints the fixed-format
 * transcript lines through RecordFormat descriptors. renderOutputFiles and renderSummary build the
 * text of each file in memory, and outputFiles gathers these texts under fixed names and in a
 * fixed order for one commit.
 */
#include "driver/write_run.hpp"

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>

#include "driver/element_tables.hpp"
#include "driver/write_csv_row.hpp"
#include "format/list_record.hpp"
#include "format/record_format.hpp"

namespace hifus {
namespace {

// Truncated toward zero for an I12 field. Beyond twelve digits any value
// fills the field with asterisks, so the cast is kept in range.
long long truncated(double value) {
    // Truncates toward zero, so -2.7 gives -2.
    const double whole = std::trunc(value);
    // Values below 1e15 in size fit in a long long and convert directly. Larger values and
    // infinities take the nearest limit, and NaN fails both tests and gives the maximum.
    if (std::fabs(whole) < 1e15) return static_cast<long long>(whole);
    return whole < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
}

void writeReactionRecord(std::ostream& out, const Reaction& reaction) {
    // The charge numbers are truncated to look up element symbols; the mass numbers are written as
    // long long values.
    const int Z1 = static_cast<int>(truncated(reaction.Z1));
    const int Z2 = static_cast<int>(truncated(reaction.Z2));
    fmt::writeListRecord(out, {truncated(reaction.A1), elementSymbol(Z1), "+", truncated(reaction.A2),
                               elementSymbol(Z2)});
}

}  // namespace

void writeConsole(std::ostream& console, const RunResult& run) {
    // Static, so each format string is parsed once, on the first call.
    static const fmt::RecordFormat kBarrierLine("('FUSION BARRIER: B0, R0, hw0=',3F12.4)");
    static const fmt::RecordFormat kQLine("('Q=',F12.4)");
    static const fmt::RecordFormat kReferenceLine("('The reference system is:',I8,F8.0,I8,F8.0)");
    static const fmt::RecordFormat kQ0Line("('Q0=',F12.4)");
    static const fmt::RecordFormat kGammaLine("('Gamma=',F12.2)");
    static const fmt::RecordFormat kExcitationLine("('Excitation energy at Ecm=Bm:',F12.4)");

    const BarrierParams& barrier = run.search.barrier;
    kBarrierLine.write(console, {barrier.B0, barrier.R0, barrier.hw});
    kQLine.write(console, {run.Q});
    // The reference-system, Q0 and Gamma lines appear only when the run has a reference system.
    if (run.reference) {
        kReferenceLine.write(console, {run.reference->T1, run.reaction.Z1, run.reference->T2, run.reaction.Z2});
        kQ0Line.write(console, {run.reference->Q0});
        kGammaLine.write(console, {run.reference->gamma});
    }

    writeExcitationConsole(run.excitation, console);
    kExcitationLine.write(console, {run.Estar});
    // A record holding a single blank separates the excitation part from the potentials.
    fmt::writeListRecord(console, {" "});

    writePotentialConsole(run.potentials, console);
}

void writeWarnings(std::ostream& errors, const RunResult& run) {
    for (const std::string& warning : run.warnings) errors << "hifus: warning: " << warning << '\n';
}

OutputTexts renderOutputFiles(const RunResult& run) {
    std::ostringstream xsecout, deff, potential;

    // XSECOUT.DAT and POTENTIAL.DAT both begin with the reaction record; Deff.DAT begins with its
    // own heading line.
    writeReactionRecord(xsecout, run.reaction);
    fmt::writeListRecord(deff, {"effective weight function: D_eff,   D_1,   D_2"});
    // A single call fills both XSECOUT.DAT and Deff.DAT.
    writeExcitationFiles(run.excitationInputs, run.excitation, xsecout, deff);

    writeReactionRecord(potential, run.reaction);
    writePotentialFile(run.potentials, potential);
    return {xsecout.str(), deff.str(), potential.str()};
}

std::string renderSummary(const RunResult& run) {
    std::string text(kCsvHeader);
    text += '\n';
    // The summary holds one row, numbered 1, below the header.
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
