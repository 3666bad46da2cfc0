#pragma once

#include <string>

#include "masses/mass_table.hpp"
#include "scan/reaction_line.hpp"

namespace hifus::scan {

struct Job {
    long seq = 0;   // position among this scan's rows
    long line = 0;
    ReactionLine parsed;
};

struct Row {
    std::string text;
    bool error = false;
};

// The CSV row of one job: the reaction computed (with its files committed
// into a folder of `filesDir` when that is not empty), or the error row.
Row computeRow(const Job& job, const MassTable& table, const std::string& filesDir);

}  // namespace hifus::scan
