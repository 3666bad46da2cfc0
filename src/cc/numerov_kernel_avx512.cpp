// Builds the shared Numerov step body as the eight-lane AVX-512 kernel.
#define HIFUS_CC_LANES 8
#define HIFUS_CC_STEPS numerovStepsAvx512
#include "cc/numerov_kernel.inc"
