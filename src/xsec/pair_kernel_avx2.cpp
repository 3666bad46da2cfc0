/*
 * Runs the pair loop with four rows side by side in AVX2 lanes.
 */
#include "xsec/pair_kernel.inc"

void hifus::xsec::sumPairsAvx2(const PairGrid& grid, RowLanes& rows) { sumPairs<4>(grid, rows); }
