// Builds the shared Numerov step body as the two-lane SSE2 kernel.
#define HIFUS_CC_LANES 2
#define HIFUS_CC_STEPS numerovStepsSse2
#include "cc/numerov_kernel.inc"
