#pragma once

#include <ostream>

namespace hifus::cc {

inline constexpr int kExitBadInput = 2;
inline constexpr int kExitFailed = 1;

// hifus-cc FILE.toml | hifus-cc --classic FILE | --help | --version. Writes
// hifus-cc.csv (and hifus-cc-sigmaJ.csv when asked) into the working folder.
int ccMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace hifus::cc
