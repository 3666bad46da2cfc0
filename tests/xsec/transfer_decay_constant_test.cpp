#include "xsec/transfer_decay_constant.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "masses/mass_table.hpp"

#include "warning_lines.hpp"

namespace hifus {
namespace {

// Hydrogen has no neutron: "one neutron less" is no nucleus, so it is neither
// looked up nor named as A = 0; the run says what that means for alpha instead.
TEST(TransferDecayConstant, ANucleusWithoutANeutronIsExplainedNotLookedUp) {
    const std::string projectile =
        "the projectile has no neutron to transfer (A1 - 1 < 1): alpha and Sigqel are not physical\n";
    const std::string target =
        "the target has no neutron to transfer (A2 - 1 < 1): alpha and Sigqel are not physical\n";
    const struct {
        Reaction reaction;
        std::string expected;  // the explanations, in order
    } cases[] = {
        {{1, 1, 208, 82}, projectile},
        {{1.5, 1, 208, 82}, projectile},
        {{16, 8, 1, 1}, target},
        {{1, 1, 1, 1}, projectile + target},
        {{2, 1, 208, 82}, ""},
    };
    // A table that exists, so that every absent nuclide would be named.
    const MassTable table = MassTable::parse("16 8 0 -4.737\n", "Mexcess95.dat");
    for (const auto& c : cases) {
        std::vector<Warning> warnings;
        MassLookup masses(table, warnings);
        transferDecayConstant(c.reaction, masses, warnings);
        std::string explanations;
        std::istringstream lines(test::warningLines(warnings));
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.find("A = 0,"), std::string::npos) << line;
            if (line.find("no neutron") != std::string::npos) explanations += line + "\n";
        }
        EXPECT_EQ(explanations, c.expected) << c.reaction.A1 << " " << c.reaction.A2;
    }
}

}  // namespace
}  // namespace hifus
