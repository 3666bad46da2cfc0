#pragma once

#include <array>

namespace hifus {

// One measured reaction, projectile (1) first: 16O + 208Pb is listed,
// 208Pb + 16O is not.
struct EmpiricalBarrier {
    int A1;
    int Z1;
    int A2;
    int Z2;
    double Rfus;   // fm
    double Bmean;  // MeV
};

inline constexpr int kEmpiricalBarrierRows = 122;

// Sorted by A1, Z1, Z2, A2; no two rows share the four numbers.
extern const std::array<EmpiricalBarrier, kEmpiricalBarrierRows> EmpiricalBarrierTable;

}  // namespace hifus
