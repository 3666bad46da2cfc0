#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <optional>
#include <vector>

#include "model/chosen_energies.hpp"

namespace hifus::scan {

inline constexpr int kExitClean = 0;      // every row computed or merged
inline constexpr int kExitRowErrors = 1;  // some rows have status "error"
inline constexpr int kExitFailed = 2;     // the scan itself could not run

// The scan cannot go on: an unreadable file, a bad option, an output that
// cannot be written, parts that do not fit together.
class ScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A deterministic share of the reactions: reaction k (counted from 0 in input
// order, blank and comment lines not counted) belongs to shard k mod count.
struct Shard {
    long index = 0;
    long count = 1;
    bool given = false;  // a part for --merge: it ends with a closing line
};

struct ScanOptions {
    std::string input;     // a file, or "-" for standard input
    std::string output;    // empty: standard output
    int threads = 0;       // 0: one per core
    Shard shard;
    std::string filesDir;  // empty: no output files
    bool resume = false;
    std::string masses;    // empty: the default table search; else a bundled table's name (ame1995, ame2020) or a file
    std::optional<EnergyChoice> energies;  // cross sections at these energies too,
    std::string energiesOutput;            // into this second CSV
    // --cc: coupled channels, one row per reaction and energy, each reaction
    // run as `hifus-cc REACTION [--energies] [--lab] [--potential]` runs it.
    bool cc = false;
    std::optional<std::vector<double>> ccEnergies;  // MeV; none: the grid around each bare barrier
    bool ccLab = false;
    std::optional<std::string> ccPotential;
};

// Computes every reaction of the input into one CSV; returns the exit code.
int runScan(const ScanOptions& options, std::ostream& errors);

// Combines the parts of a sharded scan into the input order.
int runMerge(const std::string& output, const std::vector<std::string>& parts, std::ostream& errors);

// Command line of hifus-scan; returns the exit code.
int scanMain(int argc, const char* const* argv, std::ostream& errors);

}  // namespace hifus::scan
