#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

#include "masses/mass_table_location.hpp"

namespace hifus {

enum class CommandAction { Run, Help, Version, BadArgument };

struct Command {
    CommandAction action = CommandAction::Run;
    std::string badArgument;  // set for BadArgument
    std::string masses;       // --masses NAME|FILE of a run; empty: the default table
    bool missingValue = false;  // BadArgument: --masses without its value
};

// The arguments after the program name. A run takes none or --masses
// NAME|FILE (also --masses=NAME|FILE); --help (-h) and --version each stand
// alone.
Command parseCommandLine(std::span<const char* const> arguments);

// What hifus computes, its input, files, exit codes, and where the masses of
// a run started now would come from.
void writeHelp(std::ostream& out, const MassTableLocation& masses);

void writeVersion(std::ostream& out);

// The whole program: the arguments decide between a run and the texts above.
// A bad argument exits 2 before the prompt, touching no file.
int hifusMain(std::span<const char* const> arguments, std::istream& input, std::ostream& console,
              std::ostream& errors, const std::filesystem::path& workDir);

}  // namespace hifus
