#include "scan/resume.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "masses/bundled_tables.hpp"
#include "masses/mass_table.hpp"
#include "report/csv_row.hpp"
#include "scan/csv_output.hpp"
#include "scan/part_trailer.hpp"

namespace hifus::scan {

namespace fs = std::filesystem;

void prepareResume(const std::string& path, Resumed& resumed) {
    std::error_code error;
    if (!fs::exists(path, error)) return;
    // Only a file can hold the rows to keep; a device or FIFO is never resumed.
    if (!fs::is_regular_file(path, error)) {
        throw ScanError("cannot resume " + path + ": it is not a regular file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScanError("cannot read " + path + " to resume it: " + std::strerror(errno));
    std::string line;
    std::uintmax_t offset = 0;
    bool header = false;
    while (std::getline(in, line)) {
        if (in.eof()) break;  // no line end: cut off
        offset += line.size() + 1;
        if (!header) {
            if (line != csvHeader()) throw ScanError(path + " is not a hifus-scan result: its first line is no header");
            header = true;
            resumed.keptBytes = offset;
            continue;
        }
        if (parseTrailer(line)) break;  // a complete part: its closing line is written again
        ++resumed.rows;
        resumed.keptBytes = offset;
    }
    if (in.bad()) throw ScanError("cannot read " + path + " to resume it");
    resumed.reader.open(path, std::ios::binary);
    std::getline(resumed.reader, line);  // the header
}

// A kept row must be the row this input gives for that line: the same line,
// the same reaction, and for a line that is no reaction the same message.
void checkKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table) {
    std::string row;
    std::getline(resumed.reader, row);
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
    // Rows of two mass tables in one file could not be told apart later.
    static const std::size_t kMassesHash = csvColumnCount() - 3;  // then warnings, error
    const std::string hash = table.contentHash();
    if (job.parsed.kind != ReactionLine::Kind::Error && fields[kMassesHash] != hash) {
        throw ScanError(path + " was computed with another mass table (" + fields[kMassesHash - 1] + ", " +
                        fields[kMassesHash] + ") than this scan's (" + massTableLabel(table) + ", " + hash +
                        "); resume it with the same --masses or scan again without --resume");
    }
    if (fields[6] == "error") ++resumed.errors;
}

}  // namespace hifus::scan
