#pragma once

#include <span>
#include <vector>

#include "reaction.hpp"
#include "xsec/barrier_distribution.hpp"
#include "xsec/excitation_inputs.hpp"
#include "xsec/excitation_rows.hpp"

namespace hifus {

// The excitation-function columns at any centre-of-mass energies (MeV), for a
// fit to measured points: each summed over the barrier grid in grid order by
// the per-pair terms of excitation_terms.hpp, as a row of XSECOUT.DAT is, so
// that at the table's own energies the values are the table's, bit for bit.
//
// The table sets Sigel = Sigqel = 1 at its lowest energy, inputs.Emin, as the
// scale of both columns. Here that holds where E equals inputs.Emin exactly;
// at every other energy, lower ones included, they are the sums unscaled
// (near 1 well below the barrier, where the reflection is complete).
//
// Sequential: a fit asks for few energies at a time. `alpha` is the run's
// transfer decay constant, `distribution` the one of `inputs`.
std::vector<ExcitationRow> excitationAtEnergies(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                                const BarrierDistribution& distribution,
                                                std::span<const double> energies);

// The same with the distribution of `inputs` built for the call.
std::vector<ExcitationRow> excitationAtEnergies(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                                std::span<const double> energies);

}  // namespace hifus
