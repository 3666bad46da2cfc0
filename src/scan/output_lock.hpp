#pragma once

#include <string>

namespace hifus::scan {

// An advisory lock on a scan's output file, held from before the first byte
// is read or written until the object goes: a second hifus-scan (scan, resume
// or merge) to the same file stops at once with ScanError naming the file
// instead of writing into it. The lock is a file beside the output,
// ".<name>.hifus-lock", left in place afterwards (removing it would let two
// scans hold locks on two different files). Standard output, and an output
// that is a device or a FIFO, are not locked.
class OutputLock {
public:
    explicit OutputLock(const std::string& output);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    int fd_ = -1;
};

// The lock file of `output`.
std::string outputLockName(const std::string& output);

}  // namespace hifus::scan
