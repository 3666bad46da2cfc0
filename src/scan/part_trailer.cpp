/*
 * Writes and reads the closing line of a shard's part, and computes how many reactions each shard
 * holds. parseTrailer accepts a line only if formatTrailer writes it back byte for byte, so the
 * two formats must change together.
 */
#include "scan/part_trailer.hpp"

#include <cinttypes>
#include <cstdio>

namespace hifus::scan {

std::string formatTrailer(const PartTrailer& t) {
    char hash[17];
    // The input hash as 16 lowercase hex digits, zero-padded.
    std::snprintf(hash, sizeof hash, "%016" PRIx64, t.inputHash);
    return "# hifus-scan part " + std::to_string(t.index) + "/" + std::to_string(t.count) + ": " +
           std::to_string(t.reactions) + " reactions, " + std::to_string(t.rows) + " rows, input " + hash +
           ", version " + t.version + ", masses " + t.massesHash + " " + t.masses + "\n";
}

std::optional<PartTrailer> parseTrailer(std::string_view line) {
    PartTrailer t;
    int used = 0;
    char version[33] = {};
    const std::string text(line);
    if (std::sscanf(text.c_str(),
                    "# hifus-scan part %ld/%ld: %ld reactions, %ld rows, input %16" SCNx64 ", version %32s masses %n",
                    &t.index, &t.count, &t.reactions, &t.rows, &t.inputHash, version, &used) != 6 ||
        used == 0) {
        return std::nullopt;
    }
    t.version = version;
    // %32s reads up to the blank, so the version token must end in the comma the format writes
    // after it.
    if (t.version.empty() || t.version.back() != ',') return std::nullopt;
    t.version.pop_back();
    const std::string_view rest = std::string_view(text).substr(static_cast<std::size_t>(used));
    const std::size_t blank = rest.find(' ');
    // The mass hash is either 16 lowercase hex digits or a single character such as "-". A table
    // name must follow its blank.
    const bool hex = blank == 16 && rest.find_first_not_of("0123456789abcdef") == 16;
    if (!(hex || blank == 1) || rest.size() == blank + 1) return std::nullopt;
    t.massesHash = std::string(rest.substr(0, blank));
    t.masses = std::string(rest.substr(blank + 1));
    // Counts, indices and row numbers outside these ranges are refused, which keeps indexing by
    // index within count.
    if (t.count < 1 || t.index < 0 || t.index >= t.count || t.reactions < 0 || t.rows < 0) return std::nullopt;
    // Only the exact text this program writes, not what else sscanf lets through.
    if (formatTrailer(t) != text + "\n") return std::nullopt;
    return t;
}

long shardRows(long reactions, long index, long count) {
    // (reactions - index + count - 1) / count without the sum that can overflow.
    return reactions > index ? (reactions - index - 1) / count + 1 : 0;
}

}  // namespace hifus::scan
