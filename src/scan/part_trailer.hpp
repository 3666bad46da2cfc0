#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scan/scan.hpp"

namespace hifus::scan {

// The closing line of a shard's part: which share it is, of what input, and
// how many rows it holds. Written only when the shard is complete, so a part
// without it was cut off.
struct PartTrailer {
    long index = 0;
    long count = 1;
    long reactions = 0;       // reaction lines in the whole input
    long rows = 0;            // rows in this part
    std::uint64_t inputHash = 0;
    std::string version;      // hifusVersion() of the build that computed it, no blanks
    std::string massesHash;   // MassTable::contentHash() of the table, 16 hex digits; "-" for no table
    std::string masses;       // the table's name or file (no line breaks), to the end of the line
};

std::string formatTrailer(const PartTrailer& trailer);

// The trailer of a closing line (without its line end), or nothing when the
// line is not one.
std::optional<PartTrailer> parseTrailer(std::string_view line);

// Rows of shard `index` of `count` over `reactions` reactions; no overflow
// for any counts a closing line can hold.
long shardRows(long reactions, long index, long count);

// FNV-1a, 64 bits: a fingerprint of the input, not a defence against forgery.
class InputHash {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes) {
            value_ ^= static_cast<unsigned char>(c);
            value_ *= 0x100000001b3ULL;
        }
    }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace hifus::scan
