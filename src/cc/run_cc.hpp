#pragma once

#include "cc/cc_input.hpp"
#include "cc/cc_result.hpp"
#include "cc/numerov_kernel.hpp"

namespace hifus::cc {

// Coupled and uncoupled fusion at every energy of the input. The coupling
// matrices are computed once; the energies run in parallel, with results that
// do not depend on the number of threads.
CcResult runCc(const CcInput& input);
// The same on a kernel of choice (the one above takes defaultCcKernel());
// the results agree across kernels to the last bit.
CcResult runCc(const CcInput& input, CcKernel kernel);

}  // namespace hifus::cc
