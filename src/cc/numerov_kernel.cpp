/*
 * Reports which Numerov kernels this build and CPU can run, with their names and lane widths. It
 * picks one from HIFUS_CC_KERNEL, or the widest if that is unset, and routes step calls to it. In
 * a build without HIFUS_CC_KERNELS only scalar is listed, and every call falls through to the
 * scalar steps.
 */
#include "cc/numerov_kernel.hpp"

#include <cstdlib>
#include <string>

#include "cc/cc_input.hpp"

namespace hifus::cc {

std::vector<CcKernel> availableCcKernels() {
    std::vector<CcKernel> kernels{CcKernel::Scalar};
#if HIFUS_CC_KERNELS
    kernels.push_back(CcKernel::Sse2);  // part of x86-64 itself
    // __builtin_cpu_init must run before the supports queries, and pushing in width order keeps
    // the widest last for defaultCcKernel.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) kernels.push_back(CcKernel::Avx2);
    if (__builtin_cpu_supports("avx512f")) kernels.push_back(CcKernel::Avx512);
#endif
    return kernels;
}

const char* ccKernelName(CcKernel kernel) {
    switch (kernel) {
    case CcKernel::Sse2: return "sse2";
    case CcKernel::Avx2: return "avx2";
    case CcKernel::Avx512: return "avx512";
    default: return "scalar";
    }
}

int ccKernelLanes(CcKernel kernel) {
    switch (kernel) {
    case CcKernel::Sse2: return 2;
    case CcKernel::Avx2: return 4;
    case CcKernel::Avx512: return 8;
    default: return 1;
    }
}

CcKernel defaultCcKernel() {
    const std::vector<CcKernel> kernels = availableCcKernels();
    const char* asked = std::getenv("HIFUS_CC_KERNEL");
    if (!asked || !*asked) return kernels.back();
    for (CcKernel k : kernels) {
        // An exact, case-sensitive match, checked only against the kernels this CPU and build can
        // run.
        if (asked == std::string(ccKernelName(k))) return k;
    }
    std::string names;
    for (CcKernel k : kernels) names += std::string(names.empty() ? "" : ", ") + ccKernelName(k);
    throw CcError("HIFUS_CC_KERNEL=" + std::string(asked) + " is not available here (this CPU and build: " + names + ")");
}

void numerovSteps(CcKernel kernel, NumerovLanes& w, int kFrom, int kTo) {
    switch (kernel) {
#if HIFUS_CC_KERNELS
    case CcKernel::Sse2: numerovStepsSse2(w, kFrom, kTo); return;
    case CcKernel::Avx2: numerovStepsAvx2(w, kFrom, kTo); return;
    case CcKernel::Avx512: numerovStepsAvx512(w, kFrom, kTo); return;
#endif
    // Scalar lands here, and so does any vector kernel in a build without HIFUS_CC_KERNELS.
    default: numerovStepsScalar(w, kFrom, kTo); return;
    }
}

}  // namespace hifus::cc
