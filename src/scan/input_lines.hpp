#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <optional>
#include <string>

#include "scan/part_trailer.hpp"
#include "scan/scan.hpp"

namespace hifus::scan {

// Longer lines are not reactions; the cap keeps memory bounded whatever the input.
inline constexpr std::size_t kMaxLineLength = 4096;

// Lines of the input with their bytes fingerprinted as they are read.
class LineReader {
public:
    explicit LineReader(std::istream& in) : in_(in) {}

    // The next line without its line end; `tooLong` when it had to be cut.
    bool next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        std::streambuf& buffer = *in_.rdbuf();
        bool any = false;
        for (;;) {
            const int c = buffer.sbumpc();
            if (c == std::char_traits<char>::eof()) break;
            any = true;
            const char ch = static_cast<char>(c);
            hash_.add(std::string_view(&ch, 1));
            if (ch == '\n') break;
            // A line ends at LF, CR LF, or a CR alone (old Mac files).
            if (ch == '\r') {
                if (buffer.sgetc() == '\n') {
                    buffer.sbumpc();
                    hash_.add("\n");
                }
                break;
            }
            if (line.size() < kMaxLineLength) {
                line += ch;
            } else {
                tooLong = true;
            }
        }
        return any;
    }

    std::uint64_t hash() const { return hash_.value(); }

private:
    std::istream& in_;
    InputHash hash_;
};

struct Input {
    std::ifstream file;
    std::istream* stream = nullptr;
};

// Standard input for "-", else the file; ScanError when it cannot be read.
void openInput(const std::string& name, Input& input);

// Rows of this shard in a file input, counted ahead for the progress line;
// none for standard input.
std::optional<long> countRows(const std::string& name, const Shard& shard);

}  // namespace hifus::scan
