#include <sys/wait.h>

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
                    BadInput{"TransferWithoutQ", "[energies]", "[transfer]\nstrength = 0.3\n[energies]", "case.toml:21: transfer.q: missing"},
                    BadInput{"AngleAlone", "[energies]", "[output]\nangle = 170\n[energies]", "case.toml:22: output.angle: needs quasi_elastic = true"},
                    BadInput{"AngleRange", "[energies]", "[output]\nquasi_elastic = true\nangle = 190\n[energies]",
                             "case.toml:23: output.angle: must be positive, at most 180 (degrees, c.m.)"},
                    BadInput{"BothKinds", "[target]\nradius = 1.06\n", "[target]\nradius = 1.06\nrotation = { e2 = 0.1, beta2 = 0.2, levels = 3 }\n",
                             "target.vibration: a nucleus is either vibrational or rotational"},
                    // Values that are no numbers of this physics: once accepted, they gave an empty row.
                    BadInput{"InfiniteEnergy", "min = 58\nmax = 64\nstep = 3\n", "list = [60, inf]\n",
                             "case.toml:22: energies.list: every energy must be a number, positive, at most 10000 (MeV)"},
                    BadInput{"NanEnergy", "min = 58\nmax = 64\nstep = 3\n", "list = [nan]\n", "case.toml:22: energies.list"},
                    BadInput{"HugeBeta", "beta = 0.11", "beta = 1e300",
                             "case.toml:13: target.vibration[0].beta: must be from -2 to 2"},
                    BadInput{"InfiniteCoulombBeta", "beta = 0.73,", "beta = 0.73, beta_coulomb = -inf,",
                             "case.toml:8: projectile.vibration[0].beta_coulomb: must be from -2 to 2"},
                    BadInput{"HugeEnergy", "max = 64", "max = 1e20", "case.toml:23: energies.max: must be positive, at most 10000 (MeV)"},
                    BadInput{"HugeDepth", "V0 = 105.1", "V0 = 1e300", "case.toml:3: potential.V0: must be positive, at most 10000 (MeV)"}),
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
                    BadInput{"Transfer", "0,0,0\n", "2,2.5,0.3\n", "line 6: N_trans must be a whole number from 0 to 1"},
                    BadInput{"CoulombLineShort", "20,0.05\n", "20,0.05\n0.11,0.21\n", "line 10: 4 numbers expected"},
                    BadInput{"CoulombNoSuchMode", "20,0.05\n", "20,0.05\n0.11,0.21,0.73,0.1\n",
                             "line 10: the projectile has no such mode"},
                    BadInput{"Mode", "1.2, 0, 1.06, 0", "1.2, 0, 1.06, 2", "line 2: the target's mode"},
                    BadInput{"Phonons", "1.66 0.11 2 1", "1.66 0.11 2 1.5", "line 3: the number of phonons must be a whole number"},
                    BadInput{"Energies", "58,64,3", "58,64,0", "line 8: energies need"},
                    BadInput{"HugeBeta", "1.66 0.11 2 1", "1.66 1e300 2 1", "line 3: a deformation beta must be from -2 to 2"},
                    BadInput{"InfiniteEnergy", "58,64,3", "58,inf,3", "line 8, column 4: 'inf' is not a number"},
                    BadInput{"HugeEnergy", "58,64,3", "58,1e9,3", "line 8: energies need 0 < E_min <= E_max <= 10000 MeV"}),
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

// A byte-order mark, as editors on some systems write, starts either form.
TEST(CcInput, AByteOrderMarkIsAccepted) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(readClassicInput(bom + kClassic).cc.energies, readClassicInput(kClassic).cc.energies);
    EXPECT_EQ(readTomlInput(bom + kToml, "case.toml").cc.energies, readTomlInput(kToml, "case.toml").cc.energies);
}

// What the program prints and its exit status for an input in a folder of
// its own.
struct ProgramRun {
    int status = -1;
    std::string err;
    bool wroteCsv = false;
};

