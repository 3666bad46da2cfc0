#include "xsec/excitation_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "format/record_format.hpp"
#include "masses/mass_table.hpp"
#include "report/console.hpp"
#include "report/run_files.hpp"
#include "xsec/excitation_at_energies.hpp"
#include "xsec/excitation_functions.hpp"
#include "xsec/transfer_decay_constant.hpp"

namespace hifus {
namespace {

constexpr double kEnergyStep = 0.1f;
constexpr double kF = 0.926f;

// The rows with every term evaluated per (E, B) pair as its formula reads,
// at the energies the fast rows accumulate: the reference they must match
// bit for bit.
std::vector<ExcitationRow> referenceRows(const Reaction& reaction, const ExcitationInputs& in, double alpha,
                                         const BarrierDistribution& distribution, int nE) {
    std::vector<double> energies;
    double E = in.Emin;
    for (int k = 1; k <= nE; ++k) {
        energies.push_back(E);
        E = E + kEnergyStep;
    }
    return excitationAtEnergies(reaction, in, alpha, distribution, energies);
}

// == would let -0 pass for +0, which prints differently.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

void expectSameRows(const std::vector<ExcitationRow>& fast, const std::vector<ExcitationRow>& reference) {
    ASSERT_EQ(fast.size(), reference.size());
    int mismatches = 0;
    for (std::size_t k = 0; k < fast.size() && mismatches < 5; ++k) {
        const ExcitationRow& a = fast[k];
        const ExcitationRow& b = reference[k];
        const bool same = bits(a.E) == bits(b.E) && bits(a.Sigfus) == bits(b.Sigfus) &&
                          bits(a.SigfusGamma1) == bits(b.SigfusGamma1) && bits(a.Sigel) == bits(b.Sigel) &&
                          bits(a.Sigqel) == bits(b.Sigqel);
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "row " << k << std::hexfloat << ": fast " << a.E << ' ' << a.Sigfus << ' '
                          << a.SigfusGamma1 << ' ' << a.Sigel << ' ' << a.Sigqel << ", reference " << b.E << ' '
                          << b.Sigfus << ' ' << b.SigfusGamma1 << ' ' << b.Sigel << ' ' << b.Sigqel;
        }
    }
}

struct RowCase {
    const char* name;
    Reaction reaction;
    double R0, B0, hw, gamma;
    double Emin;
    int nE;
};

// Barriers as the barrier search finds them for the real reactions. Every case
// reaches the classical form of the Wong formula (E/B > 1.3); all but the
// worked one have exponents 2 pi (E - B) / hw beyond the +-40 where the loop
// skips exponentials, 16O+208Pb, 238U+238U and the sharp barrier on both sides.
const RowCase kRowCases[] = {
    {"worked 16O+16O", {16, 8, 16, 8}, 8.5, 10, 3, 1.0, double(0.65f) * 10, 65},
    {"16O+208Pb, its gamma", {16, 8, 208, 82}, 11, 78.7201, 3.6539, 1.5, double(0.65f) * 78.7201, 512},
    {"48Ca+208Pb, its gamma, upper energies", {48, 20, 208, 82}, 12, 183.1121, 4.4809, 9.5452, 1.2 * 183.1121, 184},
    // A negative curvature turns the exponents round; the grid of 7235
    // barriers is kept, the energies are a few near B0.
    {"238U+238U near the barrier", {238, 92, 238, 92}, 7, 1629.1961, -27.7079, 1.0, 1629.1961, 12},
    // Exponents of several hundred: exp overflows, the reflection turns into
    // inf/inf, and rows into infinities and not-a-number, as the formulas give.
    {"a sharp barrier", {16, 8, 16, 8}, 8.5, 10, 0.02, 2.0, double(0.65f) * 10, 65},
};

const char* kernelName(PairKernel kernel) {
    switch (kernel) {
        case PairKernel::Scalar:
            return "scalar";
        case PairKernel::Sse2:
            return "SSE2";
        case PairKernel::Avx2:
            return "AVX2";
        case PairKernel::Avx512:
            return "AVX-512";
    }
    return "?";
}

TEST(ExcitationRows, BitIdenticalToThePerPairFormulasOnAnyNumberOfThreadsAndEveryKernel) {
    constexpr double kAlpha = 0.8425;
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.name);
        BarrierDistribution distribution(c.B0, kF, c.gamma);
        ExcitationInputs inputs{c.R0, c.B0, c.hw, c.Emin, 0.0, kF, c.gamma};
        const std::vector<ExcitationRow> reference = referenceRows(c.reaction, inputs, kAlpha, distribution, c.nE);
        for (int threads : {1, 2, 3, 7, 0}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            inputs.threads = threads;
            expectSameRows(excitationRows(c.reaction, inputs, kAlpha, distribution, c.nE), reference);
        }
        // Row counts that fill no group of lanes: the last group repeats its
        // last row in the spare lanes.
        for (PairKernel kernel : availablePairKernels()) {
            SCOPED_TRACE(kernelName(kernel));
            inputs.threads = 2;
            expectSameRows(excitationRows(c.reaction, inputs, kAlpha, distribution, c.nE, kernel), reference);
            const std::vector<ExcitationRow> few(reference.begin(), reference.begin() + std::min(c.nE, 7));
            expectSameRows(excitationRows(c.reaction, inputs, kAlpha, distribution, int(few.size()), kernel), few);
        }
    }
}

