/*
 * Runs the pair loop with eight rows side by side in AVX-512 lanes.
 */
#include "xsec/pair_kernel.inc"

void hifus::xsec::sumPairsAvx512(const PairGrid& grid, RowLanes& rows) { sumPairs<8>(grid, rows); }
