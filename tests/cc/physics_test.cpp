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

// A vibration built on a band is a mode independent of the rotation: the
// same calculation as the band on the target and the vibration on an
// (otherwise inert) projectile whose coupling radius r_c A_P^(1/3) is the
// target's. Only the order of the channels differs (band-major against
// phonon-major), so sigma agrees to rounding. 16O + 154Sm with its 0+ ... 4+
// band and the 3- at 1.012 MeV (beta3 = 0.08, Kibedi and Spear 2002), 6
// channels, at E = 56 and 62 MeV (below and above the bare barrier, about 59
// MeV); the octupole raises sigma below the barrier.
TEST(Physics, OctupoleOnABandIsAnIndependentMode) {
    CcInput onBand = oxygen16Samarium154();
    onBand.target.band.levels = 3;
    onBand.numerics.rMax = 30;
    onBand.barrierDistribution = false;
    onBand.energies = {56, 62};
    const VibrationalMode octupole{3, 1.012, 0.08, 0.08, 1};
    CcInput bandAlone = onBand;
    onBand.target.modes = {octupole};
    CcInput apart = bandAlone;
    apart.projectile.kind = NucleusStructure::Kind::Vibrational;
    apart.projectile.radiusParameter = onBand.target.radiusParameter * std::cbrt(154.0 / 16.0);
    apart.projectile.modes = {octupole};
    const CcResult together = runCc(onBand), separate = runCc(apart), band = runCc(bandAlone);
    ASSERT_EQ(together.channels, 6);
    ASSERT_EQ(separate.channels, 6);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(together.energies[i].sigmaFus, separate.energies[i].sigmaFus,
                    1e-9 * separate.energies[i].sigmaFus);
    }
    EXPECT_GT(together.energies[0].sigmaFus, band.energies[0].sigmaFus);
}

}  // namespace
}  // namespace hifus::cc
