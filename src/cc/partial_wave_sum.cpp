#include "cc/partial_wave_sum.hpp"

#include <numbers>

#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {

PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics) {
    PartialWaveSum result;
    if (!(E > 0)) return result;
    double weighted = 0, weightedL = 0;
    for (int J = 0; J <= numerics.jMax && J < static_cast<int>(pocketBottom.size()); ++J) {
        if (!(pocketBottom[J] < E)) break;
        const PartialWave wave = solvePartialWave(system, E, J, numerics.incoming, coulombMatching(system, E, J));
        const double term = (2 * J + 1.0) * wave.penetrability;
        result.penetrability.push_back(wave.penetrability);
        weighted += term;
        weightedL += J * term;
        if (J > 0 && term <= numerics.jTolerance * weighted) break;
    }
    const double k2 = system.kappa * E;
    result.sigma = 10 * std::numbers::pi / k2 * weighted;  // fm^2 -> mb
    result.meanL = weighted > 0 ? weightedL / weighted : 0.0;
    return result;
}

}  // namespace hifus::cc
