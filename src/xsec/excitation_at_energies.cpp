/*
 * Evaluates the excitation-function columns at given energies, each energy separately, by walking
 * the barrier grid once per energy and accumulating the fusion sums and the elastic sum term by
 * term.
 */
#include "xsec/excitation_at_energies.hpp"

#include "xsec/excitation_constants.hpp"
#include "xsec/excitation_terms.hpp"

namespace hifus {

std::vector<ExcitationRow> excitationAtEnergies(const Reaction& reaction, const ExcitationInputs& in, double alpha,
                                                const BarrierDistribution& distribution,
                                                std::span<const double> energies) {
    constexpr double dB = xsec::kBarrierStep;
    std::vector<ExcitationRow> rows;
    rows.reserve(energies.size());
    for (const double E : energies) {
        double S1 = 0.0, S2 = 0.0, S1g1 = 0.0, Sel = 0.0;
        distribution.walkGrid([&](double B) {
            const double sigma = sigmaWong(E, B, in.R0, in.hw);
            S1 = S1 + (sigma * distribution.D_1(B)) * dB;
            S2 = S2 + (sigma * distribution.D_2(B)) * dB;
            S1g1 = S1g1 + (sigma * distribution.D_1g1(B)) * dB;
            // Each elastic term is divided by Dnorm as it is added, in this grouping, to match the
            // rounding of the table's rows.
            Sel = Sel + ((elasticCorrection(E, B, reaction, in.R0) * Rrefl(E, B, in.hw)) * distribution.D_eff(B)) *
                            dB / distribution.Dnorm();
        });
        ExcitationRow row;
        row.E = E;
        // Each fusion column is the smaller of the D_1 sum and the mean of it
        // and the D_2 sum.
        row.Sigfus = (S1 + S2) * 0.5 > S1 ? S1 : (S1 + S2) * 0.5;
        row.SigfusGamma1 = S1g1 < (S1g1 + S2) * 0.5 ? S1g1 : (S1g1 + S2) * 0.5;
        row.Sigel = Sel;
        row.Sigqel = Sel + qTransfer(E, alpha, reaction, in.B0, distribution);
        // An exact comparison: an energy that differs from Emin only in its last bit keeps the
        // unscaled sums.
        if (E == in.Emin) {
            row.Sigel = 1;
            row.Sigqel = 1;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<ExcitationRow> excitationAtEnergies(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                                std::span<const double> energies) {
    // The distribution is rebuilt on every call, so repeated calls for one reaction should pass a
    // prebuilt one to the overload above.
    const BarrierDistribution distribution(inputs.B0, inputs.f, inputs.gamma);
    return excitationAtEnergies(reaction, inputs, alpha, distribution, energies);
}

}  // namespace hifus
