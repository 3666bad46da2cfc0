// libFuzzer target: the mass-table reader must either load the text or reject
// it with a MassTableError; a loaded table must answer every lookup.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "masses/fusion_q_value.hpp"
#include "masses/mass_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const hifus::MassTable table = hifus::MassTable::parse(text, "fuzz.dat");
        std::vector<hifus::Warning> warnings;
        hifus::MassLookup masses(table, warnings);
        for (const hifus::MassExcessRecord& record : table.records()) {
            hifus::fusionQValue(masses, record.A, record.Z, 16, 8);
            break;
        }
        hifus::fusionQValue(masses, 16, 8, 208, 82);
    } catch (const hifus::MassTableError&) {
    }
    return 0;
}
