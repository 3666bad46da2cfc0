/*
 * Tests directionSetMinimise on the barrier-window fit for 16O + 16O and on small hand-made
 * objectives. The fixture builds the fit inputs in a fixed chain: it tabulates the potential,
 * locates the barrier, selects the fit window and builds the starting parabola, each step taking
 * the previous one's result. Every call passes the trial step by reference, so a test can check
 * whether the minimiser reduced it, and the result vector is an output the call overwrites. The
 * last test runs each fit twice, through WindowObjective and through windowResidual point by
 * point, and demands bit-identical results.
 */
#include "numerics/direction_set_minimise.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "barrier/fit_window.hpp"
#include "barrier/locate_barrier.hpp"
#include "barrier/potential_grid.hpp"
#include "barrier/start_parabola.hpp"
#include "barrier/window_residual.hpp"

namespace hifus {
namespace {

// Unit directions along each of the kParameterSlots axes; value-initialisation supplies the zeros
// off the diagonal, so the first sweep searches one coordinate at a time.
DirectionMatrix identity() {
    DirectionMatrix d{};
    for (int i = 0; i < kParameterSlots; ++i) d[i][i] = 1.0;
    return d;
}

// Both are float literals, so each holds the single-precision value widened to double; the step
// assertions compare against kStartStep itself, so they use the same widened value.
constexpr double kStartStep = 0.01f;
constexpr double kTolerance = 1e-9f;

struct SixteenOxygenPair : ::testing::Test {
    SixteenOxygenPair() {
        // The braces give A1, Z1, A2, Z2, here the 16O + 16O pair.
        const PotentialGrid grid = tabulatePotential({16, 8, 16, 8});
        const BarrierSlot slot = locateBarrier(grid);
        window = selectFitWindow(grid, slot.R0, slot.rmin);
        start = startParabola(window);
    }
    FitWindow window;
    ParameterVector start;
};

TEST_F(SixteenOxygenPair, StartParabolaAndTheFirstThreeMoves) {
    EXPECT_NEAR(start[0], -33.778, 0.0005);
    EXPECT_NEAR(start[1], 10.7225, 0.00005);
    EXPECT_NEAR(start[2], -0.65030, 0.000005);

    // Stopped by the bound after the three axis searches, it hands back the
    // point they reached.
    double step = kStartStep;
    ParameterVector p{};
    // The trailing 3 caps the number of line searches; with three axis directions the cap is
    // reached after one search per axis, and step comes back unchanged.
    const MinimiserOutcome outcome = directionSetMinimise(WindowObjective{window}, 3, step, kTolerance, start, identity(), p, 3);
    EXPECT_EQ(outcome.stop, MinimiserStop::LineSearchLimit);
    EXPECT_EQ(outcome.lineSearches, 3);
    EXPECT_NEAR(p[0] - start[0], 0.04395, 0.000005);
    EXPECT_NEAR(p[1] - start[1], -0.000861, 0.0000005);
    EXPECT_NEAR(p[2] - start[2], -0.000102, 0.0000005);
    EXPECT_EQ(step, kStartStep);
}

TEST_F(SixteenOxygenPair, FitEndsWithTheStepReducedInTheCallersVariable) {
    double step = kStartStep;
    ParameterVector p{};
    p[7] = 42.0;  // overwritten by the result
    // Without the cap the fit runs on until it converges, here after 52 line searches.
    const MinimiserOutcome outcome = directionSetMinimise(WindowObjective{window}, 3, step, kTolerance, start, identity(), p);
    EXPECT_EQ(outcome.stop, MinimiserStop::Converged);
    EXPECT_EQ(outcome.lineSearches, 52);
    EXPECT_NEAR(p[2], -0.68906, 0.000005);
    // Slot 8 is not a fitted coefficient, yet the seeded 42 does not survive: the call writes the
    // whole vector, not only the three fitted entries.
    EXPECT_EQ(p[7], 0.0);
    // Three tenfold reductions, each a product with the single-precision 0.1.
    EXPECT_EQ(step, kStartStep * double(0.1f) * double(0.1f) * double(0.1f));
}

TEST(DirectionSetMinimise, FlatDirectionMovesByTheWholeTrialStep) {
    // F ignores p[1], so the search along e2 sees a constant objective and moves by the full trial
    // step.
    const auto F = [](const ParameterVector& p) { return (p[0] - 1) * (p[0] - 1); };  // p2 plays no part
    double step = 0.5;
    ParameterVector p{};
    // A cap of 2 stops after one search per axis, before any step reduction, so the e2 move equals
    // the starting 0.5 exactly.
    directionSetMinimise(F, 2, step, 1e-9, ParameterVector{}, identity(), p, 2);
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_EQ(p[1], 0.5);
}

TEST(DirectionSetMinimise, DirectionWithoutMoveKeepsItsValueInTheRotation) {
    // From p2 = 0 the search along e2 returns exactly 0: t(2) = 0, and a
    // rotation that divided by it would turn every later point into NaN.
    const auto F = [](const ParameterVector& p) { return (p[0] - 5) * (p[0] - 5) + p[1] * p[1]; };
    double step = 0.01;
    ParameterVector p{};
    const MinimiserOutcome outcome = directionSetMinimise(F, 2, step, 1e-9, ParameterVector{}, identity(), p);
    // Reaching (5, 0) with finite values shows the zero move along e2 was carried through the
    // direction update.
    EXPECT_EQ(outcome.stop, MinimiserStop::Converged);
    EXPECT_NEAR(p[0], 5.0, 1e-6);
    EXPECT_NEAR(p[1], 0.0, 1e-6);
}

TEST(DirectionSetMinimise, StopsAtTheFirstObjectiveThatIsNotFinite) {
    const struct {
        const char* name;
        double value;
    } cases[] = {
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
        {"infinite", std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases) {
        // Every evaluation, including the one at the start point, returns the same non-finite
        // value.
        const auto F = [&](const ParameterVector&) { return c.value; };
        double step = 0.01;
        ParameterVector start{};
        start[0] = 3.0;
        ParameterVector p{};
        // The stop comes on the first line search, so lineSearches is 1, p equals start and step
        // is untouched: nothing from the failed search is kept.
        const MinimiserOutcome outcome = directionSetMinimise(F, 3, step, 1e-9, start, identity(), p);
        EXPECT_EQ(outcome.stop, MinimiserStop::NotFinite) << c.name;
        EXPECT_EQ(outcome.lineSearches, 1) << c.name;
        EXPECT_EQ(p, start) << c.name;
        EXPECT_EQ(step, 0.01) << c.name;
    }
}

}  // namespace
}  // namespace hifus

namespace hifus {
namespace {

// The window objective evaluates x + alpha u in registers and starts its sum
// one addition later; the fit must come out as when the minimiser forms each
// point and calls windowResidual on it.
TEST(DirectionSetMinimise, WindowObjectiveAlongTheLineFitsAsThePointByPointObjective) {
    // Four reactions, from 16O + 16O up to 238U + 238U, so the bitwise equality is checked on four
    // different windows.
    const Reaction reactions[] = {{16, 8, 16, 8}, {16, 8, 208, 82}, {48, 20, 208, 82}, {238, 92, 238, 92}};
    for (const Reaction& reaction : reactions) {
        // The trace label packs both mass numbers: 16 and 208 give 16 * 1000 + 208 = 16208.
        SCOPED_TRACE(reaction.A1 * 1000 + reaction.A2);
        const PotentialGrid grid = tabulatePotential(reaction);
        const BarrierSlot slot = locateBarrier(grid);
        const FitWindow window = selectFitWindow(grid, slot.R0, slot.rmin);
        const auto pointByPoint = [&](const ParameterVector& p) { return windowResidual(window, p); };

        // Each fit needs its own step variable because the minimiser reduces it in place; with one
        // shared variable the second fit would start from the first's reduced step.
        double fastStep = kStartStep, plainStep = kStartStep;
        ParameterVector fast{}, plain{};
        const MinimiserOutcome fastOutcome =
            directionSetMinimise(WindowObjective{window}, 3, fastStep, kTolerance, startParabola(window), identity(), fast);
        const MinimiserOutcome plainOutcome =
            directionSetMinimise(pointByPoint, 3, plainStep, kTolerance, startParabola(window), identity(), plain);
        EXPECT_EQ(fastOutcome.lineSearches, plainOutcome.lineSearches);
        EXPECT_EQ(fastOutcome.stop, plainOutcome.stop);
        // Comparing bit patterns, unlike == on doubles, tells -0.0 from 0.0 and lets identical
        // NaNs match.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(fastStep), std::bit_cast<std::uint64_t>(plainStep));
        for (int k = 0; k < kParameterSlots; ++k) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fast[k]), std::bit_cast<std::uint64_t>(plain[k])) << k;
        }
    }
}

}  // namespace
}  // namespace hifus
