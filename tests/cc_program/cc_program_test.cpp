#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

// Inert 16O + 144Sm at one energy: the cheapest run the program makes (both
// nuclei inert, otherwise both would be looked up in the table).
constexpr const char* kGood = R"(reaction = "16O + 144Sm"
[projectile]
inert = true
[target]
inert = true
[potential]
V0 = 105.1
r0 = 1.1
a = 0.75
[energies]
list = [64.0]
[numerics]
dr = 0.05
r_max = 20
)";

int run(const std::filesystem::path& dir, const std::string& arguments) {
    return std::system(("cd '" + dir.string() + "' && " HIFUS_CC_BINARY " " + arguments).c_str());
}

// Exit 2 and the message on a bad input, no CSV; the CSV on a good one; the
// transfer channel of line 6 with the quasi-elastic columns of --qel.
TEST(CcProgram, WritesTheCsvOrRefusesWithExitTwo) {
    const hifus::test::TempDir dir;
    hifus::test::writeFile(dir.path() / "good.toml", kGood);
    const std::string classic = "16,8,144,62\n1.2, 0, 1.06, 0\n1.66 0.11 2 1\n1.81,0.21,3,1\n6.13,0.73,3,1\nTRANSFER\n"
                                "105.1,1.1,0.75\n58,64,3\nGRID\n";
    auto classicWith = [&](const std::string& transfer, const std::string& grid) {
        std::string text = classic;
        text.replace(text.find("TRANSFER"), 8, transfer);
        text.replace(text.find("GRID"), 4, grid);
        return text;
    };
    // N_trans is 0 or 1.
    hifus::test::writeFile(dir.path() / "bad.inp", classicWith("2,2.5,0.3", "20,0.05"));
    // The quasi-elastic sum needs the orbit to 170 degrees inside r_max/2: 26 fm at 56 MeV.
    hifus::test::writeFile(dir.path() / "transfer.inp", classicWith("1,2.5,0.3", "26,0.1"));
    EXPECT_EQ(run(dir.path(), "--classic bad.inp 2>err.txt"), 2 << 8);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "err.txt"), testing::HasSubstr("bad.inp: line 6: N_trans must be"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hifus-cc.csv"));
    for (const char* args : {"--angle 170 good.toml", "--qel --angle 0 good.toml", "--qel --qel good.toml"}) {
        EXPECT_EQ(run(dir.path(), std::string(args) + " 2>err.txt"), 2 << 8) << args;
    }
    EXPECT_EQ(run(dir.path(), "good.toml >out.txt"), 0);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "hifus-cc.csv"),
                testing::HasSubstr("E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare\n64,"));
    EXPECT_THAT(hifus::test::readFile(dir.path() / "out.txt"), testing::HasSubstr("sigma_fus (mb)"));
    EXPECT_EQ(run(dir.path(), "--classic --qel --angle 170 transfer.inp >out.txt"), 0);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "hifus-cc.csv"),
                testing::HasSubstr("D_fus,D_bare,sigma_el_ratio,sigma_qel_ratio,E_eff,D_qel\n"));
    EXPECT_THAT(hifus::test::readFile(dir.path() / "out.txt"), testing::HasSubstr("transfer channel: Q = 2.5 MeV, F = 0.3 fm"));
}

// Laboratory energies are converted with the working folder's mass table, as
// hifus does: with D(16O) = -4.737 MeV, D(144Sm) = -81.97 MeV, E_lab = 71.1 MeV
// is E_cm = 71.1 M_T / (M_P + M_T) = 63.98 MeV to two decimals (M = A u + D -
// Z m_e with CODATA u and m_e: 71.1 * 134021.4988 / 148916.5795 = 63.98836);
// mass numbers would give 71.1 * 144/160 = 63.99. A nucleus the table lacks
// is warned about.
TEST(CcProgram, LabEnergiesUseTheMassTable) {
    const hifus::test::TempDir dir;
    std::string text = kGood;
    text.replace(text.find("list = [64.0]"), 13, "list = [71.1]\nlab = true");
    hifus::test::writeFile(dir.path() / "lab.toml", text);
    hifus::test::writeFile(dir.path() / "Mexcess95.dat", "16 8 0 -4.737\n144 62 0 -81.97\n");
    EXPECT_EQ(run(dir.path(), "lab.toml >out.txt 2>err.txt"), 0);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "out.txt"), testing::HasSubstr("\n     63.988 "));
    EXPECT_EQ(hifus::test::readFile(dir.path() / "err.txt"), "");
    hifus::test::writeFile(dir.path() / "Mexcess95.dat", "16 8 0 -4.737\n");
    EXPECT_EQ(run(dir.path(), "lab.toml >out.txt 2>err.txt"), 0);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "err.txt"),
                testing::HasSubstr("hifus-cc: warning: no mass excess for A = 144, Z = 62"));
}

