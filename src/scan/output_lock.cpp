#include "scan/output_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "scan/bounded_lines.hpp"
#include "scan/scan.hpp"

namespace hifus::scan {

std::string outputLockName(const std::string& output) {
    const std::filesystem::path path(output);
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    name += ".hifus-lock";
    return (path.parent_path() / name).string();
}

OutputLock::OutputLock(const std::string& output) {
    if (output.empty() || !notARegularFile(output).empty()) return;
    const std::string name = outputLockName(output);
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A folder that cannot take the lock file cannot take the output either.
    if (fd_ < 0) throw ScanError("cannot write " + output + ": " + std::strerror(errno));
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) {
            throw ScanError(output + " is being written by another hifus-scan (it holds " + name +
                            "); wait for it to end or choose another -o");
        }
        throw ScanError("cannot lock " + output + " (" + name + "): " + std::strerror(error));
    }
}

OutputLock::~OutputLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace hifus::scan
