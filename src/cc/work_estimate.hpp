#pragma once

#include <cstdint>
#include <string>

#include "cc/cc_input.hpp"

namespace hifus::cc {

// What a calculation will cost, known before anything is allocated: the
// coupled equations are integrated over every grid point, for every partial
// wave at every energy solved, with N x N matrices of N channels.
struct WorkEstimate {
    double channels = 0;       // N
    double gridPoints = 0;     // at most r_max / dr + 3
    double energiesSolved = 0; // those asked for and, for D, E +- d_step
    double partialWaves = 0;   // summed over the energies solved
    double coreSeconds = 0;    // one core of the development machine
    double memoryBytes = 0;    // coupling matrices and eigenvectors on the grid
};

// States of one nucleus: 1 inert, `levels` of a band, phonons + 1 of one mode,
// 1 + n1 + n2 of two modes or (n1 + 1)(n2 + 1) with mutual excitation.
double stateCount(const NucleusStructure& nucleus);

// The partial waves solved at E (MeV, c.m.) are bounded by the grazing one:
// J(J+1) = (2 mu / hbar^2) r_b^2 (E - V(r_b) + 25 MeV), r_b = R + 3a the
// barrier's neighbourhood, the 25 MeV the tunnelling tail the sum follows
// until its terms fall below its tolerance; at most j_max + 1.
WorkEstimate estimateWork(const CcInput& input);

// Why a calculation is refused (empty when it may run), given the machine's
// physical memory (0: unknown).
std::string refusal(const WorkEstimate& work, std::uint64_t physicalMemory);

// The machine's physical memory in bytes, 0 when it cannot be known.
std::uint64_t physicalMemory();

// "2.4 GB", "35 s", "3.2 h": the numbers of the messages.
std::string bytesText(double bytes);
std::string durationText(double seconds);

}  // namespace hifus::cc
