#include "xsec/excitation_at_energies.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>
#include <vector>

#include "masses/mass_table.hpp"
#include "xsec/excitation_functions.hpp"

namespace hifus {
namespace {

// Mass excesses (MeV) of the oxygen isotopes the transfer term needs and of
// the compound nucleus 32S.
constexpr const char* kMassFixture =
    "15 8 0 2.855\n"
    "16 8 0 -4.737\n"
    "17 8 0 -0.809\n"
    "32 16 0 -26.016\n";

// == would let -0 pass for +0, which prints differently.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

struct Case {
    const char* name;
    Reaction reaction;
    double R0, B0, hw, gamma;
};

// The worked barrier, and 16O+208Pb's as the search finds it, with a widened
// D_1 (its masses are missing from the fixture: the transfer term still runs).
const Case kCases[] = {
    {"worked 16O+16O", {16, 8, 16, 8}, 8.5, 10, 3, 1.0},
    {"16O+208Pb, gamma 1.5", {16, 8, 208, 82}, 11, 78.7201, 3.6539, 1.5},
};

struct Computed {
    ExcitationInputs inputs;
    ExcitationResult table;
    BarrierDistribution distribution;
};

Computed compute(const Case& c) {
    const MassTable masses = MassTable::parse(kMassFixture, "fixture");
    std::vector<Warning> warnings;
    MassLookup lookup(masses, warnings);
    const ExcitationInputs inputs{c.R0, c.B0, c.hw, double(0.65f) * c.B0, double(1.3f) * c.B0, double(0.926f),
                                  c.gamma, 0};
    ExcitationResult table = excitationFunctions(c.reaction, lookup, inputs, warnings);
    BarrierDistribution distribution(inputs.B0, inputs.f, inputs.gamma);
    return {inputs, std::move(table), distribution};
}

TEST(ExcitationAtEnergies, TheTableRowsBitForBitAtTheTableEnergies) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Computed run = compute(c);
        ASSERT_GT(run.table.rows.size(), 2u);
        // Backwards, so that nothing carried from one energy to the next could
        // pass unnoticed.
        std::vector<double> energies;
        for (auto row = run.table.rows.rbegin(); row != run.table.rows.rend(); ++row) energies.push_back(row->E);

        const std::vector<ExcitationRow> at =
            excitationAtEnergies(c.reaction, run.inputs, run.table.alpha, run.distribution, energies);
        ASSERT_EQ(at.size(), energies.size());
        for (std::size_t k = 0; k < at.size(); ++k) {
            const ExcitationRow& want = run.table.rows[run.table.rows.size() - 1 - k];
            SCOPED_TRACE(want.E);
            EXPECT_EQ(bits(at[k].E), bits(want.E));
            EXPECT_EQ(bits(at[k].Sigfus), bits(want.Sigfus));
            EXPECT_EQ(bits(at[k].SigfusGamma1), bits(want.SigfusGamma1));
            EXPECT_EQ(bits(at[k].Sigel), bits(want.Sigel));
            EXPECT_EQ(bits(at[k].Sigqel), bits(want.Sigqel));
        }
    }
}

TEST(ExcitationAtEnergies, OnlyTheLowestTableEnergyIsScaledToOne) {
    const Case& c = kCases[0];
    const Computed run = compute(c);
    const double Emin = run.inputs.Emin;
    const double below = Emin - 0.05;
    const std::vector<double> energies{below, Emin, Emin + 0.05};
    const std::vector<ExcitationRow> at =
        excitationAtEnergies(c.reaction, run.inputs, run.table.alpha, run.distribution, energies);

    EXPECT_EQ(at[1].Sigel, 1.0);
    EXPECT_EQ(at[1].Sigqel, 1.0);
    // Off the lowest table energy the sums are not replaced: E = 6.45 MeV is
    // 3.5 MeV under B0 = 10, a reflection of 1 - exp(-2 pi 3.5 / 3) ~ 1 - 7e-4
    // for most of the grid, so Sigel lies near 1 but is not it.
    for (const std::size_t k : {0u, 2u}) {
        SCOPED_TRACE(energies[k]);
        EXPECT_NE(at[k].Sigel, 1.0);
        EXPECT_NEAR(at[k].Sigel, 1.0, 0.05);
        EXPECT_GT(at[k].Sigfus, 0.0);
    }
    // Fusion rises with energy.
    EXPECT_LT(at[0].Sigfus, at[2].Sigfus);
}

TEST(ExcitationAtEnergies, NoEnergiesNoRows) {
    const Computed run = compute(kCases[0]);
    EXPECT_TRUE(excitationAtEnergies(kCases[0].reaction, run.inputs, run.table.alpha, run.distribution, {}).empty());
}

}  // namespace
}  // namespace hifus
