#pragma once

#include <iosfwd>
#include <string>

#include "driver/run_result.hpp"

namespace hifus {

// The console transcript after the prompt, from the barrier line to the last
// barrier line.
void writeConsole(std::ostream& console, const RunResult& run);

// Each warning as its own stderr line.
void writeWarnings(std::ostream& errors, const RunResult& run);

// The three output files of a run, as they are written to disk.
struct OutputTexts {
    std::string xsecout;
    std::string deff;
    std::string potential;
};

OutputTexts renderOutputFiles(const RunResult& run);

}  // namespace hifus
