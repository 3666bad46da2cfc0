// The default numerics (dr = 0.05 fm, r_max = 50 fm, the partial-wave sum's
// cut) against finer ones on a table of systems, below, near and above the
// barrier. The tolerances are what the defaults achieve, measured by this
// comparison (the README quotes them):
//   dr: against dr/2, 2e-4 (the largest change, 1.1e-4, is 58Ni+64Ni);
//   partial waves: against a cut 1e4 times tighter, 1e-4 (the cut at a
//   share of 1e-5 moves sigma by up to 3e-5 on the cases of bench/cc-cases);
//   r_max: against 150 fm, 1e-3 for 16O+144Sm (5e-4 measured) and 5e-3 for
//   58Ni+64Ni (3.5e-3). The Coulomb coupling beyond r_max excites the states
//   out to about hbar v / E_x; for the 82 keV band of 154Sm that is
//   ~200 fm, so there the default is only within 4e-2 of 150 fm (2.5e-2
//   measured, another 0.5 % to 300 fm): such a band needs a larger r_max.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cc/oxygen_samarium.hpp"
#include "cc/run_cc.hpp"

namespace hifus::cc {
namespace {

struct Case {
    std::string name;
    CcInput input;
    double rMaxTolerance;
};

VibrationalMode vibration(int lambda, double energy, double beta) {
    return VibrationalMode{lambda, energy, beta, beta, 1};
}

std::vector<Case> cases() {
    std::vector<Case> out;
    {
        // Published example of coupled-channels fusion: 2+ and 3- of 144Sm.
        CcInput in;
        in.AP = 16, in.ZP = 8, in.AT = 144, in.ZT = 62;
        in.potential = BarePotential{105.1, 1.1 * (std::cbrt(16.0) + std::cbrt(144.0)), 0.75};
        in.target.kind = NucleusStructure::Kind::Vibrational;
        in.target.radiusParameter = 1.06;
        in.target.modes = {vibration(2, 1.66, 0.11), vibration(3, 1.81, 0.21)};
        in.energies = {56, 60, 64};
        out.push_back({"16O+144Sm", in, 1e-3});
    }
    {
        // Both nuclei vibrate; hifus's own potential.
        CcInput in;
        in.AP = 58, in.ZP = 28, in.AT = 64, in.ZT = 28;
        in.projectile.kind = in.target.kind = NucleusStructure::Kind::Vibrational;
        in.projectile.radiusParameter = in.target.radiusParameter = 1.2;
        in.projectile.modes = {vibration(2, 1.454, 0.18)};
        in.target.modes = {vibration(2, 1.346, 0.16)};
        in.energies = {88, 94, 100};
        out.push_back({"58Ni+64Ni", in, 5e-3});
    }
    {
        CcInput in = oxygen16Samarium154();
        in.energies = {54, 60, 66};
        out.push_back({"16O+154Sm", in, 4e-2});
    }
    return out;
}

void expectClose(const CcResult& a, const CcResult& b, double tolerance, const std::string& what) {
    for (std::size_t i = 0; i < a.energies.size(); ++i) {
        EXPECT_NEAR(a.energies[i].sigmaFus / b.energies[i].sigmaFus, 1.0, tolerance)
            << what << " at E = " << a.energies[i].energy << " MeV";
    }
}

TEST(Convergence, DefaultNumericsAgainstFinerOnes) {
    for (const Case& c : cases()) {
        const CcResult defaults = runCc(c.input);
        EXPECT_EQ(c.input.numerics.rMax, 50.0);

        CcInput finer = c.input;
        finer.numerics.dr = c.input.numerics.dr / 2;
        expectClose(defaults, runCc(finer), 2e-4, c.name + ", dr/2");

        finer = c.input;
        finer.numerics.jTolerance = c.input.numerics.jTolerance * 1e-4;
        expectClose(defaults, runCc(finer), 1e-4, c.name + ", partial waves");

        finer = c.input;
        finer.numerics.rMax = 150;
        expectClose(defaults, runCc(finer), c.rMaxTolerance, c.name + ", r_max = 150 fm");
    }
}

}  // namespace
}  // namespace hifus::cc
