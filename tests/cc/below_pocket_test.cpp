// Below the bottom of the pocket the wave cannot be absorbed at the pocket;
// it is absorbed inside it (cc/prepare_systems.hpp). The systems of the issue
// that found sigma = 0 exactly there, with hifus's own potential (whose
// pocket lies highest), at measured sub-barrier energies.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cc/bare_potentials.hpp"
#include "cc/numerov_kernel.hpp"
#include "cc/run_cc.hpp"
#include "cc/structure/collective_states.hpp"

namespace hifus::cc {
namespace {

CcInput system(int AP, int ZP, int AT, int ZT, std::vector<double> energies) {
    CcInput in;
    in.AP = AP, in.ZP = ZP, in.AT = AT, in.ZT = ZT;
    in.potential = namedPotential(PotentialName::Hifus, AP, ZP, AT, ZT);
    in.projectile = CollectiveStates::builtIn().lookup(AP, ZP).structure;
    in.target = CollectiveStates::builtIn().lookup(AT, ZT).structure;
    in.energies = std::move(energies);
    in.barrierDistribution = false;
    in.numerics.rMax = 30;
    return in;
}

// sigma > 0 at every energy, rising with E, and smoothly: the logarithmic
// slope d ln(sigma)/dE of neighbouring intervals differs by less than a
// factor 3 (a switch of method between them would show as a jump), for the
// coupled and the bare calculation alike.
void expectSmoothRise(const CcResult& result) {
    for (bool coupled : {true, false}) {
        std::vector<double> slopes;
        for (std::size_t i = 0; i < result.energies.size(); ++i) {
            const CcEnergyResult& row = result.energies[i];
            const double sigma = coupled ? row.sigmaFus : row.sigmaBare;
            EXPECT_GT(sigma, 0.0) << "E = " << row.energy << (coupled ? " coupled" : " bare");
            if (i == 0) continue;
            const CcEnergyResult& prev = result.energies[i - 1];
            const double before = coupled ? prev.sigmaFus : prev.sigmaBare;
            slopes.push_back(std::log(sigma / before) / (row.energy - prev.energy));
        }
        for (std::size_t i = 0; i < slopes.size(); ++i) {
            EXPECT_GT(slopes[i], 0.0) << i << (coupled ? " coupled" : " bare");
            if (i > 0) {
                EXPECT_LT(std::max(slopes[i] / slopes[i - 1], slopes[i - 1] / slopes[i]), 3.0) << i;
            }
        }
    }
}

TEST(BelowThePocket, CrossSectionsArePositiveAndSmooth) {
    {
        const CcResult result = runCc(system(48, 20, 208, 82, {162, 165, 168, 171}));
        EXPECT_GT(result.energies.front().belowPocket, 0);  // the case is below the pocket's bottom
        expectSmoothRise(result);
    }
    {
        const CcResult result = runCc(system(40, 20, 238, 92, {174, 177, 180, 183}));
        EXPECT_GT(result.energies.front().belowPocket, 0);
        expectSmoothRise(result);
    }
}

// The partial waves go to the Numerov kernel in batches of its lanes, each
// batch on one system: below the J = 0 pocket's bottom (168 MeV, every wave
// absorbed inside the pocket) and above it (178 MeV, every wave at the
// pocket), every kernel must give the one-lane sum (to the 1e-9 the kernels
// promise, see kernel_paths_test.cpp).
TEST(BelowThePocket, EveryKernelGivesTheOneLaneSum) {
    const CcInput input = system(48, 20, 208, 82, {168, 178});
    const CcResult one = runCc(input, CcKernel::Scalar);
    EXPECT_GT(one.energies[0].belowPocket, 0);
    EXPECT_EQ(one.energies[1].belowPocket, 0);
    for (CcKernel kernel : availableCcKernels()) {
        const CcResult lanes = runCc(input, kernel);
        for (std::size_t i = 0; i < one.energies.size(); ++i) {
            SCOPED_TRACE(std::string(ccKernelName(kernel)) + " E " + std::to_string(one.energies[i].energy));
            EXPECT_EQ(lanes.energies[i].belowPocket, one.energies[i].belowPocket);
            EXPECT_NEAR(lanes.energies[i].sigmaFus / one.energies[i].sigmaFus, 1.0, 1e-9);
            EXPECT_NEAR(lanes.energies[i].sigmaBare / one.energies[i].sigmaBare, 1.0, 1e-9);
        }
    }
}

}  // namespace
}  // namespace hifus::cc
