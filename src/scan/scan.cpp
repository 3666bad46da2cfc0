/*
 * Drives one scan from its options to an exit code. It opens the input, loads the mass table and,
 * with --resume, reads what the output already holds. It then reads the input line by line,
 * numbers the reaction lines and keeps only this shard's share. Each kept job is either checked
 * against a kept row or submitted to the Pipeline. The output files are opened lazily by
 * startOutput on the first job to compute, or at the end if there is none. After finish, a shard
 * part gets its trailer line, and the count of error rows, kept ones included, decides the exit
 * code.
 */
#include "scan/scan.hpp"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "version/version.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/mass_table.hpp"
#include "masses/mass_table_location.hpp"
#include "report/csv_row.hpp"
#include "scan/bounded_lines.hpp"
#include "scan/csv_output.hpp"
#include "scan/input_lines.hpp"
#include "scan/output_lock.hpp"
#include "scan/part_trailer.hpp"
#include "scan/pipeline.hpp"
#include "scan/resume.hpp"

namespace hifus::scan {
namespace {

namespace fs = std::filesystem;

// Without --masses, the table is searched from the working directory; a name or path that is given
// must resolve to an existing file. Table errors are rethrown as ScanError so that runScan reports
// them.
MassTable loadMassTable(const ScanOptions& options) {
    try {
        fs::path path;
        if (options.masses.empty()) {
            path = locateMassTable(".").path;
        } else {
            path = chooseMassTable(options.masses, "").path;
            std::error_code error;
            if (!fs::exists(path, error)) {
                throw ScanError("cannot read mass table " + path.string() + ": no such file");
            }
        }
        return MassTable::load(path);
    } catch (const MassTableError& error) {
        throw ScanError(error.what());
    }
}

// A request of 0 or less means one thread per core; if hardware_concurrency reports 0, one thread
// is used.
int threadCount(int requested) {
    if (requested > 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace

int runScan(const ScanOptions& options, std::ostream& errors) {
    try {
        if (options.resume && options.output.empty()) throw ScanError("--resume needs -o OUT.csv");
        const OutputLock lock(options.output);
        if (options.resume) {
            if (const std::string kind = notARegularFile(options.output); !kind.empty()) {
                throw ScanError("cannot resume " + options.output + ": it is " + kind + ", not a regular file");
            }
        }
        Input input;
        openInput(options.input, input);
        const MassTable table = loadMassTable(options);

        Resumed resumed;
        if (options.resume) prepareResume(options.output, options.cc, resumed);

        // Counted only when standard error is a terminal, the only case in which Progress shows
        // anything.
        const std::optional<long> total =
            ::isatty(STDERR_FILENO) == 1 ? countRows(options.input, options.shard) : std::nullopt;
        Pipeline pipeline(options, table, total, resumed.rows);

        // The output is opened when the first row is to be computed, after
        // the kept rows have been checked against the input, so that a resume
        // of the wrong file changes nothing.
        bool started = false;
        auto startOutput = [&] {
            if (started) return;
            started = true;
            std::unique_ptr<CsvOutput> output;
            // keptBytes ends at the last complete row (with --cc, the last complete reaction), so
            // truncating drops a cut-off tail before appending. The resume reader is released
            // first.
            if (resumed.keptBytes > 0) {
                resumed.reader.reset();
                fs::resize_file(options.output, resumed.keptBytes);
                output = std::make_unique<CsvOutput>(options.output, true);
            } else {
                output = std::make_unique<CsvOutput>(options.output, false);
                output->write(scanHeader(options.cc) + "\n");
                output->flush();
            }
            std::unique_ptr<CsvOutput> energies;
            // The energies CSV always starts afresh, even on resume.
            if (options.energies) {
                energies = std::make_unique<CsvOutput>(options.energiesOutput, false);
                energies->write(kEnergiesCsvHeader);
                energies->flush();
            }
            // seq counts kept rows too, so the first row to write is the first one after them.
            pipeline.setFirst(resumed.rows);
            pipeline.start(threadCount(options.threads), std::move(output), std::move(energies));
        };

        LineReader reader(*input.stream);
        std::string line;
        bool tooLong = false;
        long lineNumber = 0, reactions = 0, own = 0;
        bool stopped = false;
        while (!stopped && reader.next(line, tooLong)) {
            ++lineNumber;
            // A too-long line counts as a reaction line without being inspected, so it still gets
            // an error row.
            if (!tooLong && !isReactionLine(line)) continue;
            const long index = reactions++;
            // Reactions are numbered before the shard test so that every part sees the same
            // numbering: with 3 shards, part 1 takes reactions 1, 4 and 7.
            if (index % options.shard.count != options.shard.index) continue;
            // seq counts only this part's own jobs, matching the rows of its output file.
            Job job{own++, lineNumber, {}};
            if (tooLong) {
                job.parsed.kind = ReactionLine::Kind::Error;
                job.parsed.error = "the line is longer than " + std::to_string(kMaxLineLength) + " characters";
            } else {
                job.parsed = parseReactionLine(line);
            }
            // Kept rows are checked in order, not recomputed, and a mismatch throws before the
            // output is touched.
            if (job.seq < resumed.rows) {
                checkKeptRow(resumed, options.output, job, table);
                continue;
            }
            startOutput();
            stopped = !pipeline.submit(std::move(job));
        }
        if (input.stream->bad()) throw ScanError("cannot read " + options.input + ": read error");
        // A kept file with more rows than this input gives cannot be a scan of it.
        if (own < resumed.rows) {
            throw ScanError(options.output + " holds more rows than this input gives; scan again without --resume");
        }
        // Writes the header even when the input has no reactions of this share.
        startOutput();
        pipeline.finish(own);

        if (options.shard.given) {
            std::string label = massTableLabel(table);
            for (char& c : label) {
                // A line break would split the trailer line, so each one becomes `?`.
                if (c == '\n' || c == '\r') c = '?';
            }
            PartTrailer trailer;
            trailer.index = options.shard.index;
            trailer.count = options.shard.count;
            trailer.reactions = reactions;
            trailer.rows = own;
            trailer.inputHash = reader.hash();
            trailer.version = hifusVersion();
            trailer.massesHash = table.missing() ? "-" : table.contentHash();
            trailer.masses = label;
            pipeline.output().write(formatTrailer(trailer));
        }
        pipeline.output().close();
        if (CsvOutput* energies = pipeline.energies()) energies->close();

        // Error rows kept from the earlier run count too, so a resumed scan exits as a full one
        // would.
        const long errorRows = pipeline.errors() + resumed.errors;
        if (errorRows > 0) {
            errors << "hifus-scan: " << errorRows << " of " << own << " rows have status error\n";
            return kExitRowErrors;
        }
        return kExitClean;
    } catch (const ScanError& error) {
        errors << "hifus-scan: " << error.what() << '\n';
    } catch (const fs::filesystem_error& error) {
        errors << "hifus-scan: " << error.what() << '\n';
    } catch (const std::system_error& error) {
        errors << "hifus-scan: cannot start a worker thread: " << error.code().message() << '\n';
    } catch (const std::bad_alloc&) {
        errors << "hifus-scan: out of memory\n";
    }
    return kExitFailed;
}

}  // namespace hifus::scan