ProgramRun runCcProgram(const std::string& input, const std::string& arguments = "m.toml", const std::string& limit = "") {
    const test::TempDir dir;
    test::writeFile(dir.path() / arguments.substr(arguments.rfind(' ') + 1), input);
    const std::string command = "cd '" + dir.path().string() + "' && " + limit + "timeout 120 " HIFUS_CC_BINARY " " +
                                arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), test::readFile(dir.path() / "err.txt"),
            std::filesystem::exists(dir.path() / "hifus-cc.csv")};
}

// Text the TOML parser refuses: exit 2 with its message and line, never an
// abort (the parser's exception crossed two copies of the C++ runtime).
TEST(CcProgram, MalformedTomlIsExitTwoWithTheLine) {
    const struct {
        const char* text;
        const char* where;
    } cases[] = {
        {"x = [\n", "m.toml:1: "},
        {"reaction = \"16O + 208Pb\n", "m.toml:1: "},
        {"reaction = \"16O + 208Pb\"\n[energies]\nlist = [60,]]\n", "m.toml:3: "},
        {"reaction = \"16O + 208Pb\"\r[energies]\rlist = [60]\r", "m.toml:1: "},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runCcProgram(c.text);
        EXPECT_EQ(run.status, 2) << c.text;
        EXPECT_THAT(run.err, testing::StartsWith(std::string("hifus-cc: ") + c.where)) << c.text;
        EXPECT_FALSE(run.wroteCsv);
    }
}

// Work that cannot finish is refused before anything is allocated, with the
// numbers that make it so: 14 641 channels are (10 + 1)^2 states of two
// mutually excited two-phonon-mode nuclei, 900 are two bands of 30 levels.
TEST(CcProgram, WorkThatCannotFinishIsRefusedWithItsNumbers) {
    const std::string head = "reaction = \"16O + 208Pb\"\n[energies]\nlist = [75, 80]\n";
    const std::string mutual = "radius = 1.2\nmutual = true\n"
                               "[[X.vibration]]\nenergy = 2\nbeta = 0.1\nlambda = 2\nphonons = 10\n"
                               "[[X.vibration]]\nenergy = 3\nbeta = 0.1\nlambda = 3\nphonons = 10\n";
    auto nucleus = [&](const std::string& name) {
        std::string text = "[" + name + "]\n" + mutual;
        for (std::size_t at; (at = text.find("X.")) != std::string::npos;) text.replace(at, 1, name);
        return text;
    };
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        // Both nuclei inert (otherwise both would be looked up in the table).
        {head + "[projectile]\ninert = true\n[target]\ninert = true\n[numerics]\ndr = 1e-9\n",
         "of memory for 1 channels, 5e+10 grid points (r_max / dr)"},
        {head + nucleus("projectile") + nucleus("target"), "of memory for 1.46e+04 channels"},
        // 2.6 GB, but some 10^6 core-seconds: 89 energies (81 and, for D, 58
        // to 59.5 and 100.5 to 102 MeV) x about 40 partial waves x 200 grid
        // points x a Numerov step of 900 channels (8e-9 s x 900^3).
        {"reaction = \"16O + 208Pb\"\n[energies]\nmin = 60\nmax = 100\nstep = 0.5\n"
         "[projectile]\nradius = 1.2\nrotation = { e2 = 0.1, beta2 = 0.3, levels = 30 }\n"
         "[target]\nradius = 1.2\nrotation = { e2 = 0.1, beta2 = 0.3, levels = 30 }\n[numerics]\nr_max = 20\ndr = 0.1\n",
         "on one core for 900 channels, 203 grid points (r_max / dr), 89 energies solved"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runCcProgram(c.text);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_THAT(run.err, testing::HasSubstr(c.message));
        EXPECT_THAT(run.err, testing::StartsWith("hifus-cc: m.toml: the calculation "));
        EXPECT_FALSE(run.wroteCsv);
    }
}

