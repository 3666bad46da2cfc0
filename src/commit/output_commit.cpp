#include "commit/output_commit.hpp"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace hifus {
namespace {

// Temporary files of commits in progress, for the signal handler to remove.
// A signal handler can reach nothing but process-wide state, hence this
// registry: fixed slots, claimed with atomics, read with no allocation.
struct PendingSlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> live{false};
    std::array<char, 4096> path{};
};
std::array<PendingSlot, 256> pendingSlots;

extern "C" void removePendingAndReraise(int signal) {
    for (PendingSlot& slot : pendingSlots) {
        if (slot.live.load()) ::unlink(slot.path.data());
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A temporary file of this commit: registered for the signal handler while it
// exists, removed unless it was renamed into place.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty() && !renamed_) ::unlink(path_.c_str());
        release();
    }

    // Creates "<name>.hifus-partial-<pid>-<n>" exclusively, mode 0666 less the umask.
    void create(const std::filesystem::path& folder, const std::string& name) {
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                folder / (name + ".hifus-partial-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
            claim(candidate.string());
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                fd_ = fd;
                path_ = candidate;
                return;
            }
            const int error = errno;
            release();
            if (error != EEXIST) throw OutputError("cannot write " + name + ": " + std::strerror(error));
        }
        throw OutputError("cannot write " + name + ": no free temporary name");
    }

    void write(const std::string& name, const std::string& content) {
        const char* data = content.data();
        std::size_t left = content.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, data, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                throw OutputError("cannot write " + name + ": " + std::strerror(errno));
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw OutputError("cannot write " + name + ": " + std::strerror(errno));
    }

    const std::filesystem::path& path() const { return path_; }
    void markRenamed() { renamed_ = true; }

private:
    void claim(const std::string& path) {
        for (std::size_t i = 0; i < pendingSlots.size(); ++i) {
            PendingSlot& slot = pendingSlots[i];
            bool expected = false;
            if (path.size() < slot.path.size() && slot.claimed.compare_exchange_strong(expected, true)) {
                std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
                slot.live.store(true);
                slot_ = static_cast<int>(i);
                return;
            }
        }
        slot_ = -1;  // all slots busy: still safe, only not removed on a signal
    }

    void release() {
        if (slot_ < 0) return;
        pendingSlots[static_cast<std::size_t>(slot_)].live.store(false);
        pendingSlots[static_cast<std::size_t>(slot_)].claimed.store(false);
        slot_ = -1;
    }

    std::filesystem::path path_;
    int fd_ = -1;
    int slot_ = -1;
    bool renamed_ = false;
};

