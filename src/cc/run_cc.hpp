#pragma once

#include "cc/cc_input.hpp"
#include "cc/cc_result.hpp"

namespace hifus::cc {

// Coupled and uncoupled fusion at every energy of the input. The coupling
// matrices are computed once; the energies run in parallel, with results that
// do not depend on the number of threads.
CcResult runCc(const CcInput& input);

}  // namespace hifus::cc
