/*
 * Refills the stream buffer from the descriptor on demand. underflow reads up to 64 KiB into
 * buffer_ and points the get area at the bytes that were read. It reports the end of input only
 * when read returns 0.
 */
#include "format/fd_input_buffer.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hifus::fmt {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

FdInputBuffer::FdInputBuffer(int fd, std::string name) : fd_(fd), name_(std::move(name)), buffer_(kBufferSize) {}

FdInputBuffer::int_type FdInputBuffer::underflow() {
    // Bytes left over from the last read are returned without reading again.
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
        if (count > 0) {
            setg(buffer_.data(), buffer_.data(), buffer_.data() + count);
            return traits_type::to_int_type(buffer_[0]);
        }
        if (count == 0) return traits_type::eof();
        // A read interrupted by a signal is simply retried.
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{fd_, POLLIN, 0};
            // A timeout of -1 makes poll wait until the descriptor is readable, and an interrupted
            // poll also retries. Any other poll failure falls through to the throw, which then
            // reports poll's errno.
            if (::poll(&wait, 1, -1) >= 0 || errno == EINTR) continue;
        }
        // Any other read failure throws ReadError instead of being taken for the end of input.
        throw ReadError("cannot read " + name_ + ": " + std::strerror(errno));
    }
}

}  // namespace hifus::fmt
