#pragma once

#include <string>
#include <string_view>

#include "masses/mass_table.hpp"
#include "scan/reaction_line.hpp"
#include "scan/scan.hpp"

namespace hifus::scan {

struct Job {
    long seq = 0;   // position among this scan's rows
    long line = 0;
    ReactionLine parsed;
};

struct Row {
    std::string text;
    bool error = false;
    std::string energies;  // the rows of the second CSV, when energies were chosen
};

// The energies CSV: per reaction and chosen energy, the columns of a run's
// hifus-energies.csv after the line and the reaction.
inline constexpr std::string_view kEnergiesCsvHeader =
    "line,reaction,Elab,Ecm,Estar,Sigfus,Sigfus_gamma1,Sigel,Sigqel,note\n";

// The columns of the scan's CSV: hifus's, or with --cc those of the
// coupled-channels rows (one per reaction and energy, so that a reaction's
// rows are the consecutive rows with its line number).
const std::string& scanHeader(bool cc);
std::size_t scanColumnCount(bool cc);
// The row of a line that is not a reaction, or of a reaction that failed:
// only the line, the status "error" and the message.
std::string scanErrorRow(bool cc, long line, std::string_view error);

// The CSV row of one job: the reaction computed (with its files committed
// into a folder of options.filesDir when that is not empty, and its rows of
// the energies CSV when energies were chosen), or the error row.
Row computeRow(const Job& job, const MassTable& table, const ScanOptions& options);
// The rows of one job with --cc (cc_rows.cpp).
Row computeCcRows(const Job& job, const MassTable& table, const ScanOptions& options);

}  // namespace hifus::scan
