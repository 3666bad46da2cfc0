#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace hifus {

// One record of the mass-excess table (MeV).
struct MassExcessRecord {
    double A = 0.0;
    double Z = 0.0;
    double secondChoice = 0.0;  // column 3, used when column 4 is exactly 0
    double firstChoice = 0.0;   // column 4
    // Column 5, the uncertainty of column 4, where the table gives one.
    std::optional<double> uncertainty;
};

// Where a selected mass excess comes from: column 4, the evaluation (also for
// 12C, whose 0 is in both columns), or column 3, a model.
enum class MassSource { Evaluated, Model };

struct SelectedMass {
    double excess = 0.0;  // MeV
    MassSource source = MassSource::Evaluated;
    // Of an evaluated value, when its row has a fifth column; a model value
    // has none.
    std::optional<double> uncertainty;
};

// A token that is not a number or not finite, a negative uncertainty, an
// incomplete last record, a value or line beyond the reader's limits, or a file that exists but cannot
// be read (not a regular file, too large, a failed read).
class MassTableError : public Error {
public:
    using Error::Error;
};

// A mass table (Mexcess95.dat by default), read once per run and held in
// memory. Its content does not change during a run, so searching the records
// gives what re-reading the file would.
class MassTable {
public:
    // A missing file gives an empty table with missing() set (no file is
    // created); a malformed one throws MassTableError naming the file, the
    // line and the token. Anything but a regular file of at most
    // kMaxFileBytes is refused before it is read, so a FIFO or a device
    // cannot hang or flood the run.
    static MassTable load(const std::filesystem::path& path);
    static constexpr std::uint64_t kMaxFileBytes = 64 * 1024 * 1024;

    // Records read list-directed: four values each, separated by blanks,
    // commas or line ends; a record may continue on the next line. A fifth
    // value on the line of the fourth is the uncertainty of column 4 (finite,
    // not negative; an empty one between commas is no uncertainty); what
    // follows it on that line is ignored. White space after the last record
    // ends the table. Every value converted must be finite.
    static MassTable parse(std::string_view text, const std::string& name);

    bool missing() const { return missing_; }
    // The file as named to load(), or the name given to parse().
    const std::string& name() const { return name_; }
    const std::vector<MassExcessRecord>& records() const { return records_; }

    // FNV-1a (64 bit) of the table's bytes, as 16 lower-case hex digits:
    // cheap, stable across platforms, and enough to tell two tables apart
    // (it is no defence against a table made to collide). Empty for a
    // missing table.
    const std::string& contentHash() const { return contentHash_; }

    // Selected mass excess of the first record with exactly this A and Z:
    // column 4 unless it is exactly 0, then column 3.
    std::optional<double> massExcess(double A, double Z) const;
    // The same with where it comes from and its uncertainty.
    std::optional<SelectedMass> selectedMass(double A, double Z) const;

private:
    static MassTable parse(std::streambuf& in, const std::string& name, std::uint64_t maxBytes);
    const MassExcessRecord* find(double A, double Z) const;

    std::vector<MassExcessRecord> records_;
    std::string name_;
    std::string contentHash_;
    bool missing_ = false;
};

}  // namespace hifus
