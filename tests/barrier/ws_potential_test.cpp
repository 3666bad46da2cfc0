#include "barrier/ws_potential.hpp"

#include <gtest/gtest.h>

namespace hifus {
namespace {

// By hand: A^0.3333 is 2.5196 for 16 and 5.9239 for 208, so
// R = 1.27 (8.4435) - 1.37 = 9.3533 fm; I = 0 and 44/208, so
// V0 = -44.16 (1 - 0.4 (0.2115)) 14.926 / 8.4435 = -71.46 MeV; at 11 fm the
// Coulomb term 1.44 * 656 / 11 = 85.88 MeV plus V0 / (1 + exp(1.6467 / 0.75))
// = -7.16 MeV gives 78.72 MeV.
TEST(WsPotential, OxygenOnLeadRadiusDepthAndBarrierValue) {
    const Reaction reaction{16, 8, 208, 82};
    const WoodsSaxonPotential potential(reaction);
    EXPECT_NEAR(potential.radius(), 9.353, 0.0005);
    EXPECT_NEAR(potential.depth(), -71.46, 0.005);
    EXPECT_NEAR(potential(11.0), 78.72, 0.005);
}

}  // namespace
}  // namespace hifus
