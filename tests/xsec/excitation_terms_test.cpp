/*
 * Checks the excitation-function terms sigmaWong, Rrefl, elasticCorrection and qTransfer against
 * reference formulas written out here. sigmaWong must match the log form up to the point where E /
 * B is exactly the single-precision 1.3, and the classical form just above it. qTransfer is
 * checked for continuity where its piecewise rules meet around Bm, Bup and B0, using a
 * BarrierDistribution that the fixture builds once.
 */
#include "xsec/excitation_terms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace hifus {
namespace {

constexpr Reaction kOxygenPair{16, 8, 16, 8};
constexpr double kF = 0.926f;

// Wong's formula and its classical limit written from the physics, for
// comparison.
double wongLog(double E, double B, double R0, double hw) {
    // Well above the barrier, log1p(exp(x)) is close to x = 2π(E - B)/hw, so this reduces to
    // wongClassical below.
    return 10 * (R0 * R0 * hw / (2 * E)) * std::log1p(std::exp(2 * std::numbers::pi * (E - B) / hw));
}
double wongClassical(double E, double B, double R0) { return 10 * std::numbers::pi * R0 * R0 * (1 - B / E); }

TEST(SigmaWong, ClassicalFormOnlyAboveTheSingleRatio) {
    // A wide barrier keeps the two forms far apart near the switch.
    const double R0 = 8.5, hw = 30, B = 8;
    const double atSwitch = B * double(1.3f);  // E / B is exactly the single-precision 1.3
    ASSERT_EQ(atSwitch / B, double(1.3f));
    // This is the smallest double above atSwitch, so the test fixes the switch as a strict
    // "greater than" comparison.
    const double justAbove = std::nextafter(atSwitch, std::numeric_limits<double>::infinity());

    const double logForm = sigmaWong(atSwitch, B, R0, hw);
    EXPECT_NEAR(logForm, wongLog(atSwitch, B, R0, hw), 1e-6 * logForm);
    // With hw = 30 the two forms differ by more than 1.5 times, so a switch placed one step early
    // would fail here.
    EXPECT_GT(logForm, 1.5 * wongClassical(atSwitch, B, R0));

    const double classical = sigmaWong(justAbove, B, R0, hw);
    EXPECT_NEAR(classical, wongClassical(justAbove, B, R0), 1e-6 * classical);
}

TEST(SigmaWong, FollowsWongBelowTheSwitch) {
    for (double E : {5.0, 9.5, 10.0, 12.0}) {
        EXPECT_NEAR(sigmaWong(E, 10, 8.5, 3), wongLog(E, 10, 8.5, 3), 1e-6 * wongLog(E, 10, 8.5, 3)) << E;
    }
}

TEST(Rrefl, HalfAtTheBarrierTopAndComplementaryAroundIt) {
    EXPECT_EQ(Rrefl(10, 10, 3), 0.5);
    for (double d : {0.1, 1.0, 3.0}) {
        // Reflection at B + d and B - d must add up to one.
        EXPECT_NEAR(Rrefl(10 + d, 10, 3) + Rrefl(10 - d, 10, 3), 1.0, 1e-15) << d;
        EXPECT_LT(Rrefl(10 + d, 10, 3), 0.5) << d;
    }
}

TEST(ElasticCorrection, IsOneForABarrierWithoutNuclearPart) {
    const double R0 = 8.5;
    const double Ze2 = (8.0 * 8.0) * double(1.44f);
    EXPECT_EQ(elasticCorrection(7.0, Ze2 / R0, kOxygenPair, R0), 1.0);
    // A barrier of 9 lies below the pure Coulomb value Ze2 / R0.
    EXPECT_LT(elasticCorrection(7.0, 9.0, kOxygenPair, R0), 1.0) << "attractive nuclear part lowers it";
}

class QTransfer : public ::testing::Test {
protected:
    QTransfer() : distribution_(10, kF, 1.0) {
    }
    double q(double E, double B0 = 10) const { return qTransfer(E, kAlpha, kOxygenPair, B0, distribution_); }

    static constexpr double kAlpha = 0.84;
    BarrierDistribution distribution_;
};

TEST_F(QTransfer, ContinuousFromTheTunnellingTailToD2) {
    const double Bm = distribution_.Bm();
    // Bup is Bm mirrored about B0 = 10.
    const double Bup = 2 * 10 - Bm;
    const double belowBm = std::nextafter(Bm, 0.0);
    EXPECT_NEAR(q(belowBm), q(Bm), 1e-12 * q(Bm)) << "the straight line starts where the tail ends";
    EXPECT_EQ(q(Bup), distribution_.D_2(Bup));
    EXPECT_NEAR(q(std::nextafter(Bup, 0.0)), distribution_.D_2(Bup), 1e-12);
    EXPECT_EQ(q(12.0), distribution_.D_2(12.0));
    EXPECT_LT(q(6.0), q(8.0)) << "the tail falls towards low energies";
}

TEST_F(QTransfer, LaterRuleWinsWhenBmIsAboveB0) {
    // With B0 = 9 below Bm (9.569), Bup = 8.43: energies between Bup and Bm
    // take D_2 from the last rule, not the tail of the first.
    const double B0 = 9;
    const double E = 9.3;
    ASSERT_LT(E, distribution_.Bm());
    // E lies in [Bup, Bm), where both rules could apply.
    ASSERT_GE(E, 2 * B0 - distribution_.Bm());
    EXPECT_EQ(q(E, B0), distribution_.D_2(E));
    const double K = ((8 * (2 * kAlpha)) * 8) * double(1.44f);
    // The tail is exp(-K / E), scaled so that it equals D_2 at B0.
    EXPECT_EQ(q(8.0, B0), std::exp(-K / 8.0) * (distribution_.D_2(B0) / std::exp(-K / B0))) << "below Bup the tail";
}

}  // namespace
}  // namespace hifus
