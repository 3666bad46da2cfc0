#include "driver/command_line.hpp"

#include <filesystem>
#include <ostream>
#include <string_view>
#include <system_error>

#include "driver/run.hpp"
#include "driver/version.hpp"
#include "masses/mass_table.hpp"

namespace hifus {

namespace {

Command command(CommandAction action, std::string_view badArgument = {}, bool missingValue = false) {
    Command c;
    c.action = action;
    c.badArgument = std::string(badArgument);
    c.missingValue = missingValue;
    return c;
}

}  // namespace

Command parseCommandLine(std::span<const char* const> arguments) {
    if (arguments.empty()) return {};
    const std::string_view first = arguments[0];
    Command masses;
    std::size_t used = 0;
    if (first == "--masses") {
        if (arguments.size() < 2 || *arguments[1] == '\0') {
            return command(CommandAction::BadArgument, first, true);
        }
        masses.masses = arguments[1];
        used = 2;
    } else if (first.starts_with("--masses=")) {
        masses.masses = std::string(first.substr(9));
        if (masses.masses.empty()) return command(CommandAction::BadArgument, first, true);
        used = 1;
    }
    if (used > 0) {
        if (arguments.size() > used) return command(CommandAction::BadArgument, arguments[used]);
        return masses;
    }
    if (arguments.size() > 1) {
        const bool known = first == "--help" || first == "-h" || first == "--version";
        return command(CommandAction::BadArgument, known ? arguments[1] : arguments[0]);
    }
    if (first == "--help" || first == "-h") return command(CommandAction::Help);
    if (first == "--version") return command(CommandAction::Version);
    return command(CommandAction::BadArgument, first);
}

void writeHelp(std::ostream& out, const MassTableLocation& masses) {
    out << "Usage: hifus [--masses NAME|FILE | --help | --version]\n"
           "\n"
           "hifus computes, for one heavy-ion reaction, the Coulomb barrier of a\n"
           "Woods-Saxon plus Coulomb potential (height B0, radius R0, curvature hw),\n"
           "the Q-value of compound-nucleus formation, fusion cross sections averaged\n"
           "over a barrier distribution, elastic and quasi-elastic excitation\n"
           "functions, and three reference potentials (proximity, modified\n"
           "Woods-Saxon, Bass) with their barriers.\n"
           "\n"
           "Input: at the prompt ' INPUT REACTION: A1, Z1, A2, Z2', four numbers\n"
           "separated by blanks, commas or line ends: the projectile's mass and\n"
           "charge number, then the target's. They may be piped in:\n"
           "  echo 16 8 208 82 | hifus\n"
           "\n"
           "Output: a summary on standard output and four files written into the\n"
           "working directory, replacing the previous run's as a set, and only\n"
           "when the run succeeds:\n"
           "  XSECOUT.DAT        fusion cross sections, elastic and quasi-elastic\n"
           "                     excitation functions against energy\n"
           "  Deff.DAT           the barrier distribution: D_eff, D_1, D_2, Bm, Bmp\n"
           "  POTENTIAL.DAT      the three reference potentials against distance\n"
           "  hifus-summary.csv  every console value at full precision, one CSV row\n"
           "hifus-plot draws them; hifus-scan runs many reactions into one CSV.\n"
           "\n"
           "Masses: Mexcess95.dat, one nuclide a line 'A Z M_model M_evaluated'\n"
           "(atomic mass excesses in MeV). The working directory's table is used\n"
           "when there is one, so your own table wins; otherwise the table installed\n"
           "with hifus (../share/hifus/ beside the program), or, for a program in\n"
           "its build folder, data/ of its source tree; a note on stderr names it.\n"
           "Without any table every mass excess is 0 and the Q-values are\n"
           "meaningless (a warning says so). This default is the 1995 mass\n"
           "evaluation (ame1995), kept so that stored results stay comparable;\n"
           "for new work choose the 2020 evaluation: hifus --masses ame2020.\n"
           "A run started here would read: ";
    if (masses.source == MassTableSource::None) {
        out << "no table\n";
    } else {
        out << masses.path.string() << '\n';
    }
    out << "\n"
           "Exit status:\n"
           "  0  the run completed (warnings may have been printed on stderr)\n"
           "  1  an output file could not be written, or the mass table is\n"
           "     malformed or unreadable\n"
           "  2  the input is not a reaction, or a wrong argument was given\n"
           "\n"
           "Options:\n"
           "  --masses NAME|FILE  the mass table: ame1995 (the default) or ame2020,\n"
           "              the bundled tables, found as the default is; anything\n"
           "              else is a table's file (4 or 5 columns, the fifth the\n"
           "              uncertainty of M_evaluated)\n"
           "  -h, --help  this text\n"
           "  --version   the version and the git commit hifus was built from\n";
}

namespace {

// A table the user named must be there: a missing one stops the run before
// the prompt instead of giving zero masses.
int runChosenTable(const std::string& choice, std::istream& input, std::ostream& console, std::ostream& errors,
                   const std::filesystem::path& workDir) {
    MassTableLocation location;
    try {
        location = chooseMassTable(choice, workDir);
    } catch (const MassTableError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitFileError;
    }
    std::error_code ignored;
    if (!std::filesystem::exists(location.path, ignored)) {
        errors << "hifus: cannot read " << location.path.lexically_normal().string() << ": no such file\n";
        return kExitFileError;
    }
    return runHifus(input, console, errors, workDir, location);
}

}  // namespace

void writeVersion(std::ostream& out) { out << "hifus " << hifusVersion() << " (commit " << hifusCommit() << ")\n"; }

int hifusMain(std::span<const char* const> arguments, std::istream& input, std::ostream& console,
              std::ostream& errors, const std::filesystem::path& workDir) {
    const Command command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandAction::Run:
        if (command.masses.empty()) return runHifus(input, console, errors, workDir, locateMassTable(workDir));
        return runChosenTable(command.masses, input, console, errors, workDir);
    case CommandAction::Help:
        writeHelp(console, locateMassTable(workDir));
        return kExitSuccess;
    case CommandAction::Version:
        writeVersion(console);
        return kExitSuccess;
    case CommandAction::BadArgument:
        break;
    }
    if (command.missingValue) {
        errors << "hifus: --masses needs a table: ame1995, ame2020 or a file\n";
        return kExitBadInput;
    }
    errors << "hifus: unexpected argument '" << command.badArgument
           << "'; hifus takes none, --masses NAME|FILE, or one of --help and --version\n";
    return kExitBadInput;
}

}  // namespace hifus
