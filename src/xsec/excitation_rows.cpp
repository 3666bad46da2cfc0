#include "xsec/excitation_rows.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <thread>

#include "xsec/excitation_constants.hpp"
#include "xsec/excitation_terms.hpp"

namespace hifus {

using namespace xsec;

namespace {

// The terms of excitation_terms.cpp, with every piece that depends on B alone
// or on E alone formed once, by the same operations on the same operands in
// the same order as there: each row comes out the same to the last bit.

// exp(40) > 2^57, so beyond +-40 the sum 1 + exp(z) rounds to 1 (z < -40) or
// to exp(z) itself (z > 40), whatever the last bits of the exponential. Then
// log(1 + exp(x)) is log(1), exactly +0, with no call of exp; t / (1 + t) is
// exactly 1 for t = exp(y), y > 40, with no call either, and t for y < -40.
constexpr double kNegligibleExponent = 40;
// exp stays finite below this (it overflows at 709.78), so t / (1 + t) is t / t;
// further up t may be inf and the quotient not a number: the arithmetic runs.
constexpr double kFiniteExponent = 700;

// Fewest (E, B) pairs, about half a millisecond of work, worth a thread of
// their own when the count is left to the loop.
constexpr std::size_t kPairsPerThread = 50000;

// What each row needs of the barrier grid, one entry per grid point.
struct Grid {
    std::vector<double> B, D1, D2, D1g1, Deff;
    std::vector<double> nuclearPart;  // numerator of VN: (B - Ze2/R0) * (1 + exp((R0 - Rint)/a))
};

// A thread's room for the per-pair terms of one row.
struct RowScratch {
    explicit RowScratch(std::size_t gridPoints) : sigma(gridPoints), reflection(gridPoints) {}
    std::vector<double> sigma, reflection;
};

class RowEvaluator {
public:
    RowEvaluator(const Reaction& reaction, const ExcitationInputs& in, double alpha,
                 const BarrierDistribution& distribution)
        : reaction_(reaction), B0_(in.B0), alpha_(alpha), distribution_(distribution), Dnorm_(distribution.Dnorm()) {
        const double Ze2 = (reaction.Z1 * reaction.Z2) * kCoulombConstant;
        const double Rint = WoodsSaxonPotential(reaction).radius();
        const double coulombAtR0 = Ze2 / in.R0;
        const double formFactorAtR0 = 1 + std::exp((in.R0 - Rint) / kDiffuseness);
        Ze2_ = Ze2;
        Rint_ = Rint;
        rootNumerator_ = kPi * Ze2 / kDiffuseness;
        wongNumerator_ = (in.R0 * in.R0) * in.hw * 0.5;
        exponentScale_ = kTwoPi / in.hw;

        distribution.walkGrid([&](double B) {
            grid_.B.push_back(B);
            grid_.D1.push_back(distribution.D_1(B));
            grid_.D2.push_back(distribution.D_2(B));
            grid_.D1g1.push_back(distribution.D_1g1(B));
            grid_.Deff.push_back(distribution.D_eff(B));
            grid_.nuclearPart.push_back((B - coulombAtR0) * formFactorAtR0);
        });
    }

    std::size_t gridSize() const { return grid_.B.size(); }

