/*
 * Converts the projectile's laboratory energies in place to centre-of-mass energies, once, from
 * the reaction's nuclear masses in a mass table. It returns warnings for a missing table, or for a
 * projectile or target the table lacks; the messages say that such a mass excess is taken as 0.
 */
#include "cc/input/program_input.hpp"
#include "format/shortest.hpp"
#include "masses/nuclear_masses.hpp"

namespace hifus::cc {
std::vector<std::string> convertLabEnergies(ProgramInput& input, const MassTable& table) {
    std::vector<std::string> warnings;
    if (!input.labEnergies) return warnings;
    const CcInput& cc = input.cc;
    const Reaction reaction{cc.AP, cc.ZP, cc.AT, cc.ZT};
    if (table.missing()) {
        warnings.push_back("no mass table " + table.name() +
                           ": laboratory energies converted with mass excesses taken as 0");
    } else {
        for (const auto& [A, Z] : {std::pair{cc.AP, cc.ZP}, std::pair{cc.AT, cc.ZT}}) {
            if (!table.massExcess(A, Z)) {
                warnings.push_back("no mass excess for A = " + fmt::shortest(A) + ", Z = " + fmt::shortest(Z) + " in " +
                                   table.name() + "; it is taken as 0");
            }
        }
    }
    const ReactionMasses masses = reactionMasses(reaction, table);
    for (double& E : input.cc.energies) E = labToCm(E, masses);
    // Clearing the flag makes a second call return at once, so the energies are never converted
    // twice.
    input.labEnergies = false;
    return warnings;
}

}  // namespace hifus::cc
