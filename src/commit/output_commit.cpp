#include "commit/output_commit.hpp"

#include <fcntl.h>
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
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder) {
        const std::filesystem::path path = folder / kCommitLockName;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) throw OutputError(std::string("cannot lock the output folder: ") + std::strerror(errno));
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd_);
            throw OutputError(std::string("cannot lock the output folder: ") + std::strerror(error));
        }
    }
    ~FolderLock() { ::close(fd_); }  // closing releases the lock
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// Blocks INT, TERM and HUP in this thread while the set is renamed, so that an
// interruption cannot leave a mixed set; a pending signal is taken afterwards.
class SignalsDeferred {
public:
    SignalsDeferred() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalsDeferred() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsDeferred(const SignalsDeferred&) = delete;
    SignalsDeferred& operator=(const SignalsDeferred&) = delete;

private:
    sigset_t previous_;
};

}  // namespace

void commitOutputs(const std::filesystem::path& folder, const std::vector<OutputFile>& files) {
    std::vector<TemporaryFile> temporaries(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        temporaries[i].create(folder, files[i].name);
        temporaries[i].write(files[i].name, files[i].content);
    }

    const FolderLock lock(folder);
    const SignalsDeferred deferred;
    // The one way a rename in a folder that took the temporary files fails for
    // some names and not others; checked first, so that no set is left mixed.
    for (const OutputFile& file : files) {
        struct stat status {};
        if (::lstat((folder / file.name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            throw OutputError("cannot write " + file.name + ": " + std::strerror(EISDIR));
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path target = folder / files[i].name;
        if (::rename(temporaries[i].path().c_str(), target.c_str()) != 0) {
            // Files renamed before this one cannot be taken back; in practice a
            // rename within one folder fails for all or for none.
            throw OutputError("cannot write " + files[i].name + ": " + std::strerror(errno));
        }
        temporaries[i].markRenamed();
    }
}

void removeTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removePendingAndReraise;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace hifus
