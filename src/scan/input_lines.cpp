/*
 * Opens a scan's input, and counts ahead how many rows this shard will write so progress can be
 * shown. Standard input ("-") cannot be read twice, so it gets no count.
 */
#include "scan/input_lines.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "scan/reaction_line.hpp"

namespace hifus::scan {

void openInput(const std::string& name, Input& input) {
    if (name == "-") {
        input.stream = &std::cin;
        return;
    }
    std::error_code error;
    // A folder is refused by name before an open is attempted.
    if (std::filesystem::is_directory(name, error)) throw ScanError("cannot read " + name + ": it is a folder");
    input.file.open(name, std::ios::binary);
    if (!input.file) throw ScanError("cannot read " + name + ": " + std::strerror(errno));
    input.stream = &input.file;
}

std::optional<long> countRows(const std::string& name, const Shard& shard) {
    if (name == "-") return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    LineReader reader(in);
    std::string line;
    bool tooLong = false;
    long reactions = 0;
    while (reader.next(line, tooLong)) {
        // A line cut for length counts as a row, as does each reaction line; other lines count for
        // nothing.
        if (tooLong || isReactionLine(line)) ++reactions;
    }
    // The count covers the whole input; shardRows then takes this shard's share of it.
    return shardRows(reactions, shard.index, shard.count);
}

}  // namespace hifus::scan
