// The fast paths of the solver against the plain ones: every Numerov kernel
// this CPU runs (lanes of 1, 2, 4 or 8 waves) against one wave at a time, and
// the Coulomb functions of all J from one recurrence against one call per J.
// Lanes repeat the one-wave operations in the same order, so the kernels
// agree to the last bit by construction; the tests ask for the 1e-9 the
// solver promises across CPUs.
#include <cmath>
#include <complex>
#include <vector>

#include <gtest/gtest.h>

#include "cc/coulomb_matching.hpp"
#include "cc/numerov_kernel.hpp"
#include "cc/oxygen_samarium.hpp"
#include "cc/partial_wave.hpp"
#include "cc/prepare_systems.hpp"

namespace hifus::cc {
namespace {

// Two systems of published analyses, cut to r_max = 20 fm: 16O + 144Sm with
// up to three phonons of its 2+ and of its 3- (7 channels, a kernel of fixed
// size) and 16O + 154Sm with its ground band to 18+ (10 channels, the
// kernel of any size).
CoupledSystem system(int n) {
    CcInput in;
    if (n == 7) {
        in.AP = 16, in.ZP = 8, in.AT = 144, in.ZT = 62;
        in.potential = BarePotential{105.1, 1.1 * (std::cbrt(16.0) + std::cbrt(144.0)), 0.75};
        in.target.kind = NucleusStructure::Kind::Vibrational;
        in.target.radiusParameter = 1.06;
        in.target.modes = {VibrationalMode{2, 1.66, 0.11, 0.11, 3}, VibrationalMode{3, 1.81, 0.21, 0.21, 3}};
    } else {
        in = oxygen16Samarium154();
        in.target.band.levels = 10;
    }
    in.numerics.rMax = 20;
    CoupledSystem s = prepareSystems(in).coupled;
    EXPECT_EQ(s.channels, n);
    return s;
}

double relative(std::complex<double> a, std::complex<double> b) {
    return std::abs(a - b) / std::max(std::abs(b), 1e-300);
}

// 11 waves (not a multiple of any lane count, so the last group is padded) of
// mixed E and J, on a fixed-size kernel (N = 7) and the general one (N = 10).
TEST(KernelPaths, EveryKernelGivesTheWavesOfTheOneWaveSolver) {
    for (int n : {7, 10}) {
        const CoupledSystem s = system(n);
        std::vector<WaveTask> tasks;
        for (int i = 0; i < 11; ++i) {
            const double E = 57.0 + 1.5 * (i % 4);
            const int J = 3 * i;
            tasks.push_back({E, J, coulombMatching(s, E, J)});
        }
        std::vector<PartialWave> one;
        for (const WaveTask& t : tasks) one.push_back(solvePartialWave(s, t.E, t.J, IncomingBasis::Channels, t.match));
        for (CcKernel kernel : availableCcKernels()) {
            const std::vector<PartialWave> lanes = solvePartialWaves(s, tasks, IncomingBasis::Channels, kernel);
            ASSERT_EQ(lanes.size(), tasks.size());
            for (std::size_t i = 0; i < tasks.size(); ++i) {
                SCOPED_TRACE(std::string(ccKernelName(kernel)) + " N " + std::to_string(n) + " J " +
                             std::to_string(tasks[i].J));
                EXPECT_GT(one[i].penetrability, 0.0);
                EXPECT_NEAR(lanes[i].penetrability / one[i].penetrability, 1.0, 1e-9);
                for (std::size_t c = 0; c < one[i].s.size(); ++c) {
                    if (std::abs(one[i].s[c]) > 1e-6) {
                        EXPECT_LT(relative(lanes[i].s[c], one[i].s[c]), 1e-9);
                    }
                }
            }
        }
    }
}

// At 53 and 70 MeV the high J close the channels one by one under the
// centrifugal barrier at r_max (the switch from H+ to the decaying G); at 2
// MeV the band members above 2 MeV are closed (the Whittaker function). The
// open channels' F and G from the recurrence agree with single calls within
// 2e-10 (measured; the largest at J > 90 next to the switch, where H+ is
// almost G alone); 1e-9 is asked.
TEST(KernelPaths, CoulombFunctionsOfAllJFromOneRecurrence) {
    const CoupledSystem s = system(10);
    for (double E : {2.0, 53.0, 70.0}) {
        const int jMax = 120;
        const auto all = coulombMatchingUpTo(s, E, jMax);
        ASSERT_EQ(all.size(), static_cast<std::size_t>(jMax + 1));
        int open = 0, closed = 0;
        for (int J = 0; J <= jMax; J += 7) {
            const std::vector<ChannelMatch> one = coulombMatching(s, E, J);
            for (int c = 0; c < s.channels; ++c) {
                SCOPED_TRACE("E " + std::to_string(E) + " J " + std::to_string(J) + " channel " + std::to_string(c));
                ASSERT_EQ(all[J][c].open, one[c].open);
                if (one[c].open) {
                    ++open;  // from the recurrence
                    EXPECT_LT(relative(all[J][c].out0, one[c].out0), 1e-9);
                    EXPECT_LT(relative(all[J][c].out1, one[c].out1), 1e-9);
                } else {
                    ++closed;  // from single calls either way
                    EXPECT_EQ(all[J][c].decayRatio, one[c].decayRatio);
                }
            }
        }
        EXPECT_GT(closed, 0) << E;
        if (E > 50) {
            EXPECT_GT(open, 0) << E;
        }
    }
}

}  // namespace
}  // namespace hifus::cc
