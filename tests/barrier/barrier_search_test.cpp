#include "barrier/barrier_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "barrier/fit_parabola.hpp"
#include "barrier/fit_window.hpp"
#include "barrier/locate_barrier.hpp"
#include "barrier/potential_grid.hpp"

namespace hifus {
namespace {

// How close the fit comes to the least-squares curvature. The normal matrix
// of a window of raw radii (r from 7 to 13 fm) has a condition number near
// 1e9, so the stopping rule (a stage that moves the coefficients by less than
// 1e-9) does not pin them to the last bit: the fitted hw lies 1e-9 (16O + 16O)
// to 4e-5 (48Ca + 208Pb) away in relative terms. 1e-3 keeps a margin over
// that and still fails on a wrong window, a wrong coefficient or a fit that
// stops early.
constexpr double kCurvatureTolerance = 1e-3;
constexpr double kUnchecked = std::numeric_limits<double>::quiet_NaN();

// The fit window the search takes on a grid with a barrier slot.
FitWindow windowOf(const PotentialGrid& grid) {
    const BarrierSlot slot = locateBarrier(grid);
    return selectFitWindow(grid, slot.R0, slot.rmin);
}

// The exact path of the minimiser: hw to the last bit, the number of line
// searches and the step it ends with. Any change in the order of operations
// of the search, the minimiser or the line search shows here. The values were
// captured from this program: they guard the path, they do not show that it
// is right (the closed-form test below does).
TEST(BarrierSearch, FingerprintsOfTheWholeFit) {
    const struct {
        const char* name;
        Reaction reaction;
        double hw;
        long lineSearches;
        double stepLeft;
    } cases[] = {
        {"16O + 208Pb", {16, 8, 208, 82}, 3.653913906763674, 129893, 1.0000000819563889e-09},
        {"16O + 16O", {16, 8, 16, 8}, 0.6890638084733168, 52, 1.0000000223517415e-05},
        {"48Ca + 208Pb", {48, 20, 208, 82}, 4.480900011365597, 146, 1.0000000819563889e-09},
        {"238U + 238U", {238, 92, 238, 92}, -27.707895449251993, 52, 1.0000000223517415e-05},
    };
    for (const auto& c : cases) {
        const BarrierSearchResult result = barrierSearch(c.reaction);
        EXPECT_TRUE(result.fitted) << c.name;
        EXPECT_EQ(result.barrier.hw, c.hw) << c.name;
        const ParabolaFit fit = fitParabola(windowOf(tabulatePotential(c.reaction)));
        EXPECT_EQ(fit.hw, c.hw) << c.name;
        EXPECT_EQ(fit.lineSearches, c.lineSearches) << c.name;
        EXPECT_EQ(fit.stepLeft, c.stepLeft) << c.name;
    }
}

// The least-squares parabola through the window points, from its 3x3 normal
// equations solved in closed form (Cramer's rule) in long double, with r taken
// about the window's mean so that the system is well conditioned; returns the
// r^2 coefficient, which the shift leaves unchanged.
long double closedFormCurvature(const FitWindow& w) {
    long double mean = 0;
    for (int i = 0; i < w.n; ++i) mean += w.X[i];
    mean /= w.n;
    long double S[5] = {}, T[3] = {};  // S[k] = sum x^k, T[k] = sum x^k y
    for (int i = 0; i < w.n; ++i) {
        const long double x = w.X[i] - mean;
        long double xk = 1;
        for (int k = 0; k < 5; ++k) {
            S[k] += xk;
            if (k < 3) T[k] += xk * w.Y[i];
            xk *= x;
        }
    }
    auto det = [](long double a, long double b, long double c, long double d, long double e, long double f,
                  long double g, long double h, long double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const long double D = det(S[0], S[1], S[2], S[1], S[2], S[3], S[2], S[3], S[4]);
    return det(S[0], S[1], T[0], S[1], S[2], T[1], S[2], S[3], T[2]) / D;
}

TEST(BarrierSearch, FittedCurvatureIsTheLeastSquaresSolution) {
    const struct {
        const char* name;
        Reaction reaction;
    } cases[] = {
        {"16O + 16O", {16, 8, 16, 8}},
        {"16O + 208Pb", {16, 8, 208, 82}},
        {"48Ca + 208Pb", {48, 20, 208, 82}},
        {"238U + 238U: convex window", {238, 92, 238, 92}},
    };
    for (const auto& c : cases) {
        const PotentialGrid grid = tabulatePotential(c.reaction);
        const BarrierSlot slot = locateBarrier(grid);
        const FitWindow window = selectFitWindow(grid, slot.R0, slot.rmin);
        EXPECT_GE(window.n, 3) << c.name;
        if (window.n < 3) continue;
        const double expected = -double(closedFormCurvature(window));
        const BarrierSearchResult result = barrierSearch(grid);
        EXPECT_NEAR(result.barrier.hw, expected, kCurvatureTolerance * std::abs(expected)) << c.name;
    }
}

// The standard grid radii with potential values given per slot.
PotentialGrid handMadeGrid(double (*V)(int slot)) {
    PotentialGrid grid;
    double r = 16.0;
    for (int k = 0; k < PotentialGrid::kTabulatedSlots; ++k) {
        grid.r[k] = r;
        grid.V[k] = V(k + 1);
        r -= 0.25;
    }
    return grid;
}

// V = 100 - 16 (r - 12.375)^2: equal tops at 12.5 and 12.25 fm. Inside, a flat
// pocket bottom at 10.25 to 9.75 fm, then a rise.
double flatTopAndPocket(int k) {
    if (k <= 24) return 100 - (k - 15.5) * (k - 15.5);
    if (k <= 26) return 100 - 8.5 * 8.5;
    return 50;
}

struct BarrierCase {
    const char* name;
    PotentialGrid grid;
    double R0, B0, B0tolerance, rmin;
    int windowPoints;
    double windowOuter, windowInner;
    double hw, hwTolerance;
};

// The documented worked values of the barrier search: slot, height (to the
// digits given there), pocket, window, and hw to its tolerance (the closed-form
// test above checks hw more closely); the hand-made grid's by construction.
TEST(BarrierSearch, BarrierSlotWindowAndCurvature) {
    const BarrierCase cases[] = {
        {"16O + 208Pb: pocket at 8.25 fm cuts nothing", tabulatePotential({16, 8, 208, 82}), 11.0, 78.72, 0.005, 8.25,
         11, 12.25, 9.75, 3.654, 0.0005},
        {"16O + 16O: no pocket, window ends at the grid", tabulatePotential({16, 8, 16, 8}), 8.0, 10.4796, 0.00005,
         0.0, 10, 9.25, 7.0, 0.68906, 0.000005},
        {"4He + 4He", tabulatePotential({4, 2, 4, 2}), 7.25, 0.7174, 0.00005, 0.0, 7, 8.5, 7.0, 0.02576, 0.000005},
        {"12C + 12C: positive down to 7 fm, so no pocket", tabulatePotential({12, 6, 12, 6}), 7.75, 6.08, 0.005, 0.0,
         9, 9.0, 7.0, kUnchecked, 0.0},
        {"238U + 238U: still rising at 7 fm, convex fit", tabulatePotential({238, 92, 238, 92}), 7.0, 1629.196,
         0.0005, 0.0, 6, 8.25, 7.0, -27.708, 0.0005},
        {"1n + 208Pb: barrier at the outer end, the zero slot is the pocket", tabulatePotential({1, 0, 208, 82}),
         16.0, -0.00021, 0.00001, 7.0, 6, 16.0, 14.75, kUnchecked, 0.0},
        {"flat top and flat pocket: the innermost slot of each", handMadeGrid(flatTopAndPocket), 12.25, 99.75, 0.0,
         9.75, 11, 13.5, 11.0, 16.0, 1e-4},
    };
    for (const BarrierCase& c : cases) {
        const BarrierSlot slot = locateBarrier(c.grid);
        EXPECT_TRUE(slot.found) << c.name;
        EXPECT_EQ(slot.R0, c.R0) << c.name;
        EXPECT_NEAR(slot.B0, c.B0, c.B0tolerance) << c.name;
        EXPECT_EQ(slot.rmin, c.rmin) << c.name;

        const FitWindow window = selectFitWindow(c.grid, slot.R0, slot.rmin);
        EXPECT_EQ(window.n, c.windowPoints) << c.name;
        EXPECT_EQ(window.X[0], c.windowOuter) << c.name;
        EXPECT_EQ(window.X[window.n - 1], c.windowInner) << c.name;

        const BarrierSearchResult result = barrierSearch(c.grid);
        EXPECT_TRUE(result.fitted) << c.name;
        EXPECT_EQ(result.barrier.B0, slot.B0) << c.name;
        EXPECT_EQ(result.barrier.R0, slot.R0) << c.name;
        if (!std::isnan(c.hw)) {
            EXPECT_NEAR(result.barrier.hw, c.hw, c.hwTolerance) << c.name;
        }
    }
}

// V = -16 (r - 1.25)^2 rises inwards over the whole grid and stays below the
// zero slots, so no slot is higher than the one inside it.
double risingAllTheWay(int k) { return -(k - 60.0) * (k - 60.0); }

TEST(BarrierSearch, WithoutABarrierSlotTheCallersValuesStandAndCentreTheWindow) {
    const PotentialGrid grid = handMadeGrid(risingAllTheWay);
    EXPECT_FALSE(locateBarrier(grid).found);
    EXPECT_EQ(selectFitWindow(grid, 15.0, 0.0).n, 10);  // 16.0 down to 13.75 fm

    const BarrierSearchResult result = barrierSearch(grid, {5.0, 15.0, 0.0});
    EXPECT_EQ(result.barrier.B0, 5.0);
    EXPECT_EQ(result.barrier.R0, 15.0);
    EXPECT_TRUE(result.fitted);
    EXPECT_NEAR(result.barrier.hw, 16.0, 1e-3);
}

// A barrier at 16 fm with the pocket one step inside: two points.
double pocketRightInsideTheTop(int k) { return k == 1 ? 5.0 : k == 2 ? 4.0 : 6.0; }

// Windows that define no parabola make every objective value not a number (or,
// for an empty window, leave nothing to fit): the search returns at once
// instead of running forever.
TEST(BarrierSearch, NoParabolaReturnsAtOnceWithHwNotANumber) {
    const struct {
        const char* name;
        PotentialGrid grid;
        BarrierParams incoming;
        int windowPoints;
        long lineSearches;
    } cases[] = {
        {"two points", handMadeGrid(pocketRightInsideTheTop), {}, 2, 1},
        {"one point", handMadeGrid(risingAllTheWay), {0.0, 17.25, 0.0}, 1, 1},
        {"no point", handMadeGrid(risingAllTheWay), {0.0, 30.0, 0.0}, 0, 0},
    };
    for (const auto& c : cases) {
        const BarrierSlot slot = locateBarrier(c.grid);
        const double R0 = slot.found ? slot.R0 : c.incoming.R0;
        EXPECT_EQ(selectFitWindow(c.grid, R0, slot.rmin).n, c.windowPoints) << c.name;

        const BarrierSearchResult result = barrierSearch(c.grid, c.incoming);
        EXPECT_FALSE(result.fitted) << c.name;
        EXPECT_TRUE(std::isnan(result.barrier.hw)) << c.name;
        EXPECT_EQ(fitParabola(selectFitWindow(c.grid, R0, slot.rmin)).lineSearches, c.lineSearches) << c.name;
    }
}

TEST(BarrierSearch, ZeroMassNumberFlowsOnAsNotANumber) {
    const BarrierSearchResult result = barrierSearch(Reaction{0, 0, 208, 82});
    EXPECT_FALSE(result.fitted);
    EXPECT_TRUE(std::isnan(result.barrier.hw));
    EXPECT_EQ(fitParabola(windowOf(tabulatePotential({0, 0, 208, 82}))).lineSearches, 1);
}

}  // namespace
}  // namespace hifus
