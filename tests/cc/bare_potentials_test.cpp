// The named bare potentials and their s-wave barrier against the 122
// measured mean barriers hifus carries.
#include <cmath>

#include <gtest/gtest.h>

#include "cc/bare_potentials.hpp"
#include "cc/constants.hpp"
#include "potentials/empirical_barrier_table.hpp"

namespace hifus::cc {
namespace {

struct Deviation {
    double bias = 0, rms = 0;
};

Deviation againstMeasured(PotentialName name) {
    Deviation d;
    for (const EmpiricalBarrier& row : EmpiricalBarrierTable) {
        const BarePotential p = namedPotential(name, row.A1, row.Z1, row.A2, row.Z2);
        const BareBarrier b = bareBarrier(p, row.A1, row.Z1, row.A2, row.Z2);
        EXPECT_TRUE(b.found) << row.A1 << " " << row.A2;
        d.bias += (b.height - row.Bmean) / kEmpiricalBarrierRows;
        d.rms += (b.height - row.Bmean) * (b.height - row.Bmean) / kEmpiricalBarrierRows;
    }
    d.rms = std::sqrt(d.rms);
    return d;
}

// Independent numbers: the bias and rms of the s-wave barrier of hifus's own
// potential (+4.04, 4.59 MeV) and of Akyuz-Winther's (+1.22, 1.75 MeV) as the
// issue that asked for named potentials measured them; the calibrated one's
// are those of its barrier formula's fit (0, 1.214 MeV, tools/fit-barrier-formula),
// since its depth is set to reach that formula. Broglia-Winther's (+0.68,
// 1.37 MeV) come from a separate evaluation of its formula with a 0.002 fm
// grid scanned inward for the outermost maximum (a Python script, e^2 =
// 197.327/137.036 MeV fm), not from hifus-cc. Tolerance 0.04 MeV: the
// issue's figures are rounded to 0.01 MeV and hifus-cc's e^2 = hbar c / 137 =
// 1.44036 MeV fm lifts a 100 MeV barrier by about 0.03 MeV against 1.44.
TEST(BarePotentials, BarriersAgainstTheMeasuredOnes) {
    const struct {
        PotentialName name;
        double bias, rms;
    } cases[] = {{PotentialName::Hifus, 4.04, 4.59}, {PotentialName::AkyuzWinther, 1.22, 1.75},
                 {PotentialName::Calibrated, 0.0, 1.214}, {PotentialName::BrogliaWinther, 0.68, 1.37}};
    for (const auto& c : cases) {
        const Deviation d = againstMeasured(c.name);
        EXPECT_NEAR(d.bias, c.bias, 0.04) << potentialName(c.name);
        EXPECT_NEAR(d.rms, c.rms, 0.04) << potentialName(c.name);
    }
}

// Akyuz-Winther for 16O + 208Pb worked by hand: R_P = 1.2 * 16^(1/3) - 0.09 =
// 2.93381, R_T = 1.2 * 208^(1/3) - 0.09 = 7.01999 fm; 1/a = 1.17 (1 + 0.53
// (0.396850 + 0.168777)) = 1.520745 fm^-1, a = 0.657573 fm; I_P = 0 so gamma
// = 0.95; V0 = 16 pi 0.95 a R_P R_T / (R_P + R_T) = 64.970 MeV.
TEST(BarePotentials, AkyuzWintherWorkedExample) {
    const BarePotential p = akyuzWinther(16, 8, 208, 82);
    EXPECT_NEAR(p.radius, 2.93381 + 7.01999, 1e-4);
    EXPECT_NEAR(p.diffuseness, 0.657573, 1e-5);
    EXPECT_NEAR(p.depth, 64.970, 2e-3);
}

// Broglia-Winther worked by hand. 16O + 208Pb: R_P = 1.233 * 16^(1/3) - 0.98 /
// 16^(1/3) = 2.718052, R_T = 1.233 * 208^(1/3) - 0.98 / 208^(1/3) = 7.140114
// fm, R = R_P + R_T + 0.29 = 10.148166 fm; I_P = 0 so gamma = 0.95 and V0 =
// 16 pi 0.95 0.63 R_P R_T / (R_P + R_T) = 59.2244 MeV. 48Ca + 208Pb, where
// the isospin term acts: I_P = 8/48, I_T = 44/208, gamma = 0.95 (1 - 1.8 I_P
// I_T) = 0.889712 MeV/fm^2, R_P = 4.211362 fm, V0 = 74.6337 MeV.
TEST(BarePotentials, BrogliaWintherWorkedExamples) {
    const BarePotential oxygen = brogliaWinther(16, 8, 208, 82);
    EXPECT_NEAR(oxygen.radius, 10.148166, 1e-5);
    EXPECT_DOUBLE_EQ(oxygen.diffuseness, 0.63);
    EXPECT_NEAR(oxygen.depth, 59.2244, 1e-3);
    EXPECT_NEAR(brogliaWinther(48, 20, 208, 82).depth, 74.6337, 1e-3);
}

// The s-wave barrier of a pure Coulomb plus Woods-Saxon potential satisfies
// V'(R_B) = 0, and hbar omega = sqrt(-V''(R_B) hbar^2 / mu); checked here by
// finite differences independent of the search.
TEST(BarePotentials, BarrierIsTheOutermostMaximum) {
    const BarePotential p = akyuzWinther(48, 20, 208, 82);
    const BareBarrier b = bareBarrier(p, 48, 20, 208, 82);
    ASSERT_TRUE(b.found);
    auto v = [&](double r) { return 20 * 82 * kCoulombE2 / r - p.depth / (1 + std::exp((r - p.radius) / p.diffuseness)); };
    const double h = 1e-3;
    EXPECT_NEAR((v(b.radius + h) - v(b.radius - h)) / (2 * h), 0.0, 1e-6);
    const double second = (v(b.radius + 0.01) - 2 * v(b.radius) + v(b.radius - 0.01)) / 1e-4;
    EXPECT_NEAR(b.hbarOmega, std::sqrt(-2 * second / twoMuOverHbar2(48, 208)), 1e-3);
    EXPECT_NEAR(b.height, v(b.radius), 1e-9);
}

}  // namespace
}  // namespace hifus::cc
