/*
 * Carries out one run, from the reaction to the files written on disk. The reaction comes from the
 * request or from the prompt. The barrier search runs on this thread while a second thread loads
 * the mass table. The run is then computed and its files rendered in memory, warnings and the
 * console text are written, and only after a successful flush are the files committed. Every
 * failure ends in one "hifus: " line on errors: bad input gives kExitBadInput, and table, output,
 * thread and memory failures give kExitFileError.
 */
#include "driver/run.hpp"

#include <cerrno>
#include <cstring>
#include <future>
#include <new>
#include <ostream>
#include <string>
#include <system_error>

#include "barrier/barrier_search.hpp"
#include "commit/output_commit.hpp"
#include "format/list_record.hpp"
#include "masses/mass_table.hpp"
#include "model/compute_run.hpp"
#include "model/reaction_input.hpp"
#include "report/console.hpp"
#include "report/run_json.hpp"
#include "report/run_files.hpp"

namespace hifus {
namespace {

// Flushes the console; on failure reports the reason once and returns false.
bool flushed(std::ostream& console, std::ostream& errors) {
    // errno is cleared first, so a failure that sets no errno is reported as "write failed" rather
    // than with a stale reason.
    errno = 0;
    console.flush();
    if (console) return true;
    // errno is saved before anything is written to errors, since that write could change it.
    const int error = errno;
    errors << "hifus: cannot write standard output: " << (error != 0 ? std::strerror(error) : "write failed") << '\n';
    return false;
}

// Each warning as its own line.
void writeWarnings(std::ostream& errors, const RunResult& run) {
    for (const Warning& warning : run.warnings) errors << "hifus: warning: " << warning.text << '\n';
}

}  // namespace

std::string massTableNote(const MassTableLocation& location) {
    // A table the user chose needs no note.
    if (location.chosen) return {};
    // Only a default table found outside the working directory gets a note; a table from the
    // working directory, a given table and no table give none.
    switch (location.source) {
    case MassTableSource::Installed:
    case MassTableSource::SourceTree:
        return "hifus: no " + std::string(kMassTableName) + " in the working directory; using " +
               location.path.string();
    case MassTableSource::WorkingDirectory:
    case MassTableSource::Given:
    case MassTableSource::None:
        break;
    }
    return {};
}

int runHifus(std::istream& input, std::ostream& console, std::ostream& errors, const std::filesystem::path& workDir,
             const MassTableLocation& masses, const RunRequest& request) {
    // Nothing on disk changes until the whole run has been computed and
    // written out, so neither bad input nor an interruption costs the previous
    // run's results.
    Reaction reaction;
    if (request.reaction) {
        reaction = *request.reaction;
    } else {
        // JSON output shows no prompt, so the console holds nothing but the JSON.
        if (!request.json) {
            fmt::writeListRecord(console, {"INPUT REACTION: A1, Z1, A2, Z2"});
            // The prompt is flushed before reading so an interactive user sees it; a failed flush
            // ends the run with exit 1 before any input is read.
            if (!flushed(console, errors)) return kExitFileError;
        }
        try {
            reaction = readReaction(input);
        } catch (const InputError& error) {
            errors << "hifus: " << error.what() << '\n';
            return kExitBadInput;
        }
    }

    try {
        // The barrier search needs no file, so it runs while the table is read.
        const std::filesystem::path tablePath = masses.path.empty() ? workDir / kMassTableName : masses.path;
        // tablePath is captured by reference. If barrierSearch throws, the destructor of a future
        // from std::async waits for the load, so the reference stays valid while the load runs.
        std::future<MassTable> loading =
            std::async(std::launch::async, [&tablePath] { return MassTable::load(tablePath); });
        const BarrierSearchResult search = barrierSearch(reaction);
        // get() rethrows any exception from the load, such as a MassTableError, here on this
        // thread, where the catch below handles it.
        const MassTable table = loading.get();
        // The note is written only when a table was actually read.
        if (!table.missing()) {
            if (const std::string note = massTableNote(masses); !note.empty()) errors << note << '\n';
        }

        RunOptions options;
        options.energies = request.energies;
        const RunResult run = computeRun(reaction, search, table, options);
        // The files are rendered before any console output, so a failure while rendering leaves
        // both the console and the disk untouched.
        std::vector<OutputFile> files = outputFiles(run);

        writeWarnings(errors, run);
        if (request.json) {
            writeRunJson(console, run);
        } else {
            writeConsole(console, run);
        }
        // A failed flush returns before the commit, which keeps the previous run's files.
        if (!flushed(console, errors)) return kExitFileError;

        commitOutputs(workDir, files);
    } catch (const MassTableError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitFileError;
    } catch (const OutputError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitFileError;
    } catch (const std::system_error& error) {
        errors << "hifus: cannot start a worker thread: " << error.code().message() << '\n';
        return kExitFileError;
    } catch (const std::bad_alloc&) {
        errors << "hifus: out of memory\n";
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace hifus
