#include "driver/run.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <ostream>
#include <string>

#include "barrier/barrier_search.hpp"
#include "driver/element_tables.hpp"
#include "driver/reaction_input.hpp"
#include "driver/reference_system.hpp"
#include "format/list_record.hpp"
#include "format/record_format.hpp"
#include "masses/fusion_q_value.hpp"
#include "masses/mass_table.hpp"
#include "potentials/potential_table.hpp"
#include "xsec/excitation_functions.hpp"

namespace hifus {
namespace {

constexpr const char* kMassTableName = "Mexcess95.dat";

struct OutputFile {
    const char* name;
    std::ofstream stream;
};

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void open(OutputFile& file, const std::filesystem::path& workDir) {
    errno = 0;
    file.stream.open(workDir / file.name, std::ios::out | std::ios::trunc);
    if (!file.stream.is_open()) {
        const std::string reason = errno != 0 ? std::strerror(errno) : "unknown reason";
        throw FileError(std::string("cannot open ") + file.name + " for writing: " + reason);
    }
}

// Truncated toward zero for an I12 field. Beyond twelve digits any value
// fills the field with asterisks, so the cast is kept in range.
long long truncated(double value) {
    const double whole = std::trunc(value);
    if (std::fabs(whole) < 1e15) return static_cast<long long>(whole);
    return whole < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
}

void writeReactionRecord(std::ostream& out, const Reaction& reaction) {
    const int Z1 = static_cast<int>(truncated(reaction.Z1));
    const int Z2 = static_cast<int>(truncated(reaction.Z2));
    fmt::writeListRecord(out, {truncated(reaction.A1), elementSymbol(Z1), "+", truncated(reaction.A2),
                               elementSymbol(Z2)});
}

void runSteps(const Reaction& reaction, const BarrierSearchResult& search, const MassTable& table,
              std::ostream& console, std::ostream& errors, const std::filesystem::path& workDir) {
    OutputFile xsecout{"XSECOUT.DAT", {}};
    OutputFile deff{"Deff.DAT", {}};
    OutputFile potential{"POTENTIAL.DAT", {}};
    for (OutputFile* file : {&xsecout, &deff, &potential}) open(*file, workDir);

    writeReactionRecord(xsecout.stream, reaction);
    writeReactionRecord(potential.stream, reaction);
    fmt::writeListRecord(deff.stream, {"effective weight function: D_eff,   D_1,   D_2"});

    const BarrierParams& barrier = search.barrier;
    static const fmt::RecordFormat kBarrierLine("('FUSION BARRIER: B0, R0, hw0=',3F12.4)");
    kBarrierLine.write(console, {barrier.B0, barrier.R0, barrier.hw});
    if (!search.fitted) {
        errors << "hifus: warning: no parabola could be fitted to the barrier top; hw is not a number\n";
    }

    const double Emin = 0.65f * barrier.B0;
    const double Emax = 1.3f * barrier.B0;

    MassLookup masses(table, errors);
    const double Q = fusionQValue(masses, reaction.A1, reaction.Z1, reaction.A2, reaction.Z2).Q;
    static const fmt::RecordFormat kQLine("('Q=',F12.4)");
    kQLine.write(console, {Q});

    constexpr double f = 0.926f;
    double gamma = 1.0;
    const ReferenceSystem reference = referenceSystem(reaction);
    if (reference.applies) {
        static const fmt::RecordFormat kReferenceLine("('The reference system is:',I8,F8.0,I8,F8.0)");
        kReferenceLine.write(console, {reference.T1, reaction.Z1, reference.T2, reaction.Z2});
        const double Q0 = fusionQValue(masses, reference.T1, reaction.Z1, reference.T2, reaction.Z2).Q;
        static const fmt::RecordFormat kQ0Line("('Q0=',F12.4)");
        kQ0Line.write(console, {Q0});
        gamma = referenceGamma(reference, Q, Q0);
        static const fmt::RecordFormat kGammaLine("('Gamma=',F12.2)");
        kGammaLine.write(console, {gamma});
    }

    double DeffFirstMoment = 0.0;
    DeffFirstMoment += excitationFunctions(reaction, masses,
                                           {barrier.R0, barrier.B0, barrier.hw, Emin, Emax, f, gamma},
                                           {xsecout.stream, deff.stream, console});
    static const fmt::RecordFormat kExcitationLine("('Excitation energy at Ecm=Bm:',F12.4)");
    kExcitationLine.write(console, {DeffFirstMoment + Q});
    fmt::writeListRecord(console, {" "});

    writePotentialTable(reaction, potential.stream, console);

    for (OutputFile* file : {&xsecout, &deff, &potential}) {
        file->stream.close();
        if (file->stream.fail()) throw FileError(std::string("error writing ") + file->name);
    }
}

}  // namespace

int runHifus(std::istream& input, std::ostream& console, std::ostream& errors, const std::filesystem::path& workDir,
             const MassTableLocation& masses) {
    fmt::writeListRecord(console, {"INPUT REACTION: A1, Z1, A2, Z2"});
    console.flush();

    // Nothing on disk changes until the reaction and the mass table are known
    // to be good, so bad input never costs the previous run's results.
    Reaction reaction;
    try {
        reaction = readReaction(input);
    } catch (const InputError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitBadInput;
    }

    try {
        // The barrier search needs no file, so it runs while the table is read.
        const std::filesystem::path tablePath = masses.path.empty() ? workDir / kMassTableName : masses.path;
        std::future<MassTable> loading =
            std::async(std::launch::async, [&tablePath] { return MassTable::load(tablePath); });
        const BarrierSearchResult search = barrierSearch(reaction);
        const MassTable table = loading.get();
        if (table.missing()) {
            errors << "hifus: warning: " << kMassTableName
                   << " not found; every mass excess is taken as 0 and Q-values are meaningless\n";
        } else if (const std::string note = massTableNote(masses); !note.empty()) {
            errors << note << '\n';
        }
        runSteps(reaction, search, table, console, errors, workDir);
    } catch (const MassTableError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitFileError;
    } catch (const FileError& error) {
        errors << "hifus: " << error.what() << '\n';
        return kExitFileError;
    }
    return kExitSuccess;
}

}  // namespace hifus
