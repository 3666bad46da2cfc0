#include "cc_program/cc_main.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cc/constants.hpp"
#include "cc/run_cc.hpp"
#include "cc/input/cc_csv.hpp"
#include "cc/input/program_input.hpp"
#include "commit/output_commit.hpp"
#include "masses/mass_table.hpp"
#include "masses/mass_table_location.hpp"
#include "version/version.hpp"

namespace hifus::cc {
namespace {

constexpr const char* kUsage =
    "usage: hifus-cc FILE.toml\n"
    "       hifus-cc --classic FILE\n"
    "Coupled-channels fusion: sigma with and without the couplings, mean l and the barrier\n"
    "distribution, written to hifus-cc.csv (E MeV c.m., sigma mb, mean_l hbar, D mb/MeV) in the\n"
    "working folder, with hifus-cc-sigmaJ.csv when [output] sigma_j = true; the files are\n"
    "replaced as a set. --classic reads the nine-line positional format of published\n"
    "coupled-channels fusion inputs. Exit status 2 on a bad input, 1 when the run fails.\n";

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
    out << "    E (MeV)   sigma_fus (mb)  sigma_bare (mb)  <l> (hbar)\n";
    for (const CcEnergyResult& row : result.energies) {
        char line[128];
        std::snprintf(line, sizeof line, "%11.3f %16.6g %16.6g %11.3f\n", row.energy, row.sigmaFus, row.sigmaBare,
                      row.meanL);
        out << line;
    }
}

}  // namespace

int ccMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        out << "hifus-cc " << hifusVersion() << " (" << hifusCommit() << ")\n";
        return 0;
    }
    const bool classic = !args.empty() && args[0] == "--classic";
    if (args.size() != (classic ? 2u : 1u) || (!classic && args[0].starts_with("-"))) {
        err << kUsage;
        return kExitBadInput;
    }
    const std::string path = args.back();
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
    std::vector<OutputFile> files{{"hifus-cc.csv", ccCsv(result, input.cc.numerics.dStep)}};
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

}  // namespace hifus::cc
