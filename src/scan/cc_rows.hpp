#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "reaction.hpp"

namespace hifus::scan {

// The header of hifus-scan --cc: the line and the reaction as hifus-scan's
// rows have them (line, reaction, A1, Z1, A2, Z2, status), then per energy
// the coupled-channels result, the bare barrier, the potential, the number of
// channels, where the structure came from, the mass table, the version, the
// warnings and the error.
const std::string& ccScanHeader();
std::size_t ccScanColumnCount();
// The row of a line that is no reaction, or with `reaction` of a reaction
// whose run failed: the line, the reaction's columns, status "error" and the
// message; every other column empty.
std::string ccScanErrorRow(long line, std::string_view error, const Reaction* reaction = nullptr);

}  // namespace hifus::scan
