#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "format/fd_input_buffer.hpp"

namespace hifus::scan {

// A row of a scan's CSV is a few hundred bytes and its warnings a few
// thousand; a longer line is no row of this program's.
inline constexpr std::size_t kMaxRowLength = 1024 * 1024;

// The lines of a CSV this program wrote (a scan being resumed, a part being
// merged), read in bounded memory. Only a regular file is read: a FIFO, a
// device or a folder in its place is refused before any read, so that nothing
// can hang the reader or feed it without end. Every failure throws ScanError
// naming the file.
class BoundedLines {
public:
    BoundedLines(const std::string& path, const std::string& purpose);
    ~BoundedLines();
    BoundedLines(const BoundedLines&) = delete;
    BoundedLines& operator=(const BoundedLines&) = delete;

    // The next line without its line end in `line`; false at the end of the
    // file. `terminated` is false for a last line without a line end.
    bool next(std::string& line, bool& terminated);

    // Bytes of the file read as lines so far.
    std::uintmax_t offset() const { return offset_; }

private:
    std::string path_;
    int fd_ = -1;
    std::unique_ptr<fmt::FdInputBuffer> buffer_;
    std::uintmax_t offset_ = 0;
};

// Nothing when `path` names a regular file or nothing at all; else what it is
// ("a FIFO", "a character device", ...), for the message that refuses it.
std::string notARegularFile(const std::string& path);

}  // namespace hifus::scan
