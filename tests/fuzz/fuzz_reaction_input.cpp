// libFuzzer target: the console reader must either give a reaction that the
// element tables can serve or reject the input with an InputError.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "masses/element_tables.hpp"
#include "model/reaction_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const hifus::Reaction reaction = hifus::readReaction(in);
        for (const double Z : {reaction.Z1, reaction.Z2}) {
            if (!(Z >= 1.0 && Z < hifus::kHeaviestElement + 1)) std::abort();
            hifus::elementSymbol(static_cast<int>(Z));
            hifus::referenceMassNumber(static_cast<int>(Z));
        }
        if (!(reaction.A1 >= 1.0 && reaction.A2 >= 1.0 && std::isfinite(reaction.A1) && std::isfinite(reaction.A2))) {
            std::abort();
        }
    } catch (const hifus::InputError&) {
    }
    return 0;
}