// What the program prints and its exit status for an input in a folder of
// its own.
struct ProgramRun {
    int status = -1;
    std::string err;
    bool wroteCsv = false;
};

ProgramRun runCcProgram(const std::string& input, const std::string& arguments = "m.toml", const std::string& limit = "") {
    const hifus::test::TempDir dir;
    hifus::test::writeFile(dir.path() / arguments.substr(arguments.rfind(' ') + 1), input);
    const std::string command = "cd '" + dir.path().string() + "' && " + limit + "timeout 120 " HIFUS_CC_BINARY " " +
                                arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), hifus::test::readFile(dir.path() / "err.txt"),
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
        // 2.6 GB, but some 2e6 core-seconds: 841 energies (801 and, for D,
        // 38 to 39.9 and 120.1 to 122 MeV) x about 50 partial waves x 200 grid
        // points x a Numerov step of 900 channels (3e-10 s x 900^3 = 0.22 s).
        {"reaction = \"16O + 208Pb\"\n[energies]\nmin = 40\nmax = 120\nstep = 0.1\n"
         "[projectile]\nradius = 1.2\nrotation = { e2 = 0.1, beta2 = 0.3, levels = 30 }\n"
         "[target]\nradius = 1.2\nrotation = { e2 = 0.1, beta2 = 0.3, levels = 30 }\n[numerics]\nr_max = 20\ndr = 0.1\n",
         "on one core for 900 channels, 203 grid points (r_max / dr), 841 energies solved"},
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

// A run from the reaction alone and the run of the TOML it writes are the
// same calculation: the same hifus-cc.csv to the byte, whose header says the
// reaction, the bare barrier and where the structure came from. --lab converts
// with the working folder's mass table (mass excesses of 16O and 144Sm, MeV),
// and the written TOML holds the c.m. energies.
TEST(CcProgram, ReactionAloneEqualsItsWrittenToml) {
    const hifus::test::TempDir dir;
    hifus::test::writeFile(dir.path() / "Mexcess95.dat", "16 8 0 -4.737\n144 62 0 -81.97\n");
    ASSERT_EQ(run(dir.path(), "16O+144Sm --energies 64,67 --lab --write-toml run.toml >a.txt 2>a.err"), 0);
    const std::string first = hifus::test::readFile(dir.path() / "hifus-cc.csv");
    EXPECT_THAT(first, testing::HasSubstr(": 16O + 144Sm\n"));
    EXPECT_THAT(first, testing::HasSubstr("# bare s-wave barrier: B = "));
    EXPECT_THAT(first, testing::HasSubstr("# target 144Sm: lambda = 2 vibration"));
    EXPECT_THAT(hifus::test::readFile(dir.path() / "run.toml"), testing::HasSubstr("name = 'aw'"));
    ASSERT_EQ(run(dir.path(), "run.toml >b.txt 2>b.err"), 0);
    EXPECT_EQ(hifus::test::readFile(dir.path() / "hifus-cc.csv"), first);
}

// A run with a transfer channel and the quasi-elastic output: its --json
// holds every setting (transfer Q and F, the angle, the masses, the
// potential, the numerics), and the TOML it writes reruns it: the same
// hifus-cc.csv to the byte and the same JSON but for where the structure
// came from.
TEST(CcProgram, EverySettingIsInTheJsonAndTheWrittenToml) {
    const hifus::test::TempDir dir;
    hifus::test::writeFile(dir.path() / "Mexcess95.dat", "16 8 0 -4.737\n144 62 0 -81.97\n");
    hifus::test::writeFile(dir.path() / "t.toml", "reaction = \"16O + 144Sm\"\n[potential]\nname = \"aw\"\n"
                                                  "[projectile]\ninert = true\n[transfer]\nq = 2.5\nstrength = 0.3\n"
                                                  "[energies]\nlist = [64.0]\n[numerics]\ndr = 0.1\n");
    ASSERT_EQ(run(dir.path(), "t.toml --qel --angle 170 --json --write-toml run.toml >a.json 2>a.err"), 0)
        << hifus::test::readFile(dir.path() / "a.err");
    const std::string json = hifus::test::readFile(dir.path() / "a.json");
    for (const char* setting :
         {"\"transfer\": {\"Q\": 2.5, \"F\": 0.3}", "\"quasi_elastic\": {\"angle\": 170}", "\"masses\": null",
          "\"name\": \"aw\"", "\"numerics\": {\"dr\": 0.1, \"r_max\": 50,", "\"sigma_qel_ratio\": ["}) {
        EXPECT_THAT(json, testing::HasSubstr(setting));
    }
    const std::string first = hifus::test::readFile(dir.path() / "hifus-cc.csv");
    EXPECT_THAT(first, testing::HasSubstr("# transfer channel: Q = 2.5 MeV, F = 0.3 fm\n"));
    ASSERT_EQ(run(dir.path(), "run.toml --json >b.json 2>b.err"), 0);
    EXPECT_EQ(hifus::test::readFile(dir.path() / "hifus-cc.csv"), first);
    // The same run but for the structure's origin: the written TOML gives it.
    const std::string rerun = hifus::test::readFile(dir.path() / "b.json");
    EXPECT_EQ(rerun.substr(rerun.find("\"potential\"")), json.substr(json.find("\"potential\"")));
}

