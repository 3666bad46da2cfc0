#pragma once

#include <vector>

// The Numerov steps of the coupled equations with several partial waves side
// by side in vector lanes: lane l carries wave l of a group (its own J and E on
// the same grid and couplings), and every lane goes through the operations of
// the one-wave loop in the same order, so each wave comes out the same to the
// last bit whatever the width. One function per instruction set, each in a
// file of its own compiled for it, chosen by the CPU at run time.
namespace hifus::cc {

enum class CcKernel { Scalar, Sse2, Avx2, Avx512 };

inline constexpr int kMaxCcLanes = 8;

// The kernels this build and this CPU can run, scalar first, widest last.
std::vector<CcKernel> availableCcKernels();
// The widest available, unless HIFUS_CC_KERNEL names another one (scalar,
// sse2, avx2, avx512; for timing and tests). An unknown or unavailable name
// is an error, not a silent fallback.
CcKernel defaultCcKernel();
int ccKernelLanes(CcKernel kernel);
const char* ccKernelName(CcKernel kernel);

// State of a group of waves during the outward integration. y, yPrev and
// yNext each hold the N complex solutions of every lane as N x 2N real rows
// (real parts, then imaginary parts), lane-minor: element (i, col) of lane l
// at [(i * 2N + col) * lanes + l]. The kernel rotates the three pointers.
// The grid and eigen-decompositions are those of a CoupledSystem (this header
// stays free of Eigen: its files are compiled for instruction sets Eigen
// cannot be built for alone).
struct NumerovLanes {
    int channels = 0;
    double h = 0.0;     // fm
    double rAbs = 0.0;  // fm, the radius of grid point `first`
    int first = 0;
    const double* eigenvalues = nullptr;   // [k][m]
    const double* eigenvectors = nullptr;  // [k][n][m]
    int lanes = 1;
    double L[kMaxCcLanes] = {};   // J (J + 1)
    double kE[kMaxCcLanes] = {};  // (2 mu / hbar^2) E, fm^-2
    double* y = nullptr;
    double* yPrev = nullptr;
    double* yNext = nullptr;
};

// The steps k = kFrom .. kTo (inclusive) of y_{k+1} = 12 T_k y_k - 10 y_k -
// y_{k-1}, T_k = (1 - h^2/12 W_k)^-1 from the eigen-decomposition of A_k.
void numerovStepsScalar(NumerovLanes& w, int kFrom, int kTo);
void numerovStepsSse2(NumerovLanes& w, int kFrom, int kTo);
void numerovStepsAvx2(NumerovLanes& w, int kFrom, int kTo);
void numerovStepsAvx512(NumerovLanes& w, int kFrom, int kTo);
// The one of `kernel` (w.lanes must be its lane count).
void numerovSteps(CcKernel kernel, NumerovLanes& w, int kFrom, int kTo);

}  // namespace hifus::cc
