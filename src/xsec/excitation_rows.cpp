#include "xsec/excitation_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <thread>

#include "share_work.hpp"
#include "xsec/excitation_constants.hpp"
#include "xsec/excitation_terms.hpp"
#include "xsec/pair_kernels.hpp"

namespace hifus {

using namespace xsec;

namespace {

// The terms of excitation_terms.cpp, with every piece that depends on B alone
// or on E alone formed once, by the same operations on the same operands in
// the same order as there: each row comes out the same to the last bit.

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
        const double Ze2 = (reaction.Z1 * reaction.Z2) * constants::model::kCoulombE2;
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

    // The lanes need E / B > 1.3 to hold on a prefix of the grid, which it
    // does when every B is positive: correctly rounded quotients keep the
    // order of the exact ones.
    bool lanesApply() const { return grid_.B.empty() || grid_.B.front() > 0; }

    xsec::PairGrid pairGrid() const {
        return {grid_.B.data(),    grid_.D1.data(),          grid_.D2.data(), grid_.D1g1.data(),
                grid_.Deff.data(), grid_.nuclearPart.data(), grid_.B.size(), exponentScale_,
                Dnorm_};
    }

    // Rows [first, first + count) of `rows` through a kernel of `lanes` lanes;
    // the lanes past the last row repeat it.
    void evaluateLanes(ExcitationRow* rows, std::size_t count, bool first, int lanes,
                       void (*kernel)(const xsec::PairGrid&, xsec::RowLanes&)) const {
        xsec::RowLanes group;
        for (int l = 0; l < lanes; ++l) {
            const double E = rows[std::min<std::size_t>(l, count - 1)].E;
            const RowTerms terms = rowTerms(E);
            group.E[l] = E;
            group.F[l] = terms.F;
            group.formFactorAtRc[l] = terms.formFactorAtRc;
            group.rootFactor[l] = terms.rootFactor;
            const auto end = std::partition_point(grid_.B.begin(), grid_.B.end(),
                                                  [E](double B) { return E / B > kClassicalRatio; });
            group.classicalEnd[l] = end - grid_.B.begin();
        }
        kernel(pairGrid(), group);
        for (std::size_t l = 0; l < count; ++l) {
            finish(rows[l], first && l == 0, group.S1[l], group.S2[l], group.S1g1[l], group.Sel[l]);
        }
    }

    void evaluate(ExcitationRow& row, bool first, RowScratch& scratch) const {
        constexpr double dB = kBarrierStep;
        const std::size_t n = grid_.B.size();
        const double* B = grid_.B.data();
        double* sigma = scratch.sigma.data();
        double* reflection = scratch.reflection.data();

        const double E = row.E;
        const auto [F, formFactorAtRc, rootFactor] = rowTerms(E);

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
        finish(row, first, S1, S2, S1g1, Sel);
    }

private:
    struct RowTerms {
        double F, formFactorAtRc, rootFactor;
    };

    RowTerms rowTerms(double E) const {
        const double F = wongNumerator_ / E;
        const double rc = Ze2_ / E;  // Coulomb distance of closest approach
        const double formFactorAtRc = 1 + std::exp((rc - Rint_) / kDiffuseness);
        const double rootFactor = std::sqrt(rootNumerator_ / E);
        return {F, formFactorAtRc, rootFactor};
    }

    void finish(ExcitationRow& row, bool first, double S1, double S2, double S1g1, double Sel) const {
        const double E = row.E;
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

std::size_t threadCount(int requested, std::size_t items, std::size_t pairsPerItem) {
    std::size_t count = 0;
    if (requested > 0) {
        count = static_cast<std::size_t>(requested);
    } else {
        count = std::max(1u, std::thread::hardware_concurrency());
        count = std::min(count, std::max<std::size_t>(1, items * pairsPerItem / kPairsPerThread));
    }
    return std::min(count, items);
}

struct LaneKernel {
    int lanes;
    void (*sum)(const xsec::PairGrid&, xsec::RowLanes&);
};

LaneKernel laneKernel(PairKernel kernel) {
    switch (kernel) {
#if HIFUS_PAIR_KERNELS
        case PairKernel::Sse2:
            return {2, xsec::sumPairsSse2};
        case PairKernel::Avx2:
            return {4, xsec::sumPairsAvx2};
        case PairKernel::Avx512:
            return {8, xsec::sumPairsAvx512};
#endif
        default:
            return {1, nullptr};
    }
}

}  // namespace

std::vector<PairKernel> availablePairKernels() {
    std::vector<PairKernel> kernels{PairKernel::Scalar};
#if HIFUS_PAIR_KERNELS
    kernels.push_back(PairKernel::Sse2);  // part of x86-64 itself
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) kernels.push_back(PairKernel::Avx2);
    if (__builtin_cpu_supports("avx512f")) kernels.push_back(PairKernel::Avx512);
#endif
    return kernels;
}

std::vector<ExcitationRow> excitationRows(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                          const BarrierDistribution& distribution, int nE) {
    static const PairKernel widest = availablePairKernels().back();
    return excitationRows(reaction, inputs, alpha, distribution, nE, widest);
}

std::vector<ExcitationRow> excitationRows(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                          const BarrierDistribution& distribution, int nE, PairKernel kernel) {
    std::vector<ExcitationRow> rows(static_cast<std::size_t>(std::max(nE, 0)));
    if (rows.empty()) return rows;

    double E = inputs.Emin;
    for (ExcitationRow& row : rows) {
        row.E = E;
        E = E + kEnergyStep;
    }

    const RowEvaluator evaluator(reaction, inputs, alpha, distribution);
    LaneKernel lanes = laneKernel(kernel);
    if (!evaluator.lanesApply()) lanes = {1, nullptr};
    const std::size_t width = static_cast<std::size_t>(lanes.lanes);
    const std::size_t groups = (rows.size() + width - 1) / width;
    const std::size_t threads = threadCount(inputs.threads, groups, width * evaluator.gridSize());
    std::vector<RowScratch> scratch(lanes.sum ? 0 : threads, RowScratch(evaluator.gridSize()));

    // Rows are independent of each other, so any thread may take any group.
    shareWork(groups, threads, [&](std::size_t thread, std::size_t k) {
        if (lanes.sum) {
            const std::size_t first = k * width;
            evaluator.evaluateLanes(&rows[first], std::min(width, rows.size() - first), k == 0, lanes.lanes, lanes.sum);
        } else {
            evaluator.evaluate(rows[k], k == 0, scratch[thread]);
        }
    });
    return rows;
}

}  // namespace hifus
