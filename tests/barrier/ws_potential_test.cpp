#include "barrier/ws_potential.hpp"

#include <gtest/gtest.h>

namespace hifus {
namespace {

TEST(WsPotential, OxygenOnLeadRadiusDepthAndBarrierValue) {
    const Reaction reaction{16, 8, 208, 82};
    const WoodsSaxonPotential potential(reaction);
    EXPECT_NEAR(potential.radius(), 9.353, 0.0005);
    EXPECT_NEAR(potential.depth(), -71.46, 0.005);
    EXPECT_NEAR(potential(11.0), 78.72, 0.005);
}

}  // namespace
}  // namespace hifus
