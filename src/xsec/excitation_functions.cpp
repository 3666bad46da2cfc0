#include "xsec/excitation_functions.hpp"

#include "not_built.hpp"

namespace hifus {

double excitationFunctions(const Reaction&, MassLookup&, const ExcitationInputs&, const ExcitationStreams&) {
    throw NotBuiltYet("the excitation functions");
}

}  // namespace hifus
