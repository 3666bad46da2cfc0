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

void checkOneKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table);

std::size_t csvColumn(bool cc, std::string_view name) {
    const std::vector<std::string> columns = csvFields(scanHeader(cc));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == name) return i;
    }
    throw ScanError("no column " + std::string(name));  // only a change of the field table gets here
}

}  // namespace

void prepareResume(const std::string& path, bool cc, Resumed& resumed) {
    resumed.cc = cc;
    std::error_code error;
    if (!fs::exists(path, error)) return;
    BoundedLines in(path, "to resume it");
    std::string line;
    bool terminated = false, header = false, closed = false;
    std::string group;                  // the line number of the reaction being read (--cc)
    std::uintmax_t groupStart = 0;      // the offset of its first row
    while (in.next(line, terminated) && terminated) {  // a last line without its end was cut off
        if (!header) {
            if (line != scanHeader(cc)) {
                throw ScanError(path + " is not a hifus-scan" + (cc ? " --cc" : "") +
                                " result: its first line is no header");
            }
            header = true;
            resumed.keptBytes = in.offset();
            continue;
        }
        if (parseTrailer(line)) {  // a complete part: its closing line is written again
            closed = true;
            break;
        }
        if (!cc) {
            ++resumed.rows;
            resumed.keptBytes = in.offset();
            continue;
        }
        std::string number = line.substr(0, line.find(','));
        if (resumed.groupRows.empty() || number != group) {
            group = std::move(number);
            resumed.groupRows.push_back(0);
            // The reaction before this one is complete.
            groupStart = resumed.keptBytes;
        }
        ++resumed.groupRows.back();
        resumed.keptBytes = in.offset();
    }
    if (cc && !resumed.groupRows.empty() && !closed) {
        resumed.groupRows.pop_back();
        resumed.keptBytes = groupStart;
    }
    if (cc) resumed.rows = static_cast<long>(resumed.groupRows.size());
    resumed.reader = std::make_unique<BoundedLines>(path, "to resume it");
    resumed.reader->next(line, terminated);  // the header
}

// A kept row must be the row this input gives for that line: the same line,
// the same reaction, and for a line that is no reaction the same message.
void checkKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table) {
    const long rows = resumed.cc ? resumed.groupRows[static_cast<std::size_t>(job.seq)] : 1;
    for (long i = 0; i < rows; ++i) checkOneKeptRow(resumed, path, job, table);
}

namespace {

void checkOneKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table) {
    const bool cc = resumed.cc;
    std::string row;
    bool terminated = false;
    resumed.reader->next(row, terminated);
    const std::vector<std::string> fields = csvFields(row);
    bool same = fields.size() == scanColumnCount(cc) && fields[0] == std::to_string(job.line);
    if (same && job.parsed.kind == ReactionLine::Kind::Error) {
        same = row + "\n" == scanErrorRow(cc, job.line, job.parsed.error);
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
    const std::size_t kMassesHash = csvColumn(cc, "masses_hash");
    const std::size_t kMasses = csvColumn(cc, "masses");
    const std::size_t kVersion = csvColumn(cc, "version");
    if (job.parsed.kind == ReactionLine::Kind::Error || (fields[6] == "error" && fields[kVersion].empty())) {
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

}  // namespace

}  // namespace hifus::scan
