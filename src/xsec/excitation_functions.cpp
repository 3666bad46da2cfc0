/*
 * Computes one reaction's excitation functions: the transfer decay constant, the barrier
 * distribution, the energy rows from Emin upward in kEnergyStep steps, and the distribution's
 * statistics and table.
 */
#include "xsec/excitation_functions.hpp"

#include "format/truncated_count.hpp"
#include "xsec/excitation_constants.hpp"
#include "xsec/transfer_decay_constant.hpp"

namespace hifus {

ExcitationResult excitationFunctions(const Reaction& reaction, MassLookup& masses, const ExcitationInputs& in,
                                     std::vector<Warning>& warnings) {
    ExcitationResult result;
    result.alpha = transferDecayConstant(reaction, masses, warnings);

    const BarrierDistribution distribution(in.B0, in.f, in.gamma);
    // The energy step is added to Emax before dividing, so that Emax itself can count as a point;
    // the quotient is then truncated to a count.
    const int nE = fmt::truncatedCount(((in.Emax + xsec::kEnergyStep) - in.Emin) / xsec::kEnergyStep);

    result.rows = excitationRows(reaction, in, result.alpha, distribution, nE);
    // The statistics are reported from the first energy step on, the table
    // from the second.
    if (nE >= 1) {
        result.DeffFirstMoment = distribution.DeffFirstMoment();
        result.Bm = distribution.Bm();
        result.Bmp = distribution.Bmp();
    }
    // Deff.DAT is produced only when there are two rows or more.
    if (result.rows.size() >= 2) result.deffTable = distribution.table();
    return result;
}

}  // namespace hifus
