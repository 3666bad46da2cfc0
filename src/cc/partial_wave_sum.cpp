#include "cc/partial_wave_sum.hpp"

#include <algorithm>
#include <numbers>

#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {

PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics) {
    return sumPartialWaves(system, E, pocketBottom, numerics, defaultCcKernel());
}

PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, CcKernel kernel) {
    PartialWaveSum result;
    if (!(E > 0)) return result;
    // The waves that may be needed: while the bare J potential has a pocket below E.
    int jLast = -1;
    while (jLast < numerics.jMax && jLast + 1 < static_cast<int>(pocketBottom.size()) && pocketBottom[jLast + 1] < E) {
        ++jLast;
    }
    if (jLast < 0) return result;
    std::vector<std::vector<ChannelMatch>> match = coulombMatchingUpTo(system, E, jLast);
    // Waves go to the kernel as many at a time as it has lanes; those past the
    // cut are dropped, so the sum is the same as one wave at a time.
    const int lanes = ccKernelLanes(kernel);
    double weighted = 0, weightedL = 0;
    std::vector<WaveTask> tasks;
    bool done = false;
    for (int first = 0; first <= jLast && !done; first += lanes) {
        tasks.clear();
        for (int J = first; J <= std::min(jLast, first + lanes - 1); ++J) tasks.push_back({E, J, std::move(match[J])});
        const std::vector<PartialWave> waves = solvePartialWaves(system, tasks, numerics.incoming, kernel);
        for (std::size_t i = 0; i < waves.size(); ++i) {
            const int J = first + static_cast<int>(i);
            const double term = (2 * J + 1.0) * waves[i].penetrability;
            result.penetrability.push_back(waves[i].penetrability);
            weighted += term;
            weightedL += J * term;
            if (J > 0 && term <= numerics.jTolerance * weighted) {
                done = true;
                break;
            }
        }
    }
    const double k2 = system.kappa * E;
    result.sigma = 10 * std::numbers::pi / k2 * weighted;  // fm^2 -> mb
    result.meanL = weighted > 0 ? weightedL / weighted : 0.0;
    return result;
}

}  // namespace hifus::cc
