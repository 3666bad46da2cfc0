// libFuzzer target: a line of a reaction list is skipped, gives a reaction
// that passes hifus's checks, or gives a message; a CSV field of any text, a
// message included, reads back as that text; no line is a part's closing line
// by accident of its prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/csv_fields.hpp"
#include "model/reaction_input.hpp"
#include "report/csv_row.hpp"
#include "scan/part_trailer.hpp"
#include "scan/reaction_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const hifus::scan::ReactionLine line = hifus::scan::parseReactionLine(text);
    switch (line.kind) {
        case hifus::scan::ReactionLine::Kind::Skip:
            if (hifus::scan::isReactionLine(text)) std::abort();
            break;
        case hifus::scan::ReactionLine::Kind::Reaction:
            hifus::validateReaction(line.reaction);  // an InputError here escapes and is reported
            hifus::reactionText(line.reaction);
            break;
        case hifus::scan::ReactionLine::Kind::Error:
            if (line.error.empty()) std::abort();
            break;
    }
    const std::string field = hifus::csvField(text);
    const auto fields = hifus::csvFields(field);
    if (fields.size() != 1 || fields[0] != field || field.find_first_of(",\"\r\n") != std::string::npos) std::abort();
    if (const auto trailer = hifus::scan::parseTrailer(text)) {
        if (hifus::scan::formatTrailer(*trailer) != std::string(text) + "\n") std::abort();
    }
    return 0;
}
