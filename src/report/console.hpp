#pragma once

#include <iosfwd>

#include "model/run_result.hpp"

namespace hifus {

// The console transcript after the prompt, from the barrier line to the last
// barrier line.
void writeConsole(std::ostream& console, const RunResult& run);

// Its alpha, Bm and Bmp lines.
void writeExcitationConsole(const ExcitationResult& result, std::ostream& console);

// Its barrier lines and, for a listed reaction, the "Experimental data" line.
void writePotentialConsole(const PotentialTable& table, std::ostream& console);

}  // namespace hifus
