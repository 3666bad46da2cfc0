// The bundled table, data/Mexcess95.dat, and the script that makes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "masses/fusion_q_value.hpp"
#include "masses/mass_table.hpp"
#include "test_support.hpp"
#include "warning_lines.hpp"

namespace hifus {
namespace {

MassTable defaultTable() { return MassTable::load(test::sourceDir() / "data" / "Mexcess95.dat"); }

TEST(DefaultMassTable, QOfOxygenOnLeadIsTheEvaluationsMassBalance) {
    // Atomic masses (u) of the 1995 evaluation as the table's source lists them.
    constexpr double kOxygen16 = 15.9949146221;
    constexpr double kLead208 = 207.976636;
    constexpr double kThorium224 = 224.021459;
    constexpr double kMeVPerU = 931.494;
    const double expected = ((kOxygen16 - 16) + (kLead208 - 208) - (kThorium224 - 224)) * kMeVPerU;

    const MassTable table = defaultTable();
    ASSERT_FALSE(table.missing());
    std::vector<Warning> warnings;
    MassLookup lookup(table, warnings);
    const double Q = fusionQValue(lookup, 16, 8, 208, 82).Q;

    EXPECT_NEAR(Q, expected, 1e-3);
    EXPECT_NEAR(Q, -46.489, 1e-3);
    EXPECT_EQ(test::warningLines(warnings), "");
}

TEST(DefaultMassTable, SuperheavyCompoundNucleiGetModelValues) {
    const MassTable table = defaultTable();
    const struct {
        const char* label;
        double Aa, Za, Ab, Zb;
    } systems[] = {
        {"48Ca + 248Cm -> 296Lv", 48, 20, 248, 96},
        {"41Ca + 247Cm -> 288Lv", 41, 20, 247, 96},
        {"48Ca + 249Cf -> 297Og", 48, 20, 249, 98},
        {"41Ca + 251Cf -> 292Og", 41, 20, 251, 98},
    };
    for (const auto& s : systems) {
        std::vector<Warning> warnings;
        MassLookup lookup(table, warnings);
        const double Q = fusionQValue(lookup, s.Aa, s.Za, s.Ab, s.Zb).Q;
        EXPECT_EQ(test::warningLines(warnings), "") << s.label;
        // Hot fusion of these systems costs some 150 to 175 MeV.
        EXPECT_GT(Q, -185.0) << s.label;
        EXPECT_LT(Q, -140.0) << s.label;
    }
}

TEST(DefaultMassTable, IsWhatTheScriptMakes) {
    if (std::system("/usr/bin/python3 -c 'import periodictable' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Debian's python3-periodictable is not installed";
    }
    test::TempDir scratch;
    const std::string command = "cd '" + test::sourceDir().string() +
                                "' && /usr/bin/python3 tools/make_mass_table.py --check > '" +
                                (scratch.path() / "log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << test::readFile(scratch.path() / "log");
}

}  // namespace
}  // namespace hifus
