#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace hifus::test {

// Runs the real hifus-scan binary in `workDir` with `args` (each passed as one
// word) and `input` on its standard input.
ProcessResult runScanBinary(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                            const std::string& input = "");

// A copy of the bundled mass table in `dir`, as a single run there reads it.
void copyMassTable(const std::filesystem::path& dir);

// The fields of one CSV row.
std::vector<std::string> fields(const std::string& row);

}  // namespace hifus::test

namespace hifus::test {

// `count` reaction lines cycling through light and heavy systems, with a
// comment, a blank line and a line that is not a reaction among them.
std::string sampleReactions(int count);

}  // namespace hifus::test
