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

// Laboratory energies become c.m. energies with E_cm = E_lab A_T / (A_P + A_T).
TEST(CcInput, LabEnergiesAreConverted) {
    std::string text = kToml;
    text.replace(text.find("step = 3\n"), 9, "step = 3\nlab = true\n");
    const ProgramInput input = readTomlInput(text, "case.toml");
    EXPECT_DOUBLE_EQ(input.cc.energies[0], 58.0 * 144 / 160);
}

struct BadInput {
    const char* name;
    std::string from, to;  // replace in the valid input
    const char* message;
};

std::string edited(const std::string& text, const BadInput& c) {
    std::string out = text;
    const std::size_t at = out.find(c.from);
    if (at == std::string::npos) return "";  // guards against a case that edits nothing
    return out.replace(at, c.from.size(), c.to);
}

// The line numbers are those of kToml after the edit, counted from line 1.
class TomlErrors : public testing::TestWithParam<BadInput> {};

TEST_P(TomlErrors, NameTheKeyAndLine) {
    const std::string text = edited(kToml, GetParam());
    ASSERT_FALSE(text.empty());
    try {
        readTomlInput(text, "case.toml");
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TomlErrors,
    testing::Values(BadInput{"UnknownKey", "a = 0.75\n", "a = 0.75\ndepth = 3\n", "case.toml:6: potential.depth: unknown key"},
                    BadInput{"Misspelt", "phonons = 1\n[[", "phonon = 1\n[[", "case.toml:15: target.vibration[0].phonon: unknown key"},
                    BadInput{"NegativeRadius", "radius = 1.06", "radius = -1", "case.toml:10: target.radius: must be positive"},
                    BadInput{"NotANumber", "V0 = 105.1", "V0 = \"deep\"", "case.toml:3: potential.V0: must be a number"},
                    BadInput{"Lambda", "lambda = 2", "lambda = 0", "case.toml:14: target.vibration[0].lambda: must be from 1 to 6"},
                    BadInput{"Reaction", "16O + 144Sm", "16Q + 144Sm", "case.toml:1: reaction: '16Q' is not a nuclide"},
                    BadInput{"MaxBelowMin", "max = 64", "max = 50", "case.toml:23: energies.max: must not be below"},
                    BadInput{"MissingStep", "step = 3\n", "", "energies.step: missing"},
                    BadInput{"Syntax", "r0 = 1.1", "r0 = = 1.1", "case.toml:4:"},
                    BadInput{"BothKinds", "[target]\nradius = 1.06\n", "[target]\nradius = 1.06\nrotation = { e2 = 0.1, beta2 = 0.2, levels = 3 }\n",
                             "target.vibration: a nucleus is either vibrational or rotational"}),
    [](const auto& info) { return std::string(info.param.name); });

class ClassicErrors : public testing::TestWithParam<BadInput> {};

TEST_P(ClassicErrors, NameTheLineAndToken) {
    const std::string text = edited(kClassic, GetParam());
    ASSERT_FALSE(text.empty());
    try {
        readClassicInput(text);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassicErrors,
    testing::Values(BadInput{"Token", "105.1,1.1", "105.1,1.l", "line 7, column 7: '1.l' is not a number"},
                    BadInput{"TooFew", "20,0.05\n", "20\n", "line 9: 2 numbers expected (r_max, dr), 1 found"},
                    BadInput{"Extra", "0,0,0\n", "0,0,0,7\n", "line 6, column 7: unexpected '7'"},
                    BadInput{"Missing", "58,64,3\n20,0.05\n", "58,64,3\n", "line 9: missing"},
                    BadInput{"Transfer", "0,0,0\n", "1,2.5,0.3\n", "line 6: N_trans = 1: the pair-transfer channel is not available"},
                    BadInput{"Mode", "1.2, 0, 1.06, 0", "1.2, 0, 1.06, 2", "line 2: the target's mode"},
                    BadInput{"Phonons", "1.66 0.11 2 1", "1.66 0.11 2 1.5", "line 3: the number of phonons must be a whole number"},
                    BadInput{"Energies", "58,64,3", "58,64,0", "line 8: energies need"}),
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
}

// The program: exit 2 and the message on a bad input, the CSV on a good one.
TEST(CcProgram, WritesTheCsvOrRefusesWithExitTwo) {
    const test::TempDir dir;
    test::writeFile(dir.path() / "good.toml", kToml);
    test::writeFile(dir.path() / "bad.inp", edited(kClassic, ClassicErrors::ParamType{"", "0,0,0\n", "1,2.5,0.3\n", ""}));
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    EXPECT_EQ(std::system((cd + HIFUS_CC_BINARY " --classic bad.inp 2>err.txt").c_str()), 2 << 8);
    EXPECT_THAT(test::readFile(dir.path() / "err.txt"), testing::HasSubstr("bad.inp: line 6: N_trans = 1"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hifus-cc.csv"));
    EXPECT_EQ(std::system((cd + HIFUS_CC_BINARY " good.toml >out.txt").c_str()), 0);
    EXPECT_THAT(test::readFile(dir.path() / "hifus-cc.csv"), testing::HasSubstr("E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare\n"));
    EXPECT_THAT(test::readFile(dir.path() / "out.txt"), testing::HasSubstr("sigma_fus (mb)"));
}

// A run from the reaction alone and the run of the TOML it writes are the
// same calculation: the same hifus-cc.csv to the byte, whose header says the
// reaction, the bare barrier and where the structure came from.
TEST(CcProgram, ReactionAloneEqualsItsWrittenToml) {
    const test::TempDir dir;
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    ASSERT_EQ(std::system((cd + HIFUS_CC_BINARY " 16O+144Sm --energies 64,67 --lab --write-toml run.toml >a.txt 2>a.err").c_str()), 0);
    const std::string first = test::readFile(dir.path() / "hifus-cc.csv");
    EXPECT_THAT(first, testing::HasSubstr(": 16O + 144Sm\n"));
    EXPECT_THAT(first, testing::HasSubstr("# bare s-wave barrier: B = "));
    EXPECT_THAT(first, testing::HasSubstr("# target 144Sm: lambda = 2 vibration"));
    EXPECT_THAT(test::readFile(dir.path() / "run.toml"), testing::HasSubstr("name = 'aw'"));
    ASSERT_EQ(std::system((cd + HIFUS_CC_BINARY " run.toml >b.txt 2>b.err").c_str()), 0);
    EXPECT_EQ(test::readFile(dir.path() / "hifus-cc.csv"), first);
}

}  // namespace
}  // namespace hifus::cc
