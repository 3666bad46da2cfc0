#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

// Inert 16O + 144Sm at one energy: the cheapest run the program makes.
constexpr const char* kGood = R"(reaction = "16O + 144Sm"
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

// Exit 2 and the message on a bad input, no CSV; the CSV on a good one.
TEST(CcProgram, WritesTheCsvOrRefusesWithExitTwo) {
    const hifus::test::TempDir dir;
    hifus::test::writeFile(dir.path() / "good.toml", kGood);
    // A pair-transfer channel on line 6, which the program refuses.
    hifus::test::writeFile(dir.path() / "bad.inp",
                           "16,8,144,62\n1.2, 0, 1.06, 0\n1.66 0.11 2 1\n1.81,0.21,3,1\n6.13,0.73,3,1\n1,2.5,0.3\n"
                           "105.1,1.1,0.75\n58,64,3\n20,0.05\n");
    EXPECT_EQ(run(dir.path(), "--classic bad.inp 2>err.txt"), 2 << 8);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "err.txt"), testing::HasSubstr("bad.inp: line 6: N_trans = 1"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "hifus-cc.csv"));
    EXPECT_EQ(run(dir.path(), "good.toml >out.txt"), 0);
    EXPECT_THAT(hifus::test::readFile(dir.path() / "hifus-cc.csv"),
                testing::HasSubstr("E,sigma_fus,sigma_bare,mean_l,D_fus,D_bare\n64,"));
    EXPECT_THAT(hifus::test::readFile(dir.path() / "out.txt"), testing::HasSubstr("sigma_fus (mb)"));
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

}  // namespace
