#pragma once

namespace hifus {

// Set when the build is configured: the project version and the git commit
// of the source tree ("unknown" outside a git checkout).
const char* hifusVersion();
const char* hifusCommit();

}  // namespace hifus
