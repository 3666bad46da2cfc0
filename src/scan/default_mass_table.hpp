#pragma once

#include <filesystem>

namespace hifus::scan {

// The mass table that ships with hifus, for a working directory without one.
inline std::filesystem::path bundledMassTable() { return HIFUS_BUNDLED_MASS_TABLE; }

}  // namespace hifus::scan
