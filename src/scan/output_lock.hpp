#pragma once

#include <string>

namespace hifus::scan {

// An advisory lock on a scan's output file, held from before the first byte
// is read or written until the object goes: a second hifus-scan (scan, resume
// or merge) to the same file stops at once with ScanError naming the file
// instead of writing into it, whatever name it reaches the file by (a
// symbolic or hard link). The lock is a file beside the output's resolved
// path, ".<name>.hifus-lock", left in place afterwards (removing it would let
// two scans hold locks on two different files), and the output itself when
// it exists. Standard output, and an output that is a device or a FIFO, are
// not locked.
class OutputLock {
public:
    explicit OutputLock(const std::string& output);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

private:
    void release();

    int fd_ = -1;      // the lock file
    int fileFd_ = -1;  // the output, when it exists
};

// The lock file of `output`, beside it.
std::string outputLockName(const std::string& output);

// The path `output` is written at: symbolic links followed (to a file that
// may not exist yet), its folder made absolute and free of links.
std::string resolvedOutput(const std::string& output);

}  // namespace hifus::scan
