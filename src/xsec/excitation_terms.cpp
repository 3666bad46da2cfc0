#include "xsec/excitation_terms.hpp"

#include <cmath>

#include "xsec/excitation_constants.hpp"

namespace hifus {

using namespace xsec;

double sigmaWong(double E, double B, double R0, double hw) {
    const double x = (kTwoPi / hw) * (E - B);
    const double F = ((R0 * R0) * hw * 0.5) / E;
    if (E / B > kClassicalRatio) return (F * x) * kMillibarnPerFm2;  // avoids exp overflow far above the barrier
    return (F * std::log(1 + std::exp(x))) * kMillibarnPerFm2;
}

double Rrefl(double E, double B, double hw) {
    const double t = std::exp(-(E - B) * (kTwoPi / hw));
    return t / (1 + t);
}

double elasticCorrection(double E, double B, const Reaction& reaction, double R0) {
    const double Ze2 = (reaction.Z1 * reaction.Z2) * constants::model::kCoulombE2;
    const double rc = Ze2 / E;  // Coulomb distance of closest approach
    const double Rint = WoodsSaxonPotential(reaction).radius();
    // Nuclear part of the barrier at R0, carried to rc by the ratio of
    // Woods-Saxon form factors.
    const double VN = (B - Ze2 / R0) * (1 + std::exp((R0 - Rint) / kDiffuseness)) /
                      (1 + std::exp((rc - Rint) / kDiffuseness));
    return 1 + (VN / E) * std::sqrt((kPi * Ze2 / kDiffuseness) / E);
}

double qTransfer(double E, double alpha, const Reaction& reaction, double B0, const BarrierDistribution& distribution) {
    const double K = ((reaction.Z1 * (2 * alpha)) * reaction.Z2) * constants::model::kCoulombE2;  // exp(-K/E) = exp(-2 alpha rc)
    const double D2E = distribution.D_2(E);
    const double D2B0 = distribution.D_2(B0);
    const double ratio = D2B0 / std::exp(-K / B0);
    const double Bm = distribution.Bm();
    const double Bup = 2 * B0 - Bm;

    // Later rules replace earlier ones: with Bm > B0 the energies from Bup up
    // to Bm take D2E.
    double q = 0.0;
    if (E < Bm) q = std::exp(-K / E) * ratio;
    if (Bm <= E && E < Bup) q = D2E * (1 + ((Bup - E) / (Bup - Bm)) * (std::exp(-K / Bm) * ratio / D2E - 1));
    if (E >= Bup) q = D2E;
    return q;
}

}  // namespace hifus
