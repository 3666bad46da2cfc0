/*
 * Runs the coupled-channels calculation over a set of energies. It prepares the systems once and
 * widens the energy list with the points the barrier distribution needs. Worker threads pull grid
 * indices from a shared atomic counter, and each writes only its own slots of the coupled, bare
 * and quasi-elastic result arrays. After the threads join, the first error is rethrown. Each
 * requested energy is then mapped back to its grid slot to fill a row with cross sections,
 * penetrabilities and second differences.
 */
#include "cc/run_cc.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "cc/partial_wave_sum.hpp"
#include "cc/prepare_systems.hpp"
#include "cc/quasi_elastic.hpp"

namespace hifus::cc {
namespace {

// Energies at which sigma is needed: the requested ones and E +- step for D,
// merged where they coincide to 1e-9 MeV.
std::vector<double> energyGrid(const std::vector<double>& requested, double step, bool withD) {
    // Example: requested {10, 10.5} with step 0.5 and D give the sorted list 9.5, 10, 10, 10.5,
    // 10.5, 11 and the grid 9.5, 10, 10.5, 11; energies at or below zero are dropped.
    std::vector<double> all;
    for (double e : requested) {
        all.push_back(e);
        if (!withD) continue;
        all.push_back(e - step);
        all.push_back(e + step);
    }
    std::sort(all.begin(), all.end());
    std::vector<double> grid;
    for (double e : all) {
        if (e > 0 && (grid.empty() || e - grid.back() > 1e-9)) grid.push_back(e);
    }
    return grid;
}

std::size_t indexOf(const std::vector<double>& grid, double e) {
    // Searching for e - 1e-9 finds an entry that was merged within the grid's tolerance; callers
    // ask only for energies that energyGrid kept.
    const auto it = std::lower_bound(grid.begin(), grid.end(), e - 1e-9);
    return static_cast<std::size_t>(it - grid.begin());
}

}  // namespace

CcResult runCc(const CcInput& input) { return runCc(input, defaultCcKernel()); }

CcResult runCc(const CcInput& input, CcKernel kernel) {
    const CcNumerics& num = input.numerics;
    const PreparedSystems systems = prepareSystems(input);
    const CoupledSystem& coupled = systems.coupled;
    const CoupledSystem& single = systems.bare;
    const std::vector<double>& pocketBottom = systems.pocketBottom;

    const std::vector<double> grid = energyGrid(input.energies, num.dStep, input.barrierDistribution);
    std::vector<PartialWaveSum> fus(grid.size()), nocc(grid.size());
    std::vector<QuasiElasticRatios> qel(input.quasiElastic.enabled ? grid.size() : 0);
    std::atomic<std::size_t> next{0};
    // The first failure of any thread is rethrown here; the others stop taking energies.
    std::exception_ptr error;
    std::mutex errorLock;
    auto worker = [&] {
        // Each fetch-and-increment hands an index to one thread only; writes go to distinct slots,
        // so the results do not depend on scheduling.
        for (std::size_t i = next++; i < grid.size(); i = next++) {
            try {
                const bool inner = systems.innerCoupled.channels > 0;
                fus[i] = sumPartialWaves(coupled, grid[i], pocketBottom, num, kernel,
                                         inner ? &systems.innerCoupled : nullptr);
                nocc[i] = sumPartialWaves(single, grid[i], pocketBottom, num, kernel,
                                          inner ? &systems.innerBare : nullptr);
                if (!qel.empty()) qel[i] = quasiElasticRatios(coupled, grid[i], input.quasiElastic.angle, num);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!error) error = std::current_exception();
                // Pushing the counter to the end makes the next fetch of every thread fall outside
                // the grid, so no further energy starts; energies already running finish.
                next = grid.size();
            }
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The calling thread is itself a worker, so only count - 1 threads are spawned; an empty grid
    // gives count 0 and no work.
    const std::size_t count = std::min<std::size_t>(num.threads > 0 ? num.threads : cores, grid.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < count; ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads) t.join();
    if (error) std::rethrow_exception(error);

    CcResult result;
    result.potential = systems.potential;
    result.rAbsorption = systems.rAbsorption;
    result.rInner = systems.rInner;
    result.pocketBottom = pocketBottom.empty() ? std::numeric_limits<double>::quiet_NaN() : pocketBottom[0];
    result.channels = coupled.channels;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double e : input.energies) {
        CcEnergyResult row;
        row.energy = e;
        // A nonpositive energy has no grid slot and keeps the row's default cross sections and
        // penetrabilities.
        if (e > 0) {
            const std::size_t i = indexOf(grid, e);
            row.sigmaFus = fus[i].sigma;
            row.sigmaBare = nocc[i].sigma;
            row.meanL = fus[i].meanL;
            row.penetrability = fus[i].penetrability;
            row.penetrabilityBare = nocc[i].penetrability;
            row.belowPocket = fus[i].belowPocket;
        }
        row.dFus = row.dBare = nan;
        row.ratioEl = row.ratioQel = row.eEff = row.dQel = nan;
        if (!qel.empty() && e > 0) {
            const std::size_t i = indexOf(grid, e);
            row.ratioEl = qel[i].elastic;
            row.ratioQel = qel[i].quasiElastic;
            row.eEff = quasiElasticEffectiveEnergy(e, input.quasiElastic.angle);
        }
        // The lower point exists only while e - dStep > 0, otherwise D stays NaN. With h = dStep,
        // D is the second difference of E sigma: ((E+h) sigma(E+h) - 2E sigma(E) + (E-h)
        // sigma(E-h)) / h^2.
        if (input.barrierDistribution && e - num.dStep > 0) {
            const std::size_t lo = indexOf(grid, e - num.dStep), mid = indexOf(grid, e), hi = indexOf(grid, e + num.dStep);
            auto second = [&](const std::vector<PartialWaveSum>& s) {
                return ((e + num.dStep) * s[hi].sigma - 2 * e * s[mid].sigma + (e - num.dStep) * s[lo].sigma) /
                       (num.dStep * num.dStep);
            };
            row.dFus = second(fus);
            row.dBare = second(nocc);
            if (!qel.empty()) {
                // -dR/dE_eff by the central difference over the same points; E_eff is E times a constant.
                const double stepEff = quasiElasticEffectiveEnergy(num.dStep, input.quasiElastic.angle);
                // Example: at 180 degrees sin(theta/2) = 1, so E_eff = E and stepEff = dStep.
                row.dQel = -(qel[hi].quasiElastic - qel[lo].quasiElastic) / (2 * stepEff);
            }
        }
        result.energies.push_back(row);
    }
    return result;
}

}  // namespace hifus::cc
