#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "masses/mass_table.hpp"
#include "scan/bounded_lines.hpp"
#include "scan/rows.hpp"

namespace hifus::scan {

// What an earlier, interrupted scan into the same file already holds.
struct Resumed {
    long rows = 0;                 // complete rows after the header (with --cc: complete reactions)
    std::uintmax_t keptBytes = 0;  // header and complete rows; 0: start afresh
    long errors = 0;
    std::unique_ptr<BoundedLines> reader;  // positioned at the first row
    bool cc = false;
    std::vector<long> groupRows;  // with --cc: the rows of each kept reaction
};

// Reads what `path` already holds; nothing when there is no such file. With
// --cc a reaction's rows are the consecutive rows of its line, and the last
// reaction of a file without its closing line is computed again: its last
// energies may never have been written.
void prepareResume(const std::string& path, bool cc, Resumed& resumed);

// Reads the next kept row and checks that it is the row this input gives for
// `job`'s line; ScanError when it is not.
void checkKeptRow(Resumed& resumed, const std::string& path, const Job& job, const MassTable& table);

}  // namespace hifus::scan
