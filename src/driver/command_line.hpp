#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

#include "driver/run.hpp"
#include "masses/mass_table_location.hpp"

namespace hifus {

enum class CommandAction { Run, Help, Version, Explain, BadArgument };

struct Command {
    CommandAction action = CommandAction::Run;
    RunRequest run;      // for Run
    std::string masses;  // --masses NAME|FILE of a run; empty: the default table
    std::string error;   // for BadArgument: the message, naming the argument
};

// The arguments after the program name. A run takes the reaction as words
// (none: the prompt asks for it) and its options; --help (-h), --version and
// --explain each stand alone.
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
