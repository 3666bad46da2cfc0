#include "barrier/window_residual.hpp"

#include <gtest/gtest.h>

namespace hifus {
namespace {

TEST(WindowResidual, SumsSquaredResidualsOfTheWindowPointsOnly) {
    FitWindow window;
    window.n = 2;
    window.X[0] = 2.0, window.Y[0] = 10.0;
    window.X[1] = 1.0, window.Y[1] = 4.0;
    window.X[2] = 3.0, window.Y[2] = 1000.0;  // beyond n: ignored
    ParameterVector p{1.0, 1.0, 2.0};         // 1 + r + 2 r^2: 11 at r = 2, 4 at r = 1
    p[5] = 99.0;                              // not a coefficient
    EXPECT_EQ(windowResidual(window, p), 1.0);

    window.n = 0;
    EXPECT_EQ(windowResidual(window, p), 0.0);
}

}  // namespace
}  // namespace hifus