// The lanes skip calls whose results are known: exp below -746 is +0
// (ln 2^-1075 = -745.13), and log(1 + exp(x)) for 40 < x < 709 is x itself,
// powers of two aside. The rows above meet only some of those arguments; a
// libm that broke either would change the lanes' rows alone.
TEST(ExcitationRows, CallsTheLanesSkipGiveWhatTheyAssume) {
    for (double y : {-746.0, -746.5, -800.0, -1e4, -1e300}) EXPECT_EQ(bits(std::exp(y)), bits(0.0)) << y;

    std::vector<double> xs;
    for (double x = 40.0; x < 709; x += 0.0061803398875) xs.push_back(x);  // 110,000 arguments
    for (double p : {64.0, 128.0, 256.0, 512.0}) {
        xs.push_back(std::nextafter(p, 0.0));
        xs.push_back(std::nextafter(p, 1e3));
    }
    xs.push_back(std::nextafter(40.0, 1e3));
    xs.push_back(std::nextafter(709.0, 0.0));
    int wrong = 0;
    for (double x : xs) {
        if (x > 40 && bits(std::log(1 + std::exp(x))) != bits(x) && ++wrong <= 5) ADD_FAILURE() << std::hexfloat << x;
    }
}

TEST(ExcitationRows, TieAtTheClassicalSwitch) {
    // The first energy's ratio to a grid barrier is exactly the single-precision
    // 1.3, where the logarithmic form still holds; a wide barrier (hw = 30)
    // keeps it far from the classical one.
    const Reaction reaction{16, 8, 16, 8};
    BarrierDistribution distribution(10, kF, 1.0);
    double Emin = 0.0;
    distribution.walkGrid([&](double B) {
        if (Emin == 0.0 && (B * double(1.3f)) / B == double(1.3f)) Emin = B * double(1.3f);
    });
    ASSERT_NE(Emin, 0.0);

    const ExcitationInputs inputs{8.5, 10, 30, Emin, 0.0, kF, 1.0, 2};
    const std::vector<ExcitationRow> reference = referenceRows(reaction, inputs, 0.8425, distribution, 3);
    for (PairKernel kernel : availablePairKernels()) {
        SCOPED_TRACE(kernelName(kernel));
        expectSameRows(excitationRows(reaction, inputs, 0.8425, distribution, 3, kernel), reference);
    }
}

