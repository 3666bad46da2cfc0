#pragma once

#include <cstddef>

// The (E, B) pair loop of the excitation rows with several rows side by side
// in vector lanes: lane l is row l of a group, and every lane goes through the
// same operations in the same order as the scalar loop, so each sum comes out
// the same to the last bit. Only exp and log run lane by lane, as the very
// glibc calls of the scalar loop. One function per instruction set, each in a
// file of its own compiled for it; callers check the CPU first.
namespace hifus::xsec {

inline constexpr int kMaxLanes = 8;

// What each pair needs of the barrier grid, one entry per grid point; B must
// be positive and non-decreasing (the classical switch is then a prefix).
struct PairGrid {
    const double* B = nullptr;
    const double* D1 = nullptr;
    const double* D2 = nullptr;
    const double* D1g1 = nullptr;
    const double* Deff = nullptr;
    const double* nuclearPart = nullptr;
    std::size_t n = 0;
    double exponentScale = 0.0;  // 2 pi / hw
    double Dnorm = 0.0;
};

// One group of rows: what depends on E alone in, the four sums out.
struct RowLanes {
    double E[kMaxLanes] = {};
    double F[kMaxLanes] = {};
    double formFactorAtRc[kMaxLanes] = {};
    double rootFactor[kMaxLanes] = {};
    long long classicalEnd[kMaxLanes] = {};  // grid points below it take the classical Wong limit
    double S1[kMaxLanes] = {};
    double S2[kMaxLanes] = {};
    double S1g1[kMaxLanes] = {};
    double Sel[kMaxLanes] = {};
};

void sumPairsSse2(const PairGrid& grid, RowLanes& rows);    // 2 lanes
void sumPairsAvx2(const PairGrid& grid, RowLanes& rows);    // 4 lanes
void sumPairsAvx512(const PairGrid& grid, RowLanes& rows);  // 8 lanes

}  // namespace hifus::xsec