// The folder's commit lock, held while the files are renamed into place.
// The lock file is removed again before the lock is let go, so that no run
// leaves it in the user's folder. Removing a file that others may be waiting
// to lock is safe only with the check below: a waiter whose file was removed
// while it waited holds a lock on a file no longer in the folder, while a
// newcomer locks the new file of that name; so whoever gets a lock goes on
// only when the name still names the file it locked, and opens the name
// again otherwise. A file left by a process killed while holding the lock is
// an empty file that the next commit locks and removes.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder) : path_(folder / kCommitLockName) {
        for (;;) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0) throw OutputError(std::string("cannot lock the output folder: ") + std::strerror(errno));
            while (::flock(fd_, LOCK_EX) != 0) {
                if (errno == EINTR) continue;
                const int error = errno;
                ::close(fd_);
                throw OutputError(std::string("cannot lock the output folder: ") + std::strerror(error));
            }
            struct stat locked {}, named {};
            if (::fstat(fd_, &locked) == 0 && ::lstat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
                locked.st_ino == named.st_ino) {
                return;
            }
            ::close(fd_);  // removed by the holder before us: lock the folder's current lock file
        }
    }
    ~FolderLock() { release(); }
    void release() noexcept {
        if (fd_ < 0) return;
        ::unlink(path_.c_str());  // may fail (another user's file in a sticky folder): then it stays, still safe
        ::close(fd_);             // closing releases the lock
        fd_ = -1;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Blocks INT, TERM and HUP in this thread while the set is renamed, so that an
// interruption cannot leave a mixed set; a pending signal is taken afterwards,
// once the folder's lock is let go and its file removed.
class SignalsDeferred {
public:
    explicit SignalsDeferred(FolderLock& lock) : lock_(lock) {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsDeferred() {
        lock_.release();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalsDeferred(const SignalsDeferred&) = delete;
    SignalsDeferred& operator=(const SignalsDeferred&) = delete;

private:
    FolderLock& lock_;
    sigset_t previous_;
};

enum class TargetKind { Replaced, InPlace };

// How a name is committed: a device, FIFO or socket (not through a link) is
// written in place; anything else is replaced. A folder fails the commit
// before anything is written.
TargetKind targetKind(const std::filesystem::path& folder, const std::string& name) {
    struct stat status {};
    if (::lstat((folder / name).c_str(), &status) != 0) return TargetKind::Replaced;
    if (S_ISDIR(status.st_mode)) throw OutputError("cannot write " + name + ": " + std::strerror(EISDIR));
    if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) return TargetKind::Replaced;
    return TargetKind::InPlace;
}

// Turns the SIGPIPE of a write to a FIFO whose reader has gone into the
// write's EPIPE, so that the commit fails as for any other write error.
class BrokenPipeAsError {
public:
    BrokenPipeAsError() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~BrokenPipeAsError() {
        if (!wasPending_) {
            const timespec now{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    BrokenPipeAsError(const BrokenPipeAsError&) = delete;
    BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool wasPending_ = false;
};

// Writes a device, FIFO or socket in place. O_NOFOLLOW and the check after
// opening keep a name swapped for a file or link meanwhile from being written.
void writeInPlace(const std::filesystem::path& path, const OutputFile& file) {
    int fd = -1;
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (fd < 0) throw OutputError("cannot write " + file.name + ": " + std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) {
        ::close(fd);
        throw OutputError("cannot write " + file.name + ": it changed while the run was writing it");
    }
    const BrokenPipeAsError pipeAsError;
    const char* data = file.content.data();
    std::size_t left = file.content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            throw OutputError("cannot write " + file.name + ": " + std::strerror(error));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0 && errno != EINTR) {
        throw OutputError("cannot write " + file.name + ": " + std::strerror(errno));
    }
}

// Whether this process may remove other users' files from a sticky folder.
bool mayRemoveOthersFiles() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) return false;
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// Why a rename over an existing name of the folder would fail or must not be
// made, for a reason of that name alone; empty when it would not. Found before
// any rename, these leave no set mixed; they also keep a second name from
// being made that could not be removed again (another user's file in a sticky
// folder).
std::string replaceBlocker(const struct stat& folder, const struct stat& target) {
    if (S_ISDIR(target.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode)) {
        return "it became a device, FIFO or socket while the run was writing it";
    }
    const uid_t self = ::geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && target.st_uid != self && folder.st_uid != self &&
        !mayRemoveOthersFiles()) {
        return std::strerror(EPERM);
    }
    return {};
}

// The second name of a file about to be replaced, "<name>.hifus-backup-<pid>-<n>",
// for putting it back.
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() { remove(); }

    // Fails (a file that is immutable or append-only, a mount point, a file
    // protected hard links keep from being linked) before anything is replaced.
    void create(const std::filesystem::path& folder, const std::string& name, const CommitCalls& calls) {
        static std::atomic<unsigned> counter{0};
        const std::filesystem::path target = folder / name;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                folder / (name + ".hifus-backup-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
            if (calls.link(target.c_str(), candidate.c_str()) == 0) {
                path_ = candidate;
                return;
            }
            // Within one folder a link only crosses devices where something
            // is mounted on the name, which a rename meets as EBUSY.
            const int error = errno == EXDEV ? EBUSY : errno;
            if (error != EEXIST) throw OutputError("cannot write " + name + ": " + std::strerror(error));
        }
        throw OutputError("cannot write " + name + ": no free name to keep the earlier file under");
    }

    bool exists() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    void forget() { path_.clear(); }
    void remove() {
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

private:
    std::filesystem::path path_;
};

// After the rename of file `failed` failed: puts back every file renamed
// before it, the earlier file under its name or, where there was none, no
// file. Returns what could not be put back, for the error message.
std::string putBack(const std::filesystem::path& folder, const std::vector<OutputFile>& files,
                    const std::vector<TargetKind>& kinds, std::vector<Backup>& backups, std::size_t failed,
                    const CommitCalls& calls) {
    std::string lost;
    for (std::size_t i = failed; i-- > 0;) {
        if (kinds[i] == TargetKind::InPlace) continue;
        const std::filesystem::path target = folder / files[i].name;
        if (backups[i].exists()) {
            if (calls.rename(backups[i].path().c_str(), target.c_str()) == 0) {
                backups[i].forget();
            } else {
                lost += "; the earlier " + files[i].name + " could not be put back (" + std::strerror(errno) +
                        ") and is kept as " + backups[i].path().filename().string();
                backups[i].forget();
            }
        } else if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            lost += "; the new " + files[i].name + " could not be removed (" + std::strerror(errno) + ")";
        }
    }
    return lost;
}

}  // namespace

void commitOutputs(const std::filesystem::path& folder, const std::vector<OutputFile>& files,
                   const CommitCalls& calls) {
    if (files.empty()) return;
    std::vector<TargetKind> kinds;
    for (const OutputFile& file : files) kinds.push_back(targetKind(folder, file.name));

    std::vector<TemporaryFile> temporaries(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (kinds[i] == TargetKind::InPlace) continue;
        temporaries[i].create(folder, files[i].name);
        temporaries[i].write(files[i].name, files[i].content);
    }
    // Outside the lock and with signals taken: opening a FIFO waits for its reader.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (kinds[i] == TargetKind::InPlace) writeInPlace(folder / files[i].name, files[i]);
    }

    FolderLock lock(folder);
    const SignalsDeferred deferred(lock);
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        throw OutputError("cannot write " + files.front().name + ": " + std::strerror(errno));
    }
    // Every failure a rename could meet is looked for, and every file it would
    // replace given a second name, before the first rename.
    std::vector<Backup> backups(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (kinds[i] == TargetKind::InPlace) continue;
        const std::filesystem::path target = folder / files[i].name;
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0) {
            if (errno == ENOENT) continue;
            throw OutputError("cannot write " + files[i].name + ": " + std::strerror(errno));
        }
        if (const std::string blocker = replaceBlocker(folderStatus, status); !blocker.empty()) {
            throw OutputError("cannot write " + files[i].name + ": " + blocker);
        }
        backups[i].create(folder, files[i].name, calls);
    }

    for (std::size_t i = 0; i < files.size(); ++i) {
        if (kinds[i] == TargetKind::InPlace) continue;
        const std::filesystem::path target = folder / files[i].name;
        if (calls.rename(temporaries[i].path().c_str(), target.c_str()) != 0) {
            const std::string reason = "cannot write " + files[i].name + ": " + std::strerror(errno);
            throw OutputError(reason + putBack(folder, files, kinds, backups, i, calls));
        }
        temporaries[i].markRenamed();
    }
    for (Backup& backup : backups) backup.remove();
}

void removeTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removePendingAndReraise;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace hifus
