/*
 * Turns one job into its output: the main CSV row, whether that row is an error, and its rows of
 * the energies CSV. With --cc the work goes to computeCcRows. Otherwise, a line that did not parse
 * gives an error row without computation, and a reaction is computed on one thread, with its files
 * optionally committed into a folder named after the reaction.
 */
#include "scan/rows.hpp"

#include <filesystem>

#include "commit/output_commit.hpp"
#include "model/compute_run.hpp"
#include "report/csv_row.hpp"
#include "report/run_files.hpp"
#include "scan/cc_rows.hpp"

namespace hifus::scan {
namespace {

namespace fs = std::filesystem;

// The folder name is made from the reaction's four numbers as csvNumber renders them.
std::string folderName(const Reaction& r) {
    return csvNumber(r.A1) + "_" + csvNumber(r.Z1) + "_" + csvNumber(r.A2) + "_" + csvNumber(r.Z2);
}

std::string energiesRows(long line, const RunResult& run) {
    const std::string rows = renderEnergies(*run.chosenEnergies);
    const std::string prefix = std::to_string(line) + "," + csvField(reactionText(run.reaction)) + ",";
    std::string text;
    // Each data line after the header is copied with its newline, behind a prefix of the line
    // number and the reaction field, so two chosen energies give two lines.
    std::size_t start = rows.find('\n') + 1;  // past the header
    while (start < rows.size()) {
        const std::size_t end = rows.find('\n', start) + 1;
        text += prefix;
        text.append(rows, start, end - start);
        start = end;
    }
    return text;
}

}  // namespace

const std::string& scanHeader(bool cc) { return cc ? ccScanHeader() : csvHeader(); }

std::size_t scanColumnCount(bool cc) { return cc ? ccScanColumnCount() : csvColumnCount(); }

std::string scanErrorRow(bool cc, long line, std::string_view error) {
    return cc ? ccScanErrorRow(line, error) : csvErrorRow(line, error);
}

Row computeRow(const Job& job, const MassTable& table, const ScanOptions& options) {
    if (options.cc) return computeCcRows(job, table, options);
    const std::string& filesDir = options.filesDir;
    // The row is marked error so that the pipeline counts it.
    if (job.parsed.kind == ReactionLine::Kind::Error) return {csvErrorRow(job.line, job.parsed.error), true, {}};
    try {
        // Reactions are the unit of parallel work: no pool inside a run.
        const RunResult run = computeRun(job.parsed.reaction, table,
                                         RunOptions{.gamma = {}, .threads = 1, .energies = options.energies});
        std::string error;
        if (!filesDir.empty()) {
            try {
                const fs::path folder = fs::path(filesDir) / folderName(run.reaction);
                std::error_code made;
                fs::create_directories(folder, made);
                if (made) throw OutputError("cannot create folder " + folder.string() + ": " + made.message());
                commitOutputs(folder, outputFiles(run));
            } catch (const OutputError& failure) {
                // A failed commit keeps the computed values but marks the row as an error with
                // this message.
                error = failure.what();
            }
        }
        return {csvRow(job.line, run, error), !error.empty(), run.chosenEnergies ? energiesRows(job.line, run) : ""};
    } catch (const std::exception& failure) {
        // Any other exception from the run or the row becomes an error row, so it does not escape
        // into a worker thread.
        return {csvErrorRow(job.line, std::string("the run failed: ") + failure.what()), true, {}};
    }
}

}  // namespace hifus::scan
