/*
 * Merges the part files of a sharded scan into one CSV. openParts reads each part's closing line
 * from the file's end. It checks that all parts belong to one scan (count, reactions, input hash,
 * mass table, version, header) and orders them by index. mergeRows then deals reactions round
 * robin, taking reaction k from part k mod count. It checks that line numbers rise, keeps a --cc
 * reaction's rows together, and requires every part to end in its closing line. runMerge holds the
 * output lock throughout, writes aside and renames unless writing in place, and returns the exit
 * code.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

#include "format/csv_fields.hpp"
#include "report/csv_row.hpp"
#include "scan/bounded_lines.hpp"
#include "scan/csv_output.hpp"
#include "scan/output_lock.hpp"
#include "scan/part_trailer.hpp"
#include "scan/rows.hpp"
#include "scan/scan.hpp"

namespace hifus::scan {
namespace {

namespace fs = std::filesystem;

// One open part. pending holds the row read while looking for the end of a --cc reaction's rows,
// so the next call returns it first.
struct Part {
    std::string name;
    PartTrailer trailer;
    std::unique_ptr<BoundedLines> in;
    std::string header;
    std::optional<std::string> pending;  // a row read past the end of a reaction's rows (--cc)

    // The next row; false at the end of the file, ScanError for a row cut off.
    bool next(std::string& row) {
        if (pending) {
            row = std::move(*pending);
            pending.reset();
            return true;
        }
        bool terminated = false;
        if (!in->next(row, terminated)) return false;
        // A last line without a line end means the part was cut mid-row.
        if (!terminated) throw ScanError(name + " ends before its " + std::to_string(trailer.rows) + " rows");
        return true;
    }
};

// The closing line of a part, read from its end; a part without one did not finish.
PartTrailer readTrailer(const std::string& name) {
    // Devices, FIFOs and the like are refused, since their end cannot be sought.
    if (const std::string kind = notARegularFile(name); !kind.empty()) {
        throw ScanError("cannot read " + name + ": it is " + kind + ", not a regular file");
    }
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    if (!in) throw ScanError("cannot read " + name + ": " + std::strerror(errno));
    const std::streamoff size = in.tellg();
    // The closing line ends in the mass table's file name, a path at most.
    const std::streamoff tail = std::min<std::streamoff>(size, 8192);
    std::string text(static_cast<std::size_t>(tail), '\0');
    in.seekg(size - tail);
    in.read(text.data(), tail);
    std::optional<PartTrailer> trailer;
    // The part must end in a line end. The last line is parsed without it, taken after the
    // preceding line end, or the whole text when there is none.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        const std::size_t start = text.rfind('\n');
        trailer = parseTrailer(start == std::string::npos ? text : text.substr(start + 1));
    }
    if (!trailer) {
        throw ScanError(name + " is cut off or is no part of a sharded scan (no closing '# hifus-scan part' line); "
                               "run its shard again with --resume");
    }
    return *trailer;
}

std::string partName(const PartTrailer& t) { return std::to_string(t.index) + "/" + std::to_string(t.count); }

char hexDigit(int value) { return "0123456789abcdef"[value & 15]; }

std::string hashText(std::uint64_t hash) {
    std::string text(16, '0');
    // Fills nibbles from the right, zero-padded to 16 digits: 0x1f gives "000000000000001f".
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = hexDigit(static_cast<int>(hash));
    return text;
}

std::vector<std::unique_ptr<Part>> openParts(const std::vector<std::string>& names) {
    std::vector<std::unique_ptr<Part>> parts;
    for (const std::string& name : names) {
        auto part = std::make_unique<Part>();
        part->name = name;
        part->trailer = readTrailer(name);
        parts.push_back(std::move(part));
    }
    // runMerge refuses an empty name list, so a first part always exists.
    const PartTrailer& first = parts.front()->trailer;
    // The closing lines are read, not trusted: with fewer parts than a count
    // says, one is missing, and which one is found among the parts given,
    // not by allocating for the count.
    if (static_cast<std::size_t>(first.count) > parts.size()) {
        std::vector<long> given;
        for (const auto& part : parts) given.push_back(part->trailer.index);
        std::sort(given.begin(), given.end());
        // Finds the smallest index not given. For sorted indices 0, 1, 3, missing climbs 0 to 1 to
        // 2, and 3 does not match, so it reports 2. For 0, 0, 2 it reports 1.
        long missing = 0;
        for (const long index : given) {
            if (index == missing) ++missing;
        }
        throw ScanError("part " + std::to_string(missing) + "/" + std::to_string(first.count) + " is missing (" +
                        parts.front()->name + " is one of " + std::to_string(first.count) + " parts, " +
                        std::to_string(parts.size()) + " given)");
    }
    // Sized only after count is known to be at most the number of parts given. parseTrailer keeps
    // each index below count, so every slot access is in range.
    std::vector<Part*> byIndex(static_cast<std::size_t>(first.count), nullptr);
    for (const auto& part : parts) {
        const PartTrailer& t = part->trailer;
        if (t.count != first.count || t.reactions != first.reactions || t.inputHash != first.inputHash) {
            throw ScanError(part->name + " and " + parts.front()->name + " are parts of different scans (" +
                            partName(t) + " of " + std::to_string(t.reactions) + " reactions, input " +
                            hashText(t.inputHash) + " against " + partName(first) + " of " +
                            std::to_string(first.reactions) + ", input " + hashText(first.inputHash) + ")");
        }
        if (t.massesHash != first.massesHash) {
            throw ScanError(part->name + " and " + parts.front()->name + " were computed with different mass tables (" +
                            t.masses + ", " + t.massesHash + " against " + first.masses + ", " + first.massesHash +
                            ")");
        }
        if (t.version != first.version) {
            throw ScanError(part->name + " and " + parts.front()->name + " were computed by different versions (hifus " +
                            t.version + " against hifus " + first.version + ")");
        }
        Part*& slot = byIndex[static_cast<std::size_t>(t.index)];
        if (slot != nullptr) {
            throw ScanError("part " + partName(t) + " is given twice: " + slot->name + " and " + part->name);
        }
        slot = part.get();
        // A part's row count must equal its share of the reactions, as the scan wrote it.
        if (t.rows != shardRows(t.reactions, t.index, t.count)) {
            throw ScanError(part->name + " holds " + std::to_string(t.rows) + " rows; part " + partName(t) + " of " +
                            std::to_string(t.reactions) + " reactions has " +
                            std::to_string(shardRows(t.reactions, t.index, t.count)));
        }
    }
    std::vector<std::unique_ptr<Part>> ordered;
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        if (byIndex[i] == nullptr) {
            throw ScanError("part " + std::to_string(i) + "/" + std::to_string(first.count) + " is missing");
        }
        // Moves each part into index order; the emptied pointers in parts are not used again.
        for (auto& part : parts) {
            if (part.get() == byIndex[i]) ordered.push_back(std::move(part));
        }
    }
    for (const auto& part : ordered) {
        // The files are opened for reading lines only after every closing line agrees.
        part->in = std::make_unique<BoundedLines>(part->name, "to merge it");
        bool terminated = false;
        if (!part->in->next(part->header, terminated) ||
            (part->header != scanHeader(false) && part->header != scanHeader(true))) {
            throw ScanError(part->name + " is not a hifus-scan result: its first line is no header");
        }
        if (part->header != ordered.front()->header) {
            throw ScanError(part->name + " and " + ordered.front()->name +
                            " are parts of different scans (one of them with --cc)");
        }
    }
    return ordered;
}

// Round robin over the parts gives the input order back; the line numbers
// must then rise, row after row.
// With --cc a reaction's rows are the consecutive rows of its line.
long mergeRows(std::vector<std::unique_ptr<Part>>& parts, CsvOutput& output) {
    const long reactions = parts.front()->trailer.reactions;
    const std::size_t count = parts.size();
    // With the --cc header, a reaction may span several consecutive rows of one line.
    const bool grouped = parts.front()->header == scanHeader(true);
    output.write(parts.front()->header + "\n");
    long previous = 0, errorRows = 0;
    std::string row;
    for (long k = 0; k < reactions; ++k) {
        // Reaction k is in part k mod count. With 10 reactions and 3 parts, part 0 gets k = 0, 3,
        // 6, 9, the 4 rows shardRows gives it.
        Part& part = *parts[static_cast<std::size_t>(k) % count];
        // Meeting a closing line here means the part has fewer reactions than it claims.
        if (!part.next(row) || parseTrailer(row)) {
            throw ScanError(part.name + " ends before its " + std::to_string(part.trailer.rows) + " rows");
        }
        // The leading field is the input line number; atol stops at its comma.
        const long line = std::atol(row.c_str());
        // Line numbers must rise strictly across the whole merge; previous starts at 0.
        if (line <= previous) {
            throw ScanError(part.name + ": row for line " + std::to_string(line) + " is out of input order");
        }
        previous = line;
        for (;;) {
            const std::vector<std::string> fields = csvFields(row);
            // Field 6 is status. Every error row is counted, so each row of a failed --cc reaction
            // counts.
            if (fields.size() > 6 && fields[6] == "error") ++errorRows;
            output.write(row);
            output.write("\n");
            // Outside --cc one row is one reaction. With --cc, rows of the same line keep coming;
            // a row of another line, or the closing line, is held in pending.
            if (!grouped || !part.next(row)) break;
            if (parseTrailer(row) || std::atol(row.c_str()) != line) {
                part.pending = std::move(row);
                break;
            }
        }
    }
    for (const auto& part : parts) {
        // After all reactions each part's next line must be its closing line; anything else means
        // extra rows.
        if (!part->next(row) || !parseTrailer(row)) {
            throw ScanError(part->name + " holds more rows than its closing line says");
        }
    }
    return errorRows;
}

// A device, FIFO or socket named by -o, and any name that is a symbolic link
// (-o /dev/stdout), is written through as a shell redirection would, never
// renamed over: a rename would put a file in the place of the link.
bool writtenInPlace(const std::string& output) {
    struct stat status {};
    // lstat examines a link itself rather than its target. A name that does not exist yet is
    // written aside.
    if (::lstat(output.c_str(), &status) != 0) return false;
    return S_ISLNK(status.st_mode) || (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode));
}

}  // namespace

int runMerge(const std::string& output, const std::vector<std::string>& names, std::ostream& errors) {
    std::string temporary;
    try {
        if (names.empty()) throw ScanError("--merge needs the part files");
        // Held from before any part is opened until the merge returns, so no second hifus-scan
        // writes the same output meanwhile.
        const OutputLock lock(output);
        std::vector<std::unique_ptr<Part>> parts = openParts(names);
        long errorRows = 0;
        if (output.empty() || writtenInPlace(output)) {
            CsvOutput out(output, false);
            errorRows = mergeRows(parts, out);
            out.close();
        } else {
            // Written aside and renamed, so that a refused merge leaves no file
            // that looks complete.
            temporary = output + ".merging." + std::to_string(::getpid());
            CsvOutput out(temporary, false);
            errorRows = mergeRows(parts, out);
            out.close();
            // Renamed only after close succeeded, so the output never holds a partly written
            // merge.
            fs::rename(temporary, output);
            // Cleared so the cleanup below leaves the renamed file alone.
            temporary.clear();
        }
        if (errorRows > 0) {
            errors << "hifus-scan: " << errorRows << " of " << parts.front()->trailer.reactions
                   << " rows have status error\n";
            // The merged file is written, but error rows give their own exit code.
            return kExitRowErrors;
        }
        return kExitClean;
    } catch (const ScanError& error) {
        errors << "hifus-scan: " << error.what() << '\n';
    } catch (const fs::filesystem_error& error) {
        errors << "hifus-scan: " << error.what() << '\n';
    }
    // A refused or failed merge removes its temporary file, ignoring any error in doing so.
    if (!temporary.empty()) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return kExitFailed;
}

}  // namespace hifus::scan
