// 16O + 154Sm of published analyses (cc/oxygen_samarium.hpp) at
// E = 50 ... 75 MeV in 1 MeV steps, dr = 0.05 fm, r_max = 30 fm.
// Usage: cc_bench [threads] [repeats] (build with -DHIFUS_BENCHMARKS=ON). Prints
// the best wall time of the whole
// calculation (coupled and bare, with the extra energies of D) and the rate
// in channels x energies x partial waves per second of the coupled part.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "cc/gsl_errors.hpp"
#include "cc/oxygen_samarium.hpp"
#include "cc/run_cc.hpp"

int main(int argc, char** argv) {
    using namespace hifus::cc;
    turnOffGslErrorHandler();
    CcInput in = oxygen16Samarium154();
    for (int e = 50; e <= 75; ++e) in.energies.push_back(e);
    in.numerics.threads = argc > 1 ? std::atoi(argv[1]) : 0;
    in.numerics.rMax = 30;  // the benchmark's own, below the default
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 10;
    double best = 1e300;
    const std::clock_t cpuStart = std::clock();
    CcResult result;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        result = runCc(in);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / repeats;
    long waves = 0;
    for (const CcEnergyResult& row : result.energies) waves += static_cast<long>(row.penetrability.size());
    // The energies of D at E +- 2 MeV outside 50..75 add four more energies.
    const double rate = static_cast<double>(result.channels) * waves / best;
    // On a machine shared with other work the wall time overstates; the CPU
    // time (all threads) is the cost.
    std::printf("wall %.4f s (best of %d), cpu %.4f s per run; %d channels, %zu energies, %ld partial waves: "
                "%.3g channel-energy-waves/s (wall), %.3g per cpu second\n",
                best, repeats, cpu, result.channels, result.energies.size(), waves, rate,
                static_cast<double>(result.channels) * waves / cpu);
}
