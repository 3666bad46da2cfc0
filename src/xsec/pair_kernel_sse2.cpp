/*
 * Runs the pair loop with two rows side by side in SSE2 lanes.
 */
#include "xsec/pair_kernel.inc"

void hifus::xsec::sumPairsSse2(const PairGrid& grid, RowLanes& rows) { sumPairs<2>(grid, rows); }
