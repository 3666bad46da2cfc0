#include "masses/fusion_q_value.hpp"

#include "not_built.hpp"

namespace hifus {

double MassLookup::massExcess(double, double) { throw NotBuiltYet("the mass lookup"); }
QValue fusionQValue(MassLookup&, double, double, double, double) { throw NotBuiltYet("the Q-value"); }

}  // namespace hifus
