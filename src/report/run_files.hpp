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

// The cross sections at the energies a user chose, one CSV row each, every
// value at full precision: Elab, Ecm, Estar (MeV), Sigfus, Sigfus_gamma1 (mb),
// Sigel, Sigqel (dimensionless, unscaled), note (empty, or why the row
// lies outside the model's range; never a comma).
inline constexpr const char* kEnergiesFileName = "hifus-energies.csv";
inline constexpr const char* kEnergiesHeader = "Elab,Ecm,Estar,Sigfus,Sigfus_gamma1,Sigel,Sigqel,note";
std::string renderEnergies(const std::vector<EnergyRow>& rows);

// Everything a run commits into its folder: XSECOUT.DAT, Deff.DAT,
// POTENTIAL.DAT, the summary and, when energies were chosen, hifus-energies.csv,
// as one set.
std::vector<OutputFile> outputFiles(const RunResult& run);

// XSECOUT.DAT's header and rows (after its reaction line), Deff.DAT's table
// and summary (after its heading).
void writeExcitationFiles(const ExcitationInputs& inputs, const ExcitationResult& result, std::ostream& xsecout,
                          std::ostream& deff);

// POTENTIAL.DAT's heading and rows, after the reaction line.
void writePotentialFile(const PotentialTable& table, std::ostream& potentialDat);

}  // namespace hifus
