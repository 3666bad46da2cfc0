#include "scan/resume.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "version/version.hpp"
#include "format/csv_fields.hpp"
#include "masses/bundled_tables.hpp"
#include "masses/mass_table.hpp"
#include "report/csv_row.hpp"
#include "scan/csv_output.hpp"
#include "scan/part_trailer.hpp"

namespace hifus::scan {

namespace fs = std::filesystem;

namespace {

std::size_t csvColumn(std::string_view name) {
    const std::vector<std::string> columns = csvFields(csvHeader());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == name) return i;
    }
    throw ScanError("no column " + std::string(name));  // only a change of the field table gets here
}

}  // namespace

void prepareResume(const std::string& path, Resumed& resumed) {
    std::error_code error;
    if (!fs::exists(path, error)) return;
    BoundedLines in(path, "to resume it");
    std::string line;
    bool terminated = false, header = false;
    while (in.next(line, terminated) && terminated) {  // a last line without its end was cut off
        if (!header) {
            if (line != csvHeader()) throw ScanError(path + " is not a hifus-scan result: its first line is no header");
            header = true;
            resumed.keptBytes = in.offset();
            continue;
        }
        if (parseTrailer(line)) break;  // a complete part: its closing line is written again
        ++resumed.rows;
        resumed.keptBytes = in.offset();
    }
    resumed.reader = std::make_unique<BoundedLines>(path, "to resume it");
    resumed.reader->next(line, terminated);  // the header
}

// A kept row must be the row this input gives for that line: the same line,
// the same reaction, and for a line that is no reaction the same message.
void checkKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table) {
    std::string row;
    bool terminated = false;
    resumed.reader->next(row, terminated);
    const std::vector<std::string> fields = csvFields(row);
    bool same = fields.size() == csvColumnCount() && fields[0] == std::to_string(job.line);
    if (same && job.parsed.kind == ReactionLine::Kind::Error) {
        same = row + "\n" == csvErrorRow(job.line, job.parsed.error);
    } else if (same) {
        const Reaction& r = job.parsed.reaction;
        same = fields[1] == reactionText(r) && fields[2] == csvNumber(r.A1) && fields[3] == csvNumber(r.Z1) &&
               fields[4] == csvNumber(r.A2) && fields[5] == csvNumber(r.Z2) &&
               (fields[6] == "ok" || fields[6] == "warning" || fields[6] == "error");
    }
    if (!same) {
        throw ScanError(path + " is not a scan of this input: its row " + std::to_string(job.seq + 1) +
                        " is not the row of line " + std::to_string(job.line) + "; scan again without --resume");
    }
    // Rows of two mass tables or two versions in one file could not be told
    // apart later.
    static const std::size_t kMassesHash = csvColumn("masses_hash");
    static const std::size_t kMasses = csvColumn("masses");
    static const std::size_t kVersion = csvColumn("version");
    if (job.parsed.kind == ReactionLine::Kind::Error) {
        // An error row carries no values.
    } else if (const std::string hash = table.contentHash(); fields[kMassesHash] != hash) {
        throw ScanError(path + " was computed with another mass table (" + fields[kMasses] + ", " +
                        fields[kMassesHash] + ") than this scan's (" + massTableLabel(table) + ", " + hash +
                        "); resume it with the same --masses or scan again without --resume");
    } else if (fields[kVersion] != hifusVersion()) {
        throw ScanError(path + " was computed by hifus " + fields[kVersion] + ", this is hifus " + hifusVersion() +
                        "; resume it with that version or scan again without --resume");
    }
    if (fields[6] == "error") ++resumed.errors;
}

}  // namespace hifus::scan
