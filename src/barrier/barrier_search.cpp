#include "barrier/barrier_search.hpp"

#include "not_built.hpp"

namespace hifus {

BarrierSearchResult barrierSearch(const Reaction&, BarrierParams) { throw NotBuiltYet("the barrier search"); }

}  // namespace hifus
