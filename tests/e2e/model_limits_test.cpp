// Where the model has no answer, the run still prints its numbers but says so
// on stderr; where it has one, it says nothing.
#include <gtest/gtest.h>

#include <string>

#include "test_support.hpp"

namespace hifus {
namespace {

test::ProcessResult runOnBundledTable(const std::string& reaction) {
    test::TempDir dir;
    test::writeFile(dir.path() / "Mexcess95.dat", test::readFile(test::sourceDir() / "data" / "Mexcess95.dat"));
    return test::runHifusBinary(dir.path(), reaction + "\n");
}

TEST(ModelLimits, HeavySystemsWithoutABarrierOnTheGridAreFlagged) {
    // From Z1*Z2 of about 3200 the Woods-Saxon plus Coulomb potential still
    // rises at 7.0 fm, the innermost grid point: 88Sr + 208Pb (3116) is fine,
    // 90Zr + 208Pb (3280) is not.
    const struct {
        const char* reaction;
        const char* edgeWarning;  // nullptr: no warning at all
    } cases[] = {
        {"16 8 208 82", nullptr},
        {"88 38 208 82", nullptr},
        {"90 40 208 82",
         "hifus: warning: the potential still rises at 7.0 fm: no barrier within the grid; B0, hw and the cross "
         "sections are not physical for this system (Z1*Z2 = 3280)\n"},
        {"238 92 238 92",
         "hifus: warning: the potential still rises at 7.0 fm: no barrier within the grid; B0, hw and the cross "
         "sections are not physical for this system (Z1*Z2 = 8464)\n"},
    };
    for (const auto& c : cases) {
        const test::ProcessResult run = runOnBundledTable(c.reaction);
        EXPECT_EQ(run.exitCode, 0) << c.reaction;
        if (c.edgeWarning == nullptr) {
            EXPECT_EQ(run.err, "") << c.reaction;
            continue;
        }
        EXPECT_NE(run.err.find(c.edgeWarning), std::string::npos) << c.reaction << ": " << run.err;
        EXPECT_NE(run.err.find("energies have a negative fusion cross section; those values are not physical"),
                  std::string::npos)
            << c.reaction << ": " << run.err;
        EXPECT_NE(run.out.find("FUSION BARRIER: B0, R0, hw0="), std::string::npos) << "the numbers are still printed";
    }
}

TEST(ModelLimits, ExcitationEnergyIsTheMeanBarrierPlusQ) {
    // 16O + 208Pb on the bundled table: Bm = 75.4225... and Q = -46.4894...
    // print as the lines above it; their sum at four decimals is 28.9332.
    const test::ProcessResult run = runOnBundledTable("16 8 208 82");
    EXPECT_NE(run.out.find("Mean value of barrier by Deff: Bm =      75.4225\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Q=    -46.4894\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Excitation energy at Ecm=Bm:     28.9332\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace hifus
