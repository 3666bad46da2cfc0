#include "potentials/proximity_potential.hpp"

#include "nuclear_radii.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace hifus {
namespace {

constexpr Reaction kOxygenLead{16, 8, 208, 82};

// Expected values here are the documented worked values of the proximity
// potential for 16O + 208Pb (radii to 1e-3 fm, potentials as POTENTIAL.DAT
// prints them), worked out apart from this code.
TEST(ProximityPotential, OxygenOnLeadRadii) {
    const radii::ProximityRadii oxygen = radii::proximityRadii(16, 8);
    const radii::ProximityRadii lead = radii::proximityRadii(208, 82);
    EXPECT_NEAR(oxygen.C, 2.278, 5e-4);
    EXPECT_NEAR(lead.C, 6.730, 5e-4);
    // 16O has no neutron excess; the Coulomb term makes its skin slightly negative.
    EXPECT_LT(oxygen.t, 0.0);
    EXPECT_NEAR(oxygen.t, -0.005, 5e-4);
    EXPECT_NEAR(lead.t, 0.216, 5e-4);
}

TEST(ProximityPotential, ZeroWhereTheSurfacesOverlap) {
    const double touching = radii::proximityRadii(16, 8).C + radii::proximityRadii(208, 82).C;
    EXPECT_EQ(proximityPotential(9.0, kOxygenLead), 0.0);
    EXPECT_EQ(proximityPotential(4.0, kOxygenLead), 0.0);
    EXPECT_EQ(proximityPotential(std::nextafter(touching, 0.0), kOxygenLead), 0.0);
    // At and beyond contact the polynomial branch gives nuclear plus Coulomb.
    EXPECT_GT(proximityPotential(touching + 1e-12, kOxygenLead), 50.0);
    EXPECT_NEAR(proximityPotential(9.1, kOxygenLead), 64.45, 0.005);
}

TEST(ProximityPotential, OxygenOnLeadBarrierTop) {
    EXPECT_NEAR(proximityPotential(11.1, kOxygenLead), 79.59, 0.005);
    EXPECT_LT(proximityPotential(11.0, kOxygenLead), proximityPotential(11.1, kOxygenLead));
    EXPECT_LT(proximityPotential(11.2, kOxygenLead), proximityPotential(11.1, kOxygenLead));
}

TEST(ProximityPotential, ExponentialTailStartsAtSeparationTwoAndAHalf) {
    const double C1 = radii::proximityRadii(16, 8).C;
    const double C2 = radii::proximityRadii(208, 82).C;
    // The r whose separation r - C1 - C2 comes out as exactly 2.5.
    double r = C1 + C2 + 2.5;
    while (r - C1 - C2 < 2.5) r = std::nextafter(r, 100.0);
    while (r - C1 - C2 > 2.5) r = std::nextafter(r, 0.0);
    ASSERT_EQ(r - C1 - C2, 2.5);
    const double below = std::nextafter(r, 0.0);
    ASSERT_LT(below - C1 - C2, 2.5);

    const double atJoin = proximityPotential(r, kOxygenLead);
    const double tail = proximityPotential(std::nextafter(r, 100.0), kOxygenLead);
    const double polynomial = proximityPotential(below, kOxygenLead);
    EXPECT_NEAR(atJoin, tail, 1e-9) << "s = 2.5 takes the exponential";
    // The two pieces agree to four decimals of the universal function, so the
    // step in the potential is small but real.
    EXPECT_GT(std::fabs(atJoin - polynomial), 1e-5);
    EXPECT_LT(std::fabs(atJoin - polynomial), 2e-3);
}

}  // namespace
}  // namespace hifus
