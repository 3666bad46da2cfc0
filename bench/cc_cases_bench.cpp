// The coupled-channels solver on the seven kinds of case of bench/cc-cases
// (vibrations, rotors, two modes, projectile x target; 2 to 12 channels), a
// plain timer run by hand (not a test; build with -DHIFUS_BENCHMARKS=ON):
//   cc_cases_bench [repeats] [case.toml ...]   (default: 3, all seven)
// Per case, per kernel this CPU runs and for the widest kernel also with the
// partial-wave cut of before (a share of 1e-9): the whole calculation (runCc with
// every energy of the input and those of D, coupled and bare, all cores),
// best wall time of the repeats; then one calculation (sigma at one energy,
// coupled, one thread) averaged over the energies of the input, with the
// rate in channel-steps per second (channels x Numerov steps x partial
// waves, the work of the Numerov loop). HIFUS_CC_KERNEL does not apply: the
// kernels are named in the table. On a machine shared with other work the
// times are upper bounds; compare kernels within one run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cc/coulomb_matching.hpp"
#include "cc/numerov_kernel.hpp"
#include "cc/partial_wave_sum.hpp"
#include "cc/prepare_systems.hpp"
#include "cc/run_cc.hpp"
#include "cc/input/program_input.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace hifus::cc;
    turnOffGslErrorHandler();
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<std::string> files(argv + std::min(argc, 2), argv + argc);
    if (files.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(HIFUS_SOURCE_DIR "/bench/cc-cases")) {
            if (entry.path().extension() == ".toml") files.push_back(entry.path().string());
        }
        std::sort(files.begin(), files.end());
    }
    std::printf("%-22s %3s %-7s %6s %10s %12s %8s %14s\n", "case", "N", "kernel", "cut", "whole (s)", "per E (ms)",
                "waves/E", "channel-steps/s");
    for (const std::string& file : files) {
        const CcInput input = hifus::cc::readTomlInput(readFile(file), file).cc;
        const PreparedSystems systems = prepareSystems(input);
        const CoupledSystem& s = systems.coupled;
        const std::string name = std::filesystem::path(file).stem().string();
        // The levers one by one: every kernel at the default cut, then the
        // widest kernel with the cut of before (a share of 1e-9).
        std::vector<std::pair<CcKernel, double>> runs;
        for (CcKernel kernel : availableCcKernels()) runs.emplace_back(kernel, input.numerics.jTolerance);
        runs.emplace_back(availableCcKernels().back(), 1e-9);
        for (const auto& [kernel, cut] : runs) {
            CcInput in = input;
            in.numerics.jTolerance = cut;
            double whole = 1e300;
            for (int i = 0; i < repeats; ++i) {
                const auto start = Clock::now();
                const CcResult result = runCc(in, kernel);
                whole = std::min(whole, seconds(start));
            }
            double perE = 1e300;
            long waves = 0;
            for (int i = 0; i < repeats; ++i) {
                waves = 0;
                const auto start = Clock::now();
                for (double E : input.energies) {
                    waves += static_cast<long>(
                        sumPartialWaves(s, E, systems.pocketBottom, in.numerics, kernel).penetrability.size());
                }
                perE = std::min(perE, seconds(start) / static_cast<double>(input.energies.size()));
            }
            const double steps = s.size - 3.0;  // Numerov steps per wave
            const double rate = static_cast<double>(s.channels) * steps * static_cast<double>(waves) /
                                (perE * static_cast<double>(input.energies.size()));
            std::printf("%-22s %3d %-7s %6.0e %10.3f %12.2f %8.1f %14.3g\n", name.c_str(), s.channels,
                        ccKernelName(kernel), cut, whole, 1e3 * perE,
                        static_cast<double>(waves) / static_cast<double>(input.energies.size()), rate);
            std::fflush(stdout);
        }
        // Coulomb functions at r_max for J = 0 .. 60 at the middle energy:
        // one call per channel, J and point against one recurrence.
        const double E = input.energies[input.energies.size() / 2];
        double single = 1e300, recurrence = 1e300;
        for (int i = 0; i < repeats; ++i) {
            auto start = Clock::now();
            for (int J = 0; J <= 60; ++J) coulombMatching(s, E, J);
            single = std::min(single, seconds(start));
            start = Clock::now();
            coulombMatchingUpTo(s, E, 60);
            recurrence = std::min(recurrence, seconds(start));
        }
        std::printf("%-22s Coulomb functions, J = 0..60 at %.1f MeV: %.1f us one call each, %.1f us by recurrence\n",
                    name.c_str(), E, 1e6 * single, 1e6 * recurrence);
    }
}
