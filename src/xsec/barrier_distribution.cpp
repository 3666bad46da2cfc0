#include "xsec/barrier_distribution.hpp"

#include <cmath>

#include "format/list_record.hpp"
#include "format/record_format.hpp"

namespace hifus {
namespace {

// 2*sqrt(pi) for the single-precision pi 3.1415925, so that each Gaussian
// integrates to 1. A double constant: keep its digits, it lies one ulp above
// the rounded square root.
constexpr double kGaussianNorm = 3.5449076166207742;

// Truncated toward zero; a quotient that is not a number or lies beyond the int
// range gives no points instead of an undefined conversion.
int truncatedCount(double quotient) {
    constexpr double kIntLimit = 2147483648.0;
    if (!(quotient > 0.0) || !(quotient < kIntLimit)) return 0;
    return static_cast<int>(quotient);
}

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
    p_.nB = truncatedCount(((((kBarrierStep + threeW) + threeW) + p_.Bc2) - p_.Bc2) / kBarrierStep);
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

void BarrierDistribution::takeStatistics(double& DeffFirstMoment) {
    double maximum = 0.0;
    walkGrid([&](double B) {
        const double d = D_eff(B);
        DeffFirstMoment = DeffFirstMoment + (B * d) * kBarrierStep;
        Dnorm_ = Dnorm_ + d * kBarrierStep;
        if (d > maximum) {  // strict: the lowest of equal maxima stays
            maximum = d;
            Bmp_ = B;
        }
    });
    Bm_ = DeffFirstMoment / Dnorm_;
}

void BarrierDistribution::writeTable(std::ostream& deff) const {
    static const fmt::RecordFormat kRow("(4F12.6)");
    walkGrid([&](double B) { kRow.write(deff, {B, D_eff(B) / Dnorm_, D_1(B), D_2(B)}); });
}

void BarrierDistribution::writeSummary(std::ostream& console, std::ostream& deff) const {
    static const fmt::RecordFormat kMeanLine("('Mean value of barrier by Deff: Bm = ',F12.4)");
    static const fmt::RecordFormat kPeakLine("('Most probable barrier height : Bmp= ',F12.4)");
    kMeanLine.write(console, {Bm_});
    kPeakLine.write(console, {Bmp_});
    fmt::writeListRecord(deff, {"======================================================"});
    kMeanLine.write(deff, {Bm_});
    kPeakLine.write(deff, {Bmp_});
}

}  // namespace hifus
