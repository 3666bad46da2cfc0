#include "cc_program/cc_main.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cc/constants.hpp"
#include "cc/input/limits.hpp"
#include "cc/run_cc.hpp"
#include "cc/work_estimate.hpp"
#include "cc/input/cc_csv.hpp"
#include "cc/input/program_input.hpp"
#include "commit/output_commit.hpp"
#include "masses/mass_table.hpp"
#include "masses/mass_table_location.hpp"
#include "version/version.hpp"

namespace hifus::cc {
namespace {

constexpr const char* kUsage =
    "usage: hifus-cc [--qel [--angle DEG]] FILE.toml\n"
    "       hifus-cc --classic [--qel [--angle DEG]] FILE\n"
    "Coupled-channels fusion: sigma with and without the couplings, mean l and the barrier\n"
    "distribution, written to hifus-cc.csv (E MeV c.m., sigma mb, mean_l hbar, D mb/MeV) in the\n"
    "working folder, with hifus-cc-sigmaJ.csv when [output] sigma_j = true; the files are\n"
    "replaced as a set. --classic reads the nine-line positional format of published\n"
    "coupled-channels fusion inputs (a tenth line may give Coulomb deformations).\n"
    "--qel (or [output] quasi_elastic = true) adds the elastic and quasi-elastic cross\n"
    "sections relative to Rutherford at the c.m. angle DEG (default 180) and D_qel (1/MeV).\n"
    "Exit status 2 on a bad input or one whose work or memory could not be met, 1 when the\n"
    "run fails.\n";

// Why what cannot finish is refused (empty when it may run); warns on what runs long.
std::string checkWork(const CcInput& input, std::ostream& err) {
    const WorkEstimate work = estimateWork(input);
    if (std::string why = refusal(work, physicalMemory()); !why.empty()) return why;
    if (work.coreSeconds > kWarnCoreSeconds) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const double threads = std::min(work.energiesSolved,
                                        static_cast<double>(input.numerics.threads > 0 ? input.numerics.threads : cores));
        err << "hifus-cc: warning: a long calculation, about " << durationText(work.coreSeconds) << " on one core ("
            << durationText(work.coreSeconds / std::max(1.0, threads)) << " on " << threads << " threads) and "
            << bytesText(work.memoryBytes) << ": " << work.channels << " channels, " << work.gridPoints
            << " grid points, " << work.energiesSolved << " energies solved, " << work.partialWaves
            << " partial waves in all\n";
    }
    return "";
}

std::string fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string general(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", v);
    return text;
}

void summary(std::ostream& out, const ProgramInput& input, const CcResult& result) {
    out << "hifus-cc " << hifusVersion() << ": " << input.reaction << "\n";
    out << "bare potential: V0 = " << fixed(result.potential.depth, 3) << " MeV, R = " << fixed(result.potential.radius, 4)
        << " fm, a = " << fixed(result.potential.diffuseness, 4) << " fm" << (input.cc.potential ? "" : " (hifus's own)")
        << "\n";
    out << "channels: " << result.channels << "; absorption at r = " << fixed(result.rAbsorption, 3)
        << " fm; dr = " << general(input.cc.numerics.dr) << " fm, r_max = " << general(input.cc.numerics.rMax) << " fm\n";
    if (input.cc.transfer) {
        out << "transfer channel: Q = " << general(input.cc.transfer->q) << " MeV, F = "
            << general(input.cc.transfer->strength) << " fm (coupling F dV_N/dr to the entrance channel)\n";
    }
    const bool qel = input.cc.quasiElastic.enabled;
    if (qel) out << "quasi-elastic at theta = " << general(input.cc.quasiElastic.angle) << " deg (c.m.)\n";
    out << "    E (MeV)   sigma_fus (mb)  sigma_bare (mb)  <l> (hbar)" << (qel ? "   el/Ruth   qel/Ruth" : "") << "\n";
    for (const CcEnergyResult& row : result.energies) {
        char line[160];
        std::snprintf(line, sizeof line, "%11.3f %16.6g %16.6g %11.3f", row.energy, row.sigmaFus, row.sigmaBare,
                      row.meanL);
        out << line;
        if (qel) {
            std::snprintf(line, sizeof line, " %10.6f %10.6f", row.ratioEl, row.ratioQel);
            out << line;
        }
        out << "\n";
    }
}

int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace

int ccMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    try {
        return runProgram(argc, argv, out, err);
    } catch (const std::bad_alloc&) {
        err << "hifus-cc: not enough memory for this calculation; no file was written\n";
        return kExitFailed;
    }
}

namespace {

int runProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "hifus-cc " << hifusVersion() << " (" << hifusCommit() << ")\n";
        return 0;
    }
    bool classic = false, qel = false;
    std::optional<double> angle;
    std::string path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--classic" && !classic) {
            classic = true;
        } else if (a == "--qel" && !qel) {
            qel = true;
        } else if (a == "--angle" && !angle && i + 1 < args.size()) {
            const std::string& text = args[++i];
            double value = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
            if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !(value > 0 && value <= 180)) {
                err << "hifus-cc: --angle " << text << ": the c.m. angle must be a number above 0, at most 180 (degrees)\n";
                return kExitBadInput;
            }
            angle = value;
        } else if (path.empty() && !a.starts_with("-")) {
            path = a;
        } else {
            err << kUsage;
            return kExitBadInput;
        }
    }
    if (path.empty() || (angle && !qel)) {
        err << (angle && !qel ? "hifus-cc: --angle needs --qel\n" : "") << kUsage;
        return kExitBadInput;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << "hifus-cc: cannot read " << path << "\n";
        return kExitBadInput;
    }
    std::stringstream text;
    text << file.rdbuf();
    ProgramInput input;
    CcResult result;
    try {
        input = classic ? readClassicInput(text.str()) : readTomlInput(text.str(), path);
        if (input.labEnergies) {
            // The default table by hifus's rule: the working folder's, else the installed one.
            const MassTable table = MassTable::load(locateMassTable(std::filesystem::current_path()).path);
            for (const std::string& warning : convertLabEnergies(input, table)) err << "hifus-cc: warning: " << warning << "\n";
        }
        if (qel) {
            input.cc.quasiElastic.enabled = true;
            if (angle) input.cc.quasiElastic.angle = *angle;
        }
        // The work is estimated on the c.m. energies that will be solved.
        if (const std::string why = checkWork(input.cc, err); !why.empty()) {
            err << "hifus-cc: " << path << ": " << why << "\n";
            return kExitBadInput;
        }
        result = runCc(input.cc);
    } catch (const InputError& e) {
        err << "hifus-cc: " << (classic ? path + ": " : "") << e.what() << "\n";
        return kExitBadInput;
    } catch (const CcError& e) {
        err << "hifus-cc: " << path << ": " << e.what() << "\n";
        return kExitBadInput;
    } catch (const MassTableError& e) {
        err << "hifus-cc: " << e.what() << "\n";
        return kExitBadInput;
    }
    std::vector<OutputFile> files{{"hifus-cc.csv", ccCsv(result, input.cc.numerics.dStep, input.cc.quasiElastic)}};
    if (input.sigmaJ) files.push_back({"hifus-cc-sigmaJ.csv", sigmaJCsv(result, twoMuOverHbar2(input.cc.AP, input.cc.AT))});
    try {
        commitOutputs(".", files);
    } catch (const OutputError& e) {
        err << "hifus-cc: " << e.what() << "\n";
        return kExitFailed;
    }
    summary(out, input, result);
    return 0;
}

}  // namespace
}  // namespace hifus::cc
