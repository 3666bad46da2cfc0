#include "numerics/line_minimise.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "barrier/fit_window.hpp"
#include "barrier/locate_barrier.hpp"
#include "barrier/potential_grid.hpp"
#include "barrier/start_parabola.hpp"
#include "barrier/window_residual.hpp"

namespace hifus {
namespace {

ParameterVector unit(int k) {
    ParameterVector u{};
    u[k] = 1.0;
    return u;
}

// An objective of p1 alone that records the multipliers it is evaluated at
// (x = 0 and u = e1 in these tests, so p1 is the multiplier).
struct RecordingObjective {
    double (*F)(double);
    mutable std::vector<double> at;
    double operator()(const ParameterVector& p) const {
        at.push_back(p[0]);
        return F(p[0]);
    }
};

FitWindow sixteenOxygenPairWindow() {
    const PotentialGrid grid = tabulatePotential({16, 8, 16, 8});
    const BarrierSlot slot = locateBarrier(grid);
    return selectFitWindow(grid, slot.R0, slot.rmin);
}

TEST(LineMinimise, FirstSearchOfTheSixteenOxygenPairFit) {
    const FitWindow window = sixteenOxygenPairWindow();
    const LineMinimum line = lineMinimise(WindowObjective{window}, startParabola(window), unit(0), 0.01f);
    EXPECT_NEAR(line.lambda, 0.043947, 5e-7);
    EXPECT_NEAR(line.Fmin, 0.143629, 5e-7);
}

TEST(LineMinimise, ObjectiveUnchangedAlongTheLineGivesTheTrialStep) {
    const FitWindow window = sixteenOxygenPairWindow();
    const ParameterVector x = startParabola(window);
    const double h = 0.01f;
    const LineMinimum line = lineMinimise(WindowObjective{window}, x, unit(3), h);  // slot 4 is not a coefficient
    EXPECT_EQ(line.lambda, h);
    EXPECT_EQ(line.Fmin, windowResidual(window, x));
}

TEST(LineMinimise, BracketsBackwardsWhenTheFirstStepIsWorse) {
    // Minimum just behind the start: the bracket is (h, 0, -h).
    RecordingObjective close{[](double p) { return (p + 0.3) * (p + 0.3); }, {}};
    const LineMinimum nearby = lineMinimise(close, ParameterVector{}, unit(0), 1.0);
    ASSERT_GE(close.at.size(), 4u);
    EXPECT_EQ(std::vector<double>(close.at.begin(), close.at.begin() + 3), (std::vector<double>{0, 1, -1}));
    EXPECT_NEAR(close.at[3], -0.3, 1e-12);
    EXPECT_NEAR(nearby.lambda, -0.3, 1e-12);

    // Further behind, the steps double: -h, -3h, -7h.
    RecordingObjective far{[](double p) { return (p + 2.5) * (p + 2.5); }, {}};
    const LineMinimum distant = lineMinimise(far, ParameterVector{}, unit(0), 1.0);
    ASSERT_GE(far.at.size(), 5u);
    EXPECT_EQ(std::vector<double>(far.at.begin(), far.at.begin() + 5), (std::vector<double>{0, 1, -1, -3, -7}));
    EXPECT_NEAR(distant.lambda, -2.5, 1e-12);
}

TEST(LineMinimise, ToleranceIsRelativeFromOneTenthUpAndAbsoluteBelow) {
    // c + K (p - 2.7)^4 with h = 1: bracket 0, 1, 2, 4 (4 evaluations); the
    // first interpolation lands at 2.792, where F differs from F(2) by
    // 2.4e-5 (K = 1e-4) or 7.2e-6 (K = 3e-5).
    const struct {
        const char* name;
        double c, K;
        std::size_t evaluations;
    } cases[] = {
        {"2.4e-5 at F = 10 is within 1e-5 relative", 10.0, 1e-4, 5},
        {"2.4e-5 at F = 0.05 is not within 1e-5 absolute", 0.05, 1e-4, 6},
        {"7.2e-6 at F = 0.05 is within 1e-5 absolute", 0.05, 3e-5, 5},
    };
    for (const auto& c : cases) {
        std::size_t evaluations = 0;
        const auto F = [&](const ParameterVector& p) {
            ++evaluations;
            const double d = p[0] - 2.7;
            return c.c + c.K * d * d * d * d;
        };
        const LineMinimum line = lineMinimise(F, ParameterVector{}, unit(0), 1.0);
        EXPECT_EQ(evaluations, c.evaluations) << c.name;
        EXPECT_NEAR(line.lambda, 2.79, 0.01) << c.name;
    }
}

TEST(LineMinimise, TieAtConvergenceKeepsTheBracketsBest) {
    // Flat bottom from 0.5 to 3: the bracket is (0, 1, 2) and the vertex 1.5
    // ties with F(1) = 0.
    RecordingObjective flat{[](double p) { return p < 0.5 ? (p - 0.5) * (p - 0.5) : p > 3 ? (p - 3) * (p - 3) : 0.0; },
                            {}};
    const LineMinimum line = lineMinimise(flat, ParameterVector{}, unit(0), 1.0);
    EXPECT_EQ(flat.at, (std::vector<double>{0, 1, 2, 1.5}));
    EXPECT_EQ(line.lambda, 1.0);
    EXPECT_EQ(line.Fmin, 0.0);
}

TEST(LineMinimise, NotANumberClosesTheBracketAndGivesTheTrialStep) {
    RecordingObjective nan{[](double) { return std::numeric_limits<double>::quiet_NaN(); }, {}};
    const LineMinimum line = lineMinimise(nan, ParameterVector{}, unit(0), 0.5);
    EXPECT_EQ(nan.at, (std::vector<double>{0, 0.5, 1.0}));
    EXPECT_EQ(line.lambda, 0.5);
    EXPECT_TRUE(std::isnan(line.Fmin));
}

}  // namespace
}  // namespace hifus