// 154Sm is a rotor with its 3- as a phonon on every band member: 16O's 2+
// and 3- (3 states) times 5 band levels times 2 = 30 channels. The TOML it
// writes describes the same run; `vibration = []` leaves the band alone (15
// channels).
// --describe solves nothing, so this costs no coupled-channels run.
TEST(CcProgram, RotorWithItsOctupoleRoundTripsThroughTheWrittenToml) {
    const hifus::test::TempDir dir;
    ASSERT_EQ(run(dir.path(), "16O+154Sm --energies 60 --potential aw --describe --write-toml r.toml >a.json 2>a.err"), 0);
    const std::string json = hifus::test::readFile(dir.path() / "a.json");
    EXPECT_THAT(json, testing::HasSubstr("\"channels\": 30,"));
    EXPECT_THAT(json, testing::HasSubstr("\"lambda\": 3, \"energy\": 1.0124, \"beta\": 0.0803, \"beta_coulomb\": 0.0803, "
                                         "\"phonons\": 1, \"source\": \"E(3-) RIPL-3 levels 2020; beta3 Kibedi, Spear 2002\", "
                                         "\"flags\": \"octupole-on-rotor\""));
    ASSERT_EQ(run(dir.path(), "r.toml --describe >b.json 2>b.err"), 0);
    const std::string rerun = hifus::test::readFile(dir.path() / "b.json");
    EXPECT_THAT(rerun, testing::HasSubstr("\"channels\": 30,"));
    // The same but for the structure's origin and the warning on r_max (the
    // written TOML gives it).
    auto settings = [](const std::string& text) {
        const std::size_t from = text.find("\"potential\"");
        return text.substr(from, text.find("\"warnings\"") - from);
    };
    EXPECT_EQ(settings(rerun), settings(json));
    hifus::test::writeFile(dir.path() / "band.toml", "reaction = \"16O + 154Sm\"\n[target]\nrotation = {}\nvibration = []\n"
                                                     "[energies]\nlist = [60]\n");
    ASSERT_EQ(run(dir.path(), "band.toml --describe >c.json 2>c.err"), 0);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "c.json"), testing::HasSubstr("\"channels\": 15,"));
}

// --masses chooses the table of the laboratory conversion, as hifus's does.
// 132Sn + 64Ni at E_lab = 600 MeV, E_cm = E_lab M_T / (M_P + M_T) with M = A u
// + D - Z m_e (CODATA 2018 u = 931.49410242 MeV, m_e = 0.51099895 MeV) and the
// mass excesses D of the two bundled tables (data/Mexcess95.dat: 132Sn
// -76.620970, 64Ni -67.095885 MeV; data/ame2020.dat: -76.546554, -67.099034):
// 195.84776756 MeV with ame1995, 195.84768068 MeV with ame2020, 8.7e-5 MeV
// apart. A table that is not there stops the run.
TEST(CcProgram, MassesChooseTheLabConversion) {
    const hifus::test::TempDir dir;
    const struct {
        const char* masses;
        double ecm;
    } cases[] = {{"ame1995", 195.8477675601339}, {"ame2020", 195.84768067521617}};
    for (const auto& c : cases) {
        ASSERT_EQ(run(dir.path(), std::string("132Sn+64Ni --energies 600 --lab --potential aw --describe --masses ") +
                                      c.masses + " >d.json 2>d.err"),
                  0)
            << hifus::test::readFile(dir.path() / "d.err");
        const std::string json = hifus::test::readFile(dir.path() / "d.json");
        EXPECT_THAT(json, testing::HasSubstr(std::string("\"masses\": {\"table\": \"") + c.masses +
                                             "\", \"lab_to_cm\": true}"));
        const std::size_t at = json.find("\"E\": [");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::stod(json.substr(at + 6)), c.ecm, 1e-9) << c.masses;
    }
    EXPECT_EQ(run(dir.path(), "132Sn+64Ni --energies 600 --lab --masses none.dat 2>d.err"), 2 << 8);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "d.err"), testing::HasSubstr("none.dat: no such file"));
}

}  // namespace
