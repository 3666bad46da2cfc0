#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cc/run_cc.hpp"
#include "cc/input/cc_csv.hpp"
#include "cc/input/program_input.hpp"
#include "error.hpp"
#include "format/energy_grid.hpp"
#include "masses/nuclear_masses.hpp"
#include "model/chosen_energies.hpp"
#include "test_support.hpp"

namespace hifus::cc {
namespace {

// One case in both forms: 16O with its 3- vibration + 144Sm with its 2+ and
// 3- vibrations, on a short grid so that the test stays fast.
constexpr const char* kToml = R"(reaction = "16O + 144Sm"
[potential]
V0 = 105.1
r0 = 1.1
a = 0.75
[projectile]
radius = 1.2
vibration = { energy = 6.13, beta = 0.73, lambda = 3, phonons = 1 }
[target]
radius = 1.06
[[target.vibration]]
energy = 1.66
beta = 0.11
lambda = 2
phonons = 1
[[target.vibration]]
energy = 1.81
beta = 0.21
lambda = 3
phonons = 1
[energies]
min = 58
max = 64
step = 3
[numerics]
dr = 0.05
r_max = 20
)";

constexpr const char* kClassic = "16,8,144,62\n"
                                 "1.2, 0, 1.06, 0\n"
                                 "1.66 0.11 2 1\n"
                                 "1.81,0.21,3,1\n"
                                 "6.13,0.73,3,1\n"
                                 "0,0,0\n"
                                 "105.1,1.1,0.75\n"
                                 "58,64,3\n"
                                 "20,0.05\n";

TEST(CcInput, ClassicAndTomlFormsGiveTheSameCsv) {
    const ProgramInput toml = readTomlInput(kToml, "case.toml");
    const ProgramInput classic = readClassicInput(kClassic);
    ASSERT_EQ(toml.cc.energies, (std::vector<double>{58, 61, 64}));
    const std::string csv = ccCsv(runCc(toml.cc), toml.cc.numerics.dStep);
    EXPECT_EQ(csv, ccCsv(runCc(classic.cc), classic.cc.numerics.dStep));
    EXPECT_THAT(csv, testing::HasSubstr("\nE,sigma_fus,sigma_bare,mean_l,D_fus,D_bare\n58,"));
}

// One range rule for every program: TO belongs to the range within a
// millionth of a step. 1.99999999 lies 1e-7 of a step below 2, so both input
// forms end at 2 as hifus --energies does (11 energies); 1.9999 lies 1e-3 of
// a step below and ends the range at 1.9 (10 energies).
TEST(CcInput, EnergyRangesEndAsHifussDo) {
    for (const auto& [to, count] : {std::pair<std::string, std::size_t>{"1.99999999", 11}, {"1.9999", 10}}) {
        std::string toml = kToml, classic = kClassic;
        toml.replace(toml.find("min = 58\nmax = 64\nstep = 3"), 26, "min = 1\nmax = " + to + "\nstep = 0.1");
        classic.replace(classic.find("58,64,3"), 7, "1," + to + ",0.1");
        const std::vector<double> hifus = parseEnergies("1:" + to + ":0.1");
        EXPECT_EQ(hifus.size(), count) << to;
        EXPECT_EQ(readTomlInput(toml, "case.toml").cc.energies, hifus) << to;
        EXPECT_EQ(readClassicInput(classic).cc.energies, hifus) << to;
    }
}

// The shared grid refuses what its callers must refuse first: more energies
// than the cap, an empty or reversed range, a step that is not a number. A
// range of 1e308 / 1e-300 points would otherwise reach an integer conversion
// that is undefined past its range.
TEST(CcInput, EnergyGridRefusesRangesPastItsBound) {
    const struct { double from, to, step; } cases[] = {
        {1, 1e308, 1e-300}, {1, 100000001, 1}, {2, 1, 0.1}, {1, 2, std::nan("")}, {1, 2, -0.1}};
    for (const auto& c : cases) EXPECT_THROW(fmt::energyGrid(c.from, c.to, c.step), hifus::Error) << c.to << " " << c.step;
    EXPECT_EQ(fmt::energyGrid(1, 100000, 1).size(), fmt::kMaxEnergies);  // the cap itself is allowed
}

// The reader does no I/O: laboratory energies stay as read, flagged, until the
// program converts them with its mass table. Worked number: with
// D(16O) = -4.737 MeV, D(144Sm) = -81.97 MeV (the fixture table below) and
// CODATA u = 931.49410242 MeV, m_e = 0.51099895 MeV, M = A u + D - Z m_e gives
// M(16O) = 14895.080647 MeV, M(144Sm) = 134021.498814 MeV, so E_lab = 58 MeV
// is E_cm = 58 M_T / (M_P + M_T) = 52.198666927 MeV (evaluated in double
// precision), where mass numbers would give 58 * 144/160 = 52.2.
constexpr double kLab58 = 52.19866692707005;

TEST(CcInput, LabEnergiesConvertWithNuclearMasses) {
    std::string text = kToml;
    text.replace(text.find("step = 3\n"), 9, "step = 3\nlab = true\n");
    ProgramInput input = readTomlInput(text, "case.toml");
    EXPECT_TRUE(input.labEnergies);
    EXPECT_EQ(input.cc.energies[0], 58.0);
    const test::TempDir dir;
    test::writeFile(dir.path() / "masses.dat", "16 8 0 -4.737\n144 62 0 -81.97\n");
    const MassTable table = MassTable::load(dir.path() / "masses.dat");
    EXPECT_TRUE(convertLabEnergies(input, table).empty());
    EXPECT_FALSE(input.labEnergies);
    EXPECT_NEAR(input.cc.energies[0], kLab58, 1e-9);
    EXPECT_EQ(input.cc.energies[0], labToCm(58.0, reactionMasses({16, 8, 144, 62}, table)));
    // A nucleus the table lacks counts with D = 0, and says so.
    input.labEnergies = true;
    input.cc.energies = {58.0};
    test::writeFile(dir.path() / "masses.dat", "16 8 0 -4.737\n");
    EXPECT_THAT(convertLabEnergies(input, MassTable::load(dir.path() / "masses.dat")),
                testing::ElementsAre(testing::HasSubstr("no mass excess for A = 144, Z = 62")));
}

// One edit of a valid input (replace `from` by `to`) and the words its reader
// must refuse it with; no message where the fault has no counterpart in
// that form.
struct Edit {
    std::string from, to;
    const char* message = nullptr;
};

// One fault, in the TOML form (kToml, line numbers counted after the edit)
// and in the classic form (kClassic) where that form can hold it: the same
// fault must be refused in both.
struct BadInput {
    const char* name;
    Edit toml, classic;
};

std::string edited(const std::string& text, const Edit& e) {
    std::string out = text;
    const std::size_t at = out.find(e.from);
    if (at == std::string::npos) return "";  // guards against a case that edits nothing
    return out.replace(at, e.from.size(), e.to);
}

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, AreRefusedWithTheirPlaceAndWhy) {
    const auto refused = [](const char* form, const std::string& text, const char* message, auto read) {
        ASSERT_FALSE(text.empty()) << form << ": the edit changes nothing";
        try {
            read(text);
            ADD_FAILURE() << form << ": accepted";
        } catch (const InputError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(message)) << form;
        }
    };
    const BadInput& c = GetParam();
    ASSERT_TRUE(c.toml.message || c.classic.message);
    if (c.toml.message) {
        refused("TOML", edited(kToml, c.toml), c.toml.message, [](const std::string& t) { readTomlInput(t, "case.toml"); });
    }
    if (c.classic.message) {
        refused("classic", edited(kClassic, c.classic), c.classic.message, [](const std::string& t) { readClassicInput(t); });
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputs,
    testing::Values(
        // In both forms.
        BadInput{"NotANumber", {"V0 = 105.1", "V0 = \"deep\"", "case.toml:3: potential.V0: must be a number"},
                 {"105.1,1.1", "105.1,1.l", "line 7, column 7: '1.l' is not a number"}},
        BadInput{"HugeBeta", {"beta = 0.11", "beta = 1e300", "case.toml:13: target.vibration[0].beta: must be from -2 to 2"},
                 {"1.66 0.11 2 1", "1.66 1e300 2 1", "line 3: a deformation beta must be from -2 to 2"}},
        // Values that are no numbers of this physics: once accepted, they gave an empty row.
        BadInput{"InfiniteEnergy",
                 {"min = 58\nmax = 64\nstep = 3\n", "list = [60, inf]\n",
                  "case.toml:22: energies.list: every energy must be a number, positive, at most 10000 (MeV)"},
                 {"58,64,3", "58,inf,3", "line 8, column 4: 'inf' is not a number"}},
        BadInput{"HugeEnergy", {"max = 64", "max = 1e20", "case.toml:23: energies.max: must be positive, at most 10000 (MeV)"},
                 {"58,64,3", "58,1e9,3", "line 8: energies need 0 < E_min <= E_max <= 10000 MeV"}},
        // Keys and forms of TOML alone.
        BadInput{"UnknownKey", {"a = 0.75\n", "a = 0.75\ndepth = 3\n", "case.toml:6: potential.depth: unknown key"}, {}},
        BadInput{"Misspelt", {"phonons = 1\n[[", "phonon = 1\n[[", "case.toml:15: target.vibration[0].phonon: unknown key"}, {}},
        BadInput{"NegativeRadius", {"radius = 1.06", "radius = -1", "case.toml:10: target.radius: must be positive"}, {}},
        BadInput{"Lambda", {"lambda = 2", "lambda = 0", "case.toml:14: target.vibration[0].lambda: must be from 1 to 6"}, {}},
        BadInput{"Reaction", {"16O + 144Sm", "16Q + 144Sm", "case.toml:1: reaction: '16Q' is not a nuclide"}, {}},
        BadInput{"MaxBelowMin", {"max = 64", "max = 50", "case.toml:23: energies.max: must not be below"}, {}},
        BadInput{"MissingStep", {"step = 3\n", "", "energies.step: missing"}, {}},
        BadInput{"Syntax", {"r0 = 1.1", "r0 = = 1.1", "case.toml:4:"}, {}},
        BadInput{"TransferWithoutQ", {"[energies]", "[transfer]\nstrength = 0.3\n[energies]", "case.toml:21: transfer.q: missing"}, {}},
        BadInput{"AngleAlone", {"[energies]", "[output]\nangle = 170\n[energies]", "case.toml:22: output.angle: needs quasi_elastic = true"}, {}},
        BadInput{"AngleRange",
                 {"[energies]", "[output]\nquasi_elastic = true\nangle = 190\n[energies]",
                  "case.toml:23: output.angle: must be positive, at most 180 (degrees, c.m.)"},
                 {}},
        BadInput{"TwoModesOnABand",
                 {"[target]\nradius = 1.06\n", "[target]\nradius = 1.06\nrotation = { e2 = 0.1, beta2 = 0.2, levels = 3 }\n",
                  "target.vibration: a rotational band carries at most one vibrational mode"},
                 {}},
        BadInput{"NanEnergy", {"min = 58\nmax = 64\nstep = 3\n", "list = [nan]\n", "case.toml:22: energies.list"}, {}},
        BadInput{"InfiniteCoulombBeta",
                 {"beta = 0.73,", "beta = 0.73, beta_coulomb = -inf,",
                  "case.toml:8: projectile.vibration[0].beta_coulomb: must be from -2 to 2"},
                 {}},
        BadInput{"HugeDepth", {"V0 = 105.1", "V0 = 1e300", "case.toml:3: potential.V0: must be positive, at most 10000 (MeV)"}, {}},
        // Lines and counts of the classic form alone.
        BadInput{"TooFew", {}, {"20,0.05\n", "20\n", "line 9: 2 numbers expected (r_max, dr), 1 found"}},
        BadInput{"Extra", {}, {"0,0,0\n", "0,0,0,7\n", "line 6, column 7: unexpected '7'"}},
        BadInput{"Missing", {}, {"58,64,3\n20,0.05\n", "58,64,3\n", "line 9: missing"}},
        BadInput{"Transfer", {}, {"0,0,0\n", "2,2.5,0.3\n", "line 6: N_trans must be a whole number from 0 to 1"}},
        BadInput{"CoulombLineShort", {}, {"20,0.05\n", "20,0.05\n0.11,0.21\n", "line 10: 4 numbers expected"}},
        BadInput{"CoulombNoSuchMode", {}, {"20,0.05\n", "20,0.05\n0.11,0.21,0.73,0.1\n", "line 10: the projectile has no such mode"}},
        BadInput{"Mode", {}, {"1.2, 0, 1.06, 0", "1.2, 0, 1.06, 2", "line 2: the target's mode"}},
        BadInput{"Phonons", {}, {"1.66 0.11 2 1", "1.66 0.11 2 1.5", "line 3: the number of phonons must be a whole number"}},
        BadInput{"Energies", {}, {"58,64,3", "58,64,0", "line 8: energies need"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A TOML with the reaction alone: both nuclei looked up, the Akyuz-Winther
// potential, energies from 0.9 to 1.25 B of its bare barrier (floor and
// ceiling, 2 MeV steps for 60 <= B < 150 MeV). A key given replaces only its
// own number of the looked-up structure; inert = true switches a nucleus off.
TEST(CcInput, ReactionAloneLooksUpBothNucleiAndKeysOverrideParts) {
    const ProgramInput alone = readTomlInput("reaction = \"40Ca + 96Zr\"\n", "alone.toml");
    EXPECT_EQ(alone.cc.projectile.kind, NucleusStructure::Kind::Vibrational);
    EXPECT_EQ(alone.cc.target.modes.size(), 2u);
    EXPECT_EQ(alone.potentialName, "aw");
    ASSERT_TRUE(alone.bareBarrier.found);
    const double B = alone.bareBarrier.height;
    EXPECT_TRUE(alone.energiesDefault);
    EXPECT_EQ(alone.cc.energies.front(), std::floor(0.9 * B));
    EXPECT_EQ(alone.cc.energies[1] - alone.cc.energies[0], 2.0);
    EXPECT_LE(alone.cc.energies.back(), std::ceil(1.25 * B));

    const ProgramInput changed = readTomlInput("reaction = \"16O + 154Sm\"\n[projectile]\ninert = true\n"
                                               "[target.rotation]\nbeta4 = 0\n[numerics]\nr_max = 40\n",
                                               "changed.toml");
    EXPECT_EQ(changed.cc.projectile.kind, NucleusStructure::Kind::Inert);
    const RotationalBand& band = changed.cc.target.band;
    EXPECT_EQ(band.beta4Nuclear, 0.0);
    EXPECT_EQ(band.beta2Nuclear, changed.targetLookup.structure.band.beta2Nuclear);
    EXPECT_EQ(band.levels, changed.targetLookup.structure.band.levels);
    EXPECT_EQ(changed.cc.numerics.rMax, 40.0);
}

// A band below 0.1 MeV without r_max in the input: r_max = 15 fm MeV / E(2+),
// rounded up to 10 fm: 154Sm (E(2+) = 0.081981 MeV) 190 fm, with a warning.
TEST(CcInput, LowBandsGetALongerRMax) {
    const ProgramInput input = readTomlInput("reaction = \"16O + 154Sm\"\n", "sm.toml");
    EXPECT_EQ(input.cc.numerics.rMax, 190.0);
    EXPECT_THAT(input.warnings, testing::Contains(testing::HasSubstr("r_max = 190 fm")));
}

// The classic form's N_rot counts the levels above the ground state: the
// shipped example's N_rot = 5 is the band 0+ ... 10+, TOML's levels = 6.
TEST(CcInput, ClassicNRotIsLevelsAboveTheGroundState) {
    const ProgramInput input = readClassicInput(test::readFile(HIFUS_SOURCE_DIR "/examples/o16sm154.inp"));
    EXPECT_EQ(input.cc.target.band.levels, 6);
    EXPECT_EQ(input.reaction, "16O + 154Sm");
    EXPECT_TRUE(input.cc.target.modes.empty());
    // Line 4 on a rotor is the vibration built on its band (154Sm's 3-), as the
    // TOML's rotation with one vibration reads it.
    std::string text = test::readFile(HIFUS_SOURCE_DIR "/examples/o16sm154.inp");
    text.replace(text.find("0, 0, 0, 0              ! a second"), 10, "1.012, 0.08, 3, 1");
    const ProgramInput octupole = readClassicInput(text);
    ASSERT_EQ(octupole.cc.target.modes.size(), 1u);
    EXPECT_EQ(octupole.cc.target.modes[0].lambda, 3);
    EXPECT_EQ(octupole.cc.target.modes[0].betaNuclear, 0.08);
    const ProgramInput toml = readTomlInput("reaction = \"16O + 154Sm\"\n[potential]\nV0 = 165.0\nr0 = 0.95\na = 1.05\n"
                                            "[projectile]\ninert = true\n[target]\nradius = 1.06\n"
                                            "rotation = { e2 = 0.082, beta2 = 0.322, beta4 = 0.05, levels = 6 }\n"
                                            "vibration = [{ energy = 1.012, beta = 0.08, lambda = 3 }]\n"
                                            "[energies]\nlist = [60]\n",
                                            "case.toml");
    ASSERT_EQ(toml.cc.target.modes.size(), 1u);
    EXPECT_EQ(toml.cc.target.modes[0].energy, octupole.cc.target.modes[0].energy);
    EXPECT_EQ(toml.cc.target.modes[0].phonons, octupole.cc.target.modes[0].phonons);
    EXPECT_EQ(toml.cc.target.band.levels, octupole.cc.target.band.levels);
}

// A byte-order mark, as editors on some systems write, starts either form.
TEST(CcInput, AByteOrderMarkIsAccepted) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(readClassicInput(bom + kClassic).cc.energies, readClassicInput(kClassic).cc.energies);
    EXPECT_EQ(readTomlInput(bom + kToml, "case.toml").cc.energies, readTomlInput(kToml, "case.toml").cc.energies);
}

// The transfer channel and the Coulomb deformations in both forms; Coulomb
// deformations given equal to the nuclear ones change no bit.
TEST(CcInput, TransferAndCoulombDeformationsInBothForms) {
    // The quasi-elastic sum needs the orbit to 180 degrees inside r_max/2: 26 fm at 56 MeV.
    const std::string toml = edited(edited(kToml, {"[energies]", "[transfer]\nq = 2.5\nstrength = 0.3\n[output]\nquasi_elastic = true\n[energies]"}),
                                    {"dr = 0.05\nr_max = 20", "dr = 0.1\nr_max = 26"});
    const std::string classic = edited(edited(kClassic, {"0,0,0\n", "1,2.5,0.3\n"}), {"20,0.05", "26,0.1"});
    const ProgramInput fromToml = readTomlInput(toml, "case.toml");
    ProgramInput fromClassic = readClassicInput(classic);
    fromClassic.cc.quasiElastic.enabled = true;
    ASSERT_TRUE(fromClassic.cc.transfer.has_value());
    const std::string csv = ccCsv(runCc(fromToml.cc), 2.0, fromToml.cc.quasiElastic);
    EXPECT_EQ(csv, ccCsv(runCc(fromClassic.cc), 2.0, fromClassic.cc.quasiElastic));

    ProgramInput equal = readClassicInput(classic + "0.11, 0.21, 0.73, 0\n");
    equal.cc.quasiElastic.enabled = true;
    EXPECT_EQ(csv, ccCsv(runCc(equal.cc), 2.0, equal.cc.quasiElastic));

    // Line 10 in the order of lines 3 to 5: the target's two modes, then the projectile.
    const ProgramInput apart = readClassicInput(classic + "0.2, 0.3, 0.5, 0\n");
    EXPECT_EQ(apart.cc.target.modes[0].betaCoulomb, 0.2);
    EXPECT_EQ(apart.cc.target.modes[1].betaCoulomb, 0.3);
    EXPECT_EQ(apart.cc.projectile.modes[0].betaCoulomb, 0.5);
    EXPECT_EQ(apart.cc.target.modes[0].betaNuclear, 0.11);
    EXPECT_EQ(apart.cc.projectile.modes[0].betaNuclear, 0.73);
}

}  // namespace
}  // namespace hifus::cc
