#include "scan/part_trailer.hpp"

#include <cinttypes>
#include <cstdio>

namespace hifus::scan {

std::string formatTrailer(const PartTrailer& t) {
    char text[160];
    std::snprintf(text, sizeof text, "# hifus-scan part %ld/%ld: %ld reactions, %ld rows, input %016" PRIx64 ", masses ",
                  t.index, t.count, t.reactions, t.rows, t.inputHash);
    return text + t.massesHash + " " + t.masses + "\n";
}

std::optional<PartTrailer> parseTrailer(std::string_view line) {
    PartTrailer t;
    int used = 0;
    const std::string text(line);
    if (std::sscanf(text.c_str(), "# hifus-scan part %ld/%ld: %ld reactions, %ld rows, input %16" SCNx64 ", masses %n",
                    &t.index, &t.count, &t.reactions, &t.rows, &t.inputHash, &used) != 5 ||
        used == 0) {
        return std::nullopt;
    }
    const std::string_view rest = std::string_view(text).substr(static_cast<std::size_t>(used));
    const std::size_t blank = rest.find(' ');
    const bool hex = blank == 16 && rest.find_first_not_of("0123456789abcdef") == 16;
    if (!(hex || blank == 1) || rest.size() == blank + 1) return std::nullopt;
    t.massesHash = std::string(rest.substr(0, blank));
    t.masses = std::string(rest.substr(blank + 1));
    if (t.count < 1 || t.index < 0 || t.index >= t.count || t.reactions < 0 || t.rows < 0) return std::nullopt;
    // Only the exact text this program writes, not what else sscanf lets through.
    if (formatTrailer(t) != text + "\n") return std::nullopt;
    return t;
}

long shardRows(long reactions, long index, long count) {
    return reactions > index ? (reactions - index + count - 1) / count : 0;
}

std::vector<std::string> csvFields(std::string_view row) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < row.size() && row[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace hifus::scan
