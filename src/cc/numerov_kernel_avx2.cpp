// Builds the shared Numerov step body as the four-lane AVX2 kernel.
#define HIFUS_CC_LANES 4
#define HIFUS_CC_STEPS numerovStepsAvx2
#include "cc/numerov_kernel.inc"
