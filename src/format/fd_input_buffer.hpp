#pragma once

#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace hifus::fmt {

// A read that failed: what() is "cannot read <source>: <reason>".
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input from a file descriptor through a fixed buffer. Unlike the standard
// streams, a failed read is not taken for the end of input: it throws
// ReadError, which reaches whoever calls sgetc() or sbumpc() on the buffer
// (an istream reading through it would swallow the exception into badbit).
// Interrupted reads are retried; a non-blocking descriptor is waited on.
class FdInputBuffer : public std::streambuf {
public:
    FdInputBuffer(int fd, std::string name);

protected:
    int_type underflow() override;

private:
    int fd_;
    std::string name_;
    std::vector<char> buffer_;
};

}  // namespace hifus::fmt
