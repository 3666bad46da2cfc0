// What couplings are known to do to fusion, on the system where they were
// first seen: 16O + 154Sm of published analyses (cc/oxygen_samarium.hpp).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cc/oxygen_samarium.hpp"
#include "cc/run_cc.hpp"

namespace hifus::cc {
namespace {

int localMaxima(const std::vector<double>& d) {
    int count = 0;
    for (std::size_t i = 1; i + 1 < d.size(); ++i) count += d[i] > d[i - 1] && d[i] > d[i + 1];
    return count;
}

double centroid(const std::vector<double>& e, const std::vector<double>& d) {
    double sum = 0, moment = 0;
    for (std::size_t i = 0; i < e.size(); ++i) sum += d[i], moment += e[i] * d[i];
    return moment / sum;
}

// Below the barrier (bare B about 59 MeV) the deformation lets the tips of
// 154Sm fuse: sigma rises by orders of magnitude (3e3 at 50 MeV). The
// barrier distribution (step 1 MeV) splits into the two humps of the tip and
// the side orientations, while its centroid stays within half an MeV of the
// bare one (the coupling redistributes the barrier, it does not move it).
TEST(Physics, RotationalCouplingEnhancesSubBarrierFusionAndSplitsTheBarrier) {
    CcInput in = oxygen16Samarium154();
    in.numerics.dStep = 1.0;
    for (double e = 50; e <= 63; e += 0.5) in.energies.push_back(e);
    const CcResult result = runCc(in);
    EXPECT_GT(result.energies.front().sigmaFus / result.energies.front().sigmaBare, 1e3);
    std::vector<double> energies, dFus, dBare;
    for (const CcEnergyResult& row : result.energies) {
        energies.push_back(row.energy);
        dFus.push_back(row.dFus);
        dBare.push_back(row.dBare);
    }
    EXPECT_EQ(localMaxima(dFus), 2);
    EXPECT_EQ(localMaxima(dBare), 1);
    EXPECT_NEAR(centroid(energies, dFus), centroid(energies, dBare), 0.5);

    // Energies are independent tasks: one thread or several give the same bits.
    in.numerics.threads = 1;
    const CcResult serial = runCc(in);
    for (std::size_t i = 0; i < result.energies.size(); ++i) {
        EXPECT_EQ(serial.energies[i].sigmaFus, result.energies[i].sigmaFus);
        EXPECT_EQ(serial.energies[i].dFus, result.energies[i].dFus);
    }
}

}  // namespace
}  // namespace hifus::cc
