// What couplings are known to do to fusion, on the system where they were
// first seen: 16O + 154Sm with the rotational band of 154Sm (E(2+) = 0.082
// MeV, beta2 = 0.322, beta4 = 0.05, 0+ ... 10+, r_c = 1.06 fm) and a
// Woods-Saxon of published fits (V0 = 165 MeV, r0 = 0.95 fm, a = 1.05 fm).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cc/run_cc.hpp"

namespace hifus::cc {
namespace {

CcInput oxygenSamarium154() {
    CcInput in;
    in.AP = 16, in.ZP = 8, in.AT = 154, in.ZT = 62;
    in.potential = BarePotential{165, 0.95 * (std::cbrt(16.0) + std::cbrt(154.0)), 1.05};
    in.target.kind = NucleusStructure::Kind::Rotational;
    in.target.radiusParameter = 1.06;
    in.target.band = RotationalBand{0.082, 0.322, 0.322, 0.05, 0.05, 6};
    return in;
}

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
    CcInput in = oxygenSamarium154();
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
