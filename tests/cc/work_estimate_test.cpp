#include "cc/work_estimate.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "cc/channel_space.hpp"
#include "cc/run_cc.hpp"

namespace hifus::cc {
namespace {

VibrationalMode mode(int lambda, int phonons) { return VibrationalMode{lambda, 1.5, 0.1, 0.1, phonons}; }

// The count the estimate multiplies is the solver's own: the states of its
// channel space, built for each kind of structure.
TEST(WorkEstimate, StateCountIsTheChannelSpacesSize) {
    NucleusStructure inert;
    NucleusStructure one;
    one.kind = NucleusStructure::Kind::Vibrational;
    one.modes = {mode(2, 3)};
    NucleusStructure two = one;
    two.modes = {mode(2, 2), mode(3, 3)};
    NucleusStructure mutual = two;
    mutual.mutualExcitation = true;
    NucleusStructure band;
    band.kind = NucleusStructure::Kind::Rotational;
    band.band = RotationalBand{0.08, 0.3, 0.3, 0.05, 0.05, 6};
    NucleusStructure bandWithPhonons = band;
    bandWithPhonons.modes = {mode(3, 2)};
    for (const NucleusStructure* n : {&inert, &one, &two, &mutual, &band, &bandWithPhonons}) {
        EXPECT_EQ(stateCount(*n), static_cast<double>(nucleusSpace(*n, 154).thresholds.size()));
    }
    EXPECT_EQ(stateCount(mutual), 12);  // (2 + 1)(3 + 1)
}

// The partial waves estimated bound those the sum solves, and not by much:
// 16O + 144Sm with two target vibrations below, at and above its barrier
// (about 61 MeV), on a short grid.
TEST(WorkEstimate, PartialWavesBoundThoseSolved) {
    CcInput input;
    input.AP = 16, input.ZP = 8, input.AT = 144, input.ZT = 62;
    input.potential = BarePotential{105.1, 1.1 * (std::cbrt(16.0) + std::cbrt(144.0)), 0.75};
    input.target.kind = NucleusStructure::Kind::Vibrational;
    input.target.radiusParameter = 1.06;
    input.target.modes = {VibrationalMode{2, 1.66, 0.11, 0.11, 1}, VibrationalMode{3, 1.81, 0.21, 0.21, 1}};
    input.energies = {56, 61, 66};
    input.numerics.dr = 0.05;
    input.numerics.rMax = 20;
    input.barrierDistribution = false;
    const WorkEstimate work = estimateWork(input);
    EXPECT_EQ(work.channels, 3);
    EXPECT_EQ(work.energiesSolved, 3);
    double solved = 0;
    for (const CcEnergyResult& row : runCc(input).energies) solved += static_cast<double>(row.penetrability.size());
    EXPECT_GE(work.partialWaves, solved);
    EXPECT_LE(work.partialWaves, 2 * solved);
}

}  // namespace
}  // namespace hifus::cc