// Memory the machine does not give (here a limit on the address space) is a
// failed run, exit 1 with a message, not an abort.
TEST(CcProgram, AllocationFailureIsExitOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    // 121 channels on 20 000 grid points: 4.7 GB of coupling matrices, past a
    // 1 GB address space at the first allocation (the projectile inert, not
    // looked up).
    const std::string text = "reaction = \"16O + 208Pb\"\n[energies]\nlist = [75]\n[numerics]\nr_max = 1000\n"
                             "[projectile]\ninert = true\n"
                             "[target]\nradius = 1.2\nmutual = true\n"
                             "[[target.vibration]]\nenergy = 2\nbeta = 0.1\nlambda = 2\nphonons = 10\n"
                             "[[target.vibration]]\nenergy = 3\nbeta = 0.1\nlambda = 3\nphonons = 10\n";
    const ProgramRun run = runCcProgram(text, "m.toml", "ulimit -v 1000000 && ");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_THAT(run.err, testing::HasSubstr("hifus-cc: not enough memory for this calculation; no file was written"));
    EXPECT_FALSE(run.wroteCsv);
}

// The program: exit 2 and the message on a bad input, the CSV on a good one.
TEST(CcProgram, WritesTheCsvOrRefusesWithExitTwo) {
    const test::TempDir dir;
    test::writeFile(dir.path() / "good.toml", kToml);
    test::writeFile(dir.path() / "bad.inp", edited(kClassic, ClassicErrors::ParamType{"", "0,0,0\n", "2,2.5,0.3\n", ""}));
    // The quasi-elastic sum needs the orbit to 170 degrees inside r_max/2: 26 fm at 56 MeV.
    test::writeFile(dir.path() / "transfer.inp",
                    edited(edited(kClassic, {"", "0,0,0\n", "1,2.5,0.3\n", ""}), {"", "20,0.05", "26,0.1", ""}));
    const std::string cd = "cd '" + dir.path().string() + "' && ";
    EXPECT_EQ(std::system((cd + HIFUS_CC_BINARY " --classic bad.inp 2>err.txt").c_str()), 2 << 8);
    EXPECT_THAT(test::readFile(dir.path() / "err.txt"), testing::HasSubstr("bad.inp: line 6: N_trans must be"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hifus-cc.csv"));
    for (const char* args : {" --angle 170 good.toml", " --qel --angle 0 good.toml", " --qel --qel good.toml"}) {
        EXPECT_EQ(std::system((cd + HIFUS_CC_BINARY + args + " 2>err.txt").c_str()), 2 << 8) << args;
    }
    EXPECT_EQ(std::system((cd + HIFUS_CC_BINARY " good.toml >out.txt").c_str()), 0);
    EXPECT_THAT(test::readFile(dir.path() / "hifus-cc.csv"), testing::HasSubstr("E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare\n"));
    EXPECT_THAT(test::readFile(dir.path() / "out.txt"), testing::HasSubstr("sigma_fus (mb)"));
    // N_trans = 1 runs, with the quasi-elastic columns asked for on the command line.
    EXPECT_EQ(std::system((cd + HIFUS_CC_BINARY " --classic --qel --angle 170 transfer.inp >out.txt").c_str()), 0);
    EXPECT_THAT(test::readFile(dir.path() / "hifus-cc.csv"),
                testing::HasSubstr("D_fus,D_bare,sigma_el_ratio,sigma_qel_ratio,E_eff,D_qel\n"));
    EXPECT_THAT(test::readFile(dir.path() / "out.txt"), testing::HasSubstr("transfer channel: Q = 2.5 MeV, F = 0.3 fm"));
}

// The transfer channel and the Coulomb deformations in both forms; Coulomb
// deformations given equal to the nuclear ones change no bit.
TEST(CcInput, TransferAndCoulombDeformationsInBothForms) {
    // The quasi-elastic sum needs the orbit to 180 degrees inside r_max/2: 26 fm at 56 MeV.
    const std::string toml = edited(edited(kToml, {"", "[energies]", "[transfer]\nq = 2.5\nstrength = 0.3\n[output]\nquasi_elastic = true\n[energies]", ""}),
                                    {"", "dr = 0.05\nr_max = 20", "dr = 0.1\nr_max = 26", ""});
    const std::string classic = edited(edited(kClassic, {"", "0,0,0\n", "1,2.5,0.3\n", ""}), {"", "20,0.05", "26,0.1", ""});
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
