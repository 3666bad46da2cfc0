/*
 * Turns the program's arguments into a Command and then carries it out. parseCommandLine looks at
 * each word once, in order, and sorts it into a stand-alone request, an option or a reaction word.
 * The energies and the reaction words are parsed only after the loop, so options may appear
 * anywhere among the reaction words. hifusMain then runs the Command: a run goes to runHifus with
 * either the located default table or the table named by --masses, which must exist. Help, version
 * and explanation go to the console, and a bad argument is reported on errors with kExitBadInput
 * before anything is read or written.
 */
#include "driver/command_line.hpp"

#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "driver/run.hpp"
#include "format/printable_text.hpp"
#include "masses/mass_table.hpp"
#include "model/reaction_input.hpp"
#include "report/explanation.hpp"
#include "version/version.hpp"

namespace hifus {

namespace {

// A word that is an option rather than part of a reaction: "-16" is a
// (negative) number, for the reaction's checks to reject with their message.
bool isOption(std::string_view word) {
    // Needs at least two characters, so a lone "-" is left to the parser's own check. "-16" and
    // "-.5" have a digit or point after the dash, so they stay reaction words.
    return word.size() > 1 && word.front() == '-' && !(std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

bool standsAlone(std::string_view word) {
    // The words that ask for a text instead of a run; -h is the short form of --help.
    return word == "--help" || word == "-h" || word == "--version" || word == "--explain";
}

}  // namespace

Command parseCommandLine(std::span<const char* const> arguments) {
    Command command;
    std::vector<std::string> words;
    std::optional<std::string> energies;
    bool lab = false;
    bool masses = false;
    // Each refusal builds a fresh Command, so nothing parsed before the error is carried into it:
    // only action and error are set.
    const auto bad = [](std::string message) {
        Command wrong;
        wrong.action = CommandAction::BadArgument;
        wrong.error = std::move(message);
        return wrong;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view word = arguments[i];
        if (standsAlone(word)) {
            // Any other argument beside a stand-alone word is refused, even a second copy of it:
            // "--help --help" has size 2.
            if (arguments.size() > 1) {
                return bad(std::string(word) + " stands alone; hifus " + std::string(word) +
                           " takes no other argument");
            }
            // Only three words reach here, so anything but --version and --explain is --help or
            // -h.
            command.action = word == "--version"   ? CommandAction::Version
                             : word == "--explain" ? CommandAction::Explain
                                                   : CommandAction::Help;
            return command;
        }
        // Both "--energies VALUE" and "--energies=VALUE" are accepted. The text is only stored
        // here and parsed after the loop, so a --lab that comes later still applies.
        if (word == "--energies" || word.starts_with("--energies=")) {
            // The optional being set means --energies was already seen, in either form.
            if (energies) return bad("--energies is given twice");
            if (word == "--energies") {
                // A trailing --energies with no value is refused instead of indexing past the end.
                if (i + 1 == arguments.size()) return bad("--energies needs FROM:TO:STEP, a list E1,E2,... or @FILE");
                // ++i consumes the next argument as the value even when it starts with '-', so it
                // is never examined as an option.
                energies = arguments[++i];
            } else {
                // "--energies=" with nothing after it stores an empty text; unlike --masses, it is
                // not refused here but left to parseEnergies.
                energies = std::string(word.substr(std::string_view("--energies=").size()));
            }
        } else if (word == "--masses" || word.starts_with("--masses=")) {
            // A separate flag tracks whether --masses was given, because an empty command.masses
            // stands for the default table.
            if (masses) return bad("--masses is given twice");
            masses = true;
            if (word == "--masses") {
                if (i + 1 == arguments.size()) return bad("--masses needs a table: ame1995, ame2020 or a file");
                command.masses = arguments[++i];
            } else {
                command.masses = std::string(word.substr(std::string_view("--masses=").size()));
            }
            // An empty value, from "--masses=" or an empty next argument, is refused, since
            // hifusMain would otherwise read it as "use the default table".
            if (command.masses.empty()) return bad("--masses needs a table: ame1995, ame2020 or a file");
        } else if (word == "--lab") {
            lab = true;
        } else if (word == "--json") {
            command.run.json = true;
        } else if (isOption(word) || word == "-") {
            return bad("unknown option '" + fmt::printableText(word) + "'; see hifus --help");
        } else {
            words.emplace_back(word);
        }
    }
    // --lab only qualifies --energies, so on its own it is an error rather than being silently
    // ignored.
    if (lab && !energies) return bad("--lab reads the energies of --energies as laboratory energies; give --energies too");
    if (energies) {
        try {
            // An InputError from parseEnergies becomes a BadArgument with its message, so a bad
            // energy list exits 2 like any other wrong argument.
            command.run.energies = EnergyChoice{parseEnergies(*energies), lab};
        } catch (const InputError& error) {
            return bad(error.what());
        }
    }
    // With no reaction words, run.reaction stays empty and runHifus asks for the reaction at the
    // prompt.
    if (!words.empty()) {
        try {
            command.run.reaction = parseReactionWords(words);
        } catch (const InputError& error) {
            std::string joined;
            // The words are rejoined with single spaces to quote the reaction as typed: {"16O",
            // "208Pb"} gives '16O 208Pb'.
            for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
            return bad("reaction '" + fmt::printableText(joined) + "' on the command line: " + error.what());
        }
    }
    return command;
}

// The text is fixed except for one line, which shows where the masses of a run started now would
// come from.
void writeHelp(std::ostream& out, const MassTableLocation& masses) {
    out << "Usage: hifus [REACTION] [--masses NAME|FILE] [--energies FROM:TO:STEP | E1,E2,... | @FILE [--lab]]\n"
           "             [--json]\n"
           "       hifus --help | --version | --explain\n"
           "\n"
           "hifus computes, for one heavy-ion reaction, the Coulomb barrier of a\n"
           "Woods-Saxon plus Coulomb potential (height B0, radius R0, curvature hw),\n"
           "the Q-value of compound-nucleus formation, fusion cross sections averaged\n"
           "over a barrier distribution, elastic and quasi-elastic excitation\n"
           "functions, and three reference potentials (proximity, modified\n"
           "Woods-Saxon, Bass) with their barriers.\n"
           "\n"
           "Input: the reaction as arguments, two nuclides or four numbers (the\n"
           "projectile's mass and charge number, then the target's):\n"
           "  hifus 16O+208Pb      hifus 16O 208Pb      hifus 16 8 208 82\n"
           "Element symbols are read in any case; p, d, t, a are 1H, 2H, 3H, 4He.\n"
           "Without arguments the prompt ' INPUT REACTION: A1, Z1, A2, Z2' asks\n"
           "for the same, the numbers separated by blanks, commas or line ends;\n"
           "they may be piped in:\n"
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
    // A source of None means no table was found, so no path is printed.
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
           "  2  the input is not a reaction, or a wrong argument was given (no\n"
           "     file is touched)\n"
           "\n"
           "Options:\n"
           "  --masses NAME|FILE  the mass table: ame1995 (the default) or ame2020,\n"
           "              the bundled tables, found as the default is; anything\n"
           "              else is a table's file (4 or 5 columns, the fifth the\n"
           "              uncertainty of M_evaluated)\n"
           "  --energies FROM:TO:STEP, --energies E1,E2,..., --energies @FILE\n"
           "              also compute the cross sections at these energies (MeV,\n"
           "              centre of mass), into hifus-energies.csv: Elab, Ecm,\n"
           "              Estar = Ecm + Q (MeV), Sigfus, Sigfus_gamma1 (mb), Sigel,\n"
           "              Sigqel, note (outside 0.65-1.3 B0). FILE holds numbers\n"
           "              separated by blanks, commas or line ends, # comments\n"
           "  --lab       the energies are laboratory energies of the projectile:\n"
           "              Ecm = Elab * M_T / (M_P + M_T), nuclear masses from the\n"
           "              mass table (non-relativistic)\n"
           "  --json      print the run as JSON instead of the transcript: every\n"
           "              value with its unit and meaning, the three tables, the\n"
           "              warnings (the files are written as usual)\n"
           "  --explain   what each line of the transcript means, with units\n"
           "  -h, --help  this text\n"
           "  --version   the version and the git commit hifus was built from\n";
}

namespace {

// A table the user named must be there: a missing one stops the run before
// the prompt instead of giving zero masses.
int runChosenTable(const std::string& choice, std::istream& input, std::ostream& console, std::ostream& errors,
                   const std::filesystem::path& workDir, const RunRequest& request) {
    // chooseMassTable can refuse the choice with a MassTableError, which ends the run with exit
    // status 1 before any prompt.
    MassTableLocation location;
    try {
        location = chooseMassTable(choice, workDir);
    } catch (const MassTableError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitFileError;
    }
    // The error_code overload of exists never throws; when the check itself fails, exists returns
    // false, so the table counts as missing.
    std::error_code ignored;
    if (!std::filesystem::exists(location.path, ignored)) {
        // lexically_normal tidies the path shown in the message, for example "a/../b" becomes "b".
        errors << "hifus: cannot read " << location.path.lexically_normal().string() << ": no such file\n";
        return kExitFileError;
    }
    return runHifus(input, console, errors, workDir, location, request);
}

}  // namespace

// One line: the version and the commit reported by the version module.
void writeVersion(std::ostream& out) { out << "hifus " << hifusVersion() << " (commit " << hifusCommit() << ")\n"; }

int hifusMain(std::span<const char* const> arguments, std::istream& input, std::ostream& console,
              std::ostream& errors, const std::filesystem::path& workDir) {
    const Command command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandAction::Run:
        // An empty masses can only mean --masses was not given, since the parser refuses an empty
        // value, so the default search locates the table.
        if (command.masses.empty()) {
            return runHifus(input, console, errors, workDir, locateMassTable(workDir), command.run);
        }
        return runChosenTable(command.masses, input, console, errors, workDir, command.run);
    case CommandAction::Help:
        // Help locates the table exactly as a run without --masses would, so the path it reports
        // is the one such a run reads.
        writeHelp(console, locateMassTable(workDir));
        return kExitSuccess;
    case CommandAction::Version:
        writeVersion(console);
        return kExitSuccess;
    case CommandAction::Explain:
        writeConsoleExplanation(console);
        return kExitSuccess;
    case CommandAction::BadArgument:
        // BadArgument leaves the switch for the shared error exit below; every other case returns
        // inside the switch.
        break;
    }
    errors << "hifus: " << command.error << '\n';
    return kExitBadInput;
}

}  // namespace hifus
