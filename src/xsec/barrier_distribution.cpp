#include "xsec/barrier_distribution.hpp"

#include <cmath>

#include "format/truncated_count.hpp"

namespace hifus {
namespace {

// 2*sqrt(pi) for the single-precision pi 3.1415925, so that each Gaussian
// integrates to 1. A double constant: keep its digits, it lies one ulp above
// the rounded square root.
constexpr double kGaussianNorm = 3.5449076166207742;

}  // namespace

BarrierDistribution::BarrierDistribution(double B0, double f, double gamma) {
    p_.gamma = gamma;
    p_.Bf = f * B0;
    p_.W = B0 - p_.Bf;
    p_.Bc1 = p_.Bf + 0.25 * p_.W;
    p_.Bc2 = p_.Bf + 0.5 * p_.W;
    const double halfWidth = 0.25 * p_.W + 0.25 * p_.W;
    p_.S1 = halfWidth * halfWidth;
    const double fullWidth = 0.5 * p_.W + 0.5 * p_.W;
    p_.S2 = fullWidth * fullWidth;
    p_.N1 = kGaussianNorm * (0.25 * p_.W);
    p_.N0 = p_.N1 / std::sqrt(gamma);
    p_.N2 = kGaussianNorm * (0.5 * p_.W);

    // The grid spans Bc2 +- 3W; the count comes from this exact order of
    // operations, which truncates 333.9999993 to 333 for B0 = 75.
    const double threeW = 6 * (0.5 * p_.W);
    p_.Blo = p_.Bc2 - threeW;
    p_.nB = fmt::truncatedCount(((((kBarrierStep + threeW) + threeW) + p_.Bc2) - p_.Bc2) / kBarrierStep);

    double maximum = 0.0;
    walkGrid([&](double B) {
        const double d = D_eff(B);
        DeffFirstMoment_ = DeffFirstMoment_ + (B * d) * kBarrierStep;
        Dnorm_ = Dnorm_ + d * kBarrierStep;
        if (d > maximum) {  // strict: the lowest of equal maxima stays
            maximum = d;
            Bmp_ = B;
        }
    });
    Bm_ = DeffFirstMoment_ / Dnorm_;
}

double BarrierDistribution::D_1(double B) const {
    const double d = B - p_.Bc1;
    return std::exp(-(p_.gamma * (d * d)) / p_.S1) / p_.N0;
}

double BarrierDistribution::D_1g1(double B) const {
    const double d = B - p_.Bc1;
    return std::exp(-(d * d) / p_.S1) / p_.N1;
}

double BarrierDistribution::D_2(double B) const {
    const double d = B - p_.Bc2;
    return std::exp(-(d * d) / p_.S2) / p_.N2;
}

double BarrierDistribution::D_eff(double B) const {
    const double d1 = D_1(B);
    const double d2 = D_2(B);
    if (d1 <= d2 && B < p_.Bf) return d1;
    return (d1 + d2) * 0.5;
}

std::vector<DeffRow> BarrierDistribution::table() const {
    std::vector<DeffRow> rows;
    rows.reserve(static_cast<std::size_t>(p_.nB));
    walkGrid([&](double B) { rows.push_back({B, D_eff(B) / Dnorm_, D_1(B), D_2(B)}); });
    return rows;
}

}  // namespace hifus
