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

std::string resolvedOutput(const std::string& output) {
    namespace fs = std::filesystem;
    fs::path path(output);
    std::error_code error;
    // The file a chain of symbolic links ends at, existing or not (the output
    // is created there); 40 hops, as the kernel allows.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path folder = fs::canonical(path.parent_path().empty() ? fs::path(".") : path.parent_path(), error);
    return error ? path.string() : (folder / path.filename()).string();
}

namespace {

// An exclusive lock on `fd`, false if another holds one.
bool lockExclusive(int fd, const std::string& output, const std::string& name) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        throw ScanError("cannot lock " + output + " (" + name + "): " + std::strerror(errno));
    }
    return true;
}

}  // namespace

OutputLock::OutputLock(const std::string& output) {
    if (output.empty() || !notARegularFile(output).empty()) return;
    // Two names of one file (a symbolic link, a hard link, another spelling of
    // its folder) must meet at one lock: the lock file is named after the
    // resolved path, and a file that exists is also locked itself, which its
    // hard links share.
    const std::string name = outputLockName(resolvedOutput(output));
    auto busy = [&output](const std::string& held) {
        return ScanError(output + " is being written by another hifus-scan (it holds " + held +
                         "); wait for it to end or choose another -o");
    };
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A folder that cannot take the lock file cannot take the output either.
    if (fd_ < 0) throw ScanError("cannot write " + output + ": " + std::strerror(errno));
    try {
        if (!lockExclusive(fd_, output, name)) throw busy(name);
        fileFd_ = ::open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fileFd_ >= 0 && !lockExclusive(fileFd_, output, output)) throw busy("a lock on the file itself");
    } catch (...) {
        release();
        throw;
    }
}

void OutputLock::release() {
    // Closing releases the locks.
    if (fileFd_ >= 0) ::close(fileFd_);
    if (fd_ >= 0) ::close(fd_);
    fileFd_ = fd_ = -1;
}

OutputLock::~OutputLock() { release(); }

}  // namespace hifus::scan
