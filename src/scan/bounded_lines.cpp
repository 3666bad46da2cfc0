/*
 * Reads the lines of a CSV file byte by byte, through a buffer over a raw descriptor. It refuses
 * anything but a regular file and any line longer than kMaxRowLength. The constructor opens and
 * checks the file, next() yields one line per call and counts the bytes consumed, and the
 * destructor closes the descriptor. Read errors from the buffer are rethrown as ScanError.
 */
#include "scan/bounded_lines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scan/scan.hpp"

namespace hifus::scan {
namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "no regular file";
}

}  // namespace

std::string notARegularFile(const std::string& path) {
    struct stat status {};
    // A failed stat (nothing at the path) and a regular file both give an empty string; only an
    // existing non-regular entry gets a description.
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return {};
    return kindOf(status.st_mode);
}

BoundedLines::BoundedLines(const std::string& path, const std::string& purpose) : path_(path) {
    // Opened without blocking, so that a FIFO cannot hold the open; refused
    // before the first read unless it is a regular file.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw ScanError("cannot read " + path + " " + purpose + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        // The kind is read before the descriptor is closed. If fstat itself failed, the zeroed
        // status matches no type and reads "no regular file".
        const std::string kind = kindOf(status.st_mode);
        ::close(fd_);
        fd_ = -1;
        throw ScanError("cannot read " + path + " " + purpose + ": it is " + kind + ", not a regular file");
    }
    buffer_ = std::make_unique<fmt::FdInputBuffer>(fd_, path);
}

BoundedLines::~BoundedLines() {
    if (fd_ >= 0) ::close(fd_);
}

bool BoundedLines::next(std::string& line, bool& terminated) {
    line.clear();
    terminated = false;
    try {
        for (;;) {
            const int c = buffer_->sbumpc();
            // At end of file, a partial last line still counts as a line and `terminated` stays
            // false. An empty remainder ends the reading.
            if (c == std::char_traits<char>::eof()) return !line.empty();
            // The count includes each newline, so after a terminated line offset() points just
            // past its line end.
            ++offset_;
            if (c == '\n') {
                terminated = true;
                return true;
            }
            // The check comes before the byte is appended, so a line of exactly kMaxRowLength
            // bytes is accepted and only the next byte throws. kMaxRowLength >> 20 is 1, the limit
            // in MiB.
            if (line.size() == kMaxRowLength) {
                throw ScanError(path_ + " holds a line longer than " + std::to_string(kMaxRowLength >> 20) +
                                " MiB: it is no CSV of hifus-scan");
            }
            line += static_cast<char>(c);
        }
    } catch (const fmt::ReadError& error) {
        throw ScanError(error.what());
    }
}

}  // namespace hifus::scan
