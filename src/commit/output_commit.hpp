#pragma once

#include <filesystem>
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

// Writes each file whole under a fresh temporary name in `folder` (created
// with O_EXCL, never through a link), and only when every one is written and
// closed renames them over their names, one after the other, holding an
// advisory lock on the folder's lock file and with SIGINT, SIGTERM and SIGHUP
// held back, so that two commits to one folder never interleave and an
// interruption never stops between two renames. A name that is a symbolic link
// is replaced, never written through. A name taken by a folder is refused
// before anything is renamed. If writing fails, the temporary files are
// removed, nothing is renamed and OutputError is thrown; a rename that fails
// after others succeeded (which a rename within one folder does not do in
// practice) leaves those in place and throws too.
void commitOutputs(const std::filesystem::path& folder, const std::vector<OutputFile>& files);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of commits in
// progress before the process ends with that signal. For programs; a library
// host such as an interpreter keeps its own handlers.
void removeTemporaryFilesOnSignals();

// Name of the lock file commitOutputs creates in the folder.
inline constexpr const char* kCommitLockName = ".hifus.lock";

}  // namespace hifus
