#pragma once

#include <vector>

#include "reaction.hpp"
#include "xsec/barrier_distribution.hpp"
#include "xsec/excitation_inputs.hpp"

namespace hifus {

// One record of XSECOUT.DAT.
struct ExcitationRow {
    double E = 0.0;
    double Sigfus = 0.0;
    double SigfusGamma1 = 0.0;
    double Sigel = 0.0;
    double Sigqel = 0.0;
};

// The nE rows at E = Emin, Emin + dE, ... (accumulated), each summed over the
// barrier grid in grid order, the first with Sigel = Sigqel = 1. The rows are shared out
// among inputs.threads threads (0: up to one per core); every row is the same,
// bit for bit, whatever the number of threads.
std::vector<ExcitationRow> excitationRows(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                          const BarrierDistribution& distribution, int nE);

// The ways the (E, B) pairs can be summed: one pair at a time, or 2, 4 or 8
// rows side by side in SSE2, AVX2 or AVX-512 lanes. All give the same rows.
enum class PairKernel { Scalar, Sse2, Avx2, Avx512 };

// Those this build and CPU can run, narrowest first.
std::vector<PairKernel> availablePairKernels();

// The rows through the given kernel, one of availablePairKernels(); the
// function above takes the widest.
std::vector<ExcitationRow> excitationRows(const Reaction& reaction, const ExcitationInputs& inputs, double alpha,
                                          const BarrierDistribution& distribution, int nE, PairKernel kernel);

}  // namespace hifus
