#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hifus {

// A file could not be written; the message names it and gives the reason.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OutputFile {
    std::string name;     // plain file name within the folder
    std::string content;
};

// The file-system calls of a commit that can fail part way through: the real
// ones by default; a test replaces them to make any one fail.
struct CommitCalls {
    std::function<int(const char* from, const char* to)> rename = ::rename;
    // A second name for an existing file, never following a symbolic link.
    std::function<int(const char* existing, const char* alias)> link = [](const char* existing, const char* alias) {
        return ::linkat(AT_FDCWD, existing, AT_FDCWD, alias, 0);
    };
};

// Replaces the files of `folder` as one set, or leaves them as they were: each
// is written whole under a temporary name in the same folder (created afresh,
// never through a link), and only when all are written and closed are they
// renamed over their names, under an advisory lock on the folder's lock file
// (removed again when the commit ends, whether it succeeds or fails),
// so that concurrent commits to one folder never mix their files. Before the
// first rename every file about to be replaced gets a second name in the
// folder (a hard link), so that when any rename fails the files already
// replaced are put back; a file that cannot be given one, or could not be
// replaced (a mount point, another user's file in a sticky folder), fails the
// commit before anything changes. A name that is a symbolic link is replaced,
// never written through. A name that is a device, FIFO or socket is never
// replaced: it is written in place, as a shell redirection would, before the
// files are renamed. On failure the temporary files and second names are
// removed and OutputError is thrown.
void commitOutputs(const std::filesystem::path& folder, const std::vector<OutputFile>& files,
                   const CommitCalls& calls = {});

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of commits in
// progress before the process ends with that signal, and makes a write past
// the file-size limit (ulimit -f) fail with EFBIG, an ordinary write error,
// instead of ending the process with SIGXFSZ. For programs; a library host
// such as an interpreter keeps its own handlers (Python ignores SIGXFSZ).
void removeTemporaryFilesOnSignals();

// Name of the lock file commitOutputs creates in the folder while it renames,
// and removes before it returns.
inline constexpr const char* kCommitLockName = ".hifus.lock";

}  // namespace hifus
