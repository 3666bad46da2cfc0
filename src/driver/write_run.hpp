#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "driver/output_commit.hpp"
#include "driver/run_result.hpp"

namespace hifus {

// The console transcript after the prompt, from the barrier line to the last
// barrier line.
void writeConsole(std::ostream& console, const RunResult& run);

// Each warning as its own stderr line.
void writeWarnings(std::ostream& errors, const RunResult& run);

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

}  // namespace hifus
