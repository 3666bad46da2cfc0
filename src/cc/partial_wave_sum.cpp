#include "cc/partial_wave_sum.hpp"

#include <algorithm>
#include <numbers>

#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {

PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, const CoupledSystem* inner) {
    return sumPartialWaves(system, E, pocketBottom, numerics, defaultCcKernel(), inner);
}

PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, CcKernel kernel, const CoupledSystem* inner) {
    PartialWaveSum result;
    if (!(E > 0)) return result;
    // The waves that may be needed: while the bare J potential has a pocket
    // (below E, unless waves at or below its bottom go to `inner`).
    const int jCount = std::min(numerics.jMax + 1, static_cast<int>(pocketBottom.size()));
    auto below = [&](int J) { return !(pocketBottom[J] < E); };
    int jLast = -1;
    while (jLast + 1 < jCount && (inner || !below(jLast + 1))) ++jLast;
    if (jLast < 0) return result;
    std::vector<std::vector<ChannelMatch>> match = coulombMatchingUpTo(system, E, jLast);
    std::vector<std::vector<ChannelMatch>> matchInner;
    bool anyBelow = false;
    for (int J = 0; J <= jLast; ++J) anyBelow = anyBelow || below(J);
    if (anyBelow) matchInner = coulombMatchingUpTo(*inner, E, jLast);
    // Waves go to the kernel as many at a time as it has lanes, each batch on
    // one system (a batch ends where the wave moves between the pocket and
    // inside it); those past the cut are dropped, so the sum is the same as
    // one wave at a time.
    const int lanes = ccKernelLanes(kernel);
    double weighted = 0, weightedL = 0;
    std::vector<WaveTask> tasks;
    bool done = false;
    for (int first = 0; first <= jLast && !done;) {
        const bool inside = below(first);
        tasks.clear();
        for (int J = first; J <= jLast && J < first + lanes && below(J) == inside; ++J) {
            tasks.push_back({E, J, std::move(inside ? matchInner[J] : match[J])});
        }
        const std::vector<PartialWave> waves = solvePartialWaves(inside ? *inner : system, tasks, numerics.incoming, kernel);
        for (std::size_t i = 0; i < waves.size(); ++i) {
            const int J = first + static_cast<int>(i);
            const double term = (2 * J + 1.0) * waves[i].penetrability;
            result.penetrability.push_back(waves[i].penetrability);
            result.belowPocket += inside ? 1 : 0;
            weighted += term;
            weightedL += J * term;
            if (J > 0 && term <= numerics.jTolerance * weighted) {
                done = true;
                break;
            }
        }
        first += static_cast<int>(tasks.size());
    }
    const double k2 = system.kappa * E;
    result.sigma = 10 * std::numbers::pi / k2 * weighted;  // fm^2 -> mb
    result.meanL = weighted > 0 ? weightedL / weighted : 0.0;
    return result;
}

}  // namespace hifus::cc
