#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "masses/mass_table.hpp"
#include "scan/rows.hpp"

namespace hifus::scan {

// What an earlier, interrupted scan into the same file already holds.
struct Resumed {
    long rows = 0;                 // complete rows after the header
    std::uintmax_t keptBytes = 0;  // header and complete rows; 0: start afresh
    long errors = 0;
    std::ifstream reader;          // positioned at the first row
};

// Reads what `path` already holds; nothing when there is no such file.
void prepareResume(const std::string& path, Resumed& resumed);

// Reads the next kept row and checks that it is the row this input gives for
// `job`'s line; ScanError when it is not.
void checkKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table);

}  // namespace hifus::scan
