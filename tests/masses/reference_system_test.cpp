/*
 * Checks referenceSystem's choice of reference nuclei T1, T2 and shell weights s1, s2 for given
 * reactions. It also checks referenceGamma as a function of two Q-values and those weights.
 */
#include "masses/reference_system.hpp"

#include <gtest/gtest.h>

namespace hifus {
namespace {

// T1 and T2 are expected as integers taken from the reaction even when A is not; 16.7 gives 16.
TEST(ReferenceSystem, WhenTheRuleFires) {
    const struct {
        const char* name;
        Reaction reaction;
        bool applies;
        int T1, T2;
        double s1, s2;
    } cases[] = {
        {"16O + 208Pb fires on N2 = 126 alone", {16, 8, 208, 82}, true, 16, 208, 0.0, 1.0},
        {"48Ca + 208Pb fires on the mass rule", {48, 20, 208, 82}, true, 41, 208, 1.0, 1.0},
        {"12C + 92Zr does not fire", {12, 6, 92, 40}, false, 12, 92, 0.0, 0.0},
        {"A1 = T1 + 3 does not fire", {44, 20, 92, 40}, false, 41, 92, 0.0, 0.0},
        {"A1 just above T1 + 3 fires", {44.5, 20, 92, 40}, true, 41, 92, 0.0, 0.0},
        {"non-integer A truncates N", {16.7, 8, 92, 40}, false, 16, 92, 0.0, 0.0},
        {"Z = 110 is the last entry", {4, 2, 269, 110}, false, 4, 269, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        const ReferenceSystem reference = referenceSystem(c.reaction);
        EXPECT_EQ(reference.applies, c.applies) << c.name;
        EXPECT_EQ(reference.T1, c.T1) << c.name;
        EXPECT_EQ(reference.T2, c.T2) << c.name;
        EXPECT_EQ(reference.s1, c.s1) << c.name;
        EXPECT_EQ(reference.s2, c.s2) << c.name;
    }
}

TEST(ReferenceSystem, GammaFromTheQValueDifference) {
    ReferenceSystem oneShell;
    oneShell.s2 = 1.0;
    ReferenceSystem twoShells;
    twoShells.s1 = twoShells.s2 = 1.0;
    const ReferenceSystem noShell;

    // The expected values fit G = 1 + 0.5(s1 + s2), less 0.1 per MeV of d above 0 and plus 0.5 per
    // MeV below it, floored at 0.5. Here d is the first Q minus the second.
    EXPECT_EQ(referenceGamma(oneShell, -45.0, -45.0), 1.5) << "d = 0 adds the shell term only";
    // The slope is compared as double(0.1f), so the exact equality matches a float constant
    // widened to double.
    EXPECT_EQ(referenceGamma(twoShells, 3.0, 1.0), 2.0 - double(0.1f) * 2.0) << "d > 0 uses the slope 0.1";
    EXPECT_EQ(referenceGamma(noShell, 1.0, 1.5), 1.25) << "d < 0 uses the slope 0.5";
    EXPECT_EQ(referenceGamma(noShell, 10.0, 0.0), 0.5) << "G below 0.5 is raised to 0.5";
    EXPECT_EQ(referenceGamma(noShell, 0.0, -1.0), 1.0 - double(0.1f)) << "a small gain stays above the floor";
}

}  // namespace
}  // namespace hifus
