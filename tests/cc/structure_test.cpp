// The rules that give every nucleus its collective states
// (cc/structure/collective_states.hpp), on a small table, and the built-in
// table on the nuclei the rules were written for.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cc/structure/collective_states.hpp"

namespace hifus::cc {
namespace {

// 154Sm a rotor (its 3- a phonon on the band), 152Sm a vibrator with
// 2+ and 3-, 40Ca a vibrator, 10Be below the light limit.
constexpr const char* kTable = R"(# comment
nucleus,A,Z,mode,lambda,energy_MeV,beta,source,flags
10Be,10,4,vibration,2,3.368,1.14,Raman et al. 2001,
40Ca,40,20,vibration,3,3.737,0.411,"Kibedi, Spear 2002",
152Sm,152,62,vibration,2,0.122,0.306,Raman et al. 2001,
152Sm,152,62,vibration,3,1.041,0.06,"Kibedi, Spear 2002",
154Sm,154,62,rotation,2,0.082,0.341,Raman et al. 2001,beta2-sign-frdm95
154Sm,154,62,rotation,4,0.082,0.05,Hendrie et al. 1968,
154Sm,154,62,vibration,3,1.012,0.08,"Kibedi, Spear 2002",octupole-on-rotor
)";

struct Case {
    const char* name;
    int A, Z;
    const char* takenFrom;  // "" for inert
    const char* rule;
    bool warns;
};

class Lookup : public testing::TestWithParam<Case> {};

TEST_P(Lookup, FollowsTheDocumentedRule) {
    const CollectiveStates table = CollectiveStates::parse(kTable, "fixture");
    const Case& c = GetParam();
    const StructureLookup found = table.lookup(c.A, c.Z);
    EXPECT_EQ(found.takenFrom, c.takenFrom);
    EXPECT_EQ(found.rule, c.rule);
    EXPECT_EQ(!found.warning.empty(), c.warns) << found.warning;
    EXPECT_EQ(found.structure.kind == NucleusStructure::Kind::Inert, std::string(c.takenFrom).empty());
}

// Odd-A: the core without the odd nucleon (153Sm -> 152Sm, 153Eu -> 152Sm),
// else the even-even nucleus with one more (151Sm -> 152Sm, 150Sm missing).
// Odd-odd: the core without both (154Eu -> 152Sm), else (A+2, Z+1) (152Pm ->
// 154Sm, 150Nd missing). 209Bi: neither 208Pb nor 210Po in the fixture.
INSTANTIATE_TEST_SUITE_P(
    Rules, Lookup,
    testing::Values(Case{"EvenEven", 152, 62, "152Sm", "measured", false},
                    Case{"OddNeutron", 153, 62, "152Sm", "odd-A neighbour", true},
                    Case{"OddNeutronAbove", 151, 62, "152Sm", "odd-A neighbour", true},
                    Case{"OddProton", 153, 63, "152Sm", "odd-A neighbour", true},
                    Case{"OddOdd", 154, 63, "152Sm", "odd-odd neighbour", true},
                    Case{"OddOddAbove", 152, 61, "154Sm", "odd-odd neighbour", true},
                    Case{"Light", 10, 4, "", "light", true},
                    Case{"NoData", 208, 82, "", "no data", true},
                    Case{"NoNeighbour", 209, 83, "", "no data", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookup, RotorCouplesItsBandWithItsOctupoleAndVibratorItsTwoPhonons) {
    const CollectiveStates table = CollectiveStates::parse(kTable, "fixture");
    const StructureLookup rotor = table.lookup(154, 62);
    ASSERT_EQ(rotor.structure.kind, NucleusStructure::Kind::Rotational);
    EXPECT_EQ(rotor.structure.band.e2, 0.082);
    EXPECT_EQ(rotor.structure.band.beta2Nuclear, 0.341);
    EXPECT_EQ(rotor.structure.band.beta4Coulomb, 0.05);
    EXPECT_EQ(rotor.structure.band.levels, kTableBandLevels);
    EXPECT_EQ(rotor.rows.size(), 3u);
    EXPECT_TRUE(rotor.notes.empty());
    ASSERT_EQ(rotor.structure.modes.size(), 1u);  // the 3-, one phonon on every band member
    EXPECT_EQ(rotor.structure.modes[0].lambda, 3);
    EXPECT_EQ(rotor.structure.modes[0].energy, 1.012);
    EXPECT_EQ(rotor.structure.modes[0].betaNuclear, 0.08);
    EXPECT_EQ(rotor.structure.modes[0].phonons, 1);
    EXPECT_EQ(rotor.rows.back().flags, "octupole-on-rotor");

    const StructureLookup vibrator = table.lookup(152, 62);
    ASSERT_EQ(vibrator.structure.kind, NucleusStructure::Kind::Vibrational);
    ASSERT_EQ(vibrator.structure.modes.size(), 2u);
    EXPECT_EQ(vibrator.structure.modes[1].lambda, 3);
    EXPECT_EQ(vibrator.structure.modes[1].phonons, 1);
    EXPECT_FALSE(vibrator.structure.mutualExcitation);
    EXPECT_EQ(vibrator.structure.radiusParameter, kTableRadius);
}

TEST(Lookup, MalformedRowsNameTheirLine) {
    const std::string bad = std::string(kTable) + "1Xx,1,0,vibration,2,1,0.1,src,\n";
    EXPECT_THROW(
        {
            try {
                CollectiveStates::parse(bad, "fixture");
            } catch (const CcError& e) {
                EXPECT_THAT(e.what(), testing::HasSubstr("fixture:10: A and Z"));
                throw;
            }
        },
        CcError);
}

// The built-in table on the nuclei the issue named: 16O couples its 3- (6.13
// MeV, beta3 0.73 from B(E3) of Kibedi and Spear), 154Sm is a rotor with the
// measured beta2 (0.341, Raman et al.), 148Sm and 150Sm vibrate with a 3-.
TEST(BuiltInTable, HoldsTheStatesOfTheShownSystems) {
    const CollectiveStates& table = CollectiveStates::builtIn();
    const StructureLookup oxygen = table.lookup(16, 8);
    ASSERT_EQ(oxygen.structure.kind, NucleusStructure::Kind::Vibrational);
    bool octupole = false;
    for (const VibrationalMode& m : oxygen.structure.modes) octupole = octupole || (m.lambda == 3 && m.energy > 6.1 && m.energy < 6.2);
    EXPECT_TRUE(octupole);
    const StructureLookup sm154 = table.lookup(154, 62);
    ASSERT_EQ(sm154.structure.kind, NucleusStructure::Kind::Rotational);
    EXPECT_NEAR(sm154.structure.band.beta2Nuclear, 0.341, 1e-9);
    for (int A : {148, 150}) {
        const StructureLookup sm = table.lookup(A, 62);
        ASSERT_EQ(sm.structure.modes.size(), 2u) << A;
        EXPECT_EQ(sm.structure.modes[1].lambda, 3) << A;
    }
}

}  // namespace
}  // namespace hifus::cc