TEST(ExcitationRows, GridThroughZeroOnEveryKernel) {
    // f = 0.5 puts the lowest barrier at Bc2 - 3W = -7.5 for B0 = 10: E / B is
    // no longer largest at the bottom of the grid, so the classical Wong
    // region is no prefix of it, and grid points of -0.0 or so give E / B of
    // +-inf.
    const Reaction reaction{16, 8, 16, 8};
    BarrierDistribution distribution(10, 0.5, 1.0);
    ASSERT_LT(distribution.parameters().Blo, 0.0);
    const ExcitationInputs inputs{8.5, 10, 3, double(0.65f) * 10, 0.0, 0.5, 1.0, 2};
    const std::vector<ExcitationRow> reference = referenceRows(reaction, inputs, 0.8425, distribution, 21);
    for (PairKernel kernel : availablePairKernels()) {
        SCOPED_TRACE(kernelName(kernel));
        expectSameRows(excitationRows(reaction, inputs, 0.8425, distribution, 21, kernel), reference);
    }
}

TEST(ExcitationRows, NoEnergiesNoRows) {
    BarrierDistribution distribution(10, kF, 1.0);
    const ExcitationInputs inputs{8.5, 10, 3, 6.5, 0.0, kF, 1.0};
    EXPECT_TRUE(excitationRows({16, 8, 16, 8}, inputs, 0.8425, distribution, 0).empty());
    EXPECT_TRUE(excitationRows({16, 8, 16, 8}, inputs, 0.8425, distribution, -3).empty());
}

// Mass excesses (MeV) of the oxygen isotopes the transfer term needs and of
// the compound nucleus 32S.
constexpr const char* kMassFixture =
    "15 8 0 2.855\n"
    "16 8 0 -4.737\n"
    "17 8 0 -0.809\n"
    "32 16 0 -26.016\n";

struct Written {
    std::string xsecout, deff, console;
};

Written writeAll(const Reaction& reaction, const ExcitationInputs& inputs) {
    const MassTable table = MassTable::parse(kMassFixture, "fixture");
    std::ostringstream xsecout, deff, console;
    std::vector<Warning> warnings;
    MassLookup masses(table, warnings);
    const ExcitationResult computed = excitationFunctions(reaction, masses, inputs, warnings);
    writeExcitationFiles(inputs, computed, xsecout, deff);
    writeExcitationConsole(computed, console);
    return {xsecout.str(), deff.str(), console.str()};
}

TEST(ExcitationRows, WrittenFilesAreTheSameBytesOnAnyNumberOfThreads) {
    const Reaction reaction{16, 8, 16, 8};
    ExcitationInputs inputs{8.5, 10, 3, double(0.65f) * 10, double(1.3f) * 10, kF, 1.5};

    // The rows of XSECOUT.DAT, after its five header records, as the
    // reference rows print.
    const MassTable table = MassTable::parse(kMassFixture, "fixture");
    std::vector<Warning> warnings;
    MassLookup masses(table, warnings);
    const double alpha = transferDecayConstant(reaction, masses, warnings);
    BarrierDistribution distribution(inputs.B0, inputs.f, inputs.gamma);
    std::ostringstream referenceText;
    const fmt::RecordFormat row("(6F15.9)");
    for (const ExcitationRow& r : referenceRows(reaction, inputs, alpha, distribution, 65)) {
        row.write(referenceText, {r.E, r.Sigfus, r.SigfusGamma1, r.Sigel, r.Sigqel});
    }

    inputs.threads = 1;
    const Written single = writeAll(reaction, inputs);
    std::size_t headerEnd = 0;
    for (int record = 0; record < 5; ++record) headerEnd = single.xsecout.find('\n', headerEnd) + 1;
    EXPECT_EQ(single.xsecout.substr(headerEnd), referenceText.str());

    for (int threads : {2, 3, 7, 0}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        inputs.threads = threads;
        const Written several = writeAll(reaction, inputs);
        EXPECT_EQ(several.xsecout, single.xsecout);
        EXPECT_EQ(several.deff, single.deff);
        EXPECT_EQ(several.console, single.console);
    }
}

}  // namespace
}  // namespace hifus
