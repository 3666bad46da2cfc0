// Builds the shared Numerov step body as the one-lane scalar kernel.
#define HIFUS_CC_LANES 1
#define HIFUS_CC_STEPS numerovStepsScalar
#include "cc/numerov_kernel.inc"