    void evaluate(ExcitationRow& row, bool first, RowScratch& scratch) const {
        constexpr double dB = BarrierDistribution::kBarrierStep;
        const std::size_t n = grid_.B.size();
        const double* B = grid_.B.data();
        double* sigma = scratch.sigma.data();
        double* reflection = scratch.reflection.data();

        const double E = row.E;
        const double F = wongNumerator_ / E;
        const double rc = Ze2_ / E;  // Coulomb distance of closest approach
        const double formFactorAtRc = 1 + std::exp((rc - Rint_) / kDiffuseness);
        const double rootFactor = std::sqrt(rootNumerator_ / E);

        // The exponentials and logarithms first, so that the sums below run
        // without calls in between.
        for (std::size_t j = 0; j < n; ++j) {
            const double EminusB = E - B[j];

            // sigmaWong
            const double x = exponentScale_ * EminusB;
            if (E / B[j] > kClassicalRatio) {
                sigma[j] = (F * x) * kMillibarnPerFm2;
            } else {
                // log(1) is exactly +0.
                const double logTerm = x < -kNegligibleExponent ? 0.0 : std::log(1 + std::exp(x));
                sigma[j] = (F * logTerm) * kMillibarnPerFm2;
            }

            // Rrefl = t / (1 + t)
            const double y = -EminusB * exponentScale_;
            if (y > kNegligibleExponent && y < kFiniteExponent) {
                reflection[j] = 1.0;  // t / t
            } else {
                const double t = std::exp(y);
                reflection[j] = y < -kNegligibleExponent ? t : t / (1 + t);  // t / 1
            }
        }

        double S1 = 0.0, S2 = 0.0, S1g1 = 0.0, Sel = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            S1 = S1 + (sigma[j] * grid_.D1[j]) * dB;
            S2 = S2 + (sigma[j] * grid_.D2[j]) * dB;
            S1g1 = S1g1 + (sigma[j] * grid_.D1g1[j]) * dB;

            // elasticCorrection
            const double VN = grid_.nuclearPart[j] / formFactorAtRc;
            const double corr = 1 + (VN / E) * rootFactor;
            Sel = Sel + ((corr * reflection[j]) * grid_.Deff[j]) * dB / Dnorm_;
        }

        // Each fusion column is the smaller of the D_1 sum and the mean of it
        // and the D_2 sum.
        row.Sigfus = (S1 + S2) * 0.5 > S1 ? S1 : (S1 + S2) * 0.5;
        row.SigfusGamma1 = S1g1 < (S1g1 + S2) * 0.5 ? S1g1 : (S1g1 + S2) * 0.5;
        const double transfer = qTransfer(E, alpha_, reaction_, B0_, distribution_);
        row.Sigel = Sel;
        row.Sigqel = Sel + transfer;
        if (first) {  // the lowest energy sets the scale of both
            row.Sigel = 1;
            row.Sigqel = 1;
        }
    }

private:
    const Reaction& reaction_;
    double B0_;
    double alpha_;
    const BarrierDistribution& distribution_;
    double Dnorm_;
    double Ze2_ = 0.0;
    double Rint_ = 0.0;
    double rootNumerator_ = 0.0;  // pi Ze2 / a
    double wongNumerator_ = 0.0;  // R0^2 hw / 2
    double exponentScale_ = 0.0;  // 2 pi / hw
    Grid grid_;
};

std::size_t threadCount(int requested, std::size_t rows, std::size_t gridPoints) {
    std::size_t count = 0;
    if (requested > 0) {
        count = static_cast<std::size_t>(requested);
    } else {
        count = std::max(1u, std::thread::hardware_concurrency());
        count = std::min(count, std::max<std::size_t>(1, rows * gridPoints / kPairsPerThread));
    }
    return std::min(count, rows);
}

}  // namespace

std::vector<ExcitationRow> excitationRows(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                          const BarrierDistribution& distribution, int nE) {
    std::vector<ExcitationRow> rows(static_cast<std::size_t>(std::max(nE, 0)));
    if (rows.empty()) return rows;

    double E = inputs.Emin;
    for (ExcitationRow& row : rows) {
        row.E = E;
        E = E + kEnergyStep;
    }

    const RowEvaluator evaluator(reaction, inputs, alpha, distribution);
    const std::size_t threads = threadCount(inputs.threads, rows.size(), evaluator.gridSize());
    std::vector<RowScratch> scratch(threads, RowScratch(evaluator.gridSize()));

    // Rows are independent of each other, so any thread may take any row.
    std::atomic<std::size_t> next{0};
    const auto work = [&](RowScratch& room) {
        for (std::size_t k = next.fetch_add(1, std::memory_order_relaxed); k < rows.size();
             k = next.fetch_add(1, std::memory_order_relaxed)) {
            evaluator.evaluate(rows[k], k == 0, room);
        }
    };

    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([&work, &room = scratch[i]] { work(room); });
        } catch (const std::system_error&) {
            break;  // the threads already running share out the rows left
        }
    }
    work(scratch[0]);
    helpers.clear();  // joins
    return rows;
}

}  // namespace hifus
