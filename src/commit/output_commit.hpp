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

// Replaces the files of `folder` as one set, or leaves them as they were: each
// is written whole under a temporary name in the same folder (created afresh,
// never through a link), and only when all are written and closed are they
// renamed over their names, under an advisory lock on the folder's lock file,
// so that concurrent commits to one folder never mix their files. A name that
// is a symbolic link is replaced, never written through. On failure the
// temporary files are removed and OutputError is thrown.
void commitOutputs(const std::filesystem::path& folder, const std::vector<OutputFile>& files);

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary files of commits in
// progress before the process ends with that signal. For programs; a library
// host such as an interpreter keeps its own handlers.
void removeTemporaryFilesOnSignals();

// Name of the lock file commitOutputs creates in the folder.
inline constexpr const char* kCommitLockName = ".hifus.lock";

}  // namespace hifus
