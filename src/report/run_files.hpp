#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "commit/output_commit.hpp"
#include "model/run_result.hpp"

namespace hifus {

// The three output files of a run, as they are written to disk.
struct OutputTexts {
    std::string xsecout;
    std::string deff;
    std::string potential;
};

OutputTexts renderOutputFiles(const RunResult& run);

// A run's summary beside its three files: the header and the one row of
// hifus-scan's CSV (line 1), every console value at full precision, for
// programs that read a run back without parsing the console's four decimals.
inline constexpr const char* kSummaryFileName = "hifus-summary.csv";
std::string renderSummary(const RunResult& run);

// Everything a run commits into its folder: XSECOUT.DAT, Deff.DAT,
// POTENTIAL.DAT and the summary, as one set.
std::vector<OutputFile> outputFiles(const RunResult& run);

// XSECOUT.DAT's header and rows (after its reaction line), Deff.DAT's table
// and summary (after its heading).
void writeExcitationFiles(const ExcitationInputs& inputs, const ExcitationResult& result, std::ostream& xsecout,
                          std::ostream& deff);

// POTENTIAL.DAT's heading and rows, after the reaction line.
void writePotentialFile(const PotentialTable& table, std::ostream& potentialDat);

}  // namespace hifus
