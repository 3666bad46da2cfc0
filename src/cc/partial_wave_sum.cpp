#include "cc/partial_wave_sum.hpp"

#include <numbers>

#include "cc/coulomb_matching.hpp"
#include "cc/partial_wave.hpp"

namespace hifus::cc {

PartialWaveSum sumPartialWaves(const CoupledSystem& system, double E, const std::vector<double>& pocketBottom,
                               const CcNumerics& numerics, const CoupledSystem* inner) {
    PartialWaveSum result;
    if (!(E > 0)) return result;
    double weighted = 0, weightedL = 0;
    for (int J = 0; J <= numerics.jMax && J < static_cast<int>(pocketBottom.size()); ++J) {
        const bool below = !(pocketBottom[J] < E);
        if (below && !inner) break;
        const CoupledSystem& s = below ? *inner : system;
        result.belowPocket += below ? 1 : 0;
        const PartialWave wave = solvePartialWave(s, E, J, numerics.incoming, coulombMatching(s, E, J));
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
